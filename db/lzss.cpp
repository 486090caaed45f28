// LZSS decoding of packed runs for the file database. The fast path copies references straight
// out of the destination (every ring position that a run has written is also a byte of its
// output), so the ring itself is only kept by the file-to-file form.
#include "db/lzss.h"

#include <cstring>

namespace {

constexpr int INPUT_SIZE = 1024;
// One flag byte and eight two-byte references: a whole group can be taken without checks.
constexpr int GROUP_BYTES = 17;
// The most a group can produce (eight references of the longest length), plus what the fast
// copies may write past a reference's end.
constexpr size_t FAST_SLACK = 6;
constexpr size_t GROUP_OUTPUT = 8 * LZSS_MAX_MATCH + FAST_SLACK;
constexpr uint8_t SPACE = 0x20;

// The decoder's input side: a 1024-byte buffer topped up from the file, never reading past
// the run. Process-wide, so decoding is not reentrant.
struct input_state {
    FILE* file;
    uint8_t bytes[INPUT_SIZE];
    int read;
    int fill;
    uint32_t unread; // packed bytes still in the file
};

input_state g_in;

void input_start(FILE* file, uint32_t packed_length) {
    g_in.file = file;
    g_in.read = 0;
    g_in.fill = 0;
    g_in.unread = packed_length;
}

// Moves the unread bytes to the front and reads as many as fit, never more than the run holds.
// A short read means the file ended early: nothing more will come.
void input_top_up() {
    if (g_in.fill - g_in.read >= GROUP_BYTES || g_in.unread == 0) return;
    int kept = g_in.fill - g_in.read;
    memmove(g_in.bytes, g_in.bytes + g_in.read, size_t(kept));
    g_in.read = 0;
    g_in.fill = kept;
    uint32_t room = uint32_t(INPUT_SIZE - kept);
    uint32_t want = g_in.unread < room ? g_in.unread : room;
    size_t got = fread(g_in.bytes + kept, 1, want, g_in.file);
    g_in.fill += int(got);
    g_in.unread = got < want ? 0 : g_in.unread - want;
}

// Leaves the file just past the run when the decoder stopped before using all of it.
void input_skip_rest() {
    if (g_in.unread == 0) return;
    if (fseek(g_in.file, long(g_in.unread), SEEK_CUR) != 0) {
        uint8_t scratch[256];
        while (g_in.unread > 0) {
            size_t want = g_in.unread < sizeof scratch ? g_in.unread : sizeof scratch;
            if (fread(scratch, 1, want, g_in.file) != want) break;
            g_in.unread -= uint32_t(want);
        }
    }
    g_in.unread = 0;
}

// A reference's two bytes: the ring position's low eight bits, then its high four bits and
// the length less three.
inline void read_reference(const uint8_t* in, unsigned* position, int* length) {
    *position = in[0] | unsigned(in[1] & 0xF0) << 4;
    *length = (in[1] & 0x0F) + LZSS_THRESHOLD + 1;
}

// Distance back from the output byte at `out` to the source of a reference to ring position
// `position`: 1 to 4096.
inline size_t distance_of(size_t out, unsigned position) {
    unsigned write = unsigned(LZSS_FIRST_WRITE + out) & (LZSS_RING_SIZE - 1);
    return ((write - position - 1) & (LZSS_RING_SIZE - 1)) + 1;
}

// Copies a reference whose source lies (partly) before the run's first output byte: those
// bytes come from the initial ring, spaces below position 4078 and zeros above.
void copy_from_initial_ring(uint8_t* out, size_t at, size_t distance, int length) {
    for (int k = 0; k < length; k++) {
        long long source = (long long)(at + size_t(k)) - (long long)distance;
        if (source >= 0)
            out[at + size_t(k)] = out[source];
        else
            out[at + size_t(k)] = source >= -LZSS_FIRST_WRITE ? SPACE : 0;
    }
}

// The guarded path: exactly `length` bytes.
inline void copy_reference(uint8_t* out, size_t at, size_t distance, int length) {
    if (distance > at) {
        copy_from_initial_ring(out, at, distance, length);
    } else if (distance >= size_t(length)) {
        memcpy(out + at, out + at - distance, size_t(length));
    } else {
        const uint8_t* from = out + at - distance;
        for (int k = 0; k < length; k++) out[at + size_t(k)] = from[k];
    }
}

// The fast path copies in fixed blocks and may write up to FAST_SLACK bytes past the
// reference's end; the caller guarantees that room. Each block reads only bytes that earlier
// blocks have written, so overlapping references repeat their pattern correctly.
inline void copy_reference_fast(uint8_t* out, size_t at, size_t distance, int length) {
    uint8_t* to = out + at;
    const uint8_t* from = to - distance;
    if (distance > at) {
        copy_from_initial_ring(out, at, distance, length);
    } else if (distance >= 16) {
        memcpy(to, from, 16);
        memcpy(to + 16, from + 16, 2);
    } else if (distance >= 8) {
        for (int k = 0; k < length; k += 8) memcpy(to + k, from + k, 8);
    } else {
        for (int k = 0; k < length; k++) to[k] = from[k];
    }
}

} // namespace

