// Letter-case rules shared by the host layer: Windows compares file, key and value names
// without regard to the case of the ASCII letters. Used by the path translation and the
// registry document.
#pragma once

#include <cstddef>

// The lower-case form of an ASCII letter; every other byte unchanged. Inline: name comparisons
// call it for every byte.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
// Whether two byte ranges are equal when ASCII letters are compared without regard to case.
bool ascii_equal_nocase(const char* a, size_t a_length, const char* b, size_t b_length);
