// File streams: opening by relative name on the current database (disk first when it has a
// disk directory, then the archive), and reading, seeking and closing the three archive kinds
// (whole-packed in memory, stored in place, chunked through one chunk buffer) and disk files.
#include <cstring>

#include "db/fdb_records.h"
#include "db/lzss.h"
#include "platform/host.h"

namespace {

constexpr uint32_t WORD_SIZE_LIMIT = 0xFFFFFFFFu;
constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;

fdb_progress_fn g_progress = nullptr;
int32_t g_threshold = 1;
int32_t g_counter = 0;

bool usable(const fdb_stream* stream) { return stream && stream->in_use; }
bool on_disk(const fdb_stream* stream) { return stream->flags & FDB_DISK; }
uint32_t kind_of(const fdb_stream* stream) { return stream->flags & FDB_KIND_MASK; }
bool text_mode(const fdb_stream* stream) { return stream->flags & FDB_TEXT; }
uint8_t* buffer_end(const fdb_stream* stream) { return stream->buffer + FDB_CHUNK_SIZE; }
uint32_t tell(const fdb_stream* stream) { return stream->length - stream->remaining; }

bool seek_archive(const fdb_stream* stream, uint32_t position) {
    return fseek(stream->owner->archive, long(position), SEEK_SET) == 0;
}

// The most output a packed run of `packed` bytes can describe: every 17 bytes one group of
// eight longest references.
uint64_t most_decoded(uint32_t packed) { return (uint64_t(packed) / 17 + 1) * 8 * LZSS_MAX_MATCH; }

// Member offset of the first byte of the chunk in the buffer; -1 while none is loaded.
int64_t chunk_base(const fdb_stream* stream) {
    if (!stream->loaded) return -1;
    return int64_t(tell(stream)) - (stream->cursor - stream->buffer);
}

// Loads the chunk that starts at the stream's position (the cursor stands at the buffer's end,
// and `position` is that chunk's header). Every chunk but the last must produce exactly 16384
// bytes and the last the rest of the member; a chunk that produces less, or a raw chunk longer
// than the buffer, ends the stream's data here (-1). Decoding may already have written over
// the buffer, so a failure leaves the stream with no chunk loaded.
int refill(fdb_stream* stream) {
    stream->loaded = 0;
    int64_t expected = int64_t(stream->length) - int64_t(tell(stream));
    if (expected > FDB_CHUNK_SIZE) expected = FDB_CHUNK_SIZE;
    uint8_t header[2];
    if (expected <= 0 || !seek_archive(stream, stream->position) ||
        fread(header, 1, 2, stream->owner->archive) != 2)
        return -1;
    uint32_t word = uint32_t(header[0]) << 8 | header[1];
    uint32_t payload = word & 0x8000 ? word & 0x7FFF : word;
    if (uint64_t(stream->position) + 2 + payload > WORD_SIZE_LIMIT) return -1;
    if (word & 0x8000) {
        if (payload > uint32_t(FDB_CHUNK_SIZE) || int64_t(payload) < expected ||
            fread(stream->buffer, 1, payload, stream->owner->archive) != payload)
            return -1;
    } else if (int64_t(lzss_decode(stream->owner->archive, stream->buffer, FDB_CHUNK_SIZE, word)) <
               expected) {
        return -1;
    }
    stream->position += 2 + payload;
    stream->cursor = stream->buffer;
    stream->loaded = 1;
    return 0;
}

// Moves a chunked stream to `target`: inside the loaded chunk only the cursor moves; before it,
// or with no chunk loaded, the stream starts over from chunk 0; after it chunks are decoded one
// by one. A chunk that fails leaves the stream part of the way there (-1).
int move_chunked(fdb_stream* stream, uint32_t target) {
    int64_t base = chunk_base(stream);
    if (base < 0 || target < base) {
        stream->position = stream->start;
        stream->cursor = buffer_end(stream);
        stream->remaining = stream->length;
        stream->loaded = 0;
        base = -FDB_CHUNK_SIZE;
    }
    while (int64_t(target) > base + FDB_CHUNK_SIZE) {
        // Discard the rest of the loaded chunk, then load the next one.
        stream->remaining = stream->length - uint32_t(base + FDB_CHUNK_SIZE);
        stream->cursor = buffer_end(stream);
        if (refill(stream) != 0) return -1;
        base += FDB_CHUNK_SIZE;
    }
    stream->cursor = stream->buffer + (int64_t(target) - base);
    stream->remaining = stream->length - target;
    return 0;
}

// A seek that fails keeps the stream's position; its chunk is no longer in the buffer, so the
// next access loads it again.
int seek_chunked(fdb_stream* stream, uint32_t target) {
    uint32_t remaining = stream->remaining;
    if (move_chunked(stream, target) == 0) return 0;
    stream->remaining = remaining;
    stream->cursor = buffer_end(stream);
    stream->loaded = 0;
    return -1;
}

// Makes the byte at a chunked stream's position available at the cursor: reloads the chunk
// after a failure or at open, and loads the next chunk when the buffer is used up.
int load_chunk(fdb_stream* stream) {
    if (!stream->loaded && seek_chunked(stream, tell(stream)) != 0) return -1;
    if (stream->cursor == buffer_end(stream)) return refill(stream);
    return 0;
}

// The next byte of a disk stream. Text-mode disk files are opened in binary, and CR LF reads
// as LF here (a lone CR stays), so that positions remain byte offsets in the file.
int disk_getc(fdb_stream* stream) {
    int c = fgetc(stream->disk);
    if (c != CR || !text_mode(stream)) return c;
    int next = fgetc(stream->disk);
    if (next == LF) return LF;
    if (next != EOF) ungetc(next, stream->disk);
    return c;
}

// Reads up to `bytes` from a disk stream, turning CR LF into LF in text mode; never reads
// further into the file than the bytes delivered (and one byte after a CR, put back).
size_t disk_read(fdb_stream* stream, uint8_t* out, size_t bytes) {
    if (!text_mode(stream)) return fread(out, 1, bytes, stream->disk);
    size_t done = 0;
    while (done < bytes) {
        size_t got = fread(out + done, 1, bytes - done, stream->disk);
        if (got == 0) break;
        size_t end = done + got, kept = done;
        for (size_t i = done; i < end; i++) {
            uint8_t byte = out[i];
            if (byte == CR) {
                if (i + 1 < end) {
                    if (out[i + 1] == LF) byte = LF, i++;
                } else {
                    int next = fgetc(stream->disk);
                    if (next == LF)
                        byte = LF;
                    else if (next != EOF)
                        ungetc(next, stream->disk);
                }
            }
            out[kept++] = byte;
        }
        done = kept;
    }
    return done;
}

// Delivers `bytes` (at most what remains) from an archive stream; returns the bytes delivered.
size_t read_member(fdb_stream* stream, uint8_t* out, size_t bytes) {
    switch (kind_of(stream)) {
    case FDB_WHOLE_PACKED:
        memcpy(out, stream->cursor, bytes);
        stream->cursor += bytes;
        stream->remaining -= uint32_t(bytes);
        return bytes;
    case FDB_STORED: {
        if (!seek_archive(stream, stream->position)) return 0;
        size_t got = fread(out, 1, bytes, stream->owner->archive);
        stream->position += uint32_t(got);
        stream->remaining -= uint32_t(got);
        return got;
    }
    default: {
        size_t done = 0;
        while (done < bytes) {
            if (load_chunk(stream) != 0) break;
            size_t take = size_t(buffer_end(stream) - stream->cursor);
            if (take > bytes - done) take = bytes - done;
            memcpy(out + done, stream->cursor, take);
            stream->cursor += take;
            stream->remaining -= uint32_t(take);
            done += take;
        }
        return done;
    }
    }
}

// Reads in pieces that end where the progress counter reaches its threshold.
size_t deliver(fdb_stream* stream, uint8_t* out, size_t bytes) {
    size_t total = 0;
    while (total < bytes) {
        size_t piece = bytes - total;
        if (g_progress && piece > size_t(g_threshold - g_counter)) piece = size_t(g_threshold - g_counter);
        size_t got = on_disk(stream) ? disk_read(stream, out + total, piece)
                                     : read_member(stream, out + total, piece);
        total += got;
        fdb_progress_add(got);
        if (got < piece) break;
    }
    return total;
}

// The next byte of a memory kind, refilling an empty chunk buffer first; -1 at the end.
int next_buffered(fdb_stream* stream) {
    if (stream->remaining == 0) return -1;
    if (kind_of(stream) == FDB_CHUNKED && load_chunk(stream) != 0) return -1;
    stream->remaining--;
    return *stream->cursor++;
}

int next_stored(fdb_stream* stream) {
    if (stream->remaining == 0 || !seek_archive(stream, stream->position)) return -1;
    int c = fgetc(stream->owner->archive);
    if (c == EOF) return -1;
    stream->position++;
    stream->remaining--;
    return c;
}

// Text mode pairs a CR with a following LF (also across chunk ends) and returns the LF.
int member_getc(fdb_stream* stream) {
    bool stored = kind_of(stream) == FDB_STORED;
    int c = stored ? next_stored(stream) : next_buffered(stream);
    if (c != CR || !text_mode(stream) || stream->remaining == 0) return c;
    if (stored) {
        if (fgetc(stream->owner->archive) == LF) {
            stream->position++;
            stream->remaining--;
            return LF;
        }
        return c;
    }
    if (kind_of(stream) == FDB_CHUNKED && load_chunk(stream) != 0) return c;
    if (*stream->cursor != LF) return c;
    stream->cursor++;
    stream->remaining--;
    return LF;
}

int disk_origin(int origin) {
    return origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
}

} // namespace

