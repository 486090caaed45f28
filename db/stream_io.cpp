// Writing to disk streams, the big-endian binary readers and writers with their array forms,
// and the two whole-file operations (reading a file into a caller's buffer, describing it).
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "db/fdb_records.h"
#include "db/lzss.h"

namespace {

bool writable(const fdb_stream* stream) { return stream && stream->in_use && (stream->flags & FDB_DISK); }

// Writes to a disk stream; text-mode disk files are open in binary, so each LF goes out as
// CR LF here. Returns how many of the `size` bytes were written.
size_t disk_write(fdb_stream* stream, const char* data, size_t size) {
    // Binary streams pass straight through, and fwrite's own byte count is the result, short on
    // error.
    if (!(stream->flags & FDB_TEXT)) return fwrite(data, 1, size, stream->disk);
    size_t done = 0;
    // Example in text mode: "ab\ncd" goes out as "ab", CR LF, "cd" and returns 5, because each LF
    // counts as one input byte even though two bytes reach the file.
    while (done < size) {
        const char* line_end = static_cast<const char*>(memchr(data + done, '\n', size - done));
        size_t run = line_end ? size_t(line_end - (data + done)) : size - done;
        // On a short write the result stops before this run, so fdb_fwrite reports only the
        // elements that earlier runs fully covered.
        if (fwrite(data + done, 1, run, stream->disk) != run) return done;
        done += run;
        // No LF was found, so the run just written was the tail of the data.
        if (!line_end) break;
        if (fwrite("\r\n", 1, 2, stream->disk) != 2) return done;
        // Step over the LF that the CR LF pair replaced.
        done++;
    }
    return done;
}

// Treats the block as one element of `size` bytes, so success means fdb_fread reported that single
// element.
bool read_exact(fdb_stream* stream, uint8_t* out, int32_t size) {
    return fdb_fread(out, size, 1, stream) == 1;
}

// Goes through fdb_fwrite, so text-mode LF translation applies to these writes too.
bool write_exact(fdb_stream* stream, const uint8_t* data, int32_t size) {
    return fdb_fwrite(data, size, 1, stream) == 1;
}

// A float travels as a 32-bit word holding its value truncated toward zero. Values outside
// what a 32-bit word can carry are pinned to its ends rather than left undefined.
uint32_t float_word(float value) {
    // Working in double keeps the bounds exact, which float cannot do for 4294967295.
    double number = value;
    // NaN compares false with every bound below, so it is mapped to 0 before them.
    if (std::isnan(number)) return 0;
    if (number >= 4294967295.0) return 0xFFFFFFFFu;
    if (number <= -2147483648.0) return 0x80000000u;
    // Between the bounds the value fits int64_t, and the cast truncates toward zero. The unsigned
    // cast then keeps the low 32 bits: 3.7 gives 3, and -2.9 gives -2, stored as 0xFFFFFFFE.
    return uint32_t(int64_t(number));
}

// Reads a chunked member's chunks in order straight into the buffer; each chunk must produce
// exactly its share (16384 bytes, or the rest for the last).
int read_chunks(FILE* archive, uint8_t* out, uint32_t size) {
    // Example with the 16384-byte chunks: a 40000-byte member arrives as chunks whose shares are
    // 16384, 16384 and 7232 bytes.
    uint32_t produced = 0;
    while (produced < size) {
        uint32_t expected = size - produced < uint32_t(FDB_CHUNK_SIZE) ? size - produced : FDB_CHUNK_SIZE;
        uint8_t header[2];
        if (fread(header, 1, 2, archive) != 2) return -1;
        // The two-byte chunk header is big-endian.
        uint32_t word = uint32_t(header[0]) << 8 | header[1];
        // High bit set means a stored chunk, and the low 15 bits give its length on disk. That
        // length may exceed the share but may not be shorter than it or longer than a full chunk,
        // and any excess is skipped so the next header is read from the right place. Otherwise the
        // whole word goes to lzss_decode, which must produce exactly the share.
        if (word & 0x8000) {
            uint32_t raw = word & 0x7FFF;
            if (raw < expected || raw > uint32_t(FDB_CHUNK_SIZE)) return -1;
            if (fread(out + produced, 1, expected, archive) != expected) return -1;
            if (raw > expected && fseek(archive, long(raw - expected), SEEK_CUR) != 0) return -1;
        } else if (lzss_decode(archive, out + produced, expected, word) != expected) {
            return -1;
        }
        produced += expected;
    }
    return 0;
}

int read_member(const fdb_database* database, const archive_entry& entry, uint8_t* out) {
    uint32_t kind = fdb_member_kind(database, &entry);
    // A kind of 0 means the entry cannot be read. The seek places the archive at the member's
    // first byte before any kind is decoded.
    if (!kind || fseek(database->archive, long(entry.offset), SEEK_SET) != 0) return -1;
    switch (kind) {
    // A whole-packed member is one LZSS stream of packed_size bytes that must expand to exactly
    // size bytes.
    case FDB_WHOLE_PACKED:
        return lzss_decode(database->archive, out, entry.size, entry.packed_size) == entry.size ? 0 : -1;
    case FDB_STORED:
        return fread(out, 1, entry.size, database->archive) == entry.size ? 0 : -1;
    // Every other non-zero kind is read as a sequence of chunks.
    default:
        return read_chunks(database->archive, out, entry.size);
    }
}

// The caller's buffer must hold the whole file. The size comes from seeking to the end, and the
// handle from fdb_resolve is closed on every path.
int read_disk(FILE* file, uint8_t* out) {
    int result = -1;
    if (fseek(file, 0, SEEK_END) == 0) {
        long size = ftell(file);
        if (size >= 0 && fseek(file, 0, SEEK_SET) == 0 &&
            fread(out, 1, size_t(size), file) == size_t(size))
            result = 0;
    }
    fclose(file);
    return result;
}

} // namespace

