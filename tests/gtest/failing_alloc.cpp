/*
 * Passes malloc, realloc and free through to the real allocator and, between start and stop, keeps
 * count of them in shared state. Each allocation first takes a number, which decides whether it
 * fails; blocks obtained go into a table that free and realloc clear.
 */
#include "failing_alloc.h"

#include <stdlib.h>

extern "C" {
void *__real_malloc(size_t size);
void *__real_realloc(void *block, size_t size);
void __real_free(void *block);
void *__wrap_malloc(size_t size);
void *__wrap_realloc(void *block, size_t size);
void __wrap_free(void *block);
}

namespace {

bool recording;
int fail_at;
alloc_stats stats;
void *live[64];  // the blocks obtained while recording

// A null block, or one obtained before recording began, matches no slot and leaves the count
// alone.
void forget(void *block)
{
    for (void *&slot : live)
        if (block != nullptr && slot == block) {
            slot = nullptr;
            --stats.live;
            return;
        }
}

void remember(void *block)
{
    for (void *&slot : live)
        if (slot == nullptr) {
            slot = block;
            ++stats.live;
            return;
        }
}

// Counts before comparing, so the first call is 1 and a fail_at of 0 matches none.
bool fails_now() { return ++stats.calls == fail_at; }

}  // namespace

void failing_alloc_start(int fail)
{
    stats = alloc_stats{};
    for (void *&slot : live)
        slot = nullptr;
    fail_at = fail;
    recording = true;
}

alloc_stats failing_alloc_stop()
{
    recording = false;
    return stats;
}

void *__wrap_malloc(size_t size)
{
    if (!recording)
        return __real_malloc(size);
    stats.malloc_size = size;
    void *block = fails_now() ? nullptr : __real_malloc(size);
    if (block != nullptr)
        remember(block);
    return block;
}

void *__wrap_realloc(void *block, size_t size)
{
    if (!recording)
        return __real_realloc(block, size);
    stats.realloc_size = size;
    ++stats.reallocs;
    // Returns before the real realloc runs, so the old block stays valid and still counts as live.
    if (fails_now())
        return nullptr;
    void *moved = __real_realloc(block, size);
    if (moved != nullptr) {
        forget(block);
        remember(moved);
    }
    return moved;
}

void __wrap_free(void *block)
{
    if (recording)
        forget(block);
    __real_free(block);
}
