// The LZSS encoder and the archive writer: every run decodes back to its input, the optimal
// parse is never larger than greedy, and the writer's layout is what the reader expects.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <cstring>

#include "app/sorted_dict.h"
#include "db/file_db.h"
#include "db/lzss.h"
#include "tests/db/db_test_support.h"
#include "tests/tools/ring_model.h"
#include "tools/lzss_encode.h"

namespace {

std::vector<uint8_t> unpack(const std::vector<uint8_t>& packed, size_t size) {
    FILE* file = file_holding(packed);
    std::vector<uint8_t> out(size + 64);
    out.resize(lzss_decode(file, out.data(), out.size(), uint32_t(packed.size())));
    fclose(file);
    return out;
}

std::vector<std::vector<uint8_t>> samples() {
    std::vector<uint8_t> period = noise(4096, 2);
    std::vector<uint8_t> far_repeat = period;
    far_repeat.insert(far_repeat.end(), period.begin(), period.end()); // matches exactly 4096 back
    std::vector<uint8_t> spaces(100, ' ');
    spaces.push_back('x');
    std::vector<uint8_t> mixed = text_like(30000, 4);
    std::vector<uint8_t> random = noise(3000, 5);
    mixed.insert(mixed.begin() + 10000, random.begin(), random.end());
    return {{}, {'a'}, {'a', 'b'}, spaces, std::vector<uint8_t>(50000, 0), far_repeat,
            text_like(100000, 3), noise(20000, 6), mixed};
}

// The fewest bytes any run can pack `data` into, found without the encoder's shortcuts: for
// each position the longest reference that any of the 4096 ring positions offers (the ring
// kept as the decoder keeps it, a reference reading the bytes it writes itself), then every
// choice of items weighed in bytes, flag bytes included.
size_t exhaustive_optimum(const std::vector<uint8_t>& data) {
    size_t n = data.size();
    ring_model ring;
    std::vector<int> longest(n, 0);
    for (size_t i = 0; i < n; i++) {
        for (unsigned p = 0; p < 4096; p++) longest[i] = std::max(longest[i], ring.match_length(p, data, i));
        ring.put(data[i]);
    }
    // cheapest[i][k]: the fewest bytes for data[i..] when k items of the current group of eight
    // are already out (a new group costs its flag byte).
    std::vector<std::array<size_t, 8>> cheapest(n + 1);
    cheapest[n].fill(0);
    for (size_t i = n; i-- > 0;) {
        for (size_t k = 0; k < 8; k++) {
            size_t flag = k == 0 ? 1 : 0, next = (k + 1) % 8;
            size_t best = flag + 1 + cheapest[i + 1][next];
            for (int length = 3; length <= longest[i]; length++)
                best = std::min(best, flag + 2 + cheapest[i + size_t(length)][next]);
            cheapest[i][k] = best;
        }
    }
    return cheapest[0][0];
}

} // namespace

TEST(Encoder, OptimalParseReachesTheExhaustiveOptimum) {
    std::mt19937 random(17);
    auto from_alphabet = [&](size_t size, const std::string& alphabet) {
        std::vector<uint8_t> out(size);
        for (uint8_t& byte : out) byte = uint8_t(alphabet[random() % alphabet.size()]);
        return out;
    };
    // Mostly zero bytes with a few others, as in the tables of a program.
    std::vector<uint8_t> sparse(6000, 0);
    for (size_t i = 0; i < sparse.size(); i += 1 + random() % 12) sparse[i] = uint8_t(random() % 4);
    // Long enough to have its matches found on two threads: pieces copied from up to 4096
    // bytes back, between random bytes.
    std::vector<uint8_t> copies = noise(64, 23);
    while (copies.size() < 70000) {
        if (random() % 3 == 0) {
            copies.push_back(uint8_t(random()));
            continue;
        }
        size_t from = copies.size() - 1 - random() % std::min<size_t>(copies.size(), 4096);
        for (size_t k = 0, length = 3 + random() % 20; k < length; k++) copies.push_back(copies[from + k]);
    }
    const struct {
        const char* what;
        std::vector<uint8_t> data;
    } inputs[] = {{"text", text_like(6000, 21)},
                  {"noise", noise(3000, 22)},
                  {"spaces first", bytes_of("   spaces first")},
                  // Chains of thousands of positions sharing their first bytes.
                  {"two letters", from_alphabet(6000, "ab")},
                  {"four letters", from_alphabet(6000, "abcd")},
                  {"sparse", sparse},
                  {"copies", copies}};
    for (const auto& input : inputs)
        EXPECT_EQ(lzss_encode(input.data.data(), input.data.size()).size(), exhaustive_optimum(input.data)) << input.what;
}

TEST(Encoder, EveryRunDecodesBackToItsInput) {
    for (const std::vector<uint8_t>& data : samples()) {
        for (lzss_parse parse : {lzss_parse::greedy, lzss_parse::optimal}) {
            std::vector<uint8_t> packed = lzss_encode(data.data(), data.size(), parse);
            ASSERT_EQ(unpack(packed, data.size()), data) << data.size() << " bytes";
        }
    }
}