// Returns the number of whole elements written: with element_size 4 and count 3, a 10-byte write
// reports 2. A null or closed stream reports 0.
int32_t fdb_fwrite(const void* buffer, int32_t element_size, int32_t count, fdb_stream* stream) {
    if (!stream || !stream->in_use) return 0;
    // Archive members are read-only; the caller sees one element fewer than it asked for.
    if (!(stream->flags & FDB_DISK)) return count - 1;
    // Zero or negative sizes and counts write nothing. Both factors are positive int32 values
    // here, so their product fits in size_t.
    if (!buffer || element_size <= 0 || count <= 0) return 0;
    size_t bytes = size_t(element_size) * size_t(count);
    return int32_t(disk_write(stream, static_cast<const char*>(buffer), bytes) / size_t(element_size));
}

int fdb_fputc(int character, fdb_stream* stream) {
    if (!writable(stream)) return -1;
    char byte = char(character);
    // On success the byte is returned as unsigned, so a written 0xFF reports 255 and cannot be
    // mistaken for the -1 failure value.
    return disk_write(stream, &byte, 1) == 1 ? character & 0xFF : -1;
}

int fdb_fputs(const char* text, fdb_stream* stream) {
    if (!writable(stream) || !text) return -1;
    size_t length = strlen(text);
    // Returns 0 only when every character of the string was accepted, with its LFs translated in
    // text mode.
    return disk_write(stream, text, length) == length ? 0 : -1;
}

int fdb_fprintf(fdb_stream* stream, const char* format, ...) {
    if (!writable(stream) || !format) return -1;
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf consumes a va_list, so a copy is kept for the second formatting pass.
    va_copy(again, args);
    char small[512];
    // vsnprintf returns the full length the output needs, even when the text is cut to fit the
    // 512-byte buffer.
    int length = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    char* text = small;
    // A length of 512 or more means the text was cut. For 700 characters, a 701-byte block is
    // allocated and the text is formatted again into it.
    if (length >= int(sizeof small)) {
        text = static_cast<char*>(fdb_mem_alloc(size_t(length) + 1));
        if (text) vsnprintf(text, size_t(length) + 1, format, again);
    }
    va_end(again);
    // A negative length is a formatting error, and a null text means the larger block could not be
    // allocated.
    if (length < 0 || !text) return -1;
    bool written = disk_write(stream, text, size_t(length)) == size_t(length);
    if (text != small) fdb_mem_free(text);
    // The result counts the formatted characters, not the CR bytes added in text mode.
    return written ? length : -1;
}

int fdb_read_u8(fdb_stream* stream, uint8_t* value) {
    return read_exact(stream, value, 1) ? 0 : -1;
}

int fdb_read_u16(fdb_stream* stream, uint16_t* value) {
    // Big-endian: the bytes 0x12 then 0x34 give 0x1234.
    uint8_t bytes[2];
    if (!read_exact(stream, bytes, 2)) return -1;
    *value = uint16_t(bytes[0] << 8 | bytes[1]);
    return 0;
}

int fdb_read_u32(fdb_stream* stream, uint32_t* value) {
    uint8_t bytes[4];
    if (!read_exact(stream, bytes, 4)) return -1;
    *value = fdb_get_be32(bytes);
    return 0;
}

int fdb_read_float(fdb_stream* stream, float* value) {
    uint32_t word = 0;
    // The 32-bit word is taken as an unsigned integer and converted to float.
    if (fdb_read_u32(stream, &word) != 0) return -1;
    *value = float(word);
    return 0;
}

int fdb_write_u8(fdb_stream* stream, uint8_t value) {
    // writable is checked first, so a member or closed stream fails without reaching fdb_fwrite.
    return writable(stream) && write_exact(stream, &value, 1) ? 0 : -1;
}

