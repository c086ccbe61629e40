#include "pathjoin/resolve_path.h"

#include <stdlib.h>
#include <string.h>

#include "block_scan.h"

char *resolve_path(const char *path, const char *base) noexcept
{
    // The working block, at its worst-case size: an absolute path in place
    // of itself, a relative one behind the base and a separator. The scan
    // starts behind the root's slash, or behind the base's.
    size_t path_len = strlen(path);
    const char *end = path + path_len;
    const char *p = path;
    char *buf;
    size_t pos;
    if (path[0] == '/') {
        buf = static_cast<char *>(malloc(path_len + 1));
        if (buf == nullptr)
            return nullptr;
        buf[0] = '/';
        pos = 1;
        ++p;
    } else {
        size_t base_len = strlen(base);
        buf = static_cast<char *>(malloc(base_len + path_len + 2));
        if (buf == nullptr)
            return nullptr;
        memcpy(buf, base, base_len);
        if (base_len == 1) {
            pos = 1;  // the root: its slash is the separator
        } else {
            buf[base_len] = '/';
            pos = base_len + 1;
        }
    }

    // One pass over the path, a component at a time. p points at the first
    // byte of a component, just behind a slash of the path or at its start;
    // buf[0, pos) holds the result so far: the root's slash, then the kept
    // components each followed by one slash, so that buf[pos - 1] is a
    // slash, unless names ran to the path's end. A dot-dot moves pos back
    // behind the slash before the last kept component, or behind the root's
    // slash at 0, never past it. The path's terminator ends the components;
    // a full stop is never it, so the byte after one can always be read.
    for (;;) {
        if (p[0] == '/') {
            // An empty component, between two slashes: dropped.
            ++p;
            continue;
        }
        if (p[0] == '.' && (p[1] == '/' || p[1] == '\0')) {
            // A dot: dropped; the slash after it, if any, comes next.
            ++p;
            continue;
        }
        if (p[0] == '.' && p[1] == '.' && (p[2] == '/' || p[2] == '\0')) {
            // A dot-dot: the last kept component goes, the root stays.
            pos = last_slash(buf, pos - 1) + 1;
            p += 2;
            continue;
        }
        if (p[0] == '\0')
            break;
        // A name, "..." and ".x" among them: it and the names after it are
        // copied whole, each with its slash, up to the next slash that is
        // followed by another or by a full stop, or to the end.
        size_t run = copy_plain_run(buf + pos, p, static_cast<size_t>(end - p));
        pos += run;
        p += run;
    }

    // The end of the path: the result's last slash goes, unless it is the
    // root's. (buf[0, pos) is all written; clang's analyzer does not see
    // the block scan's vector stores.)
    if (pos > 1 && buf[pos - 1] == '/')  // NOLINT(clang-analyzer-core.UndefinedBinaryOperatorResult)
        --pos;
    buf[pos] = '\0';

    // Shrink to the exact size, even when it already fits.
    char *result = static_cast<char *>(realloc(buf, pos + 1));
    if (result == nullptr)
        free(buf);
    return result;
}
