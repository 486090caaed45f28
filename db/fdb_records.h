// The records the file database's modules share: an open database with its ten stream slots,
// the File stream record, and the allocation hooks that all of their memory goes through.
// Internal to db/; callers outside it use file_db.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "app/sorted_dict.h"
#include "db/file_db.h"

struct fdb_database;

struct fdb_stream {
    fdb_database* owner;
    uint32_t flags;
    uint8_t in_use;
    FILE* disk;         // disk streams
    uint32_t length;    // archive streams: the member's size
    uint32_t remaining; // archive streams: bytes not yet delivered
    uint32_t start;     // stored and chunked: archive offset of the member's data
    uint32_t position;  // stored: offset of the next byte; chunked: of the next chunk header
    uint8_t* buffer;    // whole-packed: the member; chunked: one chunk
    uint8_t* cursor;    // next byte in the buffer; buffer + FDB_CHUNK_SIZE: chunk buffer empty
    uint8_t loaded;     // chunked: 1 while the buffer holds the chunk that ends before `position`
};

struct fdb_database {
    char* archive_name;
    FILE* archive;
    uint64_t archive_size; // bytes in the archive file; member data must lie inside it
    char* prefix;
    char* disk_directory; // owned copy, or null for no disk search
    sorted_dict directories;
    sorted_dict* files; // one file table per directory entry
    int32_t stream_count;
    fdb_stream streams[FDB_MAX_STREAMS];
};

// The file database's allocation hooks (fdb_set_allocator).
void* fdb_mem_alloc(size_t size);
char* fdb_mem_strdup(const char* text);
void fdb_mem_free(void* block);

// Big-endian 32-bit words of the archive and dictionary file forms.
uint32_t fdb_get_be32(const uint8_t* bytes);
void fdb_put_be32(uint8_t* bytes, uint32_t value);

fdb_database* fdb_current_database();
// Resolves a prefixed, upper-cased archive name in `database`'s tables; 0 or -1.
int fdb_lookup(const fdb_database* database, const char* path, archive_entry* out);
// Index of the directory that `path` (a directory key, "." or empty for the root) names, or -1.
int32_t fdb_directory_index(const fdb_database* database, const char* path);

// How a name resolves for an open: a disk file opened with the caller's mode, or a member.
struct fdb_resolved {
    FILE* disk;
    archive_entry entry;
};
constexpr int FDB_RESOLVED_DISK = 1;
constexpr int FDB_RESOLVED_MEMBER = 2;
// Searches the disk first when the database has a disk directory, then (for readable modes)
// the archive. FDB_RESOLVED_DISK, FDB_RESOLVED_MEMBER or -1.
int fdb_resolve(const fdb_database* database, const char* name, const char* mode, bool readable,
                fdb_resolved* out);
// The member's storage kind (kind 0 reads as whole-packed), or 0 when the member cannot be
// served: another kind, a size beyond 32-bit positions, or data outside the archive file.
uint32_t fdb_member_kind(const fdb_database* database, const archive_entry* entry);

// Progress accounting for every read (fdb_set_progress).
void fdb_progress_add(size_t bytes);

// Releases whatever a stream holds and frees its slot (used by fdb_fclose and by closing a
// database that still has streams open).
void fdb_stream_release(fdb_stream* stream);
