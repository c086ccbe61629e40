// pathjoin as a bash builtin, loaded with `enable -f pathjoin pathjoin`:
//
//   pathjoin PATH BASE            print PATH resolved against BASE, as the
//                                 command does, byte for byte
//   pathjoin -v NAME PATH BASE    assign it to the shell variable NAME
//
// The two forms are told apart by the number of arguments alone, so that
// every PATH, "-v" and "--" among them, is a path. The exit statuses are
// the command's, not printf -v's: 0; 1 when memory ran out, the line could
// not be written, or NAME cannot take the value (readonly, noassign, or an
// integer, whose value bash would evaluate as arithmetic); 255 for a wrong
// argument count, a BASE that does not begin with a slash, or a NAME that
// is not a variable's. The print form never writes to standard error; a
// refused NAME keeps its value and is named in one line there, with bash's
// own message where it has one (none for noassign variables, which bash
// refuses silently), and ours for an integer or a nameref to nothing,
// which bash would not refuse. A subscript that is no good arithmetic
// expression is bash's to report as it assigns, and it abandons the line.
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>

extern "C" {
#include "config.h"

#include "builtins.h"
#include "shell.h"

#include "common.h"
}

#include "pathjoin/resolve_path.h"

namespace {

constexpr int usage_error = 255;

// Whether NAME can take a path: 0 when it can, else the status of its
// refusal, whose reason goes first to stderr: through bash's own reporters
// (sh_invalidid, sh_readonly) where bash has the message, in its builtins'
// form otherwise (an integer, a nameref to nothing). Readonly comes before
// every other reason, as in bash. NAME is a
// variable or an array's element, named directly or through a nameref or
// a chain of them; the variable that the assignment would reach decides.
// All is checked before anything changes: bash would refuse some of these
// with messages of its own, and it would evaluate a path given to an
// integer as arithmetic, fail, and abandon the rest of the command line.
// vflags are how printf -v would read NAME's subscript (under
// assoc_expand_once: expanded once, and whole where it stood unquoted).
int refusal_of(char *name, int vflags)
{
    if (!legal_identifier(name) && !valid_array_reference(name, vflags)) {
        sh_invalidid(name);
        return usage_error;
    }
    const char *target = name;
    SHELL_VAR *ref = legal_identifier(name) ? find_variable_noref(name) : nullptr;
    if (ref != nullptr && nameref_p(ref)) {
        // A nameref, or a chain of them, which bash follows only so far:
        // the last link names the target, which bash has checked as it
        // took it: a variable's name, or an element of one.
        ref = find_variable_last_nameref(name, 1);
        if (ref == nullptr) {
            builtin_error("%s: circular name reference", name);
            return EXECUTION_FAILURE;
        }
        target = nameref_cell(ref);
        if (target == nullptr) {
            builtin_error("%s: a name reference to no variable", name);
            return EXECUTION_FAILURE;
        }
    }
    SHELL_VAR *var;
    const char *subscript = strchr(target, '[');
    if (subscript != nullptr) {
        // An element, NAME[SUBSCRIPT]: its array decides. @ or * is a key
        // of an associative array, as printf -v takes it, and no one
        // element of any other.
        char *sub;
        int length;
        var = array_variable_part(target, vflags, &sub, &length);
        if (ALL_ELEMENT_SUB(subscript[1]) && strcmp(subscript + 2, "]") == 0 &&
            (var == nullptr || !assoc_p(var))) {
            builtin_error("`%s': not a valid identifier", target);
            return target == name ? usage_error : EXECUTION_FAILURE;
        }
    } else {
        var = find_variable(target);
    }
    if (var == nullptr)
        return 0;
    if (readonly_p(var)) {
        sh_readonly(var->name);
        return EXECUTION_FAILURE;
    }
    if (noassign_p(var))
        return EXECUTION_FAILURE;
    if (integer_p(var)) {
        builtin_error("%s: integer variable: a path is no number", var->name);
        return EXECUTION_FAILURE;
    }
    return 0;
}

int pathjoin_builtin(WORD_LIST *list)
{
    char *args[4];
    int argc = 0;
    for (WORD_LIST *word = list; word != nullptr; word = word->next) {
        if (argc == 4)
            return usage_error;
        args[argc++] = word->word->word;
    }
    // PATH BASE, or -v NAME PATH BASE.
    char *name = nullptr;
    if (argc == 4 && strcmp(args[0], "-v") == 0)
        name = args[1];
    else if (argc != 2)
        return usage_error;
    // NAME's subscript, read and assigned as printf -v does.
    int vflags = 0, bindflags = 0;
    if (name != nullptr)
        SET_VFLAGS(list->next->word->flags, vflags, bindflags);
    const char *path = args[argc - 2], *base_arg = args[argc - 1];
    if (base_arg[0] != '/')
        return usage_error;
    if (name != nullptr) {
        int refused = refusal_of(name, vflags);
        if (refused != 0)
            return refused;
    }

    // The base may carry dot, dot-dot or repeated slashes of its own.
    char *base = resolve_path(base_arg, nullptr);
    if (base == nullptr)
        return EXECUTION_FAILURE;
    char *line = resolve_path(path, base);
    free(base);
    if (line == nullptr)
        return EXECUTION_FAILURE;

    int status = EXECUTION_SUCCESS;
    if (name != nullptr) {
        // Into the variable, as printf -v assigns; a special one (PATH,
        // say) takes effect as after an assignment, under its own name
        // when NAME is a nameref to it.
        // bash refuses what refusal_of has not foreseen (an element that
        // the subscript puts out of reach, a[-9]) with a message of its
        // own and no variable. (It would hand back a readonly or noassign
        // variable unchanged, but refusal_of has refused those.)
        SHELL_VAR *var = builtin_bind_variable(name, line, bindflags);
        if (var == nullptr)
            status = EXECUTION_FAILURE;
        else
            stupidly_hack_special_variables(var->name);
    } else {
        // To the shell's stdout, with the newline in the terminator's
        // place. The stream's error flag tells whether this line got
        // through (glibc's fwrite reports a failed flush of a line-buffered
        // stream as success). A failed write leaves nothing behind in the
        // stream for the next call to write, and no flag for bash's own
        // check, which would print a message.
        size_t len = strlen(line);
        line[len] = '\n';
        clearerr(stdout);
        bool failed = fwrite(line, 1, len + 1, stdout) != len + 1;
        failed |= fflush(stdout) != 0;
        failed |= ferror(stdout) != 0;
        if (failed) {
            __fpurge(stdout);
            clearerr(stdout);
            status = EXECUTION_FAILURE;
        }
    }
    free(line);
    return status;
}

char builtin_name[] = "pathjoin";

const char *const long_doc[] = {
    "Resolve a path against a base directory, on the text alone.",
    "",
    "Print the absolute path that PATH names when it is taken relative to",
    "the absolute directory BASE, in normal form: a leading slash, single",
    "slashes between components, no . or .. components and no trailing",
    "slash. An absolute PATH is only brought into normal form. The file",
    "system is never consulted.",
    "",
    "Options:",
    "  -v name\tassign the result to the shell variable NAME rather than",
    "\t\tprint it",
    "",
    "The two forms are told apart by the number of arguments: any other",
    "argument that begins with - is a path.",
    "",
    "NAME may be a variable, an array element (h[@] and h[*] are keys of an",
    "associative array h), or a nameref to either. A NAME that cannot take",
    "the path keeps its value, the shell goes on, and the reason is written",
    "to standard error; nothing else ever is. A subscript that is no good",
    "arithmetic expression is the exception: bash reports it and abandons",
    "the line, as for printf -v. Assigned to PATH, the result makes bash",
    "look commands up again.",
    "",
    "Exit Status:",
    "Returns 0 unless memory runs out, the line cannot be written, or NAME",
    "cannot take the path: readonly, noassign, an integer, a nameref to no",
    "variable, or an element out of reach (1); or the arguments are not",
    "PATH BASE or -v NAME PATH BASE, BASE does not begin with a slash, or",
    "NAME is not a variable's name, a[@] of an indexed array among them",
    "(255, where printf -v gives 2).",
    nullptr,
};

}  // namespace

// What bash finds by name: the builtin, which takes array references as
// printf does (under assoc_expand_once, bash marks an unquoted one), and
// the hook that it calls on loading it, which has nothing to set up.
extern "C" {

struct builtin pathjoin_struct = {
    builtin_name,
    pathjoin_builtin,
    BUILTIN_ENABLED | ARRAYREF_BUILTIN,
    const_cast<char *const *>(long_doc),
    "pathjoin [-v name] path base",
    nullptr,
};

int pathjoin_builtin_load(char *)
{
    return 1;
}

}
