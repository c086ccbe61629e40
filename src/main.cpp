// pathjoin PATH BASE: print PATH resolved against the absolute directory
// BASE, in normal form, without consulting the file system.
//
// Exit status: 0 when the line was written; 1 when memory ran out or the
// line could not be written; 255 for a wrong argument count or a BASE that
// does not begin with a slash. Nothing is ever written to standard error.
#include <stdio.h>
#include <stdlib.h>

#include "pathjoin/resolve_path.h"

int main(int argc, char **argv)
{
    if (argc != 3 || argv[2][0] != '/')
        return 255;
    const char *path = argv[1];

    // The base may carry dot, dot-dot or repeated slashes of its own.
    char *base = resolve_path(argv[2], nullptr);
    if (base == nullptr)
        return 1;
    char *result = resolve_path(path, base);
    free(base);
    if (result == nullptr)
        return 1;

    // A buffer of our own spares stdio an allocation. A failed write sets
    // the error flag of stdout; closing it flushes the rest and tells
    // whether that got through.
    char line[BUFSIZ];
    setvbuf(stdout, line, _IOFBF, sizeof line);
    fputs(result, stdout);
    putchar('\n');
    free(result);
    bool failed = ferror(stdout) != 0;
    failed |= fclose(stdout) != 0;
    return failed ? 1 : 0;
}
