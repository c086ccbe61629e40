// libFuzzer target: the input is a path, a NUL byte and a base. The base
// is made absolute and brought into normal form first, as the command line
// does; then the resolver must agree with the reference model, return a
// normal-form fixed point, and ignore the base for an absolute path.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "reference_model.h"
#include "resolved.h"

namespace {

void require(bool ok)
{
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t split = input.find('\0');
    std::string path = input.substr(0, split);
    std::string base = "/";
    if (split != std::string::npos)
        base += input.substr(split + 1, input.find('\0', split + 1) - split - 1);

    std::string normal_base = resolved(base, nullptr);
    require(normal_base == model_resolve(base, ""));

    std::string got = resolved(path, normal_base.c_str());
    require(got == model_resolve(path, normal_base));
    require(is_normal_form(got));
    require(resolved(got, nullptr) == got);
    if (!path.empty() && path[0] == '/')
        require(resolved(path, nullptr) == got);
    return 0;
}
