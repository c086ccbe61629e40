// Turns the allocator seam on for a whole run of the pathjoin entry point:
// PATHJOIN_FAIL_ALLOC=N fails its N-th allocation call. A run that leaves
// a block allocated ends with status 125 in place of its own.
#include <stdlib.h>
#include <unistd.h>

#include "failing_alloc.h"

namespace {

__attribute__((constructor)) void start()
{
    const char *fail_at = getenv("PATHJOIN_FAIL_ALLOC");
    failing_alloc_start(fail_at != nullptr ? atoi(fail_at) : 0);
}

__attribute__((destructor)) void check()
{
    if (failing_alloc_stop().live != 0)
        _exit(125);
}

}  // namespace
