// Every byte string up to a length over an alphabet that reaches every
// branch of the resolver, under bases of zero to three components, checked
// against the reference model and for the properties of a result.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "reference_model.h"
#include "resolved.h"

namespace {

const char alphabet[] = {'/', '.', 'a', '\xE9'};
const char *const bases[] = {"/", "/usr", "/usr/lib", "/a/b/c"};
const int max_len = 9;

// Checks one path under every base; returns false at the first failure.
bool check(const std::string &path)
{
    bool absolute = !path.empty() && path[0] == '/';
    std::string alone = absolute ? resolved(path, nullptr) : "";
    for (const char *base : bases) {
        std::string got = resolved(path, base);
        std::string want = model_resolve(path, base);
        EXPECT_EQ(got, want) << "path \"" << path << "\" base " << base;
        EXPECT_TRUE(is_normal_form(got)) << got;
        EXPECT_EQ(resolved(got, nullptr), got) << got;
        if (absolute) {
            EXPECT_EQ(got, alone) << "path \"" << path << "\" base " << base;
        }
        if (testing::Test::HasFailure())
            return false;
    }
    return true;
}

TEST(resolve_path, every_short_path)
{
    long cases = 0;
    for (int len = 0; len <= max_len; ++len) {
        // The n-th string of this length spells n in base 4, two bits a byte.
        std::string path(static_cast<size_t>(len), ' ');
        for (long n = 0; n < 1L << (2 * len); ++n) {
            for (int i = 0; i < len; ++i)
                path[static_cast<size_t>(i)] = alphabet[(n >> (2 * i)) & 3];
            if (!check(path))
                return;
            cases += sizeof bases / sizeof bases[0];
        }
    }
    printf("exhaustive: %ld cases checked (paths up to %d bytes over 4 symbols, %zu bases)\n",
           cases, max_len, sizeof bases / sizeof bases[0]);
}

}  // namespace