void fdb_progress_add(size_t bytes) {
    if (!g_progress || bytes == 0) return;
    g_counter += int32_t(bytes);
    if (g_counter >= g_threshold) {
        g_counter = 0;
        g_progress();
    }
}

void fdb_set_progress(fdb_progress_fn callback, int32_t threshold) {
    g_progress = callback;
    g_threshold = threshold > 0 ? threshold : 1;
    g_counter = 0;
}

uint32_t fdb_member_kind(const fdb_database* database, const archive_entry* entry) {
    uint32_t kind = entry->flags & FDB_KIND_MASK;
    if (kind == 0) kind = FDB_WHOLE_PACKED;
    if (entry->size > uint32_t(INT32_MAX)) return 0;
    uint64_t data = kind == FDB_WHOLE_PACKED ? entry->packed_size : kind == FDB_STORED ? entry->size : 0;
    uint64_t end = uint64_t(entry->offset) + data;
    if (end > database->archive_size || end > WORD_SIZE_LIMIT) return 0;
    switch (kind) {
    case FDB_WHOLE_PACKED:
        return entry->size <= most_decoded(entry->packed_size) ? kind : 0;
    case FDB_STORED:
    case FDB_CHUNKED:
        return kind;
    default:
        return 0;
    }
}

int fdb_resolve(const fdb_database* database, const char* name, const char* mode, bool readable,
                fdb_resolved* out) {
    bool bare = name[0] == '@';
    if (bare) name++;
    char full[FDB_NAME_MAX + 1];
    if (database->disk_directory) {
        if (snprintf(full, sizeof full, "%s%s", bare ? "" : database->disk_directory, name) >=
            int(sizeof full))
            return -1;
        if ((out->disk = host_fopen(full, mode)) != nullptr) return FDB_RESOLVED_DISK;
    }
    if (!readable || !database->archive) return -1;
    if (snprintf(full, sizeof full, "%s%s", bare ? "" : database->prefix, name) >= int(sizeof full))
        return -1;
    for (char* p = full; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 32);
    return fdb_lookup(database, full, &out->entry) == 0 ? FDB_RESOLVED_MEMBER : -1;
}

