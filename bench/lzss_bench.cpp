// LZSS speed: decoding 20 MB of packed text, program-like bytes and noise next to a plain memory
// copy of the same size, and encoding each with the optimal parse next to a plain greedy parse,
// with the packed sizes as counters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "bench/bench_data.h"
#include "db/lzss.h"
#include "tools/lzss_encode.h"

namespace {

const std::vector<uint8_t>& input(int which) {
    return which == 0 ? bench_text() : which == 1 ? bench_noise() : bench_binary();
}

const char* label(int which) { return which == 0 ? "text" : which == 1 ? "incompressible" : "program"; }

// The packed run of each input, in a temporary file the decoder reads from.
FILE* packed_file(int which, uint32_t* packed_size) {
    static std::map<int, std::pair<FILE*, uint32_t>> files;
    auto found = files.find(which);
    if (found == files.end()) {
        const std::vector<uint8_t>& data = input(which);
        std::vector<uint8_t> packed = lzss_encode(data.data(), data.size());
        FILE* file = tmpfile();
        fwrite(packed.data(), 1, packed.size(), file);
        found = files.emplace(which, std::make_pair(file, uint32_t(packed.size()))).first;
    }
    *packed_size = found->second.second;
    return found->second.first;
}

void BM_Decode(benchmark::State& state) {
    int which = int(state.range(0));
    uint32_t packed_size = 0;
    FILE* file = packed_file(which, &packed_size);
    std::vector<uint8_t> out(BENCH_SIZE);
    for (auto _ : state) {
        fseek(file, 0, SEEK_SET);
        size_t produced = lzss_decode(file, out.data(), out.size(), packed_size);
        if (produced != BENCH_SIZE) state.SkipWithError("decoded size differs");
        benchmark::DoNotOptimize(out.data());
    }
    if (out != input(which)) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BENCH_SIZE));
    state.counters["packed_MB"] = double(packed_size) / 1e6;
    state.SetLabel(label(which));
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t>& data = bench_text();
    std::vector<uint8_t> out(BENCH_SIZE);
    for (auto _ : state) {
        memcpy(out.data(), data.data(), BENCH_SIZE);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BENCH_SIZE));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Encode(benchmark::State& state) {
    int which = int(state.range(0));
    lzss_parse parse = state.range(1) ? lzss_parse::optimal : lzss_parse::greedy;
    const std::vector<uint8_t>& data = input(which);
    size_t packed = 0;
    for (auto _ : state) packed = lzss_encode(data.data(), data.size(), parse).size();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BENCH_SIZE));
    state.counters["packed_MB"] = double(packed) / 1e6;
    state.counters["ratio"] = double(packed) / double(BENCH_SIZE);
    state.SetLabel(std::string(label(which)) + (state.range(1) ? ", optimal" : ", greedy"));
}
// The optimal parse runs on two threads: its rate is of elapsed time.
BENCHMARK(BM_Encode)->ArgsProduct({{0, 1, 2}, {0, 1}})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