TEST(Encoder, OptimalParseIsNeverLargerThanGreedyAndPacksText) {
    for (const std::vector<uint8_t>& data : samples()) {
        size_t greedy = lzss_encode(data.data(), data.size(), lzss_parse::greedy).size();
        size_t optimal = lzss_encode(data.data(), data.size(), lzss_parse::optimal).size();
        EXPECT_LE(optimal, greedy) << data.size() << " bytes";
    }
    std::vector<uint8_t> text = text_like(100000, 8);
    EXPECT_LT(lzss_encode(text.data(), text.size()).size(), text.size() / 2);
    // Incompressible input grows by one flag byte per eight literals at most.
    std::vector<uint8_t> random = noise(8000, 9);
    EXPECT_LE(lzss_encode(random.data(), random.size()).size(), 9000u);
}

TEST(ArchiveWriter, LaysOutSortedTablesWithTheRootFirst) {
    std::vector<archive_file> files = {{"b\\z.txt", {1}}, {"B\\a_.txt", {2}}, {"_top", {3}}, {"a.txt", {4}}};
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(archive_build(files, {"empty"}, archive_method::stored, image, error)) << error;
    FILE* file = file_holding(image);
    sorted_dict directories = {};
    ASSERT_EQ(dict_load(file, &directories, nullptr), 0);
    ASSERT_EQ(directories.count, 3);
    EXPECT_STREQ(directories.entries[0].key, ".");
    EXPECT_STREQ(directories.entries[1].key, "B");
    EXPECT_STREQ(directories.entries[2].key, "EMPTY");
    EXPECT_EQ(directories.value_size, 40);
    sorted_dict root = {};
    ASSERT_EQ(dict_load(file, &root, nullptr), 0);
    ASSERT_EQ(root.count, 2);
    // Letters compare as lower case, so '_' (0x5F) sorts before them.
    EXPECT_STREQ(root.entries[0].key, "_TOP");
    EXPECT_STREQ(root.entries[1].key, "A.TXT");
    sorted_dict b = {};
    ASSERT_EQ(dict_load(file, &b, nullptr), 0);
    EXPECT_STREQ(b.entries[0].key, "A_.TXT");
    fclose(file);
    dict_free(&directories);
    dict_free(&root);
    dict_free(&b);

    // A folder name that sorts before "." takes the empty root key instead.
    ASSERT_TRUE(archive_build({{"-x\\f", {1}}}, {}, archive_method::stored, image, error));
    EXPECT_EQ(image[16], 0);

    EXPECT_FALSE(archive_build({{"a.txt", {1}}, {"A.TXT", {2}}}, {}, archive_method::stored, image, error));
    EXPECT_NE(error.find("share one name"), std::string::npos);
    EXPECT_FALSE(archive_build({{std::string(258, 'n'), {1}}}, {}, archive_method::stored, image, error));
    EXPECT_FALSE(archive_build({{"a\\\\b", {1}}}, {}, archive_method::stored, image, error));
}

TEST(ArchiveWriter, RefusesKeysLongerThanTheirLengthByte) {
    std::vector<uint8_t> image;
    std::string error;
    // 255 bytes is the longest key a table can hold; the root's names are keys as they stand.
    std::string longest(255, 'k');
    ASSERT_TRUE(archive_build({{longest, {1}}}, {}, archive_method::stored, image, error)) << error;
    FILE* file = file_holding(image);
    sorted_dict directories = {}, root = {};
    ASSERT_EQ(dict_load(file, &directories, nullptr), 0);
    ASSERT_EQ(dict_load(file, &root, nullptr), 0);
    ASSERT_EQ(root.count, 1);
    EXPECT_EQ(strlen(root.entries[0].key), 255u);
    fclose(file);
    dict_free(&directories);
    dict_free(&root);

    for (const std::string& name : {std::string(256, 'k'), std::string(257, 'k')}) {
        error.clear();
        EXPECT_FALSE(archive_build({{name, {1}}}, {}, archive_method::stored, image, error)) << name.size();
        EXPECT_NE(error.find("longer than 255 bytes"), std::string::npos) << error;
    }
}

TEST(ArchiveWriter, AutomaticMethodPicksByWhatPays) {
    EXPECT_EQ(archive_pack_member(noise(1000), archive_method::automatic).flags, FDB_STORED);
    EXPECT_EQ(archive_pack_member(text_like(1000), archive_method::automatic).flags, FDB_WHOLE_PACKED);
    EXPECT_EQ(archive_pack_member(text_like(200000), archive_method::automatic).flags, FDB_CHUNKED);
    EXPECT_EQ(archive_pack_member({}, archive_method::automatic).flags, FDB_STORED);
    // Chunks that do not pack are kept raw, with bit 15 set.
    archive_member_data chunked = archive_pack_member(noise(20000), archive_method::chunked);
    ASSERT_EQ(chunked.flags, FDB_CHUNKED);
    EXPECT_EQ(chunked.bytes[0], 0xC0);
    EXPECT_EQ(chunked.bytes[1], 0x00);
    EXPECT_EQ(chunked.bytes.size(), 20000u + 4);
}
