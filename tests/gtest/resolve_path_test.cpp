#include "pathjoin/resolve_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "failing_alloc.h"
#include "resolved.h"

namespace {

struct resolve_case {
    const char *path;
    const char *base;  // null where the path is absolute and needs none
    const char *want;
};

const resolve_case resolve_cases[] = {
    // The root and repeated slashes.
    {"/", nullptr, "/"},
    {"//", nullptr, "/"},
    {"//a//b//", nullptr, "/a/b"},
    {"///a", nullptr, "/a"},
    // Dot components, at the start, in the middle and at the end.
    {"/.", nullptr, "/"},
    {"/./", nullptr, "/"},
    {"/a/b/.", nullptr, "/a/b"},
    {"/a/./b/../d/", nullptr, "/a/d"},
    {".", "/usr", "/usr"},
    {"./", "/usr", "/usr"},
    {"./x/./y", "/usr", "/usr/x/y"},
    // Dot-dot components, and climbing above the root or into the base.
    {"/..", nullptr, "/"},
    {"/../x", nullptr, "/x"},
    {"/a/b/..", nullptr, "/a"},
    {"/a/b/../..", nullptr, "/"},
    {"/a/b/../../..", nullptr, "/"},
    {"/a/b/../c/../../d", nullptr, "/d"},
    {"..", "/usr", "/"},
    {"..", "/", "/"},
    {"../x", "/usr/lib", "/usr/x"},
    {"../..", "/usr/lib", "/"},
    {"../../..", "/usr/lib", "/"},
    {"a/../..", "/usr/lib", "/usr"},
    {"../../../x", "/usr/lib", "/x"},
    // Full stops together with other bytes, or three or more, are names.
    {"/a/...", nullptr, "/a/..."},
    {"/a/.b/d.", nullptr, "/a/.b/d."},
    {"/a/..b/b..", nullptr, "/a/..b/b.."},
    {"/..../.", nullptr, "/...."},
    {"..x", "/usr", "/usr/..x"},
    {"...", "/usr", "/usr/..."},
    {"x/...", "/", "/x/..."},
    // The empty path, and bases of one and of several components.
    {"", "/usr", "/usr"},
    {"", "/", "/"},
    {"x", "/", "/x"},
    {"x", "/usr", "/usr/x"},
    {"x/", "/usr", "/usr/x"},
    {"x//y", "/usr/lib/a", "/usr/lib/a/x/y"},
    // An absolute path ignores the base.
    {"/abs", "/ignored", "/abs"},
};

TEST(resolve_path, table)
{
    for (const resolve_case &c : resolve_cases)
        EXPECT_EQ(resolved(c.path, c.base), c.want)
            << "path \"" << c.path << "\" base " << (c.base ? c.base : "(absent)");
}

TEST(resolve_path, name_bytes_pass_through)
{
    for (int b = 1; b <= 0xFF; ++b) {
        if (b == '/' || b == '.')
            continue;
        std::string name(1, static_cast<char>(b));
        EXPECT_EQ(resolved("/" + name + "/x" + name, nullptr), "/" + name + "/x" + name) << b;
        EXPECT_EQ(resolved(name, "/usr"), "/usr/" + name) << b;
        EXPECT_EQ(resolved("." + name, "/"), "/." + name) << b;
        EXPECT_EQ(resolved(".." + name, "/"), "/.." + name) << b;
    }
}

TEST(resolve_path, spaces_and_high_bytes)
{
    EXPECT_EQ(resolved("/ a / b ", nullptr), "/ a / b ");
    EXPECT_EQ(resolved(" ./. ", "/usr"), "/usr/ ./. ");
    EXPECT_EQ(resolved(".. ", "/usr"), "/usr/.. ");
    EXPECT_EQ(resolved("/\xE9/..", nullptr), "/");
    EXPECT_EQ(resolved("\xE9/..", "/"), "/");
    EXPECT_EQ(resolved("caf\xC3\xA9/./x", "/"), "/caf\xC3\xA9/x");
}

// Properties over every case of the table: a result is a fixed point, and an
// absolute path's result does not depend on the base.
// A base not in normal form is taken as its bytes stand, as
// resolve_path(3) says: a dot-dot removes its empty or dot component.
TEST(resolve_path, base_taken_as_it_stands)
{
    EXPECT_EQ(resolved("../include", "/usr/lib/"), "/usr/lib/include");
    EXPECT_EQ(resolved("..", "/a/./b"), "/a/.");
}

TEST(resolve_path, properties)
{
    for (const resolve_case &c : resolve_cases) {
        std::string once = resolved(c.path, c.base);
        EXPECT_EQ(resolved(once, nullptr), once) << c.path;
        EXPECT_EQ(resolved(once, "/other/base"), once) << c.path;
        if (c.path[0] == '/') {
            EXPECT_EQ(resolved(c.path, "/x/y"), once) << c.path;
        }
    }
}

// A path of 256 MiB: long names, a deep dot-dot chain that climbs back to
// the first of them, then millions of short detours.
TEST(resolve_path, quarter_gibibyte_path)
{
    const size_t size = size_t{256} << 20;
    const size_t names = 32768;
    std::string path;
    path.reserve(size);
    for (size_t i = 0; i < names; ++i) {
        path += '/';
        path.append(4095, static_cast<char>('a' + i % 26));
    }
    for (size_t i = 1; i < names; ++i)
        path += "/..";
    const std::string detour = "/x/./..//", tail = "/tail";
    while (path.size() + detour.size() + tail.size() <= size)
        path += detour;
    path += tail;
    path.resize(size, 'l');
    std::string want = "/" + std::string(4095, 'a') + path.substr(path.rfind('/'));
    EXPECT_EQ(resolved(path, nullptr), want);
    EXPECT_EQ(resolved(path.substr(1), "/"), want);
}

// The block is allocated at its worst-case size and always shrunk to the
// result's exact size.
TEST(resolve_path, heap_block_sizes)
{
    struct {
        const char *path, *base;
        size_t first, shrunk;
    } cases[] = {
        {"/a/./b/../d/", nullptr, 13, 5},
        {"x", "/usr", 7, 7},
        {"x", "/", 4, 3},
    };
    for (const auto &c : cases) {
        failing_alloc_start(0);
        char *result = resolve_path(c.path, c.base);
        alloc_stats got = failing_alloc_stop();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(got.calls, 2) << c.path;
        EXPECT_EQ(got.malloc_size, c.first) << c.path;
        EXPECT_EQ(got.reallocs, 1) << c.path;
        EXPECT_EQ(got.realloc_size, c.shrunk) << c.path;
        EXPECT_EQ(got.realloc_size, strlen(result) + 1) << c.path;
        free(result);
    }
}

// A failed allocation, the first or the shrink, yields null and leaks
// nothing, for a relative path and an absolute one alike.
TEST(resolve_path, allocation_failure)
{
    const resolve_case cases[] = {{"../x", "/usr/lib", ""}, {"/usr/./lib/../x", nullptr, ""}};
    for (const resolve_case &c : cases)
        for (int fail_at : {1, 2}) {
            failing_alloc_start(fail_at);
            char *result = resolve_path(c.path, c.base);
            alloc_stats got = failing_alloc_stop();
            EXPECT_EQ(result, nullptr) << c.path << " " << fail_at;
            EXPECT_EQ(got.calls, fail_at) << c.path;
            EXPECT_EQ(got.live, 0) << c.path << " " << fail_at;
        }
}

}  // namespace
