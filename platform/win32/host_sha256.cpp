// SHA-256 through the system's own cryptography (BCrypt). The state keeps the hash object's
// handle; the algorithm is opened once and kept for the life of the process.
#include <windows.h>
#include <bcrypt.h>

#include <cstring>

#include "platform/sha256.h"

namespace {

struct windows_hash {
    BCRYPT_HASH_HANDLE handle;
};
static_assert(sizeof(windows_hash) <= sizeof(sha256_state::opaque), "the state holds the handle");

windows_hash* context(sha256_state* state) { return reinterpret_cast<windows_hash*>(state->opaque); }

BCRYPT_ALG_HANDLE algorithm() {
    static BCRYPT_ALG_HANDLE opened = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) opened = nullptr;
    }
    return opened;
}

} // namespace

int sha256_available() { return algorithm() ? 1 : 0; }

void sha256_start(sha256_state* state) {
    memset(state, 0, sizeof *state);
    if (BCRYPT_ALG_HANDLE alg = algorithm())
        if (BCryptCreateHash(alg, &context(state)->handle, nullptr, 0, nullptr, 0, 0) != 0)
            context(state)->handle = nullptr;
}

void sha256_add(sha256_state* state, const void* bytes, size_t count) {
    BCRYPT_HASH_HANDLE handle = context(state)->handle;
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    // BCrypt takes at most 4 GB a call.
    while (handle && count > 0) {
        ULONG piece = count > 0x40000000 ? 0x40000000 : ULONG(count);
        BCryptHashData(handle, const_cast<PUCHAR>(at), piece, 0);
        at += piece;
        count -= piece;
    }
}

void sha256_finish(sha256_state* state, unsigned char digest[SHA256_DIGEST_BYTES]) {
    memset(digest, 0, SHA256_DIGEST_BYTES);
    BCRYPT_HASH_HANDLE handle = context(state)->handle;
    if (!handle) return;
    BCryptFinishHash(handle, digest, SHA256_DIGEST_BYTES, 0);
    BCryptDestroyHash(handle);
    context(state)->handle = nullptr;
}
