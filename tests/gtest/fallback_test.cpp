// The shell file's fallback function, which stands in for the builtin
// where it cannot load: the builtin's tables and checks, and against the
// builtin byte for byte, where it is built, in every state that a
// caller's shell may be in.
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

namespace {

TEST(fallback, arguments)
{
    check_arguments(load_fallback);
}

TEST(fallback, names)
{
    check_names(load_fallback);
}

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
    // A CHLD trap would say so if a call started a process.
    {"trap 'echo child >&2' CHLD", true},
    {"shopt -s gnu_errfmt", false},
    {"shopt -s assoc_expand_once", false},
    // Functions named like the builtins that the function runs, but those
    // that the table itself runs (declare, local, readonly, echo).
    {"function printf { echo printf; }; function set { echo set; }; function return { echo return; };"
     " function [ { echo [; }; function test { echo test; }; function exit { echo exit; };"
     " function eval { echo eval; }; function shopt { echo shopt; }; function unset { echo unset; }",
     true},
};

TEST(fallback, names_in_every_shell_state)
{
    for (const shell_state &state : shell_states) {
        for (const name_case &c : name_cases) {
            std::string script = std::string(state.setup) + "\n" + c.script + "; echo next";
            run_result r = run_bash(script, {}, {}, builtin_dir(), load_fallback);
            if (PATHJOIN_HAVE_BASH_BUILTIN) {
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
// call gives; and the function leaves no variable of its own behind.
TEST(fallback, arguments_in_every_shell_state)
{
    // (set -k, which would break the names' table itself, here too.)
    std::vector<shell_state> states(std::begin(shell_states), std::end(shell_states));
    states.push_back({"set -k", false});
    for (const shell_state &state : states) {
        if (std::string(state.setup).find("trap") != std::string::npos)
            continue;
        run_result r = run_bash(std::string(state.setup) +
                                    "\ns=0; pathjoin -v r x / -- || s=$?; pathjoin ../x /a/b;"
                                    " pathjoin -v r 'a b/../c' /; echo \"s=$s r=$r\"; compgen -v __pathjoin_ || echo none",
                                {}, {}, builtin_dir(), load_fallback);
        EXPECT_EQ(r.out, "/a/x\ns=255 r=/c\nnone\n") << state.setup;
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
        if (PATHJOIN_HAVE_BASH_BUILTIN) {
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

// In the legacy CJK locales, where the byte 0x5C ends many a character
// (as a backslash would), both forms give the command's line byte for
// byte, for names of such characters, dots and slashes among them. The
// locales are made in TMPDIR from their character maps alone, which
// needs localedef's sources. (GB18030's two-byte characters are GBK's;
// its map takes localedef some seconds.)
TEST(fallback, legacy_cjk_locales)
{
    struct {
        const char *charmap, *characters, *count;
    } const locales[] = {
        {"BIG5", "\xB3\x5C\xA5\x5C\xBB\x5C", "3"},
        {"GBK", "\x81\x5C\x95\x5C", "2"},
        {"SHIFT_JIS", "\x83\x5C\x95\x5C", "2"},
    };
    std::string dir = temp_template("locales");
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    setenv("LOCPATH", dir.c_str(), 1);
    for (const auto &l : locales) {
        const std::string name = std::string("C.") + l.charmap;
        run_result made = run_words({"localedef", "--no-warnings=ascii", "-i", "C", "-f", l.charmap, dir + "/" + name});
        if (made.status != 0) {
            unsetenv("LOCPATH");
            run_words({"rm", "-r", dir});
            GTEST_SKIP() << "no " << name << " from localedef (Debian: locales)\n" << made.err;
        }
        // The first line shows the locale in effect: $2's characters,
        // counted as such.
        const std::string script = "LC_ALL=" + name +
                                   "; echo \"${#2}\"; pathjoin \"$1\" /b; pathjoin -v r \"$1\" /b; printf '%s\\n' \"$r\"";
        const std::string c = l.characters;
        for (const std::string &path : {"x/" + c + "/../y", c + "/" + c + "/..", "/" + c, c + "/./" + c + "//"}) {
            std::string want = run(PATHJOIN_EXE, {path, "/b"}).out;
            run_result r = run_bash(script, {path, c}, {}, builtin_dir(), load_fallback);
            EXPECT_EQ(r.out, l.count + ("\n" + want + want)) << name << " " << path;
            EXPECT_EQ(r.err, "") << name;
            if (PATHJOIN_HAVE_BASH_BUILTIN) {
                EXPECT_EQ(run_bash(script, {path, c}).out, r.out) << name << " " << path;
            }
        }
    }
    unsetenv("LOCPATH");
    run_words({"rm", "-r", dir});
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

// In a restricted shell, which cannot load the builtin, the function gives
// the same: it redirects nothing to a file, which such a shell refuses.
TEST(fallback, in_a_restricted_shell)
{
    const std::string restricted = load_fallback.substr(0, load_fallback.size() - 1) + " && set -r\n";
    check_arguments(restricted);
    check_names(restricted);
}

// In an interactive bash started by its path, the function's messages
// begin as those of bash's own builtins do there.
TEST(fallback, messages_of_an_interactive_shell)
{
    setenv("BASH_LOADABLES_PATH", builtin_dir().c_str(), 1);
    run_result r = run_words({"/bin/bash", "--norc", "-i", "-c",
                              "unset HISTFILE; " + load_fallback + "pathjoin -v 1x x /; readonly ro=1; pathjoin -v ro x /"});
    std::string ours;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
        if (line.find("pathjoin") != std::string::npos)
            ours += line + "\n";
    EXPECT_EQ(ours, "bash: pathjoin: `1x': not a valid identifier\nbash: pathjoin: ro: readonly variable\n") << r.err;
}

// A long name (6,890 bytes) comes back whole and in order, in both forms.
TEST(fallback, a_name_of_many_pieces)
{
    run_result r = run_bash("printf -v long %s {0..1999}; pathjoin -v r \"$long\" /; [ \"$r\" = \"/$long\" ] && echo whole\n"
                            "[ \"$(pathjoin \"x/$long/\" /)\" = \"/x/$long\" ] && echo whole",
                            {}, {}, builtin_dir(), load_fallback);
    EXPECT_EQ(r.out, "whole\nwhole\n");
    EXPECT_EQ(r.err, "");
}

// A circular pair of namerefs, reached through an element, is bash's to
// warn of: the call returns, as the builtin's does.
TEST(fallback, circular_namerefs_through_an_element)
{
    run_result r = run_bash("declare -n r1=r2 r2=r1; pathjoin -v 'r1[0]' x /; echo \"$?\"", {}, {}, builtin_dir(),
                            load_fallback);
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(r.status, 0);
}

// A readonly function named pathjoin is the caller's to keep: the file
// says so and gives 1, having changed nothing, under set -e too.
TEST(fallback, sourced_over_a_readonly_function_of_its_name)
{
    for (const char *options : {"", "set -e; "}) {
        run_result r = run_bash(std::string(options) + "pathjoin() { echo mine; }; readonly -f pathjoin\n"
                                "source '" PATHJOIN_SHELL_FILE "'; echo \"$?\"; pathjoin a /b; declare -F __pathjoin_fits",
                                {}, {}, builtin_dir(), "");
        EXPECT_EQ(r.out, *options != '\0' ? "" : "1\nmine\n") << options;
        EXPECT_EQ(r.err, "pathjoin.bash: pathjoin is a readonly function, which stays as it is\n") << options;
        EXPECT_EQ(r.status, 1) << options;
    }
}

// A variable of the caller's named pathjoin keeps its value.
TEST(fallback, a_variable_named_pathjoin)
{
    run_result r = run_bash("pathjoin=kept; enable() { return 1; }; source '" PATHJOIN_SHELL_FILE "'; unset -f enable\n"
                            "echo \"$pathjoin $(type -t pathjoin)\"",
                            {}, {}, builtin_dir(), "");
    EXPECT_EQ(r.out, "kept function\n");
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

// Under the caller's set -x, a call is traced with two lines of the
// function's own, which turn the trace off until it returns.
TEST(fallback, traced_in_two_lines)
{
    run_result r = run_bash("set -x; pathjoin a /b; pathjoin -v r x /; set +x; echo \"$r\"", {}, {}, builtin_dir(),
                            load_fallback);
    EXPECT_EQ(r.out, "/b/a\n/x\n");
    EXPECT_EQ(r.err, "+ pathjoin a /b\n+ builtin local -\n+ builtin set +eukx -f\n+ pathjoin -v r x /\n+ builtin local -\n+ builtin set +eukx -f\n+ set +x\n");
}

// Aliases where the file is sourced, as an interactive shell expands
// them, change nothing: neither one named pathjoin nor those named like
// the function's words. The function is defined, and aliases stay on.
TEST(fallback, sourced_under_aliases_of_its_words)
{
    run_result r = run_bash("enable() { return 1; }\n" + aliases_of_its_words + "source '" PATHJOIN_SHELL_FILE "'\n"
                            "\\unalias -a\nunset -f enable; type -t pathjoin; pathjoin a /b;"
                            " pathjoin -v r ../x /y; echo \"$? $r\"; shopt -p expand_aliases",
                            {}, {}, builtin_dir(), "");
    EXPECT_EQ(r.out, "function\n/b/a\n0 /x\nshopt -s expand_aliases\n");
    EXPECT_EQ(r.err, "");
}

// The file is for bash: sourced by another shell, under set -u too, it
// says so and stops.
TEST(fallback, sourced_by_another_shell)
{
    for (const char *options : {"-c", "-uc"}) {
        run_result r = run_words({"dash", options, ". '" PATHJOIN_SHELL_FILE "'; echo \"$?\""});
        if (r.status == 127)
            GTEST_SKIP() << "dash is missing (Debian: dash)";
        EXPECT_EQ(r.out, "1\n") << options;
        EXPECT_EQ(r.err, "pathjoin.bash: this file is for bash\n") << options;
    }
}

// A subscript that is no good arithmetic expression is bash's to report as
// it assigns: it abandons the line, and this shell, which is not
// interactive, exits with 1, as it does for printf -v.
TEST(fallback, bad_subscript_ends_the_shell)
{
    check_bad_subscript(load_fallback);
}

// The print form into a pipe that its reader has closed: SIGPIPE ends the
// shell, as it does for echo; with SIGPIPE ignored, the call gives 1,
// silently, and the shell goes on.
TEST(fallback, closed_pipe)
{
    check_closed_pipe(load_fallback);
}

// A line that cannot be written gives 1, and leaves nothing behind: the
// next call prints its own line alone.
TEST(fallback, failed_write)
{
    check_failed_write(load_fallback);
}

}  // namespace