fdb_stream* fdb_fopen(const char* name, const char* mode) {
    fdb_database* database = fdb_current_database();
    if (!database || !name || !mode || database->stream_count >= FDB_MAX_STREAMS) return nullptr;
    int readable = -1;
    uint32_t flags = FDB_TEXT;
    for (const char* p = mode; *p; p++) {
        if (*p == 'r') readable = 1;
        if (*p == 'w' || *p == 'a' || *p == '+') readable = 0;
        if (*p == 'b') flags = FDB_BINARY;
    }
    // A text-mode disk file is opened in binary (the mode's "t" becomes "b", or "b" is added):
    // this layer turns its line ends, so that told positions are byte offsets to seek to.
    char disk_mode[8];
    size_t mode_length = strlen(mode);
    if (mode_length + 2 > sizeof disk_mode) return nullptr;
    memcpy(disk_mode, mode, mode_length + 1);
    if (flags == FDB_TEXT) {
        char* t = strchr(disk_mode, 't');
        if (t)
            *t = 'b';
        else
            memcpy(disk_mode + mode_length, "b", 2);
    }
    fdb_resolved found;
    int how = readable < 0 ? -1 : fdb_resolve(database, name, disk_mode, readable == 1, &found);
    if (how < 0) return nullptr;

    fdb_stream opened;
    memset(&opened, 0, sizeof opened);
    opened.owner = database;
    opened.in_use = 1;
    if (how == FDB_RESOLVED_DISK) {
        opened.flags = flags | FDB_DISK;
        opened.disk = found.disk;
    } else {
        const archive_entry& entry = found.entry;
        uint32_t kind = fdb_member_kind(database, &entry);
        opened.flags = flags | FDB_MEMBER | kind;
        opened.length = opened.remaining = entry.size;
        opened.start = opened.position = entry.offset;
        if (!kind || fseek(database->archive, long(entry.offset), SEEK_SET) != 0) return nullptr;
        if (kind == FDB_WHOLE_PACKED) {
            // The run must produce the whole member; a short one would leave bytes undefined.
            opened.buffer = static_cast<uint8_t*>(fdb_mem_alloc(entry.size ? entry.size : 1));
            if (!opened.buffer ||
                lzss_decode(database->archive, opened.buffer, entry.size, entry.packed_size) !=
                    entry.size) {
                if (opened.buffer) fdb_mem_free(opened.buffer);
                return nullptr;
            }
            opened.cursor = opened.buffer;
        } else if (kind == FDB_CHUNKED) {
            opened.buffer = static_cast<uint8_t*>(fdb_mem_alloc(FDB_CHUNK_SIZE));
            if (!opened.buffer) return nullptr;
            opened.cursor = buffer_end(&opened);
        }
    }
    for (fdb_stream& slot : database->streams) {
        if (slot.in_use) continue;
        slot = opened;
        database->stream_count++;
        return &slot;
    }
    return nullptr;
}

