#include "resolve_path.h"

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

    // Each byte of the path is stored at buf[pos] before it is looked at.
    // buf[0, pos) holds the result so far: a leading slash, then kept
    // components each followed by one slash, then the bytes of the current
    // component. in_dots holds while the current component is made of full
    // stops alone, at most two, which dots counts; prev is the byte before.
    // A rewind moves pos back onto the slash before the last component
    // kept, or to the root's slash at 0, which it never passes.
    bool in_dots = true;
    unsigned dots = 0;
    char prev = '\0';
    for (const char *p = path;; ++p) {
        char c = *p;
        buf[pos] = c;
        if (c == '\0')
            break;
        if (!in_dots) {
            // Inside a name: a slash ends it and starts a new component.
            if (c == '/') {
                in_dots = true;
                dots = 0;
            }
        } else if (c == '/' && prev == '/') {
            // A repeated separator: the next byte overwrites it.
            --pos;
        } else if (c == '/') {
            // The end of an empty, dot or dot-dot component: step back over
            // its full stops, then rewind once for each.
            pos -= dots;
            for (; dots > 0; --dots)
                while (pos > 0 && buf[--pos] != '/') {
                }
        } else if (c == '.') {
            // One more full stop; a third makes the component a name.
            if (++dots > 2)
                in_dots = false;
        } else {
            // Any other byte makes the component a name.
            in_dots = false;
        }
        prev = c;
        ++pos;
    }

    // The end of the path, whose terminator is at buf[pos]. A trailing dot
    // or dot-dot component is removed by its rewinds, the first of which
    // passes back over its full stops; the root keeps its slash.
    if (in_dots) {
        for (; dots > 0; --dots)
            while (pos > 0 && buf[--pos] != '/') {
            }
        if (pos == 0)
            pos = 1;
    }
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
