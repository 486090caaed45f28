// The archive writer: lays out an install database (directory table with the root first, one
// file table per directory, member data) from named files, packing each member stored,
// whole-packed or chunked. Used by instdb and by the tests to build archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/file_db.h"

enum class archive_method { automatic, whole, stored, chunked };

// Members up to this size are packed whole by the automatic method, larger ones in chunks.
constexpr uint32_t ARCHIVE_WHOLE_LIMIT = 65536;

struct archive_file {
    std::string name; // path below the archive root, components separated by backslashes
    std::vector<uint8_t> data;
};

// One member as it will be written: its kind, sizes and the bytes at its offset.
struct archive_member_data {
    uint32_t flags; // FDB_WHOLE_PACKED, FDB_STORED or FDB_CHUNKED
    uint32_t size;
    uint32_t packed_size; // whole-packed only
    std::vector<uint8_t> bytes;
};

archive_member_data archive_pack_member(const std::vector<uint8_t>& data, archive_method method);

// One table in the dictionary file form: header (count, capacity, data size, 0), then each key
// with `data_size` value bytes taken from `values` (zeros when it is empty).
void archive_put_table(std::vector<uint8_t>& out, const std::vector<std::string>& keys,
                       uint32_t capacity, uint32_t data_size,
                       const std::vector<std::vector<uint8_t>>& values);
void archive_put_be32(std::vector<uint8_t>& out, uint32_t value);

// Builds the whole archive. Names are upper-cased; every directory that holds a file, and each
// of `directories`, gets a table. False with a message in `error` for names the reader could
// not find (too long, or colliding once upper-cased) or an archive beyond 32-bit offsets.
bool archive_build(const std::vector<archive_file>& files, const std::vector<std::string>& directories,
                   archive_method method, std::vector<uint8_t>& out, std::string& error);
