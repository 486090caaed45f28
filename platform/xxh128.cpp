// XXH3-128 through xxHash, compiled in from its header so that nothing is linked or allocated:
// the state lives in the caller's block. The same on every host: the Windows build takes the
// header from a copy of its own (see CMakeLists.txt).
#define XXH_INLINE_ALL
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include "platform/hex.h"
#include "platform/xxh128.h"

static_assert(sizeof(XXH3_state_t) <= sizeof(xxh128_state::opaque), "the state holds xxHash's");
static_assert(alignof(XXH3_state_t) <= alignof(xxh128_state), "the state is aligned as xxHash's");

namespace {
XXH3_state_t* context(xxh128_state* state) { return reinterpret_cast<XXH3_state_t*>(state->opaque); }
} // namespace

int xxh128_available() { return 1; }

void xxh128_start(xxh128_state* state) {
    XXH3_INITSTATE(context(state));
    XXH3_128bits_reset(context(state));
}

void xxh128_add(xxh128_state* state, const void* bytes, size_t count) {
    XXH3_128bits_update(context(state), bytes, count);
}

void xxh128_finish_hex(xxh128_state* state, char hex[XXH128_HEX_SIZE]) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(context(state)));
    hex_digits(canonical.digest, XXH128_DIGEST_BYTES, hex);
}
