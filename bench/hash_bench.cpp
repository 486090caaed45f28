// The host layer's hashes over the copy's 8192-byte blocks: the cost the checked copy adds to
// each byte it moves (XXH3-128 where the medium's build recorded it, SHA-256 otherwise).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/sha256.h"
#include "platform/xxh128.h"

namespace {

struct Sha256 {
    sha256_state state;
    void start() { sha256_start(&state); }
    void add(const void* bytes, size_t count) { sha256_add(&state, bytes, count); }
    void finish() {
        unsigned char digest[SHA256_DIGEST_BYTES];
        sha256_finish(&state, digest);
        benchmark::DoNotOptimize(digest);
    }
};

struct Xxh128 {
    xxh128_state state;
    void start() { xxh128_start(&state); }
    void add(const void* bytes, size_t count) { xxh128_add(&state, bytes, count); }
    void finish() {
        char hex[XXH128_HEX_SIZE];
        xxh128_finish_hex(&state, hex);
        benchmark::DoNotOptimize(hex);
    }
};

template <typename Hash>
void BM_HashBlocks(benchmark::State& state) {
    const size_t total = size_t(state.range(0));
    std::vector<unsigned char> data(total);
    for (size_t i = 0; i < total; i++) data[i] = (unsigned char)(i * 2654435761u >> 13);
    Hash hash;
    for (auto _ : state) {
        hash.start();
        for (size_t at = 0; at < total; at += 8192) hash.add(data.data() + at, 8192);
        hash.finish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}
BENCHMARK_TEMPLATE(BM_HashBlocks, Sha256)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HashBlocks, Xxh128)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
