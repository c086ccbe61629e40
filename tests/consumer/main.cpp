/*
 * Resolves and prints one path, exiting 1 on null.
 */
#include <pathjoin/resolve_path.h>
#include <stdio.h>
#include <stdlib.h>

int main()
{
    char *resolved = resolve_path("../include", "/usr/lib");
    if (resolved == nullptr)
        return 1;
    puts(resolved);
    // The caller owns the result.
    free(resolved);
    return 0;
}
