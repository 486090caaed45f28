// The Windows build does not hash yet (the system's own BCrypt is the way to add it): the
// checksums of a medium are not compared there, and media install as they did before.
#include <cstring>

#include "platform/sha256.h"

int sha256_available() { return 0; }

void sha256_start(sha256_state* state) { memset(state, 0, sizeof *state); }

void sha256_add(sha256_state*, const void*, size_t) {}

void sha256_finish(sha256_state*, unsigned char digest[SHA256_DIGEST_BYTES]) {
    memset(digest, 0, SHA256_DIGEST_BYTES);
}
