// Every byte string up to a length over an alphabet that reaches every
// branch of the resolver, under bases of zero to three components, checked
// against the reference model and for the properties of a result; then the
// shorter of those strings again behind names of every length up to well
// past two blocks of the resolver's block scan, so that each pattern meets
// each block edge, forwards and in a rewind; and long random paths.
#include <gtest/gtest.h>
#include <stdio.h>

#include <random>
#include <string>

#include "reference_model.h"
#include "resolved.h"

namespace {

const char alphabet[] = {'/', '.', 'a', '\xE9'};

// The bytes one bit away from a slash or a full stop, which a scan that
// compares inexactly would take for one, and the ends of the byte range.
const char near_misses[] = {'\xAF', '\xAE', '\x2D', '\x2C', '\x3F', '\x3E', '\x6F',
                            '\x6E', '\x0F', '\x0E', '\x01', '\x7F', '\x80', '\xFF'};
const size_t near_miss_count = sizeof near_misses;

// Checks one path under every base; returns false at the first failure.
template <size_t n>
bool check(const std::string &path, const char *const (&bases)[n])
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

// Calls each(pattern) for every string of up to max_len bytes over the
// alphabet, the n-th of a length spelling n in base 4, two bits a byte;
// stops at the first false.
template <typename F>
bool every_pattern(int max_len, F each)
{
    for (int len = 0; len <= max_len; ++len) {
        std::string pattern(static_cast<size_t>(len), ' ');
        for (long n = 0; n < 1L << (2 * len); ++n) {
            for (int i = 0; i < len; ++i)
                pattern[static_cast<size_t>(i)] = alphabet[(n >> (2 * i)) & 3];
            if (!each(pattern))
                return false;
        }
    }
    return true;
}

TEST(resolve_path, every_short_path)
{
    const char *const bases[] = {"/", "/usr", "/usr/lib", "/a/b/c"};
    const int max_len = 9;
    long cases = 0;
    every_pattern(max_len, [&](const std::string &path) {
        cases += sizeof bases / sizeof bases[0];
        return check(path, bases);
    });
    printf("exhaustive: %ld cases checked (paths up to %d bytes over 4 symbols, %zu bases)\n",
           cases, max_len, sizeof bases / sizeof bases[0]);
}

// Blocks are at most 16 bytes wide. Each pattern stands behind a name of 0
// to 40 bytes, with nothing after it or with a long name after it, so that
// a run ends in every place of a block and runs on past it; relative, under
// bases whose last component is short or longer than two blocks, and
// absolute. The leading name is made of the near misses, each at a place
// that moves with the name's length.
TEST(resolve_path, short_paths_at_every_block_edge)
{
    const std::string long_name(37, 'c');
    const std::string long_base = "/" + std::string(20, 'b') + "/" + long_name;
    const char *const bases[] = {"/", "/usr", long_base.c_str()};
    const size_t max_lead = 40;
    const std::string tails[] = {"", "/" + std::string(20, 'z') + "/" + std::string(17, 'y')};
    long cases = 0;
    every_pattern(5, [&](const std::string &pattern) {
        for (size_t lead = 0; lead <= max_lead; ++lead)
            for (const std::string &tail : tails) {
                std::string name(lead, 'n');
                for (size_t i = 0; i < lead; ++i)
                    name[i] = near_misses[(i + lead) % near_miss_count];
                std::string path = name + pattern + tail;
                if (!check(path, bases) || !check("/" + path, bases))
                    return false;
                cases += 2 * sizeof bases / sizeof bases[0];
            }
        return true;
    });
    printf("block edges: %ld cases checked (paths up to 5 bytes over 4 symbols behind names of 0 to "
           "%zu bytes)\n",
           cases, max_lead);
}

// Random paths of up to 4 KiB: names of 1 to 300 bytes, some of them long
// runs of full stops or names that begin or end with them, among dot,
// dot-dot and empty components, under random long bases. Name bytes are
// drawn from all 255 values, the full stop and the near misses often.
TEST(resolve_path, long_random_paths)
{
    std::mt19937 random(20261220);
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    auto component = [&]() -> std::string {
        switch (below(10)) {
        case 0: return ".";
        case 1: return "..";
        case 2: return "";
        case 3: return std::string(3 + below(40), '.');
        case 4: return "." + std::string(1 + below(30), 'd');
        default: {
            std::string name(1 + below(below(8) == 0 ? 300 : 24), ' ');
            for (char &c : name) {
                unsigned kind = below(16);
                c = kind == 0   ? '.'
                    : kind == 1 ? near_misses[below(near_miss_count)]
                    : kind < 5  ? static_cast<char>(1 + below(255))
                                : static_cast<char>('a' + below(26));
            }
            return name;
        }
        }
    };
    const int paths = 3000;
    for (int i = 0; i < paths; ++i) {
        size_t size = 1 + below(4096);
        std::string path = below(2) ? "/" : "";
        while (path.size() < size)
            path += component() + "/";
        path.resize(size);
        std::string base = resolved("/" + component() + "/" + component() + "/" + component(), nullptr);
        const char *const bases[] = {"/", base.c_str()};
        if (!check(path, bases))
            return;
    }
    printf("random: %d paths of up to 4096 bytes checked\n", paths);
}

// Each near miss at every place of a name of up to three blocks, followed
// by what would make it a separator or the start of a dot or dot-dot
// component if it were taken for a slash, absolute and relative.
TEST(resolve_path, near_misses_at_every_block_position)
{
    const char *const bases[] = {"/", "/usr/lib"};
    const char *const followers[] = {"", "../y", "./y", "/../y", "//y", "/.y", "/y"};
    long cases = 0;
    for (char miss : near_misses)
        for (size_t at = 0; at <= 3 * 16; ++at)
            for (const char *follower : followers) {
                std::string path = std::string(at, 'a') + miss + follower;
                if (!check(path, bases) || !check("/" + path, bases))
                    return;
                cases += 4;
            }
    printf("near misses: %ld cases checked\n", cases);
}

}  // namespace
