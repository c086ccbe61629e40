/* A shared library of someone else's, built on libpathjoin: it exports its
 * own function and nothing of pathjoin's. */
#include <pathjoin/resolve_path.h>

char *plugin_resolve(const char *path)
{
    return resolve_path(path, "/plugin");
}
