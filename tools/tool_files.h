// Whole-file reading and writing for the product-maker tools (makepal, makefont), with the
// error texts they print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends the file's bytes to `bytes`; false with "cannot read PATH" in `error`.
bool tool_read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
// Writes the bytes as the whole file; on failure removes what was written and returns false
// with "cannot create PATH" or "cannot write PATH" in `error`.
bool tool_write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
