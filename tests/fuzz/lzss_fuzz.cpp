// Decodes arbitrary packed runs into destinations of arbitrary size and checks the result
// against the plain ring decoder; also packs the same bytes and checks that they come back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/lzss.h"
#include "tools/lzss_encode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t capacity = size_t(data[0]) << 8 | data[1];
    const uint8_t* packed = data + 2;
    size_t packed_size = size - 2;

    FILE* in = fmemopen(const_cast<uint8_t*>(packed_size ? packed : data), packed_size ? packed_size : 1, "rb");
    char* reference = nullptr;
    size_t reference_size = 0;
    FILE* out = open_memstream(&reference, &reference_size);
    size_t full = lzss_decode_to_file(in, out, uint32_t(packed_size));
    fclose(out);

    std::vector<uint8_t> destination(capacity + 1, 0xA5);
    rewind(in);
    size_t got = lzss_decode(in, destination.data(), capacity, uint32_t(packed_size));
    size_t expected = full < capacity ? full : capacity;
    if (got != expected || memcmp(destination.data(), reference, got) != 0) __builtin_trap();
    if (destination[capacity] != 0xA5) __builtin_trap();
    // The decoder leaves the file just past the run.
    if (ftell(in) != long(packed_size ? packed_size : 0)) __builtin_trap();
    fclose(in);
    free(reference);

    std::vector<uint8_t> repacked = lzss_encode(packed, packed_size);
    in = fmemopen(repacked.data(), repacked.empty() ? 1 : repacked.size(), "rb");
    std::vector<uint8_t> back(packed_size + 1);
    if (lzss_decode(in, back.data(), back.size(), uint32_t(repacked.size())) != packed_size ||
        memcmp(back.data(), packed, packed_size) != 0)
        __builtin_trap();
    fclose(in);
    return 0;
}
