/* A program of someone else's that uses the installed library, in C99;
 * the same file also builds as C++. */
#include <pathjoin/resolve_path.h>
#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    char *resolved = resolve_path("../include", "/usr/lib");
    if (resolved == NULL)
        return 1;
    puts(resolved);
    free(resolved);
    return 0;
}
