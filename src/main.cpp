// pathjoin PATH BASE: print PATH resolved against the absolute directory
// BASE, in normal form, without consulting the file system.
//
// Exit status: 0 when the line was written; 1 when memory ran out or the
// line could not be written; 255 for a wrong argument count or a BASE that
// does not begin with a slash. Nothing is ever written to standard error.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
    char *line = resolve_path(path, base);
    free(base);
    if (line == nullptr)
        return 1;

    // The result's terminator becomes the newline, and the whole line goes
    // to an unbuffered stdout in one call: one system call (write(2), or
    // musl's writev(2)), so that runs in parallel into one pipe never mix
    // their lines (up to PIPE_BUF bytes), and nothing more once a write
    // has failed. Closing stdout tells whether the descriptor took it all.
    // (Before any output, setvbuf cannot fail to make a stream unbuffered.)
    size_t len = strlen(line);
    line[len] = '\n';
    (void)setvbuf(stdout, nullptr, _IONBF, 0);
    bool failed = fwrite(line, 1, len + 1, stdout) != len + 1;
    free(line);
    failed |= fclose(stdout) != 0;
    return failed ? 1 : 0;
}
