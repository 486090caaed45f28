// Building Windows-form paths in the installer's fixed buffers.
#pragma once

#include <cstddef>

// Paths, list lines and folder texts of the installer fit in this many bytes.
constexpr int SETUP_PATH_SIZE = 260;

// Writes `folder`, one backslash unless it already ends in one, and `name` into `out`
// (`size` bytes). False when the result does not fit (the text is then cut).
bool join_path(char* out, size_t size, const char* folder, const char* name);
// Whether a relative name stays below the folder it is joined to: no drive, no leading
// separator, no ".." component, not empty. Names of the file lists and the settings are
// checked with it.
bool path_stays_below(const char* name);
