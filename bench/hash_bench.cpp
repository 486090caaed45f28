// SHA-256 of the host layer over the copy's 8192-byte blocks: the cost the checked copy adds
// to each byte it moves.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/sha256.h"

namespace {

void BM_Sha256Blocks(benchmark::State& state) {
    const size_t total = size_t(state.range(0));
    std::vector<unsigned char> data(total);
    for (size_t i = 0; i < total; i++) data[i] = (unsigned char)(i * 2654435761u >> 13);
    unsigned char digest[SHA256_DIGEST_BYTES];
    for (auto _ : state) {
        sha256_state hash;
        sha256_start(&hash);
        for (size_t at = 0; at < total; at += 8192) sha256_add(&hash, data.data() + at, 8192);
        sha256_finish(&hash, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}
BENCHMARK(BM_Sha256Blocks)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
