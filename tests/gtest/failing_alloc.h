// An allocator seam for tests. Code linked with
//   -Wl,--wrap=malloc,--wrap=realloc,--wrap=free
// calls these wrappers instead of the C library; while recording they count
// allocation calls, remember the sizes asked for, track the blocks still
// live, and fail one chosen call.
#ifndef PATHJOIN_TESTS_FAILING_ALLOC_H
#define PATHJOIN_TESTS_FAILING_ALLOC_H

#include <stddef.h>

struct alloc_stats {
    int calls;            // malloc and realloc calls, in order
    size_t malloc_size;   // the size of the last malloc
    size_t realloc_size;  // the size of the last realloc
    int reallocs;         // realloc calls
    int live;             // blocks obtained while recording, not yet freed
};

// Starts recording afresh; the fail_at-th allocation call (from 1) returns
// null, and 0 fails none.
void failing_alloc_start(int fail_at);
// Stops recording and returns what was seen.
alloc_stats failing_alloc_stop();

#endif
