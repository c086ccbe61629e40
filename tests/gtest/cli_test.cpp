// The pathjoin command, end to end: exact output bytes, empty standard
// error and the exit status. PATHJOIN_TEST_WRAPPER, when set, is a command
// prefix (valgrind, say) put in front of every run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "reference_model.h"

namespace {

// Where a run's standard output goes: a pipe that the test reads, by
// default; or a descriptor of the test's own, or nowhere (closed). A file
// size limit, when set, holds with SIGXFSZ ignored, so that a write past it
// fails with EFBIG.
struct child_io {
    int out_fd = -1;
    bool closed = false;
    rlim_t file_size_limit = 0;
    const char *fail_alloc = nullptr;  // PATHJOIN_FAIL_ALLOC for the run
    bool ignore_sigpipe = false;       // else SIGPIPE's default, whatever ours is
};

struct run_result {
    std::string out, err;
    int status;  // the exit status, or 128 + the signal
};

// The command words of a run: PATHJOIN_TEST_WRAPPER's, then exe and args.
std::vector<std::string> command_words(const char *exe, const std::vector<std::string> &args)
{
    std::vector<std::string> words;
    if (const char *wrapper = getenv("PATHJOIN_TEST_WRAPPER")) {
        std::istringstream in(wrapper);
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    words.push_back(exe);
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// Forks and execs words with stdout on out (-1: closed), stderr on err.
pid_t spawn(std::vector<std::string> words, int out, int err, const child_io &io = {})
{
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (io.fail_alloc != nullptr)
            setenv("PATHJOIN_FAIL_ALLOC", io.fail_alloc, 1);
        if (io.file_size_limit != 0)
            signal(SIGXFSZ, SIG_IGN);
        signal(SIGPIPE, io.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        if (out >= 0)
            dup2(out, 1);
        else
            close(1);
        dup2(err, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int wait_status(pid_t pid)
{
    int wstatus;
    waitpid(pid, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// Runs the command words, capturing what they write.
run_result run_words(const std::vector<std::string> &words, const child_io &io = {})
{
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        abort();
    int out = io.closed ? -1 : io.out_fd >= 0 ? io.out_fd : out_pipe[1];
    // The limit is set by prlimit, which then execs the words, so that
    // nothing but them runs under it (a coverage build's own exec would
    // write its counts first).
    std::vector<std::string> limited;
    if (io.file_size_limit != 0) {
        std::string limit = std::to_string(io.file_size_limit);
        limited = {"prlimit", "--fsize=" + limit + ":" + limit, "--"};
    }
    limited.insert(limited.end(), words.begin(), words.end());
    pid_t pid = spawn(limited, out, err_pipe[1], io);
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
    r.status = wait_status(pid);
    return r;
}

run_result run(const char *exe, const std::vector<std::string> &args, const child_io &io = {})
{
    return run_words(command_words(exe, args), io);
}

// A template for mkstemp and its kin: a name in TMPDIR, or in /tmp.
std::string temp_template(const char *name)
{
    const char *dir = getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/pathjoin-" + name + "-XXXXXX";
}

// The command's contract, one table for both of its runners: the command,
// and the builtin in bash (below).
struct cli_case {
    std::vector<std::string> args;
    const char *out;
    int status;
};

const cli_case cli_cases[] = {
    {{"a", "/usr"}, "/usr/a\n", 0},
    {{"a", "/"}, "/a\n", 0},
    {{"a/b", "/usr/"}, "/usr/a/b\n", 0},
    {{"/x", "/usr/../lib"}, "/x\n", 0},
    {{"", "/usr/"}, "/usr\n", 0},
    {{"../x", "//usr/./lib/../share//"}, "/usr/x\n", 0},
    {{"\xE9/../\xFF .", "/"}, "/\xFF .\n", 0},
    // No options: these are paths.
    {{"-n", "/usr"}, "/usr/-n\n", 0},
    {{"--", "/"}, "/--\n", 0},
    {{"-v", "/usr"}, "/usr/-v\n", 0},
    {{"-", "/"}, "/-\n", 0},
    {{"--help", "/"}, "/--help\n", 0},
    // A base that is not absolute, or not two arguments.
    {{"a", "usr"}, "", 255},
    {{"/a", "usr"}, "", 255},
    {{"a", ""}, "", 255},
    {{"a"}, "", 255},
    {{"a", "/usr", "extra"}, "", 255},
    {{"a", "/b", "c", "/d"}, "", 255},
    {{}, "", 255},
};

std::string shown(const std::vector<std::string> &args)
{
    std::string out;
    for (const std::string &a : args)
        out += " '" + a + "'";
    return out;
}

TEST(cli, arguments)
{
    for (const cli_case &c : cli_cases) {
        run_result r = run(PATHJOIN_EXE, c.args);
        EXPECT_EQ(r.out, c.out) << shown(c.args);
        EXPECT_EQ(r.err, "") << shown(c.args);
        EXPECT_EQ(r.status, c.status) << shown(c.args);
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

// The size of the command's stdio buffer: musl's where the command is
// linked with it, else the system's, which the tests share.
#ifdef PATHJOIN_EXE_BUFSIZ
constexpr size_t exe_bufsiz = PATHJOIN_EXE_BUFSIZ;
#else
constexpr size_t exe_bufsiz = BUFSIZ;
#endif

// A path whose result under /usr is exactly length bytes long (at least 6).
std::string path_for_result(size_t length)
{
    std::string name;
    for (size_t i = 0; name.size() < length - 5; ++i)
        name += static_cast<char>('a' + i % 26);
    return name;
}

// Result lengths at the stdio buffer's edges, and past them. (musl keeps
// 8 bytes of a buffer back for ungetc, so that its edge for output is at
// BUFSIZ - 8.)
std::vector<size_t> lengths_around_bufsiz()
{
    const size_t b = exe_bufsiz;
    return {b - 9, b - 8, b - 7, b - 1, b, b + 1, 2 * b - 1, 2 * b, 2 * b + 1, 4 * b + 3};
}

// Lines as long as the stdio buffer or twice as long come out whole.
TEST(cli, lines_around_the_stdio_buffer)
{
    for (size_t length : lengths_around_bufsiz()) {
        std::string path = path_for_result(length);
        run_result r = run(PATHJOIN_EXE, {path, "/usr"});
        EXPECT_EQ(r.out, "/usr/" + path + "\n") << length;
        EXPECT_EQ(r.err, "") << length;
        EXPECT_EQ(r.status, 0) << length;
    }
}

// A line that does not get through, whether it fails at once or only when
// stdout is closed: status 1, at every length around the stdio buffer.
TEST(cli, failed_write)
{
    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    std::vector<std::string> paths = {"/"};
    for (size_t length : lengths_around_bufsiz())
        paths.push_back(path_for_result(length));
    for (const std::string &path : paths) {
        for (child_io io : {child_io{full, false}, child_io{-1, true}}) {
            run_result r = run(PATHJOIN_EXE, {path, "/usr"}, io);
            EXPECT_EQ(r.err, "") << path.size();
            EXPECT_EQ(r.status, 1) << path.size() << (io.closed ? " closed" : " /dev/full");
        }
    }
    close(full);
}

// A file that takes the first bytes of a line but not all of it: status 1,
// and nothing more is written once a write has failed.
TEST(cli, write_that_fails_midway)
{
    const std::string path = path_for_result(2000);

    // A memory file of 16 bytes sealed against growing: the line fails at
    // once, and no lone newline follows it.
    int sealed = memfd_create("pathjoin-out", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(sealed, 0);
    ASSERT_EQ(ftruncate(sealed, 16), 0);
    ASSERT_EQ(fcntl(sealed, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK), 0);
    run_result r = run(PATHJOIN_EXE, {path, "/usr"}, child_io{sealed, false});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    char got[17] = {};
    EXPECT_EQ(pread(sealed, got, sizeof got, 0), 16);
    EXPECT_EQ(std::string(got, 16), std::string(16, '\0')) << "written after the failure";
    close(sealed);

    // A file size limit of 1,024 bytes: the first 1,024 bytes get through,
    // the rest fails, and nothing else is written.
    std::string name = temp_template("cli");
    int limited = mkostemp(name.data(), O_CLOEXEC);
    ASSERT_GE(limited, 0);
    unlink(name.c_str());
    r = run(PATHJOIN_EXE, {path, "/usr"}, child_io{limited, false, 1024});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    std::string written(2048, '\0');
    ssize_t n = pread(limited, written.data(), written.size(), 0);
    EXPECT_EQ(n, 1024);
    EXPECT_EQ(written.substr(0, 1024), ("/usr/" + path).substr(0, 1024));
    close(limited);
}

// Each of the two calls of the resolver can fail at its allocation and at
// its shrink: the run then prints nothing, exits 1 and frees everything.
// Runs words with standard output on a pipe whose reader has closed it.
run_result run_into_closed_pipe(const std::vector<std::string> &words, bool ignore_sigpipe)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        abort();
    close(fds[0]);
    child_io io;
    io.out_fd = fds[1];
    io.ignore_sigpipe = ignore_sigpipe;
    run_result r = run_words(words, io);
    close(fds[1]);
    return r;
}

// A reader that has closed the pipe: SIGPIPE ends the command, as any Unix
// tool; with SIGPIPE ignored, the failed write gives 1. Silent either way.
// (A wrapper such as valgrind reports the line that the command held when
// the signal ended it: that is the wrapper's word, not the command's.)
TEST(cli, closed_pipe)
{
    const bool wrapped = getenv("PATHJOIN_TEST_WRAPPER") != nullptr;
    for (bool ignored : {false, true}) {
        run_result r = run_into_closed_pipe(command_words(PATHJOIN_EXE, {"a", "/b"}), ignored);
        EXPECT_EQ(r.status, ignored ? 1 : 128 + SIGPIPE) << "SIGPIPE ignored: " << ignored;
        if (ignored || !wrapped) {
            EXPECT_EQ(r.err, "") << "SIGPIPE ignored: " << ignored;
        }
    }
}

TEST(cli, allocation_failure)
{
    for (const char *fail_at : {"1", "2", "3", "4"}) {
        run_result r = run(PATHJOIN_FAILING_EXE, {"../x", "/usr/lib/"}, child_io{-1, false, 0, fail_at});
        EXPECT_EQ(r.out, "") << fail_at;
        EXPECT_EQ(r.err, "") << fail_at;
        EXPECT_EQ(r.status, 1) << fail_at;
    }
    run_result r = run(PATHJOIN_FAILING_EXE, {"../x", "/usr/lib/"}, child_io{-1, false, 0, "5"});
    EXPECT_EQ(r.out, "/usr/x\n");
    EXPECT_EQ(r.status, 0);
}

#ifndef PATHJOIN_TEST_EMULATED
// Why strace cannot watch the command's system calls here, or "" when it
// can: under a wrapper, they are the wrapper's; or strace is missing. The
// test then skips, and ctest says so.
std::string strace_unusable()
{
    if (getenv("PATHJOIN_TEST_WRAPPER") != nullptr)
        return "the system calls are the wrapper's";
    if (system("strace -V >/dev/null 2>&1") == 0)
        return "";
    return "strace is missing (Debian: strace)";
}

// Runs the command with args under strace with the options given (-e
// trace=..., -e inject=...); calls gets the system calls that strace saw,
// one a line. (LeakSanitizer, in a sanitized build, cannot run under
// strace, and is kept out of its way.)
run_result run_traced(const std::vector<std::string> &options, const std::vector<std::string> &args,
                      std::vector<std::string> &calls)
{
    std::string trace = temp_template("strace");
    int fd = mkstemp(trace.data());
    if (fd >= 0)
        close(fd);
    std::vector<std::string> words = {"-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", trace};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(PATHJOIN_EXE);
    words.insert(words.end(), args.begin(), args.end());
    run_result r = run("strace", words);
    calls.clear();
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
        calls.push_back(line);
    unlink(trace.c_str());
    return r;
}

// The line goes out to stdout in exactly one write system call, whatever
// its length up to PIPE_BUF, as strace sees it.
TEST(cli, one_write_per_line)
{
    if (std::string why = strace_unusable(); !why.empty())
        GTEST_SKIP() << why;
    const size_t b = exe_bufsiz;
    for (size_t length : {size_t{1}, b - 1, b, b + 1, size_t{PIPE_BUF - 1}}) {
        std::string path = length == 1 ? "/" : path_for_result(length);
        std::string want = length == 1 ? "/\n" : "/usr/" + path + "\n";
        std::vector<std::string> calls;
        run_result r = run_traced({"-e", "trace=write,writev,pwrite64,pwritev,close"}, {path, "/usr"}, calls);
        ASSERT_EQ(r.out, want) << length;
        std::vector<std::string> writes;
        // Up to stdout's close, after which descriptor 1 may be another
        // file's (a coverage build's counts).
        for (const std::string &line : calls) {
            if (line.rfind("close(1)", 0) == 0)
                break;
            if (line.rfind("write(1,", 0) == 0 || line.rfind("writev(1,", 0) == 0 ||
                line.rfind("pwrite64(1,", 0) == 0 || line.rfind("pwritev(1,", 0) == 0)
                writes.push_back(line.substr(0, 40));
        }
        EXPECT_EQ(writes.size(), 1u) << length << ": " << ::testing::PrintToString(writes);
    }
}

// The ordinal of the first call of each kind on descriptor 1, among the
// calls that strace saw.
std::map<std::string, int> calls_on_stdout(const std::vector<std::string> &calls)
{
    std::map<std::string, int> count, on_stdout;
    for (const std::string &line : calls) {
        std::string name = line.substr(0, line.find('('));
        int n = ++count[name];
        if (line.compare(name.size(), 3, "(1,") == 0 || line.compare(name.size(), 3, "(1)") == 0)
            on_stdout.emplace(name, n);
    }
    return on_stdout;
}

// A close(2) of stdout that fails, then a write(2) of the line that fails,
// injected by strace at the call on stdout (whichever comes before it, the
// dynamic loader's or the C library's, is counted first): status 1, and
// nothing more is written after the failed write. The calls before it are
// not always as many (a sanitized build's runtime reads as much of its
// memory map as ASLR makes it), so each run is traced too, and one whose
// failure struck another descriptor is made again with the ordinal it saw.
TEST(cli, failed_close_and_write_injected)
{
    if (std::string why = strace_unusable(); !why.empty())
        GTEST_SKIP() << why;
    const std::vector<std::string> trace = {"-e", "trace=close,write,writev"};
    std::vector<std::string> calls;
    run_result r = run_traced(trace, {"../x", "/usr/lib"}, calls);
    ASSERT_EQ(r.out, "/usr/x\n");
    std::map<std::string, int> on_stdout = calls_on_stdout(calls);
    ASSERT_EQ(on_stdout.count("close"), 1u);
    std::string write = on_stdout.count("writev") != 0 ? "writev" : "write";
    ASSERT_EQ(on_stdout.count(write), 1u);

    const struct {
        std::string syscall;
        const char *out;
    } cases[] = {{"close", "/usr/x\n"}, {write, ""}};
    for (const auto &c : cases) {
        bool struck = false;
        for (int attempt = 0; attempt < 5 && !struck; ++attempt) {
            std::string inject = "inject=" + c.syscall + ":error=EIO:when=" + std::to_string(on_stdout[c.syscall]);
            std::vector<std::string> options = trace;
            options.insert(options.end(), {"-e", inject});
            r = run_traced(options, {"../x", "/usr/lib"}, calls);
            const bool struck_stdout = std::any_of(calls.begin(), calls.end(), [&](const std::string &line) {
                return line.rfind(c.syscall + "(1", 0) == 0 && line.find("(INJECTED)") != std::string::npos;
            });
            if (!struck_stdout) {
                on_stdout = calls_on_stdout(calls);
                continue;
            }
            struck = true;
            EXPECT_EQ(r.out, c.out) << inject;
            EXPECT_EQ(r.err, "") << inject;
            EXPECT_EQ(r.status, 1) << inject;
        }
        EXPECT_TRUE(struck) << "strace's failure never struck the " << c.syscall << " on stdout";
    }
}

#endif

// 64 runs at a time into one pipe, each a line of PIPE_BUF bytes: every
// line arrives whole.
TEST(cli, parallel_runs_into_one_pipe)
{
    const int runs = 256, at_once = 64;
    std::vector<std::string> want;
    int lines[2];
    ASSERT_EQ(pipe2(lines, O_CLOEXEC), 0);
    int err = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<pid_t> running;
    std::string got;
    auto drain = [&](bool all) {
        char chunk[65536];
        for (;;) {
            pollfd p = {lines[0], POLLIN, 0};
            if (poll(&p, 1, all ? -1 : 0) <= 0)
                return;
            ssize_t n = read(lines[0], chunk, sizeof chunk);
            if (n <= 0)
                return;
            got.append(chunk, static_cast<size_t>(n));
        }
    };
    for (int i = 0; i < runs; ++i) {
        std::string prefix = std::to_string(i) + "-";
        std::string path = prefix + path_for_result(PIPE_BUF - 1 - prefix.size());
        want.push_back("/usr/" + path + "\n");
        running.push_back(spawn(command_words(PATHJOIN_EXE, {path, "/usr"}), lines[1], err));
        if (running.size() == at_once) {
            drain(false);
            for (pid_t pid : running) {
                while (waitpid(pid, nullptr, WNOHANG) == 0)
                    drain(false);
            }
            running.clear();
        }
    }
    for (pid_t pid : running)
        wait_status(pid);
    close(lines[1]);
    drain(true);
    close(lines[0]);
    close(err);
    std::vector<std::string> arrived;
    for (size_t start = 0; start < got.size();) {
        size_t end = got.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "a line without its newline";
        arrived.push_back(got.substr(start, end + 1 - start));
        start = end + 1;
    }
    std::sort(want.begin(), want.end());
    std::sort(arrived.begin(), arrived.end());
    ASSERT_EQ(arrived.size(), want.size());
    EXPECT_EQ(want[0].size(), size_t{PIPE_BUF});
    EXPECT_TRUE(arrived == want) << "lines were mixed";
}

#if defined(PATHJOIN_BUILTIN_DIR) || defined(PATHJOIN_SHELL_FILE)
// The bash builtin, and the shell file's fallback function in its place.
// The builtin's folder is where bash finds it by name;
// PATHJOIN_TEST_BUILTIN_DIR, when set, names another (an installed one).
#ifdef PATHJOIN_BUILTIN_DIR
#define PATHJOIN_HAVE_BUILTIN 1
#else
#define PATHJOIN_HAVE_BUILTIN 0
#define PATHJOIN_BUILTIN_DIR ""
#endif
std::string builtin_dir(const char *built = PATHJOIN_BUILTIN_DIR)
{
    const char *dir = getenv("PATHJOIN_TEST_BUILTIN_DIR");
    return dir != nullptr ? dir : built;
}

// How a test's bash gets pathjoin: it loads the builtin by name; or it
// sources the shell file with enable made to fail, and has the fallback.
const std::string load_builtin = "enable -f pathjoin pathjoin || exit 99\n";
#ifdef PATHJOIN_SHELL_FILE
const std::string load_fallback = "enable() { return 1; }; source '" PATHJOIN_SHELL_FILE "' && unset -f enable &&"
                                  " [ \"$(type -t pathjoin)\" = function ] || exit 98\n";
#endif

// Runs script in a bash that has pathjoin as load says, with args as $@,
// and with the pathjoin command first on PATH, so that no test can take
// the command for the builtin.
run_result run_bash(const std::string &script, const std::vector<std::string> &args = {},
                    const child_io &io = {}, const std::string &dir = builtin_dir(),
                    const std::string &load = load_builtin)
{
    setenv("BASH_LOADABLES_PATH", dir.c_str(), 1);
    static const std::string path = [] {
        std::string exe = PATHJOIN_EXE;
        return exe.substr(0, exe.rfind('/')) + ":" + getenv("PATH");
    }();
    setenv("PATH", path.c_str(), 1);
    std::vector<std::string> words = {"bash", "--norc", "--noprofile", "-c", load + script, "bash"};
    words.insert(words.end(), args.begin(), args.end());
    return run_words(words, io);
}

// The command's table, through both forms of pathjoin as load gives it.
void check_arguments(const std::string &load)
{
    for (const cli_case &c : cli_cases) {
        run_result r = run_bash("pathjoin \"$@\"", c.args, {}, builtin_dir(), load);
        EXPECT_EQ(r.out, c.out) << shown(c.args);
        EXPECT_EQ(r.err, "") << shown(c.args);
        EXPECT_EQ(r.status, c.status) << shown(c.args);
    }
    // The -v form: the line without its newline in the variable, or the
    // variable as it was.
    for (const cli_case &c : cli_cases) {
        run_result r = run_bash("r=before; pathjoin -v r \"$@\"; s=$?; printf %s \"$r\"; exit $s", c.args, {},
                                builtin_dir(), load);
        std::string want = c.status == 0 ? std::string(c.out, strlen(c.out) - 1) : "before";
        EXPECT_EQ(r.out, want) << shown(c.args);
        EXPECT_EQ(r.err, "") << shown(c.args);
        EXPECT_EQ(r.status, c.status) << shown(c.args);
    }
    // The -v form wants exactly four words, -v first; none of these is
    // that, "--" included, wherever it stands: each gives 255, silently,
    // and assigns nothing.
    const std::vector<std::string> forms[] = {
        {"-v", "r", "/usr"},
        {"-vr", "x", "/b"},
        {"-vx", "y", "a", "/b"},
        {"--", "x", "/"},
        {"--", "-v", "r", "x", "/"},
        {"-v", "--", "r", "x", "/"},
        {"-v", "r", "--", "x", "/"},
        {"-v", "r", "x", "--", "/"},
        {"-v", "r", "x", "/", "--"},
    };
    for (const auto &args : forms) {
        run_result r = run_bash("r=before; pathjoin \"$@\"; echo \"$? $r\"", args, {}, builtin_dir(), load);
        EXPECT_EQ(r.out, "255 before\n") << shown(args);
        EXPECT_EQ(r.err, "") << shown(args);
    }
}

#ifdef PATHJOIN_SHELL_FILE
TEST(fallback, arguments)
{
    check_arguments(load_fallback);
}
#endif

#if PATHJOIN_HAVE_BUILTIN
TEST(builtin, arguments)
{
    check_arguments(load_builtin);
}
#endif

// Every kind of NAME that printf -v takes, and every one that bash could
// not assign: refused before anything changes, with bash's reason on
// stderr (none for noassign, as bash gives none), and the rest of the
// line still runs. Each script is one line; err is what follows
// "pathjoin: " in bash's message. The fallback function gives the same.
struct name_case {
    const char *script, *out, *err;
};
const name_case name_cases[] = {
    {"pathjoin -v r x /usr; echo \"$? $r\"", "0 /usr/x", ""},
    {"a=(p q r); pathjoin -v 'a[1]' x /; echo \"$? ${a[*]}\"", "0 p /x r", ""},
    {"declare -A h; pathjoin -v 'h[k y]' x /; echo \"$? ${h[k y]}\"", "0 /x", ""},
    {"declare -n ref=target; pathjoin -v ref x /; echo \"$? $target\"", "0 /x", ""},
    {"a=(p q r); declare -n ref='a[1]'; pathjoin -v ref x /; echo \"$? ${a[*]}\"", "0 p /x r", ""},
    {"declare -n r1=r2 r2=target; pathjoin -v r1 x /; echo \"$? $target\"", "0 /x", ""},
    {"f() { local l=in; pathjoin -v l x /; echo \"$? $l\"; }; l=out; f; echo \"$l\"", "0 /x\nout", ""},
    // Whatever NAME is called, no helper of pathjoin's stands in its way.
    {"pathjoin -v pathjoin_line x /; echo \"$? $pathjoin_line\"", "0 /x", ""},
    {"pathjoin -v PWD .. /usr/lib; echo \"$? $PWD\"", "0 /usr", ""},
    // Every byte of the line, a newline at the end of its last name too.
    {"pathjoin -v r $'x\\n\\n' /; echo \"$? ${#r}\"", "0 4", ""},
    // and a % or a backslash as it stands, never as a format.
    {"pathjoin -v r 'a%sb\\n' /; echo \"$? $r\"", "0 /a%sb\\n", ""},
    // @ and * are keys of an associative array, as printf -v takes them.
    {"declare -A h=([k]=v); pathjoin -v 'h[@]' x /; pathjoin -v 'h[*]' y /; echo \"$? ${h[k]} ${h[\"@\"]} ${h[\"*\"]}\"",
     "0 v /x /y", ""},
    {"declare -A h; pathjoin -v 'h[@]' x /; pathjoin -v 'h[@k]' y /; echo \"$? ${h[\"@\"]} ${h[@k]}\"",
     "0 /x /y", ""},
    // Not a variable's name: 255.
    {"pathjoin -v 1x x /; echo $?", "255", "pathjoin: `1x': not a valid identifier"},
    {"pathjoin -v '' x /; echo $?", "255", "pathjoin: `': not a valid identifier"},
    {"pathjoin -v 'a b' x /; echo $?", "255", "pathjoin: `a b': not a valid identifier"},
    {"pathjoin -v 'a[' x /; echo $?", "255", "pathjoin: `a[': not a valid identifier"},
    {"a=(p); pathjoin -v 'a[@]' x /; echo \"$? ${a[*]}\"", "255 p", "pathjoin: `a[@]': not a valid identifier"},
    {"pathjoin -v 'u[*]' x /; echo \"$? ${u-unset}\"", "255 unset", "pathjoin: `u[*]': not a valid identifier"},
    {"s=1; pathjoin -v 's[@]' x /; echo \"$? $s\"", "255 1", "pathjoin: `s[@]': not a valid identifier"},
    // Readonly, directly, through namerefs, as an array and its element.
    {"readonly ro=kept; pathjoin -v ro x /; echo \"$? $ro\"", "1 kept", "pathjoin: ro: readonly variable"},
    {"readonly ro=kept; declare -n ref=ro; pathjoin -v ref x /; echo \"$? $ro\"", "1 kept",
     "pathjoin: ro: readonly variable"},
    {"readonly ro=kept; declare -n r1=r2 r2=ro; pathjoin -v r1 x /; echo \"$? $ro\"", "1 kept",
     "pathjoin: ro: readonly variable"},
    {"readonly -a ra=(kept); pathjoin -v 'ra[0]' x /; echo \"$? ${ra[0]}\"", "1 kept",
     "pathjoin: ra: readonly variable"},
    {"readonly -a ra=(kept); declare -n ref='ra[0]'; pathjoin -v ref x /; echo \"$? ${ra[0]}\"", "1 kept",
     "pathjoin: ra: readonly variable"},
    // Readonly comes before every other reason: an integer, noassign.
    {"declare -ri n=7; pathjoin -v n x /; echo \"$? $n\"", "1 7", "pathjoin: n: readonly variable"},
    {"readonly GROUPS; g=${GROUPS[0]}; pathjoin -v GROUPS x /; echo \"$? $((GROUPS[0] == g))\"", "1 1",
     "pathjoin: GROUPS: readonly variable"},
    {"declare -rA rh; pathjoin -v 'rh[@]' x /; echo $?", "1", "pathjoin: rh: readonly variable"},
    // Declared without a value: refused as with one.
    {"declare -i n; pathjoin -v n x /; echo \"$? ${n-unset}\"", "1 unset",
     "pathjoin: n: integer variable: a path is no number"},
    {"readonly t; pathjoin -v t x /; echo \"$? ${t-unset}\"", "1 unset", "pathjoin: t: readonly variable"},
    {"f() { local -i n; pathjoin -v n x /; echo \"$? ${n-unset}\"; }; f", "1 unset",
     "pathjoin: n: integer variable: a path is no number"},
    {"declare -ri n; pathjoin -v n x /; echo \"$? ${n-unset}\"", "1 unset", "pathjoin: n: readonly variable"},
    // An integer, whose value bash would evaluate as arithmetic: the
    // path is no number, and bash would abandon the line.
    {"declare -i n=7; pathjoin -v n x /; echo \"$? $n\"", "1 7", "pathjoin: n: integer variable: a path is no number"},
    {"declare -i n=7; declare -n r1=r2 r2=n; pathjoin -v r1 x /; echo \"$? $n\"", "1 7",
     "pathjoin: n: integer variable: a path is no number"},
    {"declare -ai ns=(7); pathjoin -v 'ns[0]' x /; echo \"$? ${ns[0]}\"", "1 7",
     "pathjoin: ns: integer variable: a path is no number"},
    {"declare -ai ns=(7); declare -n ref='ns[0]'; pathjoin -v ref x /; echo \"$? ${ns[0]}\"", "1 7",
     "pathjoin: ns: integer variable: a path is no number"},
    // noassign, which bash refuses in silence.
    {"g=${GROUPS[0]}; pathjoin -v GROUPS x /; echo \"$? $((GROUPS[0] == g))\"", "1 1", ""},
    {"g=${GROUPS[0]}; pathjoin -v 'GROUPS[0]' x /; echo \"$? $((GROUPS[0] == g))\"", "1 1", ""},
    {"g=${GROUPS[0]}; declare -n ref=GROUPS; pathjoin -v ref x /; echo \"$? $((GROUPS[0] == g))\"", "1 1",
     ""},
    // Namerefs that lead to no one variable.
    {"declare -n dangling; pathjoin -v dangling x /; echo $?", "1", "pathjoin: dangling: a name reference to no variable"},
    {"declare -n c1=c2 c2=c1; pathjoin -v c1 x /; echo $?", "1", "pathjoin: c1: circular name reference"},
    {"a=(p); declare -n ref='a[@]'; pathjoin -v ref x /; echo \"$? ${a[*]}\"", "1 p",
     "pathjoin: `a[@]': not a valid identifier"},
    // An element out of the array's reach: bash's own refusal, as it
    // assigns, and the array as it was.
    {"a=(p q); pathjoin -v 'a[-9]' x /; echo \"$? ${a[*]}\"", "1 p q", "a[-9]: bad array subscript"},
    // A BASE that is not absolute is the command's refusal: silent.
    {"pathjoin -v r x relative; echo \"$? ${r-unset}\"", "255 unset", ""},
    // BASE is checked first: a NAME that could not take the path is not
    // looked at.
    {"readonly ro=k; pathjoin -v ro x relative; echo \"$? $ro\"", "255 k", ""},
};

void check_names(const std::string &load)
{
    for (const name_case &c : name_cases) {
        run_result r = run_bash(std::string(c.script) + "; echo next", {}, {}, builtin_dir(), load);
        EXPECT_EQ(r.out, std::string(c.out) + "\nnext\n") << c.script;
        // bash names where the line came from: "bash", or "environment"
        // inside a function, and the caller's line.
        std::string err = r.err;
        static const std::regex where("^(bash|environment): line 2: ");
        err = std::regex_replace(err, where, "", std::regex_constants::format_first_only);
        EXPECT_EQ(err, *c.err != '\0' ? std::string(c.err) + "\n" : "") << c.script;
        EXPECT_EQ(r.status, 0) << c.script;
    }
}

#ifdef PATHJOIN_SHELL_FILE
TEST(fallback, names)
{
    check_names(load_fallback);
}
#endif

#ifdef PATHJOIN_SHELL_FILE
// The states that a caller's shell may be in, each set up before the
// names' table runs in it. Where the builtin is built, the fallback must
// give what it gives in each state, byte for byte; elsewhere, what the
// table says, in the states that leave the table's outcome as it is.
struct shell_state {
    const char *setup;
    bool same_outcome;  // the table's own out and err still hold
};
const shell_state shell_states[] = {
    {"set -e", false},
    {"set -e; shopt -s inherit_errexit", false},
    {"set -Eu; trap 'echo ERR $? >&2' ERR", false},
    {"set -o posix", false},
    {"set -u", true},
    {"shopt -s nocasematch", true},
    {"shopt -s extglob nullglob failglob dotglob globstar", true},
    {"shopt -s localvar_inherit", true},
    {"IFS=0123456789", false},  // the table's own echo splits on digits
    {"IFS=$'\\n'; set -f", false},
    {"LC_ALL=C.UTF-8", true},
    // The caller's own variables, whatever their names and attributes:
    // readonly and integer, for every name that a helper might take (and
    // that the table leaves alone).
    {"readonly base=/opt name=libfoo var=t seen=s where=w declared=d attributes=a line=l status=s"
     " path=p value=v i=1 j=2 IFS=' '",
     true},
    {"declare -i name=1 var=2 base=3 value=4 line=5 status=6 path=7 result=8", true},
    {"trap 'echo trapped' INT TERM USR1 EXIT", false},
};

TEST(fallback, names_in_every_shell_state)
{
    for (const shell_state &state : shell_states) {
        for (const name_case &c : name_cases) {
            std::string script = std::string(state.setup) + "\n" + c.script + "; echo next";
            run_result r = run_bash(script, {}, {}, builtin_dir(), load_fallback);
            if (PATHJOIN_HAVE_BUILTIN) {
                run_result b = run_bash(script);
                EXPECT_EQ(r.out, b.out) << state.setup << "\n" << c.script;
                EXPECT_EQ(r.err, b.err) << state.setup << "\n" << c.script;
                EXPECT_EQ(r.status, b.status) << state.setup << "\n" << c.script;
            } else if (state.same_outcome) {
                static const std::regex where("^(bash|environment): line 3: ");
                EXPECT_EQ(r.out, std::string(c.out) + "\nnext\n") << state.setup << "\n" << c.script;
                EXPECT_EQ(std::regex_replace(r.err, where, "", std::regex_constants::format_first_only),
                          *c.err != '\0' ? std::string(c.err) + "\n" : "")
                    << state.setup << "\n" << c.script;
            }
        }
    }
}

// The words that make a call, in each of those states: IFS, options and
// the caller's variables change neither how many there are nor what the
// call gives.
TEST(fallback, arguments_in_every_shell_state)
{
    for (const shell_state &state : shell_states) {
        if (std::string(state.setup).find("trap") != std::string::npos)
            continue;
        run_result r = run_bash(std::string(state.setup) +
                                    "\ns=0; pathjoin -v r x / -- || s=$?; pathjoin ../x /a/b;"
                                    " pathjoin -v r 'a b/../c' /; echo \"s=$s r=$r\"",
                                {}, {}, builtin_dir(), load_fallback);
        EXPECT_EQ(r.out, "/a/x\ns=255 r=/c\n") << state.setup;
        EXPECT_EQ(r.err, "") << state.setup;
    }
}

// Names that bash itself rejects, and names through namerefs of every
// attribute: the fallback answers as the builtin, where it is built.
TEST(fallback, names_that_bash_rejects)
{
    const char *const scripts[] = {
        "pathjoin -v 'h[x]y]' x /; echo $?",
        "a=(p); pathjoin -v 'a[1][2]' x /; echo \"$? ${a[*]}\"",
        "a=(p); declare -n ref=a; pathjoin -v 'ref[@]' x /; echo \"$? ${a[*]}\"",
        "declare -A h; declare -n ref=h; pathjoin -v 'ref[@]' x /; echo \"$? ${h[@]}\"",
        "a=(p); declare -n ref=a; pathjoin -v 'ref[0]' x /; echo \"$? ${a[*]}\"",
        "declare -nr ref=t; pathjoin -v ref x /; echo \"$? $t\"",
        "declare -nx ref=t; pathjoin -v ref x /; echo \"$? $t\"",
        "declare -i n=7; declare -nx ref=n; pathjoin -v ref '$(echo bad >&2)' /; echo \"$? $n\"",
        "declare -ai ns=(7); declare -nr ref='ns[0]'; pathjoin -v ref x /; echo \"$? ${ns[0]}\"",
        "readonly ro=k; declare -nx ref=ro; pathjoin -v ref x /; echo \"$? $ro\"",
        "declare -n c1=c2 c2=c3 c3=c1; pathjoin -v c2 x /; echo $?",
        "pathjoin -v 'no way' x /; echo $?",
        "f() { pathjoin -v 1x x /; }; f; echo $?",
    };
    for (const char *script : scripts) {
        run_result r = run_bash(std::string(script) + "; echo next", {}, {}, builtin_dir(), load_fallback);
        EXPECT_NE(r.out.find("next\n"), std::string::npos) << script;
        if (PATHJOIN_HAVE_BUILTIN) {
            run_result b = run_bash(std::string(script) + "; echo next");
            EXPECT_EQ(r.out, b.out) << script;
            EXPECT_EQ(r.err, b.err) << script;
            EXPECT_EQ(r.status, b.status) << script;
        }
    }
}

// A trap on SIGINT, and SIGINT sent to the shell's process group again and
// again during a loop of calls: each call still gives its value, the trap
// runs, and the loop goes on to its end. (bash runs a trap where it takes
// a command substitution apart, and then loses its place: the fallback has
// none where a trap can run.)
TEST(fallback, signals_during_a_loop_of_calls)
{
    const std::string script = load_fallback +
                               "n=0; trap 'n=$((n + 1))' INT\n"
                               "for ((i = 0; i < 20000; i++)); do\n"
                               "  pathjoin -v r \"x$i\" /usr/ || echo \"status $? at $i\"\n"
                               "  [ \"$r\" = \"/usr/x$i\" ] || echo \"r=$r at $i\"\n"
                               "  if [ \"$i\" = 10 ]; then echo started; fi\n"
                               "done\n"
                               "echo \"done $i $# $((n > 0))\"";
    setenv("PATH", (std::string(PATHJOIN_EXE).substr(0, std::string(PATHJOIN_EXE).rfind('/')) + ":" +
                    getenv("PATH")).c_str(), 1);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        signal(SIGINT, SIG_DFL);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        execlp("bash", "bash", "--norc", "--noprofile", "-c", script.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string got;
    char chunk[4096];
    ssize_t n;
    while (got.find("started") == std::string::npos && (n = read(out[0], chunk, sizeof chunk)) > 0)
        got.append(chunk, static_cast<size_t>(n));
    for (int k = 0; k < 100; ++k) {
        kill(-pid, SIGINT);
        usleep(2000);
    }
    while ((n = read(out[0], chunk, sizeof chunk)) > 0)
        got.append(chunk, static_cast<size_t>(n));
    close(out[0]);
    EXPECT_EQ(wait_status(pid), 0);
    EXPECT_EQ(got, "started\ndone 20000 0 1\n");
}

// Arguments longer than one exec argument may be: the fallback runs no
// command, so it takes them as the builtin does.
TEST(fallback, arguments_longer_than_exec_takes)
{
    run_result r = run_bash("printf -v long %0204800d 0\n"
                            "pathjoin -v r \"$long/..//x\" /usr; echo \"$? $r\"; pathjoin \"$long\" / | wc -c",
                            {}, {}, builtin_dir(), load_fallback);
    EXPECT_EQ(r.out, "0 /usr/x\n204802\n");
    EXPECT_EQ(r.err, "");
}

// Where the install has no builtin, the file defines the function and
// says nothing; where the builtin is there but cannot be loaded, bash
// says why, and the function stands in all the same.
TEST(fallback, where_no_builtin_loads)
{
    struct {
        const char *module, *err;
    } const cases[] = {
        {"", ""},
        {"$dir/not-a-module", "^[^\n]*: line [0-9]+: enable: cannot open shared object [^\n]*/not-a-module: [^\n]+\n$"},
    };
    for (const auto &c : cases) {
        run_result r = run_bash(std::string("dir=$(mktemp -d) && echo text >\"$dir/not-a-module\" &&"
                                            " sed \"s|__pathjoin_fits '[^']*'|__pathjoin_fits '") +
                                    c.module + "'|; s|enable -f '[^']*'|enable -f '" + c.module + "'|\" '" +
                                    PATHJOIN_SHELL_FILE "' >\"$dir/pathjoin.bash\" || exit 1\n"
                                    "source \"$dir/pathjoin.bash\"; type -t pathjoin; pathjoin a /b; rm -r \"$dir\"",
                                {}, {}, builtin_dir(), "");
        EXPECT_EQ(r.out, "function\n/b/a\n") << c.module;
        EXPECT_TRUE(std::regex_search(r.err, std::regex(*c.err != '\0' ? c.err : "^$"))) << c.module << "\n" << r.err;
    }
}

// The file is for bash: sourced by another shell, it says so and stops.
TEST(fallback, sourced_by_another_shell)
{
    run_result r = run_words({"dash", "-c", ". '" PATHJOIN_SHELL_FILE "'; echo \"$?\""});
    if (r.status == 127)
        GTEST_SKIP() << "dash is missing (Debian: dash)";
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(r.err, "pathjoin.bash: this file is for bash\n");
}

#if PATHJOIN_HAVE_BUILTIN
// A function named pathjoin, defined before the file is sourced, would
// hide the builtin that the file loads: the file removes it.
TEST(builtin, loaded_over_a_function_of_its_name)
{
    run_result r = run_bash("enable -d pathjoin; pathjoin() { echo function; }; source '" PATHJOIN_SHELL_FILE
                            "' && type -t pathjoin && pathjoin a /b");
    EXPECT_EQ(r.out, "builtin\n/b/a\n");
    EXPECT_EQ(r.err, "");
}
#endif
#endif

#if PATHJOIN_HAVE_BUILTIN
TEST(builtin, names)
{
    check_names(load_builtin);
}

// A subscript that is no good arithmetic expression is bash's to report as
// it assigns: it abandons the line, and this shell, which is not
// interactive, exits with 1, as it does for printf -v.
void check_bad_subscript(const std::string &load)
{
    for (const char *name : {"a[1/0]", "a[ @ ]"}) {
        run_result r = run_bash("a=(p); pathjoin -v \"$1\" x /; echo next\necho after", {name}, {}, builtin_dir(), load);
        EXPECT_EQ(r.out, "") << name;
        EXPECT_NE(r.err.find("error token is"), std::string::npos) << name << ": " << r.err;
        EXPECT_EQ(r.status, 1) << name;
    }
}

TEST(builtin, bad_subscript_ends_the_shell)
{
    check_bad_subscript(load_builtin);
}

#ifdef PATHJOIN_SHELL_FILE
TEST(fallback, bad_subscript_ends_the_shell)
{
    check_bad_subscript(load_fallback);
}
#endif

// The print form into a pipe that its reader has closed: SIGPIPE ends the
// shell, as it does for echo; with SIGPIPE ignored, the call gives 1,
// silently, and the shell goes on.
void check_closed_pipe(const std::string &load)
{
    const std::string script = load + "pathjoin a /b; echo \"after $?\" >&2";
    for (bool ignored : {false, true}) {
        setenv("BASH_LOADABLES_PATH", builtin_dir().c_str(), 1);
        run_result r = run_into_closed_pipe({"bash", "--norc", "--noprofile", "-c", script}, ignored);
        EXPECT_EQ(r.status, ignored ? 0 : 128 + SIGPIPE) << "SIGPIPE ignored: " << ignored;
        EXPECT_EQ(r.err, ignored ? "after 1\n" : "") << "SIGPIPE ignored: " << ignored;
    }
}

TEST(builtin, closed_pipe)
{
    check_closed_pipe(load_builtin);
}

#ifdef PATHJOIN_SHELL_FILE
TEST(fallback, closed_pipe)
{
    check_closed_pipe(load_fallback);
}
#endif

// PATH set by the builtin, directly or through a nameref, is looked up
// anew, as after an assignment: a command hashed before is found again.
TEST(builtin, assigned_path_is_looked_up_anew)
{
    std::string top = temp_template("rehash");
    ASSERT_NE(mkdtemp(top.data()), nullptr);
    for (const char *name : {"one", "two"}) {
        std::string folder = top + "/" + name;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        std::ofstream(folder + "/which") << "#!/bin/sh\necho " << name << "\n";
        ASSERT_EQ(chmod((folder + "/which").c_str(), 0700), 0);
    }
    run_result r = run_bash("PATH=$1/one; which; pathjoin -v PATH ../two \"$1/one\"; which\n"
                            "declare -n p=PATH; pathjoin -v p ../one \"$1/two\"; which",
                            {top});
    EXPECT_EQ(r.out, "one\ntwo\none\n");
    EXPECT_EQ(r.err, "");
    for (const char *name : {"one", "two"}) {
        unlink((top + "/" + name + "/which").c_str());
        rmdir((top + "/" + name).c_str());
    }
    rmdir(top.c_str());
}

// A line that cannot be written gives 1, and leaves nothing behind: the
// next call prints its own line alone.
void check_failed_write(const std::string &load)
{
    std::string long_name = path_for_result(3 * exe_bufsiz + 7);
    run_result r = run_bash("for p in a \"$1\"; do\n"
                            "  pathjoin \"$p\" /b >/dev/full; echo \"full $?\"\n"
                            "  pathjoin \"$p\" /b >&-; echo \"closed $?\"\n"
                            "  pathjoin next /b\n"
                            "done",
                            {long_name}, {}, builtin_dir(), load);
    EXPECT_EQ(r.out, "full 1\nclosed 1\n/b/next\nfull 1\nclosed 1\n/b/next\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(builtin, failed_write)
{
    check_failed_write(load_builtin);
}

#ifdef PATHJOIN_SHELL_FILE
TEST(fallback, failed_write)
{
    check_failed_write(load_fallback);
}
#endif

// help in bash's style; enable -d removes the builtin, and it loads again.
TEST(builtin, help_and_reloading)
{
    run_result r = run_bash("help pathjoin");
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "pathjoin: pathjoin [-v name] path base");
    EXPECT_NE(r.out.find("Exit Status:"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
    r = run_bash("enable -d pathjoin && [ \"$(type -t pathjoin)\" != builtin ] && enable -f pathjoin pathjoin &&"
                 " pathjoin a /b");
    EXPECT_EQ(r.out, "/b/a\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// bash's search for a loadable prefers an executable file, and its path
// may end in the current folder, as its default does: an executable decoy
// named pathjoin there must lose to the builtin's own folder before it.
TEST(builtin, loads_from_its_folder_not_a_decoy_in_the_current_one)
{
    std::string folder = temp_template("decoy");
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    std::string decoy = folder + "/pathjoin";
    std::ofstream(decoy) << "#!/bin/sh\necho decoy\n";
    ASSERT_EQ(chmod(decoy.c_str(), 0755), 0);
    run_result r = run_bash("enable -d pathjoin && cd \"$1\" && BASH_LOADABLES_PATH=$2:. &&"
                            " enable -f pathjoin pathjoin && pathjoin a /b",
                            {folder, builtin_dir()});
    EXPECT_EQ(r.out, "/b/a\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    unlink(decoy.c_str());
    rmdir(folder.c_str());
}

#ifdef PATHJOIN_FAILING_BUILTIN_DIR
// A build of the builtin whose n-th allocation fails: each call that meets
// it returns 1 and leaves the variable alone, the next succeeds, bash keeps
// running, and nothing stays allocated (else bash exits with 125).
TEST(builtin, allocation_failure)
{
    for (const char *fail_at : {"1", "2", "3", "4"}) {
        setenv("PATHJOIN_FAIL_ALLOC", fail_at, 1);
        run_result r = run_bash("r=before; pathjoin -v r ../x /usr/lib/; echo \"$? $r\"\n"
                                "pathjoin -v r ../x /usr/lib/; echo \"$? $r\"",
                                {}, {}, PATHJOIN_FAILING_BUILTIN_DIR);
        EXPECT_EQ(r.out, "1 before\n0 /usr/x\n") << fail_at;
        EXPECT_EQ(r.err, "") << fail_at;
        EXPECT_EQ(r.status, 0) << fail_at;
        r = run_bash("pathjoin ../x /usr/lib/; echo \"$?\"; pathjoin ../x /usr/lib/", {}, {},
                     PATHJOIN_FAILING_BUILTIN_DIR);
        EXPECT_EQ(r.out, "1\n/usr/x\n") << fail_at;
        EXPECT_EQ(r.status, 0) << fail_at;
    }
    unsetenv("PATHJOIN_FAIL_ALLOC");
}
#endif

#endif

#endif

}  // namespace