size_t lzss_decode(FILE* input, uint8_t* destination, size_t capacity, uint32_t packed_length) {
    if (!input || (!destination && capacity > 0)) return 0;
    input_start(input, packed_length);
    size_t out = 0;
    bool overrun = false;
    for (;;) {
        input_top_up();
        int available = g_in.fill - g_in.read;
        if (available == 0) break;
        const uint8_t* in = g_in.bytes + g_in.read;
        if (available >= GROUP_BYTES && capacity - out >= GROUP_OUTPUT) {
            // A whole group fits in both the buffered input and the destination.
            unsigned flags = *in++;
            if (flags == 0xFF) {
                memcpy(destination + out, in, 8);
                out += 8;
                in += 8;
            } else {
                for (int bit = 0; bit < 8; bit++, flags >>= 1) {
                    if (flags & 1) {
                        destination[out++] = *in++;
                        continue;
                    }
                    unsigned position;
                    int length;
                    read_reference(in, &position, &length);
                    in += 2;
                    copy_reference_fast(destination, out, distance_of(out, position), length);
                    out += size_t(length);
                }
            }
            g_in.read = int(in - g_in.bytes);
            continue;
        }
        // The guarded group: the run's last bytes, or the destination's last bytes.
        const uint8_t* end = g_in.bytes + g_in.fill;
        unsigned flags = *in++;
        for (int bit = 0; bit < 8 && in < end && !overrun; bit++, flags >>= 1) {
            if (flags & 1) {
                if (out == capacity) {
                    overrun = true;
                    break;
                }
                destination[out++] = *in++;
                continue;
            }
            if (end - in < 2) {
                in = end;
                break;
            }
            unsigned position;
            int length;
            read_reference(in, &position, &length);
            in += 2;
            if (capacity - out < size_t(length)) {
                // A malformed run: keep what fits and stop at the destination's end.
                length = int(capacity - out);
                overrun = true;
            }
            copy_reference(destination, out, distance_of(out, position), length);
            out += size_t(length);
        }
        g_in.read = int(in - g_in.bytes);
        if (overrun) break;
    }
    input_skip_rest();
    return out;
}

size_t lzss_decode_to_file(FILE* input, FILE* output, uint32_t packed_length) {
    if (!input || !output) return 0;
    static uint8_t ring[LZSS_RING_SIZE];
    memset(ring, SPACE, LZSS_FIRST_WRITE);
    memset(ring + LZSS_FIRST_WRITE, 0, LZSS_MAX_MATCH);
    unsigned write = LZSS_FIRST_WRITE;
    input_start(input, packed_length);
    size_t out = 0;
    auto emit = [&](uint8_t byte) {
        fputc(byte, output);
        ring[write] = byte;
        write = (write + 1) & (LZSS_RING_SIZE - 1);
        out++;
    };
    for (;;) {
        input_top_up();
        const uint8_t* in = g_in.bytes + g_in.read;
        const uint8_t* end = g_in.bytes + g_in.fill;
        if (in == end) break;
        unsigned flags = *in++;
        for (int bit = 0; bit < 8 && in < end; bit++, flags >>= 1) {
            if (flags & 1) {
                emit(*in++);
                continue;
            }
            if (end - in < 2) {
                in = end;
                break;
            }
            unsigned position;
            int length;
            read_reference(in, &position, &length);
            in += 2;
            for (int k = 0; k < length; k++) emit(ring[(position + unsigned(k)) & (LZSS_RING_SIZE - 1)]);
        }
        g_in.read = int(in - g_in.bytes);
    }
    return out;
}