void fdb_stream_release(fdb_stream* stream) {
    if (stream->disk) fclose(stream->disk);
    if (stream->buffer) fdb_mem_free(stream->buffer);
    stream->owner->stream_count--;
    memset(stream, 0, sizeof *stream);
}

int fdb_fclose(fdb_stream* stream) {
    if (!usable(stream)) return -1;
    // A disk file whose buffered writes cannot be flushed is reported.
    int result = stream->disk && fflush(stream->disk) != 0 ? -1 : 0;
    fdb_stream_release(stream);
    return result;
}

int32_t fdb_fread(void* buffer, int32_t element_size, int32_t count, fdb_stream* stream) {
    if (!usable(stream) || !buffer || element_size <= 0 || count <= 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (on_disk(stream))
        return int32_t(deliver(stream, out, size_t(element_size) * size_t(count)) / size_t(element_size));
    uint32_t whole = stream->remaining / uint32_t(element_size);
    uint32_t n = uint32_t(count) < whole ? uint32_t(count) : whole;
    return int32_t(deliver(stream, out, size_t(n) * size_t(element_size)) / size_t(element_size));
}

int fdb_fgetc(fdb_stream* stream) {
    if (!usable(stream)) return -1;
    int c = on_disk(stream) ? disk_getc(stream) : member_getc(stream);
    if (c < 0) return -1;
    fdb_progress_add(1);
    return c;
}

int fdb_ungetc(int character, fdb_stream* stream) {
    if (!usable(stream)) return -1;
    if (on_disk(stream)) return ungetc(character, stream->disk) == EOF ? -1 : character;
    // Only a byte that was delivered can be stepped back over; it is read again from the data.
    if (stream->remaining >= stream->length) return -1;
    if (kind_of(stream) == FDB_STORED) {
        if (stream->position <= stream->start) return -1;
        stream->position--;
    } else {
        bool held = kind_of(stream) == FDB_WHOLE_PACKED || stream->loaded;
        if (!held || stream->cursor <= stream->buffer) return -1;
        stream->cursor--;
    }
    stream->remaining++;
    return character;
}

char* fdb_fgets(char* buffer, int32_t capacity, fdb_stream* stream) {
    if (!usable(stream) || !buffer || capacity <= 0) return nullptr;
    if (on_disk(stream) && !text_mode(stream)) return fgets(buffer, capacity, stream->disk);
    int32_t stored = 0;
    while (stored < capacity - 1) {
        int c = fdb_fgetc(stream);
        if (c < 0) break;
        buffer[stored++] = char(c);
        if (c == LF) break;
    }
    buffer[stored] = 0;
    return stored ? buffer : nullptr;
}

int fdb_fseek(fdb_stream* stream, int32_t offset, int origin) {
    if (!usable(stream) || origin < 0 || origin > 2) return -1;
    if (on_disk(stream)) return fseek(stream->disk, offset, disk_origin(origin)) == 0 ? 0 : -1;
    int64_t from = origin == 0 ? 0 : origin == 1 ? int64_t(tell(stream)) : int64_t(stream->length);
    int64_t target = from + offset;
    if (target < 0 || target > int64_t(stream->length)) return -1;
    switch (kind_of(stream)) {
    case FDB_WHOLE_PACKED:
        stream->cursor = stream->buffer + target;
        break;
    case FDB_STORED:
        stream->position = stream->start + uint32_t(target);
        break;
    default:
        return seek_chunked(stream, uint32_t(target));
    }
    stream->remaining = stream->length - uint32_t(target);
    return 0;
}

int32_t fdb_ftell(fdb_stream* stream) {
    if (!usable(stream)) return -1;
    if (on_disk(stream)) {
        long at = ftell(stream->disk);
        return at < 0 || at > INT32_MAX ? -1 : int32_t(at);
    }
    return int32_t(tell(stream));
}

void fdb_rewind(fdb_stream* stream) {
    if (!usable(stream)) return;
    if (on_disk(stream)) {
        rewind(stream->disk);
        return;
    }
    stream->remaining = stream->length;
    switch (kind_of(stream)) {
    case FDB_WHOLE_PACKED:
        stream->cursor = stream->buffer;
        break;
    case FDB_STORED:
        stream->position = stream->start;
        break;
    default:
        move_chunked(stream, 0);
        // A chunk that cannot be decoded now is tried again, and reported, by the next read.
        if (stream->length > 0) load_chunk(stream);
    }
}

int fdb_feof(fdb_stream* stream) {
    if (!usable(stream)) return -1;
    if (on_disk(stream)) return feof(stream->disk) ? 1 : 0;
    return stream->remaining == 0 ? 1 : 0;
}

int32_t fdb_filelength(fdb_stream* stream) {
    if (!usable(stream)) return -1;
    if (!on_disk(stream)) return int32_t(stream->length);
    long at = ftell(stream->disk);
    if (at < 0 || fseek(stream->disk, 0, SEEK_END) != 0) return -1;
    long end = ftell(stream->disk);
    fseek(stream->disk, at, SEEK_SET);
    return end < 0 || end > INT32_MAX ? -1 : int32_t(end);
}
