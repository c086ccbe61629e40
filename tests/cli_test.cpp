// The pathjoin command, end to end: exact output bytes, empty standard
// error and the exit status. PATHJOIN_TEST_WRAPPER, when set, is a command
// prefix (valgrind, say) put in front of every run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "reference_model.h"

namespace {

enum class out_to { pipe, full_device, closed };

struct run_result {
    std::string out, err;
    int status;  // the exit status, or 128 + the signal
};

run_result run(const char *exe, const std::vector<std::string> &args,
               out_to out = out_to::pipe, const char *fail_alloc = nullptr)
{
    std::vector<std::string> words;
    if (const char *wrapper = getenv("PATHJOIN_TEST_WRAPPER")) {
        std::istringstream in(wrapper);
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    words.push_back(exe);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        abort();
    pid_t pid = fork();
    if (pid == 0) {
        if (fail_alloc != nullptr)
            setenv("PATHJOIN_FAIL_ALLOC", fail_alloc, 1);
        if (out == out_to::pipe)
            dup2(out_pipe[1], 1);
        else if (out == out_to::full_device)
            dup2(open("/dev/full", O_WRONLY), 1);
        else
            close(1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);

    // Drain both pipes together, so that neither can fill up and stall.
    run_result r;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&r.out, &r.err};
    for (int open_fds = 2; open_fds > 0;) {
        poll(fds, 2, -1);
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char chunk[65536];
            ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int wstatus;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

struct cli_case {
    std::vector<std::string> args;
    const char *out;
    int status;
};

TEST(cli, arguments)
{
    const cli_case cases[] = {
        {{"a", "/usr"}, "/usr/a\n", 0},
        {{"a", "/"}, "/a\n", 0},
        {{"a/b", "/usr/"}, "/usr/a/b\n", 0},
        {{"/x", "/usr/../lib"}, "/x\n", 0},
        {{"", "/usr/"}, "/usr\n", 0},
        {{"../x", "//usr/./lib/../share//"}, "/usr/x\n", 0},
        {{"-n", "/usr"}, "/usr/-n\n", 0},
        {{"--", "/"}, "/--\n", 0},
        {{"a", "usr"}, "", 255},
        {{"/a", "usr"}, "", 255},
        {{"a", ""}, "", 255},
        {{"a"}, "", 255},
        {{"a", "/usr", "extra"}, "", 255},
        {{}, "", 255},
    };
    for (const cli_case &c : cases) {
        std::string shown;
        for (const std::string &a : c.args)
            shown += " '" + a + "'";
        run_result r = run(PATHJOIN_EXE, c.args);
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(r.err, "") << shown;
        EXPECT_EQ(r.status, c.status) << shown;
    }
}

// Linux passes an argument of at most 131072 bytes, its terminator included.
// Both arguments at that size, made of long names and deep dot-dot chains.
TEST(cli, largest_arguments)
{
    const size_t size = 131071;
    std::string path;
    for (int i = 0; path.size() < size; ++i) {
        path += std::string(static_cast<size_t>(1 + i % 300), static_cast<char>('a' + i % 26)) + "/";
        if (i % 7 == 0)
            path += "../../";
        if (i % 5 == 0)
            path += ".//./";
    }
    path.resize(size, 'z');
    std::string base = "/" + path.substr(1);
    run_result r = run(PATHJOIN_EXE, {path, base});
    EXPECT_EQ(r.out, model_resolve(path, model_resolve(base, "")) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A line that does not get through, whether it fails at once or only when
// stdout is closed: status 1.
TEST(cli, failed_write)
{
    std::string long_name(20000, 'n');
    for (out_to out : {out_to::full_device, out_to::closed})
        for (const std::string &path : {std::string("a"), long_name}) {
            run_result r = run(PATHJOIN_EXE, {path, "/usr"}, out);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 1);
        }
}

// Each of the two calls of the resolver can fail at its allocation and at
// its shrink: the run then prints nothing, exits 1 and frees everything.
TEST(cli, allocation_failure)
{
    for (const char *fail_at : {"1", "2", "3", "4"}) {
        run_result r = run(PATHJOIN_FAILING_EXE, {"../x", "/usr/lib/"}, out_to::pipe, fail_at);
        EXPECT_EQ(r.out, "") << fail_at;
        EXPECT_EQ(r.err, "") << fail_at;
        EXPECT_EQ(r.status, 1) << fail_at;
    }
    run_result r = run(PATHJOIN_FAILING_EXE, {"../x", "/usr/lib/"}, out_to::pipe, "5");
    EXPECT_EQ(r.out, "/usr/x\n");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
