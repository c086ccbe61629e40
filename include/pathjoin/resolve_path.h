/* pathjoin: resolve a path against a base directory, on the text alone.
 * A C interface, usable from C99 and C++ alike. */
#ifndef PATHJOIN_RESOLVE_PATH_H
#define PATHJOIN_RESOLVE_PATH_H

/* The one symbol that the shared library exports; everything else in it is
 * hidden. The static library hides it too (PATHJOIN_SHARED is defined only
 * while the shared one is built), so that a shared library of the user's
 * that links libpathjoin.a does not export it in turn. */
#if defined(PATHJOIN_SHARED) && defined(__GNUC__)
#define PATHJOIN_API __attribute__((visibility("default")))
#else
#define PATHJOIN_API
#endif

#ifdef __cplusplus
#define PATHJOIN_NOEXCEPT noexcept
extern "C" {
#else
#define PATHJOIN_NOEXCEPT
#endif

/* Returns the absolute path that `path` names relative to the directory
 * `base`, in normal form: a leading slash, single slashes between
 * components, no trailing slash (the root is a lone "/").
 *
 * The rules, applied left to right over the bytes of the path:
 *   - an empty component (a repeated or trailing slash) is dropped;
 *   - a dot component "." is dropped;
 *   - a dot-dot component ".." removes the last component kept so far,
 *     and is dropped at the root: nothing climbs above "/";
 *   - every other component is a name and is kept, byte for byte
 *     ("...", ".x" and "x.." are names; nothing is decoded).
 *
 * A relative `path` is taken behind `base` and one slash. `base` must then
 * be in normal form itself, as this function returns it for an absolute
 * path; it is copied verbatim and not rescanned, so that a dot-dot removes
 * its last component as its bytes hold it: "../include" behind "/usr/lib/"
 * gives "/usr/lib/include". Normalise any other base first, with
 * resolve_path(base, NULL). An absolute `path` ignores `base`, which may
 * then be null and is not read. The file system is never consulted.
 *
 * The result is a new heap block of exactly strlen(result) + 1 bytes, owned
 * by the caller, who releases it with free(). A null result means that
 * memory ran out; no other failure exists and nothing stays allocated. */
PATHJOIN_API char *resolve_path(const char *path, const char *base) PATHJOIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
