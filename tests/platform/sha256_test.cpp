// The hashes against known digests (SHA-256: the published test vectors; XXH3-128: what the
// xxhsum -H2 tool prints), fed whole and in uneven pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/sha256.h"
#include "platform/xxh128.h"

namespace {

// Feeds the bytes in pieces of the given size, the last one shorter: a million bytes in pieces of
// 63 make 15873 full pieces and one of 1 byte. Empty input makes no add call.
std::string hash_in_pieces(const std::string& bytes, size_t piece) {
    sha256_state state;
    sha256_start(&state);
    for (size_t at = 0; at < bytes.size(); at += piece)
        sha256_add(&state, bytes.data() + at, std::min(piece, bytes.size() - at));
    unsigned char digest[SHA256_DIGEST_BYTES];
    sha256_finish(&state, digest);
    char hex[SHA256_HEX_SIZE];
    sha256_hex(digest, hex);
    return hex;
}

TEST(Sha256, PublishedVectorsWholeAndInPieces) {
    ASSERT_EQ(sha256_available(), 1);
    const struct {
        std::string bytes;
        const char* hex;
    } CASES[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : CASES)
        for (size_t piece : {size_t(1) << 30, size_t(8192), size_t(63), size_t(1)}) {
            // A million single-byte adds are left out.
            if (piece == 1 && c.bytes.size() > 1000) continue;
            EXPECT_EQ(hash_in_pieces(c.bytes, piece), c.hex) << c.bytes.size() << " bytes in pieces of " << piece;
        }
}

// Feeds XXH3-128 in pieces the same way and finishes straight to hex.
std::string xxh128_in_pieces(const std::string& bytes, size_t piece) {
    xxh128_state state;
    xxh128_start(&state);
    for (size_t at = 0; at < bytes.size(); at += piece)
        xxh128_add(&state, bytes.data() + at, std::min(piece, bytes.size() - at));
    char hex[XXH128_HEX_SIZE];
    xxh128_finish_hex(&state, hex);
    return hex;
}

TEST(Xxh128, KnownDigestsWholeAndInPieces) {
    ASSERT_EQ(xxh128_available(), 1);
    std::string pattern(300000, 0);
    // Fixed bytes, all in 0..250: i = 0 gives 7, and i = 8 gives 255 % 251 = 4.
    for (size_t i = 0; i < pattern.size(); i++) pattern[i] = char((i * 31 + 7) % 251);
    const struct {
        std::string bytes;
        const char* hex;
    } CASES[] = {
        {"", "99aa06d3014798d86001c324468d497f"},
        {"abc", "06b05ab6733a618578af5f94892f3950"},
        {pattern, "e064c65f8982f7b5bd166ac77b8df711"},
    };
    // Pieces of 1 byte are not tried here.
    for (const auto& c : CASES)
        for (size_t piece : {size_t(1) << 30, size_t(8192), size_t(63)})
            EXPECT_EQ(xxh128_in_pieces(c.bytes, piece), c.hex) << c.bytes.size() << " bytes in pieces of " << piece;
}

} // namespace
