// The PCX reader: checks a file's header against the file's real length, decodes its image
// data as one continuous run-length stream into an Image buffer of pitch = width, and takes
// the palette from the end of a version-5 file. Called by the picture loaders and the cursor.
#include "ui/pcx.h"

#include <cstdio>
#include <cstring>

#include "app/tracked_alloc.h"
#include "db/debug.h"
#include "db/file_db.h"

namespace {

const char SOURCE[] = "pcx";

// The most pixels one byte of image data can stand for: a two-byte code gives at most 63.
constexpr int64_t MOST_PIXELS_PER_BYTE = 32;

// A run survives the end of a line: a run that is not used up there goes on at the start of
// the next line (writers may pack a whole picture as one stream).
struct run_state {
    int32_t count;
    uint8_t value;
};

struct data_cursor {
    const uint8_t* at;
    const uint8_t* end;
};

uint16_t read_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Decodes `count` bytes of one line into `out`, or skips them when `out` is null (the padding
// after a row's pixels). A code 0xC0 (a run of none) uses up its value byte and writes
// nothing. Codes are read only when a byte is still wanted, so nothing past the last row's
// data is touched. False when the data ends before the line is full.
bool decode_line(uint8_t* out, int32_t count, run_state* run, data_cursor* data) {
    int32_t done = 0;
    while (done < count) {
        if (run->count == 0) {
            if (data->at == data->end) return false;
            uint8_t code = *data->at++;
            if ((code & PCX_RUN_FLAGS) == PCX_RUN_FLAGS) {
                if (data->at == data->end) return false;
                run->count = code & PCX_MAX_RUN;
                run->value = *data->at++;
                continue;
            }
            run->count = 1;
            run->value = code;
        }
        int32_t take = run->count < count - done ? run->count : count - done;
        if (out) memset(out + done, run->value, size_t(take));
        done += take;
        run->count -= take;
    }
    return true;
}

} // namespace

namespace {

// Decodes the whole file; on a refusal writes what is wrong, as words that follow the file's
// name ("is not a PCX picture"), to `fault` and returns null.
uint8_t* decode(const uint8_t* file, size_t size, int32_t* width, int32_t* height,
                uint8_t* palette, char* fault, size_t fault_size) {
    if (!file || size < size_t(PCX_HEADER_SIZE)) {
        snprintf(fault, fault_size, "is %zu bytes long, too short for a PCX picture", size);
        return nullptr;
    }
    if (file[0] != PCX_MANUFACTURER || file[2] != PCX_ENCODING_RUNS) {
        snprintf(fault, fault_size, "is not a PCX picture");
        return nullptr;
    }
    // Other depths and plane counts would decode into a byte stream that is not the picture.
    if (file[3] != PCX_BITS_PER_PIXEL || file[65] != 1) {
        snprintf(fault, fault_size, "has %d bits per pixel in %d plane%s; only 8 bits in one "
                 "plane can be shown", file[3], file[65], file[65] == 1 ? "" : "s");
        return nullptr;
    }
    uint8_t version = file[1];
    int32_t x_min = read_le16(file + 4), y_min = read_le16(file + 6);
    int32_t x_max = read_le16(file + 8), y_max = read_le16(file + 10);
    int32_t planes = file[65];
    int32_t bytes_per_line = read_le16(file + 66);
    int32_t w = x_max - x_min + 1, h = y_max - y_min + 1;
    if (w <= 0 || h <= 0) {
        snprintf(fault, fault_size, "has a damaged header: the corners (%d, %d) and (%d, %d) "
                 "enclose no pixel", x_min, y_min, x_max, y_max);
        return nullptr;
    }
    // Every row decodes bytes per line × planes bytes; the pixels are the first `w` of them.
    int32_t line_bytes = bytes_per_line * planes;
    if (line_bytes < w) {
        snprintf(fault, fault_size, "has a damaged header: lines of %d bytes cannot hold %d "
                 "pixels", line_bytes, w);
        return nullptr;
    }

    size_t data_end = size;
    bool has_palette = false;
    if (version == PCX_VERSION_PALETTE) {
        if (size < size_t(PCX_HEADER_SIZE + PCX_PALETTE_TAIL)) {
            snprintf(fault, fault_size, "is cut short: %zu bytes leave no room for the palette "
                     "behind the header", size);
            return nullptr;
        }
        if (file[size - PCX_PALETTE_TAIL] == PCX_PALETTE_MARKER) {
            has_palette = true;
            data_end = size - PCX_PALETTE_TAIL;
        }
    }
    // Refuse sizes the data could never fill before allocating anything for them.
    int64_t data_bytes = int64_t(data_end) - PCX_HEADER_SIZE;
    if (int64_t(h) * line_bytes > data_bytes * MOST_PIXELS_PER_BYTE) {
        snprintf(fault, fault_size, "is cut short: %d x %d pixels cannot come from %lld bytes "
                 "of image data", w, h, (long long)data_bytes);
        return nullptr;
    }

    uint8_t* pixels = static_cast<uint8_t*>(tracked_malloc(size_t(w) * size_t(h), SOURCE, __LINE__));
    run_state run = {0, 0};
    data_cursor data = {file + PCX_HEADER_SIZE, file + data_end};
    for (int32_t row = 0; row < h; row++) {
        if (!decode_line(pixels + size_t(row) * size_t(w), w, &run, &data) ||
            !decode_line(nullptr, line_bytes - w, &run, &data)) {
            snprintf(fault, fault_size, "has damaged image data: it ends in row %d of %d",
                     row + 1, h);
            tracked_free(pixels, SOURCE, __LINE__);
            return nullptr;
        }
    }
    // A sound stream ends with the last row. A run reaching past it, or codes left over, mean
    // a run count was damaged somewhere and the rows above were decoded from shifted data.
    // A version-5 file whose palette marker is missing keeps its 769-byte tail after the data.
    bool tail_unmarked = version == PCX_VERSION_PALETTE && !has_palette &&
                         data.at == file + size - PCX_PALETTE_TAIL;
    if (run.count > 0 || (data.at != data.end && !tail_unmarked)) {
        if (run.count > 0)
            snprintf(fault, fault_size, "has damaged image data: a run goes %d pixels past the "
                     "last row", run.count);
        else
            snprintf(fault, fault_size, "has damaged image data: %lld bytes are left after the "
                     "last row", (long long)(data.end - data.at));
        tracked_free(pixels, SOURCE, __LINE__);
        return nullptr;
    }
    if (has_palette && palette) memcpy(palette, file + size - (PCX_PALETTE_TAIL - 1), PCX_PALETTE_TAIL - 1);
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

} // namespace

uint8_t* pcx_decode(const uint8_t* file, size_t size, const char* name, int32_t* width,
                    int32_t* height, uint8_t* palette) {
    if (width) *width = 0;
    if (height) *height = 0;
    char fault[PCX_FAULT_SIZE];
    uint8_t* pixels = decode(file, size, width, height, palette, fault, sizeof fault);
    if (!pixels) debug_printf("pcx: %s %s\n", name ? name : "(no name)", fault);
    return pixels;
}

uint8_t* pcx_load_checked(const char* name, int32_t* width, int32_t* height, uint8_t* palette,
                          char* fault, size_t fault_size) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (fault_size) fault[0] = 0;
    if (!name) return nullptr;
    fdb_stream* stream = fdb_fopen(name, "rb");
    if (!stream) {
        snprintf(fault, fault_size, "cannot be found");
        return nullptr;
    }
    int32_t length = fdb_filelength(stream);
    uint8_t* pixels = nullptr;
    if (length < 0) {
        snprintf(fault, fault_size, "cannot be read");
    } else {
        uint8_t* file = static_cast<uint8_t*>(tracked_malloc(size_t(length), SOURCE, __LINE__));
        if (fdb_fread(file, 1, length, stream) == length)
            pixels = decode(file, size_t(length), width, height, palette, fault, fault_size);
        else
            snprintf(fault, fault_size, "cannot be read: fewer than %d bytes arrived", length);
        tracked_free(file, SOURCE, __LINE__);
    }
    fdb_fclose(stream);
    return pixels;
}

uint8_t* pcx_load(const char* name, int32_t* width, int32_t* height, uint8_t* palette) {
    char fault[PCX_FAULT_SIZE];
    uint8_t* pixels = pcx_load_checked(name, width, height, palette, fault, sizeof fault);
    if (!pixels && name && fault[0]) debug_printf("pcx: %s %s\n", name, fault);
    return pixels;
}
