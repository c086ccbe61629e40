// The end-to-end tests' shared runs, tables and checks (end_to_end.h).
#include "end_to_end.h"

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
pid_t spawn(std::vector<std::string> words, int out, int err, const child_io &io)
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
run_result run_words(const std::vector<std::string> &words, const child_io &io)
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

run_result run(const char *exe, const std::vector<std::string> &args, const child_io &io)
{
    return run_words(command_words(exe, args), io);
}

// A template for mkstemp and its kin: a name in TMPDIR, or in /tmp.
std::string temp_template(const char *name)
{
    const char *dir = getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/pathjoin-" + name + "-XXXXXX";
}

const std::vector<cli_case> cli_cases = {
    {{"a", "/usr"}, "/usr/a\n", 0},
    {{"a", "/"}, "/a\n", 0},
    {{"a/b", "/usr/"}, "/usr/a/b\n", 0},
    {{"/x", "/usr/../lib"}, "/x\n", 0},
    {{"", "/usr/"}, "/usr\n", 0},
    {{"../x", "//usr/./lib/../share//"}, "/usr/x\n", 0},
    {{"..", "/usr"}, "/\n", 0},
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

std::string path_for_result(size_t length)
{
    std::string name;
    for (size_t i = 0; name.size() < length - 5; ++i)
        name += static_cast<char>('a' + i % 26);
    return name;
}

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

std::string builtin_dir()
{
    const char *dir = getenv("PATHJOIN_TEST_BASH_BUILTIN_DIR");
    return dir != nullptr ? dir : PATHJOIN_BASH_BUILTIN_DIR;
}

const std::string load_builtin = "enable -f pathjoin pathjoin || exit 99\n";
#ifdef PATHJOIN_SHELL_FILE
const std::string load_fallback = "enable() { return 1; }; source '" PATHJOIN_SHELL_FILE "' && unset -f enable &&"
                                  " [ \"$(type -t pathjoin)\" = function ] || exit 98\n";
#endif

const std::string aliases_of_its_words =
    "shopt -s expand_aliases; for w in pathjoin if then else elif fi case esac for in while do done function"
    " '[[' '[' : builtin local set printf return exit eval declare test shopt unset echo type read enable; do"
    " alias \"$w=echo alias\"; done\n";

run_result run_bash(const std::string &script, const std::vector<std::string> &args, const child_io &io,
                    const std::string &dir, const std::string &load)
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

const std::vector<name_case> name_cases = {
    {"pathjoin -v r x /usr; echo \"$? $r\"", "0 /usr/x", ""},
    {"a=(p q r); pathjoin -v 'a[1]' x /; echo \"$? ${a[*]}\"", "0 p /x r", ""},
    {"declare -A h; pathjoin -v 'h[k y]' x /; echo \"$? ${h[k y]}\"", "0 /x", ""},
    {"declare -n ref=target; pathjoin -v ref x /; echo \"$? $target\"", "0 /x", ""},
    {"a=(p q r); declare -n ref='a[1]'; pathjoin -v ref x /; echo \"$? ${a[*]}\"", "0 p /x r", ""},
    {"declare -A h; declare -n ref='h[a=b]'; pathjoin -v ref x /; echo \"$? ${h[a=b]}\"", "0 /x", ""},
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
    {"pathjoin -v 0x x /; echo $?", "255", "pathjoin: `0x': not a valid identifier"},
    {"LC_ALL=C.UTF-8; pathjoin -v \xC3\xA9 x /; echo $?", "255", "pathjoin: `\xC3\xA9': not a valid identifier"},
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
    {"declare -a sp=([5]=x); readonly sp; pathjoin -v 'sp[1]' y /; echo \"$? ${sp[*]}\"", "1 x",
     "pathjoin: sp: readonly variable"},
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
    // assigns, and the array as it was. A negative number counts back
    // from the end.
    {"a=(p q); pathjoin -v 'a[-9]' x /; echo \"$? ${a[*]}\"", "1 p q", "a[-9]: bad array subscript"},
    {"pathjoin -v 'u[-1]' x /; echo \"$? ${u-unset}\"", "1 unset", "u[-1]: bad array subscript"},
    {"a=(p q); pathjoin -v 'a[-2]' x /; echo \"$? ${a[*]}\"", "0 /x q", ""},
    {"a=([5]=x); pathjoin -v 'a[-6]' y /; pathjoin -v 'a[-7]' z /; echo \"$? ${a[*]}\"", "1 /y x",
     "a[-7]: bad array subscript"},
    // A subscript is evaluated once, as printf -v evaluates it: its
    // arithmetic, or an associative array's key, command and all.
    {"n=0; a=(p q); pathjoin -v 'a[n++]' x /; echo \"$? $n ${a[*]}\"", "0 1 /x q", ""},
    {"declare -A h; exec 4>&2; pathjoin -v 'h[$(echo k; echo once >&4)]' x /; echo \"$? ${h[k]}\"", "0 /x", "once"},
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
