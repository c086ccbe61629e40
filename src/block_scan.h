// The resolver's block scan: the two places where it looks at many bytes
// of a path at once, copy_plain_run forwards and last_slash backwards.
// Each does what the byte loop in its comment does, a block at a time.
//
// A block is 16 bytes with SSE2 (always there on x86-64) or NEON
// (aarch64), and a 64-bit word anywhere else, or wherever PATHJOIN_SIMD
// is 0, as the build option of that name asks. For each a mask marks the
// bytes of a block, mask_bits bits a byte, the lowest for the block's
// first byte, whatever the byte order; and copy_block copies a block: a
// vector's load and store, or a word's memcpy.
#ifndef PATHJOIN_BLOCK_SCAN_H
#define PATHJOIN_BLOCK_SCAN_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifndef PATHJOIN_SIMD
#define PATHJOIN_SIMD 1
#endif
#if PATHJOIN_SIMD && defined(__SSE2__)
#define PATHJOIN_BLOCK_SSE2 1
#include <emmintrin.h>
#elif PATHJOIN_SIMD && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define PATHJOIN_BLOCK_NEON 1
#include <arm_neon.h>
#endif

// For the resolver alone: nothing here has a name outside its file.
namespace {

#if defined(PATHJOIN_BLOCK_SSE2)

constexpr size_t block_size = 16;
constexpr unsigned mask_bits = 1;

inline __m128i load_block(const char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline void copy_block(char *dst, const char *src)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), load_block(src));
}
inline __m128i bytes_equal(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
inline uint64_t to_mask(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }

#elif defined(PATHJOIN_BLOCK_NEON)

constexpr size_t block_size = 16;
constexpr unsigned mask_bits = 4;

inline uint8x16_t load_block(const char *p) { return vld1q_u8(reinterpret_cast<const uint8_t *>(p)); }
inline void copy_block(char *dst, const char *src) { vst1q_u8(reinterpret_cast<uint8_t *>(dst), load_block(src)); }
inline uint8x16_t bytes_equal(uint8x16_t v, char c) { return vceqq_u8(v, vdupq_n_u8(static_cast<uint8_t>(c))); }
// Narrows each byte of 0x00 or 0xFF to four bits.
inline uint64_t to_mask(uint8x16_t v)
{
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(v), 4)), 0);
}

#else

constexpr size_t block_size = 8;
constexpr unsigned mask_bits = 8;

// The block as a number whose lowest byte is its first.
inline uint64_t load_block(const char *p)
{
    uint64_t word;
    memcpy(&word, p, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}
inline void copy_block(char *dst, const char *src) { memcpy(dst, src, block_size); }
// 0x80 in each byte equal to c, 0x00 in every other: exact, with no carry
// from one byte into the next.
inline uint64_t bytes_equal(uint64_t word, char c)
{
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
    uint64_t x = word ^ (0x0101010101010101 * static_cast<unsigned char>(c));
    return ~(((x & low7) + low7) | x | low7);
}
inline uint64_t to_mask(uint64_t v) { return v; }

#endif

// The slashes of the block at p; reads p[0, block_size).
inline uint64_t slash_mask(const char *p) { return to_mask(bytes_equal(load_block(p), '/')); }

// The places in the block at p where a plain run of names ends: a slash
// followed by a slash or a full stop, which begins an empty, dot or dot-dot
// component or a name that begins with a full stop. Reads p[0, block_size].
inline uint64_t stop_mask(const char *p)
{
    auto next = load_block(p + 1);
    return to_mask(bytes_equal(load_block(p), '/') & (bytes_equal(next, '/') | bytes_equal(next, '.')));
}

// src[0, n) is the rest of a path and src[n] its terminator. Copies to dst
// the bytes of src up to the first slash that is followed by a slash or a
// full stop, that slash included, or up to the end, and returns how many;
// that is,
//     size_t i = 0;
//     while (i < n && !(src[i] == '/' && (src[i + 1] == '/' || src[i + 1] == '.')))
//         dst[i] = src[i], ++i;
//     if (i < n)
//         dst[i] = src[i], ++i;
//     return i;
// It may write more of dst[0, n), with src's own bytes.
inline size_t copy_plain_run(char *dst, const char *src, size_t n)
{
    if (n >= block_size) {
        for (size_t i = 0;; i += block_size) {
            // The last block ends at the terminator, overlapping the one before.
            if (i > n - block_size)
                i = n - block_size;
            copy_block(dst + i, src + i);
            if (uint64_t stops = stop_mask(src + i))
                return i + static_cast<unsigned>(__builtin_ctzll(stops)) / mask_bits + 1;
            if (i == n - block_size)
                return n;
        }
    }
    size_t i = 0;
    while (i < n && !(src[i] == '/' && (src[i + 1] == '/' || src[i + 1] == '.'))) {
        dst[i] = src[i];
        ++i;
    }
    if (i < n) {
        dst[i] = src[i];
        ++i;
    }
    return i;
}

// The index of the last slash in buf[0, pos), or 0 when there is none;
// that is,
//     while (pos > 0 && buf[--pos] != '/') {
//     }
//     return pos;
inline size_t last_slash(const char *buf, size_t pos)
{
    for (; pos >= block_size; pos -= block_size)
        if (uint64_t slashes = slash_mask(buf + pos - block_size))
            return pos - block_size + (63 - static_cast<unsigned>(__builtin_clzll(slashes))) / mask_bits;
    while (pos > 0 && buf[--pos] != '/') {
    }
    return pos;
}

}  // namespace

#endif
