// The bash builtin, end to end in a real bash: the command's contract
// through both forms, every kind of NAME, and what a builtin must get
// right besides.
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

TEST(builtin, arguments)
{
    check_arguments(load_builtin);
}

// A function named pathjoin, defined before the file is sourced, would
// hide the builtin that the file loads: the file removes it.
TEST(builtin, loaded_over_a_function_of_its_name)
{
    run_result r = run_bash("enable -d pathjoin; pathjoin() { echo function; }; source '" PATHJOIN_SHELL_FILE
                            "' && type -t pathjoin && pathjoin a /b");
    EXPECT_EQ(r.out, "builtin\n/b/a\n");
    EXPECT_EQ(r.err, "");
}

// Aliases where the file is sourced, as an interactive shell expands
// them, change nothing: neither one named pathjoin nor those named like
// the file's words. The file loads the builtin, and leaves aliases on.
TEST(builtin, loaded_under_aliases_of_its_words)
{
    run_result r = run_bash("enable -d pathjoin\n" + aliases_of_its_words + "source '" PATHJOIN_SHELL_FILE "'\n"
                            "\\unalias -a\ntype -t pathjoin; pathjoin a /b; shopt -p expand_aliases");
    EXPECT_EQ(r.out, "builtin\n/b/a\nshopt -s expand_aliases\n");
    EXPECT_EQ(r.err, "");
}

// A variable of the caller's named pathjoin keeps its value, and the file
// loads the builtin all the same.
TEST(builtin, loaded_beside_a_variable_named_pathjoin)
{
    run_result r = run_bash("enable -d pathjoin; pathjoin=kept; source '" PATHJOIN_SHELL_FILE "'\n"
                            "echo \"$pathjoin $(type -t pathjoin)\"");
    EXPECT_EQ(r.out, "kept builtin\n");
    EXPECT_EQ(r.err, "");
}

// A circular pair of namerefs, reached through an element, is bash's to
// warn of: the call returns.
TEST(builtin, circular_namerefs_through_an_element)
{
    run_result r = run_bash("declare -n r1=r2 r2=r1; pathjoin -v 'r1[0]' x /; echo \"$?\"");
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(r.status, 0);
}

TEST(builtin, names)
{
    check_names(load_builtin);
}

// A subscript that is no good arithmetic expression is bash's to report as
// it assigns: it abandons the line, and this shell, which is not
// interactive, exits with 1, as it does for printf -v.
TEST(builtin, bad_subscript_ends_the_shell)
{
    check_bad_subscript(load_builtin);
}

// The print form into a pipe that its reader has closed: SIGPIPE ends the
// shell, as it does for echo; with SIGPIPE ignored, the call gives 1,
// silently, and the shell goes on.
TEST(builtin, closed_pipe)
{
    check_closed_pipe(load_builtin);
}

// Under assoc_expand_once, NAME's subscript is read as printf -v reads it:
// expanded once, and whole where it stood unquoted, a key that holds ]
// among them; quoted, such a key makes no variable's name.
TEST(builtin, assoc_expand_once)
{
    run_result r = run_bash("shopt -s assoc_expand_once; declare -A h; n=0\n"
                            "k='a]b'; pathjoin -v h[$k] x /; echo \"$? ${h[$k]}\"\n"
                            "pathjoin -v \"h[$k]\" y /; echo $?\n"
                            "k='$((n+=1))'; pathjoin -v h[$k] z /; echo \"$? $n ${h[$k]}\"");
    EXPECT_EQ(r.out, "0 /x\n255\n0 0 /z\n");
    EXPECT_TRUE(std::regex_search(r.err, std::regex("^bash: line 4: pathjoin: `h\\[a\\]b\\]': not a valid identifier\n$")))
        << r.err;
}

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
TEST(builtin, failed_write)
{
    check_failed_write(load_builtin);
}

// help in bash's style; enable -d removes the builtin, and it loads again.
TEST(builtin, help_and_reloading)
{
    run_result r = run_bash("help pathjoin");
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "pathjoin: pathjoin [-v name] path base");
    EXPECT_NE(r.out.find("Exit Status:"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
    // The variable is NAME on every line, as in the manual page: name
    // where it stands for the argument, NAME in the text.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(std::regex_search(line, std::regex("\\bvar\\b|\\bVAR\\b|variable name"))) << line;
        std::string ours = std::regex_replace(line, std::regex("printf -v"), "");
        EXPECT_FALSE(std::regex_search(ours, std::regex("-v (?!name\\b|NAME\\b)"))) << line;
    }
    EXPECT_NE(r.out.find("-v name\tassign the result to the shell variable NAME"), std::string::npos) << r.out;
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

#ifdef PATHJOIN_FAILING_BASH_BUILTIN_DIR
// A build of the builtin whose n-th allocation fails: each call that meets
// it returns 1 and leaves the variable alone, the next succeeds, bash keeps
// running, and nothing stays allocated (else bash exits with 125).
TEST(builtin, allocation_failure)
{
    for (const char *fail_at : {"1", "2", "3", "4"}) {
        setenv("PATHJOIN_FAIL_ALLOC", fail_at, 1);
        run_result r = run_bash("r=before; pathjoin -v r ../x /usr/lib/; echo \"$? $r\"\n"
                                "pathjoin -v r ../x /usr/lib/; echo \"$? $r\"",
                                {}, {}, PATHJOIN_FAILING_BASH_BUILTIN_DIR);
        EXPECT_EQ(r.out, "1 before\n0 /usr/x\n") << fail_at;
        EXPECT_EQ(r.err, "") << fail_at;
        EXPECT_EQ(r.status, 0) << fail_at;
        r = run_bash("pathjoin ../x /usr/lib/; echo \"$?\"; pathjoin ../x /usr/lib/", {}, {},
                     PATHJOIN_FAILING_BASH_BUILTIN_DIR);
        EXPECT_EQ(r.out, "1\n/usr/x\n") << fail_at;
        EXPECT_EQ(r.status, 0) << fail_at;
    }
    unsetenv("PATHJOIN_FAIL_ALLOC");
}
#endif

}  // namespace
