// The Windows build does not hash yet: like its SHA-256, the fast hash is never compared there.
#include <cstring>

#include "platform/xxh128.h"

int xxh128_available() { return 0; }

void xxh128_start(xxh128_state* state) { memset(state, 0, sizeof *state); }

void xxh128_add(xxh128_state*, const void*, size_t) {}

void xxh128_finish_hex(xxh128_state*, char hex[XXH128_HEX_SIZE]) { hex[0] = 0; }
