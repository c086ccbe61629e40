// The resolver's block scan against the byte loops that its comments give,
// with every byte value at every position of a block and across block
// edges; and the block that the build chose, so that a slip in the
// selection cannot make every build portable unnoticed.
#include "block_scan.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

TEST(block_scan, the_block_this_build_chose)
{
#if defined(PATHJOIN_BLOCK_SSE2)
    const char *form = "SSE2";
#elif defined(PATHJOIN_BLOCK_NEON)
    const char *form = "NEON";
#else
    const char *form = "a 64-bit word";
#endif
    printf("block scan: %zu bytes, %s\n", block_size, form);
    EXPECT_EQ(block_size, size_t{PATHJOIN_EXPECTED_BLOCK}) << form;
}

size_t plain_run(char *dst, const char *src, size_t n)
{
    size_t i = 0;
    while (i < n && !(src[i] == '/' && (src[i + 1] == '/' || src[i + 1] == '.')))
        dst[i] = src[i], ++i;
    if (i < n)
        dst[i] = src[i], ++i;
    return i;
}

size_t plain_last_slash(const char *buf, size_t pos)
{
    while (pos > 0 && buf[--pos] != '/') {
    }
    return pos;
}

// Byte x at index k of a run of names n bytes long, followed by byte y;
// then the same with a slash in front of x, so that x and y follow a
// separator. Both scans agree with their loops on every such buffer.
TEST(block_scan, every_byte_at_every_position)
{
    const size_t max_n = 3 * 16 + 2;
    long cases = 0;
    for (int x = 1; x <= 0xFF; ++x)
        for (int y : {int{'/'}, int{'.'}, int{'a'}, x})
            for (size_t n = 1; n <= max_n; ++n)
                for (size_t k = 0; k < n; ++k)
                    for (bool slash_before : {false, true}) {
                        std::string src(n, 'a');
                        src[k] = static_cast<char>(x);
                        if (k + 1 < n)
                            src[k + 1] = static_cast<char>(y);
                        if (slash_before && k > 0)
                            src[k - 1] = '/';
                        char got[max_n + 1], want[max_n + 1];
                        size_t got_n = copy_plain_run(got, src.c_str(), n);
                        size_t want_n = plain_run(want, src.c_str(), n);
                        ASSERT_EQ(got_n, want_n) << "byte " << x << " at " << k << " of " << n;
                        ASSERT_EQ(memcmp(got, want, got_n), 0) << "byte " << x << " at " << k;
                        ASSERT_EQ(last_slash(src.c_str(), n), plain_last_slash(src.c_str(), n))
                            << "byte " << x << " at " << k << " of " << n;
                        ++cases;
                    }
    printf("block scan: %ld buffers checked (every byte value at every place of up to %zu bytes)\n",
           cases, max_n);
}

}  // namespace
