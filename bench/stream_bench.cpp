// Reading 20 MB members through File streams: chunked and whole-packed, in 8192-byte blocks
// and byte by byte, and the memory a chunked stream holds while it is read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "bench/bench_data.h"
#include "db/file_db.h"
#include "tools/archive_writer.h"

namespace {

long g_live = 0, g_peak = 0;

// Counting hooks, so that the memory a stream holds can be reported.
void* counted_alloc(size_t size) {
    size_t* block = static_cast<size_t*>(malloc(size + sizeof(size_t) * 2));
    if (!block) return nullptr;
    block[0] = size;
    g_live += long(size);
    if (g_live > g_peak) g_peak = g_live;
    return block + 2;
}
void counted_free(void* pointer) {
    if (!pointer) return;
    size_t* block = static_cast<size_t*>(pointer) - 2;
    g_live -= long(block[0]);
    free(block);
}
char* counted_strdup(const char* text) {
    char* copy = static_cast<char*>(counted_alloc(strlen(text) + 1));
    strcpy(copy, text);
    return copy;
}

// One database per storage kind, each holding the 20 MB text as "TEXT.TXT".
fdb_handle database(archive_method method) {
    static fdb_handle handles[4] = {FDB_NONE, FDB_NONE, FDB_NONE, FDB_NONE};
    fdb_handle& handle = handles[int(method)];
    if (handle == FDB_NONE) {
        fdb_set_allocator(counted_alloc, counted_strdup, counted_free);
        std::vector<uint8_t> image;
        std::string error;
        archive_build({{"text.txt", bench_text()}}, {}, method, image, error);
        std::string path = "/tmp/stream_bench_" + std::to_string(getpid()) + "_" + std::to_string(int(method));
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(image.data(), 1, image.size(), file);
        fclose(file);
        handle = fdb_init(path.c_str(), nullptr, nullptr);
        unlink(path.c_str()); // the open archive stays readable
    }
    fdb_select(handle);
    return handle;
}

archive_method method_of(const benchmark::State& state) {
    return state.range(0) ? archive_method::whole : archive_method::chunked;
}

void BM_StreamBlocks(benchmark::State& state) {
    database(method_of(state));
    std::vector<uint8_t> block(8192);
    long peak_held = 0;
    for (auto _ : state) {
        long before = g_live;
        g_peak = g_live;
        fdb_stream* stream = fdb_fopen("text.txt", "rb");
        int64_t total = 0;
        for (int32_t got; (got = fdb_fread(block.data(), 1, 8192, stream)) > 0;) total += got;
        fdb_fclose(stream);
        if (total != int64_t(BENCH_SIZE)) state.SkipWithError("short read");
        peak_held = g_peak - before;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BENCH_SIZE));
    // The chunked kind holds one 16384-byte chunk; the whole-packed kind the whole member.
    state.counters["held_bytes"] = double(peak_held);
    state.SetLabel(state.range(0) ? "whole-packed" : "chunked");
}
BENCHMARK(BM_StreamBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StreamCharacters(benchmark::State& state) {
    database(method_of(state));
    for (auto _ : state) {
        fdb_stream* stream = fdb_fopen("text.txt", "rb");
        int64_t total = 0;
        while (fdb_fgetc(stream) >= 0) total++;
        fdb_fclose(stream);
        if (total != int64_t(BENCH_SIZE)) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BENCH_SIZE));
    state.SetLabel(state.range(0) ? "whole-packed" : "chunked");
}
BENCHMARK(BM_StreamCharacters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
