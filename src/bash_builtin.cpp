// pathjoin as a bash builtin, loaded with `enable -f pathjoin pathjoin`:
//
//   pathjoin PATH BASE            print PATH resolved against BASE, as the
//                                 command does, byte for byte
//   pathjoin -v NAME PATH BASE    assign it to the shell variable NAME
//
// The two forms are told apart by the number of arguments alone, so that
// every PATH, "-v" and "--" among them, is a path. The exit statuses are
// the command's: 0; 1 when memory ran out, the line could not be written,
// or NAME cannot take the value (readonly, or an integer, whose value bash
// would evaluate as arithmetic); 255 for a wrong argument count, a BASE
// that does not begin with a slash, or a NAME that is not a variable's.
// Nothing is ever written to standard error, and a refused NAME keeps its
// value.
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

// Whether the variable that NAME names (itself, the target of the nameref
// it is, or the array whose element it is) may be given a value without
// bash stopping to complain: the checks that printf -v leaves to the
// assignment, which prints its own messages.
bool takes_a_path(char *name)
{
    SHELL_VAR *var;
    if (strchr(name, '[') != nullptr) {
        char *subscript;
        int length;
        var = array_variable_part(name, 0, &subscript, &length);
    } else {
        // A nameref takes the value for its target, which must then be a
        // name: one that names nothing would take the path as its target's
        // name, which no path is.
        SHELL_VAR *ref = find_variable_noref(name);
        if (ref != nullptr && nameref_p(ref)) {
            const char *target = nameref_cell(ref);
            if (target == nullptr || (!legal_identifier(target) && !valid_array_reference(target, 0)))
                return false;
        }
        var = find_variable(name);
    }
    return var == nullptr || (readonly_p(var) == 0 && noassign_p(var) == 0 && integer_p(var) == 0);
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
    if (argc == 4 && strcmp(args[0], "-v") == 0) {
        name = args[1];
        if (!legal_identifier(name) && !valid_array_reference(name, 0))
            return usage_error;
    } else if (argc != 2) {
        return usage_error;
    }
    const char *path = args[argc - 2], *base_arg = args[argc - 1];
    if (base_arg[0] != '/')
        return usage_error;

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
        // Into the variable, as printf -v assigns.
        if (!takes_a_path(name)) {
            status = EXECUTION_FAILURE;
        } else {
            SHELL_VAR *var = builtin_bind_variable(name, line, 0);
            if (var == nullptr || readonly_p(var) || noassign_p(var))
                status = EXECUTION_FAILURE;
            else
                stupidly_hack_special_variables(name);
        }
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
    "  -v var\tassign the result to the shell variable VAR rather than",
    "\t\tprint it",
    "",
    "The two forms are told apart by the number of arguments: any other",
    "argument that begins with - is a path.",
    "",
    "Exit Status:",
    "Returns 0 unless memory runs out, the line cannot be written, or VAR",
    "is readonly or an integer (1); or the arguments are not PATH BASE or",
    "-v VAR PATH BASE, BASE does not begin with a slash, or VAR is not a",
    "valid variable name (255).",
    nullptr,
};

}  // namespace

// What bash finds by name: the builtin, and the hook that it calls on
// loading it, which has nothing to set up.
extern "C" {

struct builtin pathjoin_struct = {
    builtin_name,
    pathjoin_builtin,
    BUILTIN_ENABLED,
    const_cast<char *const *>(long_doc),
    "pathjoin [-v var] path base",
    nullptr,
};

int pathjoin_builtin_load(char *)
{
    return 1;
}

}
