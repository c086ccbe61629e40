// The resolver against its yardsticks, side by side in one run:
//   plain floor     the least a function returning a fresh joined string
//                   does: measure both operands, allocate, copy them in,
//                   free;
//   contract floor  the least that any function with the resolver's heap
//                   contract does: the plain floor, with the block shrunk
//                   to the exact size of the result before it is freed;
//   filesystem      std::filesystem: (path(base) / path).lexically_normal().
// Short inputs are twelve realistic build-system and install-script paths
// of 20 to 200 bytes; long ones are 4 KiB, PATH_MAX and 64 MiB of mixed
// components. The ratios are printed after the table: on short paths the
// resolver's time over each floor's, and std::filesystem's over the
// resolver's; on all, the resolver's throughput over the plain floor's
// (allocate and copy).
#include <benchmark/benchmark.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pathjoin/resolve_path.h"

namespace {

struct operands {
    std::string path, base;
};

const std::vector<operands> short_inputs = {
    {"../include/pathjoin/resolve_path.h", "/home/build/src/pathjoin/src"},
    {"src/main.cpp", "/home/build/src/pathjoin"},
    {"./lib/x86_64-linux-gnu/pkgconfig/../cmake", "/usr"},
    {"../../share/doc/pathjoin/README.md", "/opt/pathjoin/lib/x86_64"},
    {"/usr/local/lib/../include/./stdio.h", "/ignored"},
    {"/var/lib/dpkg/info/libc6:amd64.list", "/"},
    {"build/CMakeFiles/pathjoin_lib.dir/src/resolve_path.cpp.o", "/work/ci/checkouts/project-1234/main"},
    {"../../../../node_modules/.bin/tsc", "/home/ann/code/web/packages/app/src/components/forms"},
    {"a/b/c/../../d/./e//f/", "/srv/data/releases/2026-12-20/artifacts/linux-x86_64/debug/tests/fixtures"},
    {"x", "/tmp"},
    {"../../../lib/libpathjoin.a", "/home/build/src/pathjoin/build/release/tests"},
    {".//include//../src/./resolve_path.cpp", "/usr/src/pathjoin-src"},
};

// Components as in real trees: names of 1 to 24 bytes, now and then a dot,
// a dot-dot or a doubled slash.
std::string mixed_path(size_t size)
{
    std::string path;
    unsigned seed = 12345;
    while (path.size() < size) {
        seed = seed * 1103515245 + 12345;
        unsigned r = seed >> 16;
        path += '/';
        if (r % 10 == 0)
            path += "..";
        else if (r % 10 == 1)
            path += '.';
        else if (r % 10 == 2)
            path += '/';
        else
            path.append(1 + r / 10 % 24, static_cast<char>('a' + r % 26));
    }
    path.resize(size, 'z');
    return path;
}

const std::vector<operands> &long_input(int which)
{
    static const std::vector<operands> inputs[] = {
        {{mixed_path(4096).substr(1), "/usr/lib"}},
        {{mixed_path(PATH_MAX - 1), "/"}},
        {{mixed_path(size_t{64} << 20), "/"}},
    };
    return inputs[which];
}

const std::vector<operands> &inputs_of(int input)
{
    return input < 0 ? short_inputs : long_input(input);
}

void bytes_processed(benchmark::State &state, const std::vector<operands> &inputs)
{
    size_t bytes = 0;
    for (const operands &o : inputs)
        bytes += o.path.size() + o.base.size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The plain floor, and with shrink set the contract floor.
void copy_joined(benchmark::State &state, int input, bool shrink)
{
    const std::vector<operands> &inputs = inputs_of(input);
    std::vector<size_t> sizes;
    for (const operands &o : inputs) {
        char *result = resolve_path(o.path.c_str(), o.base.c_str());
        sizes.push_back(strlen(result) + 1);
        free(result);
    }
    for (auto _ : state)
        for (size_t i = 0; i < inputs.size(); ++i) {
            const char *path = inputs[i].path.c_str(), *base = inputs[i].base.c_str();
            size_t base_len = strlen(base), path_len = strlen(path);
            char *block = static_cast<char *>(malloc(base_len + path_len + 2));
            memcpy(block, base, base_len);
            block[base_len] = '/';
            memcpy(block + base_len + 1, path, path_len + 1);
            if (shrink)
                block = static_cast<char *>(realloc(block, sizes[i]));
            benchmark::DoNotOptimize(block);
            benchmark::ClobberMemory();
            free(block);
        }
    bytes_processed(state, inputs);
}

void plain_floor(benchmark::State &state, int input) { copy_joined(state, input, false); }
void contract_floor(benchmark::State &state, int input) { copy_joined(state, input, true); }

void resolver(benchmark::State &state, int input)
{
    const std::vector<operands> &inputs = inputs_of(input);
    for (auto _ : state)
        for (const operands &o : inputs) {
            char *result = resolve_path(o.path.c_str(), o.base.c_str());
            benchmark::DoNotOptimize(result);
            free(result);
        }
    bytes_processed(state, inputs);
}

void filesystem(benchmark::State &state, int input)
{
    const std::vector<operands> &inputs = inputs_of(input);
    for (auto _ : state)
        for (const operands &o : inputs) {
            std::filesystem::path result =
                (std::filesystem::path(o.base) / o.path).lexically_normal();
            benchmark::DoNotOptimize(result);
        }
    bytes_processed(state, inputs);
}

const char *const input_names[] = {"short", "4KiB", "PATH_MAX", "64MiB"};

// Remembers the time per iteration of every benchmark, the median where
// there are repetitions, to print the ratios.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    for (int input = -1; input <= 2; ++input) {
        const char *name = input_names[input + 1];
        for (auto [kind, fn] : {std::pair{"plain_floor", plain_floor}, {"contract_floor", contract_floor},
                                 {"resolver", resolver}, {"filesystem", filesystem}}) {
            if (input == 2 && fn == filesystem)
                continue;  // std::filesystem takes seconds on 64 MiB
            benchmark::RegisterBenchmark((std::string(kind) + "/" + name).c_str(), fn, input)
                ->Unit(benchmark::kNanosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto time = [&](const char *kind, const char *input) {
        auto it = reporter.seconds.find(std::string(kind) + "/" + input);
        return it == reporter.seconds.end() ? 0.0 : it->second;
    };
    printf("\n%-9s %20s %23s %20s %23s\n", "input", "resolver/plain floor",
           "resolver/contract floor", "filesystem/resolver", "throughput/allocate+copy");
    for (const char *input : input_names) {
        double resolver_time = time("resolver", input), plain = time("plain_floor", input);
        if (resolver_time == 0 || plain == 0)
            continue;
        double fs_time = time("filesystem", input);
        char fs_ratio[32] = "-";
        if (fs_time != 0)
            snprintf(fs_ratio, sizeof fs_ratio, "%.1fx", fs_time / resolver_time);
        printf("%-9s %19.2fx %22.2fx %20s %22.3fx\n", input, resolver_time / plain,
               resolver_time / time("contract_floor", input), fs_ratio, plain / resolver_time);
    }
    return 0;
}
