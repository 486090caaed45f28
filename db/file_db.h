// The file database: archives of resources (a directory table, one file table per directory,
// member data stored raw, whole-packed or chunked) coupled with an optional disk directory,
// and File streams with a stdio-like interface over both. At most 10 databases are open at
// once, each with 10 stream slots; opens and lookups use the current database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "app/sorted_dict.h"

// Address of an open database record, or FDB_NONE.
typedef intptr_t fdb_handle;
constexpr fdb_handle FDB_NONE = -1;
constexpr int FDB_MAX_DATABASES = 10;
constexpr int FDB_MAX_STREAMS = 10;
constexpr int FDB_CHUNK_SIZE = 16384;
constexpr int FDB_NAME_MAX = 259;

// Storage kinds (flags & 0xF0) and the stream flags built from them.
constexpr uint32_t FDB_KIND_MASK = 0xF0;
constexpr uint32_t FDB_WHOLE_PACKED = 0x10;
constexpr uint32_t FDB_STORED = 0x20;
constexpr uint32_t FDB_CHUNKED = 0x40;
constexpr uint32_t FDB_BINARY = 0x01;
constexpr uint32_t FDB_TEXT = 0x02;
constexpr uint32_t FDB_DISK = 0x04;
constexpr uint32_t FDB_MEMBER = 0x08;

// One member of an archive's file table (16 bytes on disk, four big-endian words).
struct archive_entry {
    uint32_t flags;
    uint32_t offset;
    uint32_t size;
    uint32_t packed_size;
};

struct fdb_stream;

typedef void* (*fdb_alloc_fn)(size_t size);
typedef char* (*fdb_strdup_fn)(const char* text);
typedef void (*fdb_free_fn)(void* block);
typedef void (*fdb_progress_fn)();

// Databases. fdb_init takes an archive name, a path prefix and a disk directory, each
// optional (null); the first database opened becomes current.
fdb_handle fdb_init(const char* archive, const char* prefix, const char* disk_directory);
// The same for a tool that opened the archive itself (by a host path, say): the database takes
// over `archive`, a standard-library file open for binary reading, and closes it also when the
// call fails. `name` is kept as the archive's name.
fdb_handle fdb_init_file(FILE* archive, const char* name, const char* prefix, const char* disk_directory);
int fdb_select(fdb_handle handle);
fdb_handle fdb_current();
int fdb_count();
int fdb_close(fdb_handle handle);
void fdb_close_all();
// Resolves a prefixed, upper-cased name in the current database's archive.
int fdb_find_entry(const char* path, archive_entry* out);
// Ignored once the file database has allocated anything; nulls restore the standard library.
void fdb_set_allocator(fdb_alloc_fn allocate, fdb_strdup_fn duplicate, fdb_free_fn release);

// The loaded tables of an open database's archive, for tools that walk every member: the
// directory table and the parallel array of its file tables (values are archive_entry
// records). 0, or -1 for a database that is not open or has no archive.
int fdb_archive_tables(fdb_handle handle, const sorted_dict** directories,
                       const sorted_dict** files);

// The dictionary file form over a standard-library file or a File stream. The dictionary must
// be initialised (dict_init) or zero-filled; its per-entry functions are kept. A failed load
// leaves it released. Headers whose count or capacity the rest of the file could not hold are
// refused before anything is allocated. A loaded dictionary has slots for its entries only
// (its capacity is its count, whatever the header said); dict_add grows it as usual. Keys
// longer than 255 bytes are not saved.
int dict_load(FILE* file, sorted_dict* dict, void* user);
int dict_save(FILE* file, sorted_dict* dict, void* user);
int dict_load_stream(fdb_stream* stream, sorted_dict* dict, void* user);
int dict_save_stream(fdb_stream* stream, sorted_dict* dict, void* user);

// File streams.
fdb_stream* fdb_fopen(const char* name, const char* mode);
int fdb_fclose(fdb_stream* stream);
int32_t fdb_fread(void* buffer, int32_t element_size, int32_t count, fdb_stream* stream);
int fdb_fgetc(fdb_stream* stream);
int fdb_ungetc(int character, fdb_stream* stream);
char* fdb_fgets(char* buffer, int32_t capacity, fdb_stream* stream);
int fdb_fseek(fdb_stream* stream, int32_t offset, int origin);
int32_t fdb_ftell(fdb_stream* stream);
void fdb_rewind(fdb_stream* stream);
int fdb_feof(fdb_stream* stream);
int32_t fdb_filelength(fdb_stream* stream);
int32_t fdb_fwrite(const void* buffer, int32_t element_size, int32_t count, fdb_stream* stream);
int fdb_fputc(int character, fdb_stream* stream);
int fdb_fputs(const char* text, fdb_stream* stream);
int fdb_fprintf(fdb_stream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int fdb_read_whole(const char* name, void* buffer);
int fdb_file_info(const char* name, archive_entry* out);
void fdb_set_progress(fdb_progress_fn callback, int32_t threshold);
// Lists "DIR\*.EXT": archive members of that directory and disk files, sorted, each name cut
// to 12 characters; with `first_lines`, each file's first line without its last character.
int fdb_list_files(const char* pattern, char*** names, char*** first_lines, int32_t line_capacity);
void fdb_free_file_list(char** names, char** first_lines);
// The subdirectories of `path` ("." for the root) as full keys ("ART\FONTS"), sorted, in a
// null-terminated array of copies.
int fdb_list_dirs(const char* path, char*** names);
void fdb_free_dir_list(char** names);

// Big-endian binary values; 0, or -1 at the end of the stream or on a write failure.
int fdb_read_u8(fdb_stream* stream, uint8_t* value);
int fdb_read_u16(fdb_stream* stream, uint16_t* value);
int fdb_read_u32(fdb_stream* stream, uint32_t* value);
int fdb_read_float(fdb_stream* stream, float* value);
int fdb_write_u8(fdb_stream* stream, uint8_t value);
int fdb_write_u16(fdb_stream* stream, uint16_t value);
int fdb_write_u32(fdb_stream* stream, uint32_t value);
int fdb_write_float(fdb_stream* stream, float value);
int fdb_read_u8_array(fdb_stream* stream, uint8_t* values, int32_t count);
int fdb_read_u16_array(fdb_stream* stream, uint16_t* values, int32_t count);
int fdb_read_u32_array(fdb_stream* stream, uint32_t* values, int32_t count);
int fdb_read_float_array(fdb_stream* stream, float* values, int32_t count);
int fdb_write_u8_array(fdb_stream* stream, const uint8_t* values, int32_t count);
int fdb_write_u16_array(fdb_stream* stream, const uint16_t* values, int32_t count);
int fdb_write_u32_array(fdb_stream* stream, const uint32_t* values, int32_t count);
int fdb_write_float_array(fdb_stream* stream, const float* values, int32_t count);
