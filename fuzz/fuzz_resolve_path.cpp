// libFuzzer target: the input is a path, a NUL byte and a base. The base
// is made absolute and brought into normal form first, as the command line
// does; then the resolver must agree with the reference model, return a
// normal-form fixed point, and ignore the base for an absolute path.
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "reference_model.h"
#include "pathjoin/resolve_path.h"

namespace {

struct free_deleter {
    void operator()(char *p) const { free(p); }
};
using owned = std::unique_ptr<char, free_deleter>;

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

    owned normal_base(resolve_path(base.c_str(), nullptr));
    require(normal_base != nullptr);
    require(normal_base.get() == model_resolve(base, ""));

    owned result(resolve_path(path.c_str(), normal_base.get()));
    require(result != nullptr);
    std::string got = result.get();
    require(got == model_resolve(path, normal_base.get()));
    require(is_normal_form(got));
    owned again(resolve_path(got.c_str(), nullptr));
    require(got == again.get());
    if (!path.empty() && path[0] == '/') {
        owned alone(resolve_path(path.c_str(), nullptr));
        require(got == alone.get());
    }
    return 0;
}
