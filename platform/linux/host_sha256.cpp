// SHA-256 through libcrypto. The one-shot context functions keep the whole state in a plain
// structure, so nothing is allocated behind the installer's hooks; they run the same
// processor-specific code as the library's other interfaces.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include "platform/sha256.h"

static_assert(sizeof(SHA256_CTX) <= sizeof(sha256_state::opaque), "the state holds libcrypto's context");

namespace {
SHA256_CTX* context(sha256_state* state) { return reinterpret_cast<SHA256_CTX*>(state->opaque); }
} // namespace

int sha256_available() { return 1; }

void sha256_start(sha256_state* state) { SHA256_Init(context(state)); }

void sha256_add(sha256_state* state, const void* bytes, size_t count) { SHA256_Update(context(state), bytes, count); }

void sha256_finish(sha256_state* state, unsigned char digest[SHA256_DIGEST_BYTES]) {
    SHA256_Final(digest, context(state));
}
