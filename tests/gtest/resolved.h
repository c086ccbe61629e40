// resolve_path for tests: its result held, or copied into a string.
#ifndef PATHJOIN_TESTS_RESOLVED_H
#define PATHJOIN_TESTS_RESOLVED_H

#include <stdlib.h>

#include <memory>
#include <string>

#include "pathjoin/resolve_path.h"

struct free_deleter {
    void operator()(char *p) const { free(p); }
};
using owned = std::unique_ptr<char, free_deleter>;

// The result as a string; "(null)" for no result.
inline std::string resolved(const std::string &path, const char *base)
{
    owned result(resolve_path(path.c_str(), base));
    return result ? std::string(result.get()) : "(null)";
}

#endif