int fdb_write_u16(fdb_stream* stream, uint16_t value) {
    // Most significant byte first, matching fdb_read_u16.
    uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    return writable(stream) && write_exact(stream, bytes, 2) ? 0 : -1;
}

int fdb_write_u32(fdb_stream* stream, uint32_t value) {
    uint8_t bytes[4];
    fdb_put_be32(bytes, value);
    return writable(stream) && write_exact(stream, bytes, 4) ? 0 : -1;
}

// Only the truncated integer part is written: 2.75 goes out as the word 2.
int fdb_write_float(fdb_stream* stream, float value) { return fdb_write_u32(stream, float_word(value)); }

namespace {

// The array forms handle the values in order and stop at the first failure.
template <typename Value, typename Single>
int each_value(fdb_stream* stream, Value* values, int32_t count, Single single) {
    // A null array is accepted only when there is nothing to handle. A count of 0 or less returns
    // 0 without touching the stream.
    if (!values && count > 0) return -1;
    // Values before a failing one stay read or written, and the caller is not told how many there
    // were.
    for (int32_t i = 0; i < count; i++)
        if (single(stream, values[i]) != 0) return -1;
    return 0;
}

} // namespace

int fdb_read_u8_array(fdb_stream* stream, uint8_t* values, int32_t count) {
    // The lambdas adapt the pointer-out readers to the reference each_value passes in, while the
    // writers take their values directly.
    return each_value(stream, values, count, [](fdb_stream* s, uint8_t& v) { return fdb_read_u8(s, &v); });
}
int fdb_read_u16_array(fdb_stream* stream, uint16_t* values, int32_t count) {
    return each_value(stream, values, count, [](fdb_stream* s, uint16_t& v) { return fdb_read_u16(s, &v); });
}
int fdb_read_u32_array(fdb_stream* stream, uint32_t* values, int32_t count) {
    return each_value(stream, values, count, [](fdb_stream* s, uint32_t& v) { return fdb_read_u32(s, &v); });
}
int fdb_read_float_array(fdb_stream* stream, float* values, int32_t count) {
    return each_value(stream, values, count, [](fdb_stream* s, float& v) { return fdb_read_float(s, &v); });
}
int fdb_write_u8_array(fdb_stream* stream, const uint8_t* values, int32_t count) {
    return each_value(stream, values, count, fdb_write_u8);
}
int fdb_write_u16_array(fdb_stream* stream, const uint16_t* values, int32_t count) {
    return each_value(stream, values, count, fdb_write_u16);
}
int fdb_write_u32_array(fdb_stream* stream, const uint32_t* values, int32_t count) {
    return each_value(stream, values, count, fdb_write_u32);
}
int fdb_write_float_array(fdb_stream* stream, const float* values, int32_t count) {
    return each_value(stream, values, count, fdb_write_float);
}

int fdb_read_whole(const char* name, void* buffer) {
    // Names are resolved against whichever database is current at the time of the call.
    const fdb_database* database = fdb_current_database();
    if (!database || !name || !buffer) return -1;
    fdb_resolved found;
    // A disk file is read through its FILE handle. Any result other than disk or member counts as
    // a failure.
    int how = fdb_resolve(database, name, "rb", true, &found);
    if (how == FDB_RESOLVED_DISK) return read_disk(found.disk, static_cast<uint8_t*>(buffer));
    if (how != FDB_RESOLVED_MEMBER) return -1;
    int result = read_member(database, found.entry, static_cast<uint8_t*>(buffer));
    // Only archive members add to the progress count, and they add their expanded size.
    if (result == 0) fdb_progress_add(found.entry.size);
    return result;
}

int fdb_file_info(const char* name, archive_entry* out) {
    const fdb_database* database = fdb_current_database();
    if (!database || !name || !out) return -1;
    fdb_resolved found;
    int how = fdb_resolve(database, name, "rb", true, &found);
    // A disk file is described by its size alone and flagged FDB_DISK. The handle is closed here
    // because only the size is needed.
    if (how == FDB_RESOLVED_DISK) {
        long size = -1;
        if (fseek(found.disk, 0, SEEK_END) == 0) size = ftell(found.disk);
        fclose(found.disk);
        // A failed seek or ftell, or a size above INT32_MAX, fails the call.
        if (size < 0 || size > INT32_MAX) return -1;
        *out = {FDB_DISK, 0, uint32_t(size), 0};
        return 0;
    }
    if (how != FDB_RESOLVED_MEMBER) return -1;
    *out = found.entry;
    // A member whose kind bits are all zero is reported as whole-packed, and every member is
    // marked FDB_MEMBER so it can be told apart from a disk file.
    if ((out->flags & FDB_KIND_MASK) == 0) out->flags |= FDB_WHOLE_PACKED;
    out->flags |= FDB_MEMBER;
    return 0;
}
