#include "pathjoin/resolve_path.h"

#include <stdlib.h>
#include <string.h>

char *resolve_path(const char *path, const char *base) noexcept
{
    // The working block, at its worst-case size: an absolute path in place
    // of itself, a relative one behind the base and a separator.
    size_t path_len = strlen(path);
    char *buf;
    size_t pos;
    if (path[0] == '/') {
        buf = static_cast<char *>(malloc(path_len + 1));
        if (buf == nullptr)
            return nullptr;
        pos = 0;
    } else {
        size_t base_len = strlen(base);
        buf = static_cast<char *>(malloc(base_len + path_len + 2));
        if (buf == nullptr)
            return nullptr;
        memcpy(buf, base, base_len + 1);
        if (base_len == 1) {
            pos = 1;  // the root: its slash is the separator
        } else {
            buf[base_len] = '/';
            pos = base_len + 1;
        }
    }

    // One pass over the path. The loop looks at slashes and full stops one
    // byte at a time, and copies each name whole, from its first byte up to
    // the slash or the end after it. Each byte looked at is first stored at
    // buf[pos]; buf[0, pos) holds the result so far: a leading slash, the
    // kept components each followed by one slash, then the current
    // component. dots counts the full stops of a current component made of
    // one or two of them alone, and is 0 for a name or an empty component;
    // prev is the byte of the path before p. A rewind moves pos back onto
    // the slash before the last kept component, or onto the root's slash
    // at 0, never past it.
    unsigned dots = 0;
    char prev = '\0';
    for (const char *p = path;; ++p) {
        char c = *p;
        buf[pos] = c;
        if (c == '\0')
            break;
        if (c == '/' && prev == '/') {
            // A repeated separator: the next byte overwrites it.
            --pos;
        } else if (c == '/') {
            // The end of a component: a dot or dot-dot is removed by
            // stepping back over its full stops, then a rewind for each.
            pos -= dots;
            for (; dots > 0; --dots)
                while (pos > 0 && buf[--pos] != '/') {
                }
        } else if (c == '.' && dots < 2) {
            // A first or second full stop.
            ++dots;
        } else {
            // Any other byte, or a third full stop, makes a name: copy the
            // rest of it at once.
            while (p[1] != '/' && p[1] != '\0')
                buf[++pos] = *++p;
            dots = 0;
        }
        prev = *p;
        ++pos;
    }

    // The end of the path, whose terminator is at buf[pos]. A trailing dot
    // or dot-dot component is removed by its rewinds, the first of which
    // passes back over its full stops; the root keeps its slash.
    for (; dots > 0; --dots)
        while (pos > 0 && buf[--pos] != '/') {
        }
    if (pos == 0)
        pos = 1;
    // One trailing separator is dropped, unless it is the root.
    if (pos > 1 && buf[pos - 1] == '/')
        --pos;
    buf[pos] = '\0';

    // Shrink to the exact size, even when it already fits.
    char *result = static_cast<char *>(realloc(buf, pos + 1));
    if (result == nullptr)
        free(buf);
    return result;
}
