// The LZSS decoder: the bit layout on hand-written runs, agreement between the fast decoder and
// the plain ring decoder on arbitrary input, and malformed runs that must not overrun.
#include <gtest/gtest.h>

#include <random>

#include "db/lzss.h"
#include "tests/db/db_test_support.h"

namespace {

std::vector<uint8_t> decode(const std::vector<uint8_t>& packed, size_t capacity) {
    FILE* file = file_holding(packed);
    std::vector<uint8_t> out(capacity);
    out.resize(lzss_decode(file, out.data(), capacity, uint32_t(packed.size())));
    fclose(file);
    return out;
}

std::vector<uint8_t> decode_to_file(const std::vector<uint8_t>& packed) {
    FILE* in = file_holding(packed);
    FILE* out = tmpfile();
    size_t written = lzss_decode_to_file(in, out, uint32_t(packed.size()));
    std::vector<uint8_t> bytes(written);
    rewind(out);
    EXPECT_EQ(fread(bytes.data(), 1, written, out), written);
    fclose(in);
    fclose(out);
    return bytes;
}

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

} // namespace

TEST(Lzss, DecodesTheBitLayout) {
    EXPECT_TRUE(decode({}, 16).empty());
    EXPECT_EQ(text(decode({0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 16)), "abcdefgh");
    // Position 0, length 18: the space-filled part of the initial ring.
    EXPECT_EQ(text(decode({0x00, 0x00, 0x0F}, 64)), std::string(18, ' '));
    // Position 4077, length 3: one space from the initial ring, then two the reference wrote.
    EXPECT_EQ(text(decode({0x00, 0xED, 0xF0}, 64)), "   ");
    // One byte behind the write position, length 18: the last byte repeated.
    EXPECT_EQ(text(decode({0x01, 'x', 0xEE, 0xFF}, 64)), std::string(19, 'x'));
    // Unused flag bits after the last item, and a reference cut off after one byte, end the run.
    EXPECT_EQ(text(decode({0x03, 'p', 'q'}, 64)), "pq");
    EXPECT_EQ(text(decode({0x01, 'p', 0x10}, 64)), "p");
}

TEST(Lzss, ConsecutiveRunsStartFromTheFreshRing) {
    // The first run writes 24 literals, overwriting ring positions 4078 to 4095 and 0 to 5.
    std::vector<uint8_t> first = {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xFF, 'i', 'j', 'k', 'l',
                                  'm',  'n', 'o', 'p', 0xFF, 'q', 'r', 's', 't', 'u', 'v', 'w', 'x'};
    // The second run: position 0, length 3.
    std::vector<uint8_t> both = first;
    for (int i = 0; i < 3; i++) both.push_back(0);
    FILE* file = file_holding(both);
    uint8_t out[64];
    EXPECT_EQ(lzss_decode(file, out, sizeof out, uint32_t(first.size())), 24u);
    ASSERT_EQ(lzss_decode(file, out, sizeof out, 3), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "   ");
    fclose(file);
}

TEST(Lzss, FastDecoderAgreesWithTheRingOnArbitraryRuns) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; round++) {
        std::vector<uint8_t> packed = noise(random() % 6000, uint32_t(round));
        // Mostly references, so that copies reach far back, overlap and wrap the ring.
        for (size_t i = 0; i < packed.size(); i += 17) packed[i] &= uint8_t(random());
        std::vector<uint8_t> expected = decode_to_file(packed);
        ASSERT_EQ(decode(packed, expected.size() + 200), expected) << "round " << round;
        // A destination that is too small receives the beginning and nothing beyond it.
        size_t capacity = expected.size() / 2;
        std::vector<uint8_t> part = decode(packed, capacity);
        ASSERT_EQ(part.size(), capacity);
        ASSERT_TRUE(std::equal(part.begin(), part.end(), expected.begin()));
    }
}

TEST(Lzss, MalformedRunStopsAtTheDestinationAndLeavesTheFilePastTheRun) {
    // Eight references of 18 bytes each: 144 bytes into a 10-byte destination.
    std::vector<uint8_t> packed = {0x00};
    for (int i = 0; i < 8; i++) packed.insert(packed.end(), {0x00, 0x0F});
    packed.push_back('!');
    FILE* file = file_holding(packed);
    uint8_t out[16];
    memset(out, 0xAB, sizeof out);
    EXPECT_EQ(lzss_decode(file, out, 10, uint32_t(packed.size() - 1)), 10u);
    EXPECT_EQ(out[9], ' ');
    EXPECT_EQ(out[10], 0xAB);
    EXPECT_EQ(fgetc(file), '!');
    fclose(file);
}

TEST(Lzss, TruncatedInputReturnsWhatWasProduced) {
    FILE* file = file_holding({0xFF, 'a', 'b', 'c'});
    uint8_t out[16];
    EXPECT_EQ(lzss_decode(file, out, sizeof out, 1000), 3u);
    fclose(file);
}
