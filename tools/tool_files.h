// Whole-file reading and writing for the product-maker tools (makepal, makefont, makepcx),
// with the error texts they print, and their handling of help and usage errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends the file's bytes to `bytes`; false with "cannot read PATH" in `error`.
bool tool_read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
// Writes the bytes as the whole file; on failure removes what was written and returns false
// with "cannot create PATH" or "cannot write PATH" in `error`.
bool tool_write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// True, with `usage` printed to standard output, when an argument is "-h" or "--help".
bool tool_help_asked(int argc, char** argv, const char* usage);
// Prints "TOOL: ERROR" and the usage to standard error; returns 2, the exit status for a
// command line the tool does not take.
int tool_usage_error(const char* tool, const std::string& error, const char* usage);
// Prints "TOOL: MESSAGE" to standard error; returns 1, the exit status for a failed run.
int tool_fail(const char* tool, const std::string& message);
