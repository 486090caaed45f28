// Text macros and the follow-up programs of section "End": "%os%" anywhere in a text, and
// whole-token macros (%srcdir%, %destdir%, %instname%, ...) in the argument lists of the
// programs started after a completed installation.
#pragma once

#include <cstddef>
#include <cstdint>

struct install_session;

constexpr size_t COMMAND_SIZE = 260;

// Copies `source` into `destination` (`size` bytes with the terminator) and replaces every
// "%os%" by "WIN". 1, or 0 after a message when the text does not fit.
int expand_os_macro(char* destination, const char* source, size_t size);
// Replaces the first `macro` in `buffer` by `value` when the result fits in `size` bytes.
// Returns the position just after the inserted value, `buffer` itself when the macro does not
// occur, or null when the result would not fit (the buffer is then unchanged).
char* replace_macro(char* buffer, size_t size, const char* macro, const char* value);
// Appends `value` to the argument string, in double quotes when it contains a space. 1, or 0
// when the result would not fit in `size` bytes (the string is then unchanged).
int append_argument(char* arguments, size_t size, const char* value);
// Starts the program named by "End" `key` of the session's settings, its macros taken from the
// session, waiting for it to end when `wait` is set. 1 when it was started (and has ended,
// when waiting); 0 when the key is missing or empty, the command does not fit its buffers or
// the start failed.
int run_end_command(const install_session* session, const char* key, int wait);
// Total physical memory in kilobytes.
uint32_t total_memory_kb();
