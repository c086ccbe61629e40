// The pathjoin command, end to end: exact output bytes, empty standard
// error and the exit status.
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

#include "end_to_end.h"
#include "reference_model.h"

namespace {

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

// Each of the two calls of the resolver can fail at its allocation and at
// its shrink: the run then prints nothing, exits 1 and frees everything.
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

}  // namespace
