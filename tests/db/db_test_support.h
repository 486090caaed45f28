// Helpers shared by the file database tests: temporary folders, archives built in them, files
// holding given bytes, and allocation counters that every test checks for leaks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/archive_writer.h"

// Blocks and bytes currently allocated through the file database's and the dictionary's hooks,
// and the most bytes held at once since the last reset_peak().
struct allocation_counts {
    long blocks;
    long bytes;
    long peak_bytes;
};
allocation_counts counted_allocations();
void reset_peak();

// A fresh folder below the system's temporary folder, removed with everything in it.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    const std::string& path() const { return path_; }
    // Writes `bytes` to `name` below the folder (creating folders on the way); returns the path.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

std::vector<uint8_t> bytes_of(const std::string& text);
// Text-like bytes (words, spaces and line ends) and incompressible bytes, both repeatable.
std::vector<uint8_t> text_like(size_t size, uint32_t seed = 1);
std::vector<uint8_t> noise(size_t size, uint32_t seed = 1);

// An archive image of the given files, every member packed by `method`.
std::vector<uint8_t> build_archive(const std::vector<archive_file>& files,
                                   archive_method method = archive_method::automatic);

// A temporary standard-library file holding `bytes`, positioned at its start.
FILE* file_holding(const std::vector<uint8_t>& bytes);
