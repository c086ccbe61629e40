// What the end-to-end tests share: running the command, or a bash that
// has pathjoin as the builtin or as the shell file's fallback function,
// and taking what it writes; the command's table of arguments, which every
// form of pathjoin runs; and the checks that the builtin and the fallback
// both pass. PATHJOIN_TEST_WRAPPER, when set, is a command prefix
// (valgrind, say) put in front of every run of the command.
#ifndef PATHJOIN_TESTS_END_TO_END_H
#define PATHJOIN_TESTS_END_TO_END_H

#include <stdio.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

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
std::vector<std::string> command_words(const char *exe, const std::vector<std::string> &args);
// Forks and execs words with stdout on out (-1: closed), stderr on err.
pid_t spawn(std::vector<std::string> words, int out, int err, const child_io &io = {});
int wait_status(pid_t pid);
// Runs the command words, capturing what they write.
run_result run_words(const std::vector<std::string> &words, const child_io &io = {});
run_result run(const char *exe, const std::vector<std::string> &args, const child_io &io = {});
// Runs words with standard output on a pipe whose reader has closed it.
run_result run_into_closed_pipe(const std::vector<std::string> &words, bool ignore_sigpipe);
// A template for mkstemp and its kin: a name in TMPDIR, or in /tmp.
std::string temp_template(const char *name);

// The command's contract, one table for each of its runners: the command,
// and the builtin and the fallback in bash.
struct cli_case {
    std::vector<std::string> args;
    const char *out;
    int status;
};
extern const std::vector<cli_case> cli_cases;
// The arguments, quoted, for a failure's message.
std::string shown(const std::vector<std::string> &args);

// The size of the command's stdio buffer: musl's where the command is
// linked with it, else the system's, which the tests share.
#ifdef PATHJOIN_EXE_BUFSIZ
constexpr size_t exe_bufsiz = PATHJOIN_EXE_BUFSIZ;
#else
constexpr size_t exe_bufsiz = BUFSIZ;
#endif

// A path whose result under /usr is exactly length bytes long (at least 6).
std::string path_for_result(size_t length);

// The builtin's folder is where bash finds it by name;
// PATHJOIN_TEST_BASH_BUILTIN_DIR, when set, names another (an installed one).
#ifdef PATHJOIN_BASH_BUILTIN_DIR
#define PATHJOIN_HAVE_BASH_BUILTIN 1
#else
#define PATHJOIN_HAVE_BASH_BUILTIN 0
#define PATHJOIN_BASH_BUILTIN_DIR ""
#endif
std::string builtin_dir();

// How a test's bash gets pathjoin: it loads the builtin by name; or it
// sources the shell file with enable made to fail, and has the fallback.
extern const std::string load_builtin;
#ifdef PATHJOIN_SHELL_FILE
extern const std::string load_fallback;
#endif

// A line that makes an alias of every word that the shell file uses, and
// of pathjoin, each giving "alias", as an interactive shell has them.
extern const std::string aliases_of_its_words;

// Runs script in a bash that has pathjoin as load says, with args as $@,
// and with the pathjoin command first on PATH, so that no test can take
// the command for the builtin.
run_result run_bash(const std::string &script, const std::vector<std::string> &args = {}, const child_io &io = {},
                    const std::string &dir = builtin_dir(), const std::string &load = load_builtin);

// Every kind of NAME that printf -v takes, and every one that bash could
// not assign: refused before anything changes, with bash's reason on
// stderr (none for noassign, as bash gives none), and the rest of the
// line still runs. Each script is one line; err is what follows
// "pathjoin: " in bash's message. The fallback function gives the same.
struct name_case {
    const char *script, *out, *err;
};
extern const std::vector<name_case> name_cases;

// The checks that pathjoin passes in bash, as load gives it: the command's
// table through both forms; the names' table; a bad subscript; a closed
// pipe; a failed write.
void check_arguments(const std::string &load);
void check_names(const std::string &load);
void check_bad_subscript(const std::string &load);
void check_closed_pipe(const std::string &load);
void check_failed_write(const std::string &load);

#endif
