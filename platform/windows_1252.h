// The Windows-1252 character set that the installer's names and texts are written in, and its
// conversions to Unicode: to UTF-16 for the Wine registry, to UTF-8 for names on the host.
// Used by the Linux host layer at its boundary and by the Wine registry document.
#pragma once

#include <cstddef>
#include <cstdint>

// The Unicode code point of a Windows-1252 byte. The five bytes the set leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same number, as
// Windows converts them.
uint32_t cp1252_decode(unsigned char byte);
// The Windows-1252 byte for a code point; -1 when the set cannot hold it.
int cp1252_encode(uint32_t code);

// Converts `length` bytes of Windows-1252 to UTF-8 with a terminating NUL. Returns the length
// written, or -1 when `out` (of `size` bytes) is too small.
long cp1252_to_utf8(const char* text, size_t length, char* out, size_t size);
// Converts `length` bytes of UTF-8 to Windows-1252 with a terminating NUL. Returns the length
// written; -1 when `out` is too small, -2 when the text is not UTF-8 or holds a character
// that Windows-1252 cannot hold.
long cp1252_from_utf8(const char* text, size_t length, char* out, size_t size);

// The letter-case fold used for names: ASCII and the other letters of Windows-1252 to lower
// case (code points in, code points out).
uint32_t cp1252_fold(uint32_t code);

// Reads one character of a host name: UTF-8 where the bytes are UTF-8, else one byte taken as
// Windows-1252 (names that older versions wrote as raw bytes). Returns the bytes it took (at
// least 1 when `length` is not 0).
size_t host_name_decode(const char* text, size_t length, uint32_t* code);

// Reads one UTF-8 character from `text` (at most `length` bytes) into `code`; returns the
// bytes it took, or 0 for an invalid, overlong or cut sequence or a surrogate.
size_t utf8_decode(const char* text, size_t length, uint32_t* code);
