// The instdb program, run as a user runs it: round trips through pack and the reading
// commands for every method, an archive from a hand-written layout with runs from a separate
// brute-force encoder, and damaged archives that must give one clear error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/db/db_test_support.h"
#include "tests/tools/ring_model.h"

namespace fs = std::filesystem;

namespace {

struct result {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class Instdb : public ::testing::Test {
protected:
    result run(const std::string& arguments) {
        std::string out = folder_.path() + "/out.txt", err = folder_.path() + "/err.txt";
        std::string command = std::string(SETUP_BIN_DIR) + "/instdb " + arguments + " >" + out + " 2>" + err;
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    }
    std::string at(const std::string& name) { return folder_.path() + "/" + name; }

    // A failing command: non-zero status, nothing on standard output, one line on standard error.
    void expect_clear_failure(const std::string& arguments, const std::string& fragment) {
        result r = run(arguments);
        EXPECT_NE(r.status, 0) << arguments;
        EXPECT_NE(r.err.find(fragment), std::string::npos) << arguments << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }

    temp_folder folder_;
};

// A brute-force encoder kept apart from the tool's own: it simulates the decoder's ring for
// every candidate position and, among equally long matches, takes the lowest position.
std::vector<uint8_t> brute_force_pack(const std::vector<uint8_t>& data) {
    ring_model ring;
    std::vector<uint8_t> out;
    size_t flag_at = 0;
    int items = 8;
    for (size_t i = 0; i < data.size();) {
        int best = 0;
        unsigned best_position = 0;
        for (unsigned p = 0; p < 4096; p++) {
            int length = ring.match_length(p, data, i);
            if (length > best) {
                best = length;
                best_position = p;
            }
        }
        if (items == 8) {
            flag_at = out.size();
            out.push_back(0);
            items = 0;
        }
        int take = best >= 3 ? best : 1;
        if (take == 1) {
            out[flag_at] |= uint8_t(1 << items);
            out.push_back(data[i]);
        } else {
            out.push_back(uint8_t(best_position));
            out.push_back(uint8_t((best_position >> 4 & 0xF0) | unsigned(take - 3)));
        }
        items++;
        for (int k = 0; k < take; k++) ring.put(data[i + size_t(k)]);
        i += size_t(take);
    }
    return out;
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void put_key(std::vector<uint8_t>& out, const std::string& key) {
    out.push_back(uint8_t(key.size()));
    out.insert(out.end(), key.begin(), key.end());
}

} // namespace

TEST_F(Instdb, PackedTreesReadBackWithEveryMethod) {
    std::map<std::string, std::vector<uint8_t>> tree = {
        {"setup.ini", bytes_of("[Install]\r\nTitle=Demo\r\n")},
        {"empty.dat", {}},
        {"art/fonts/font0.fon", noise(3000, 1)},
        {"art/big.txt", text_like(70000, 2)},
        {"lists/typical.lst", text_like(20000, 3)}};
    for (const auto& [name, data] : tree) folder_.write("src/" + name, data);
    fs::create_directories(at("src/nothing/here"));

    for (const char* method : {"auto", "whole", "stored", "chunked"}) {
        SCOPED_TRACE(method);
        fs::remove_all(at("copy"));
        // The option may stand before the arguments.
        result packed = run(std::string("pack --method ") + method + " " + at("a.dat") + " " + at("src"));
        ASSERT_EQ(packed.status, 0) << packed.err;

        result listed = run("list " + at("a.dat"));
        ASSERT_EQ(listed.status, 0);
        EXPECT_NE(listed.out.find("ART\\FONTS\\FONT0.FON 3000 "), std::string::npos) << listed.out;
        EXPECT_NE(listed.out.find("SETUP.INI 23 "), std::string::npos);
        EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 5);
        if (std::string(method) != "auto") {
            EXPECT_NE(listed.out.find(std::string("ART\\BIG.TXT 70000 ") + method), std::string::npos);
        }

        result cat = run("cat " + at("a.dat") + " art\\\\Big.Txt");
        ASSERT_EQ(cat.status, 0) << cat.err;
        EXPECT_EQ(cat.out, std::string(tree["art/big.txt"].begin(), tree["art/big.txt"].end()));

        ASSERT_EQ(run("verify " + at("a.dat")).status, 0);
        ASSERT_EQ(run("extract " + at("a.dat") + " " + at("copy")).status, 0);
        for (const auto& [name, data] : tree) {
            std::string upper = name;
            for (char& c : upper) c = char(toupper(c));
            EXPECT_EQ(slurp(at("copy/" + upper)), std::string(data.begin(), data.end())) << name;
        }
        EXPECT_TRUE(fs::is_directory(at("copy/NOTHING/HERE")));
    }
}

TEST_F(Instdb, ReadsAnArchiveLaidOutByHandWithSeparatelyPackedRuns) {
    std::vector<uint8_t> readme = text_like(2500, 7), tail = text_like(1200, 8);
    std::vector<uint8_t> big = noise(16384, 9);
    big.insert(big.end(), tail.begin(), tail.end());
    std::vector<uint8_t> whole = brute_force_pack(readme);
    std::vector<uint8_t> chunks = {0xC0, 0x00};
    chunks.insert(chunks.end(), big.begin(), big.begin() + 16384);
    std::vector<uint8_t> packed_tail = brute_force_pack(tail);
    chunks.push_back(uint8_t(packed_tail.size() >> 8));
    chunks.push_back(uint8_t(packed_tail.size()));
    chunks.insert(chunks.end(), packed_tail.begin(), packed_tail.end());
    std::vector<uint8_t> raw = bytes_of("stored bytes");

    // Root and DOCS, with the members' data in the reverse of table order.
    std::vector<uint8_t> tables;
    put32(tables, 2), put32(tables, 4), put32(tables, 40), put32(tables, 0xDEADBEEF);
    for (const char* key : {".", "DOCS"}) {
        put_key(tables, key);
        tables.insert(tables.end(), 40, 0xEE);
    }
    size_t tables_size = tables.size() + 2 * 16 + (1 + 7 + 16) + (1 + 10 + 16) + (1 + 7 + 16);
    uint32_t raw_at = uint32_t(tables_size), chunks_at = raw_at + uint32_t(raw.size());
    uint32_t whole_at = chunks_at + uint32_t(chunks.size());
    put32(tables, 1), put32(tables, 1), put32(tables, 16), put32(tables, 0);
    put_key(tables, "BIG.BIN");
    put32(tables, 0x40), put32(tables, chunks_at), put32(tables, uint32_t(big.size())), put32(tables, 0);
    put32(tables, 2), put32(tables, 2), put32(tables, 16), put32(tables, 0);
    put_key(tables, "README.TXT");
    put32(tables, 0x00), put32(tables, whole_at), put32(tables, uint32_t(readme.size())),
        put32(tables, uint32_t(whole.size()));
    put_key(tables, "RAW.BIN");
    put32(tables, 0x2F), put32(tables, raw_at), put32(tables, uint32_t(raw.size())), put32(tables, 0);
    ASSERT_EQ(tables.size(), tables_size);
    std::vector<uint8_t> image = tables;
    image.insert(image.end(), raw.begin(), raw.end());
    image.insert(image.end(), chunks.begin(), chunks.end());
    image.insert(image.end(), whole.begin(), whole.end());
    folder_.write("hand.dat", image);

    result listed = run("list " + at("hand.dat"));
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "BIG.BIN 17584 chunked\nDOCS\\README.TXT 2500 whole\nDOCS\\RAW.BIN 12 stored\n");
    EXPECT_EQ(run("cat " + at("hand.dat") + " docs\\\\readme.txt").out, std::string(readme.begin(), readme.end()));
    EXPECT_EQ(run("cat " + at("hand.dat") + " big.bin").out, std::string(big.begin(), big.end()));
    // DOCS' table is out of order (README.TXT before RAW.BIN): a binary search misses RAW.BIN,
    // which therefore only appears in the listing, and verify says why.
    EXPECT_NE(run("cat " + at("hand.dat") + " DOCS\\\\RAW.BIN").status, 0);
    result verified = run("verify " + at("hand.dat"));
    EXPECT_NE(verified.status, 0);
    EXPECT_NE(verified.err.find("out of order"), std::string::npos) << verified.err;
}

TEST_F(Instdb, DamagedArchivesAndBadRequestsGiveOneClearError) {
    folder_.write("src/a.txt", text_like(40000, 1));
    folder_.write("src/b.bin", noise(100, 2));
    ASSERT_EQ(run("pack " + at("good.dat") + " " + at("src") + " --method=chunked").status, 0);
    std::string good = slurp(at("good.dat"));

    expect_clear_failure("list " + at("missing.dat"), "cannot open archive");
    expect_clear_failure("cat " + at("good.dat") + " nothing.txt", "no member");
    expect_clear_failure("pack " + at("x.dat") + " " + at("no-such-dir"), "not a directory");
    // A folder path of 262 bytes does not fit a table key's length byte.
    folder_.write("deep/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(60, 'c') + "/f", "x");
    expect_clear_failure("pack " + at("x.dat") + " " + at("deep"), "longer than 255 bytes");
    EXPECT_FALSE(fs::exists(at("x.dat")));
    EXPECT_EQ(run("frobnicate").status, 2);
    EXPECT_EQ(run("pack a b --method fast").status, 2);

    // Tables cut short.
    folder_.write("cut.dat", bytes_of(good.substr(0, 40)));
    expect_clear_failure("verify " + at("cut.dat"), "damaged");
    // Data cut short: the chunked member ends early.
    folder_.write("short.dat", bytes_of(good.substr(0, good.size() - 5000)));
    expect_clear_failure("cat " + at("short.dat") + " a.txt", "truncated");
    EXPECT_NE(run("verify " + at("short.dat")).status, 0);
    EXPECT_NE(run("extract " + at("short.dat") + " " + at("out")).status, 0);

    // A kind that cannot be opened.
    std::vector<uint8_t> image = bytes_of(good);
    size_t flags = 16 + 2 + 40 + 16 + 1 + 5 + 3;
    ASSERT_EQ(image[flags], 0x40);
    image[flags] = 0x30;
    folder_.write("kind.dat", image);
    expect_clear_failure("cat " + at("kind.dat") + " a.txt", "storage kind");
    EXPECT_NE(run("verify " + at("kind.dat")).err.find("storage kind 0x30"), std::string::npos);
}

// A stored member whose bytes changed still reads to its size: only the database's checksum of
// it tells, and verify names the member; a list that is not one is reported as such.
TEST_F(Instdb, VerifyComparesMembersWithTheirRecordedChecksums) {
    const std::string text(3000, 'q');
    folder_.write("src/a.txt", text);
    // sha256sum of the 3000 'q' bytes, and a line for a member the archive does not hold.
    FILE* hash = popen("head -c 3000 /dev/zero | tr '\\0' q | sha256sum", "r");
    char hex[65] = "";
    ASSERT_EQ(fread(hex, 1, 64, hash), 64u);
    pclose(hash);
    folder_.write("src/members.sum", std::string(hex) + "  3000  A.TXT\n" + std::string(64, '0') + "  1  GONE.TXT\n");
    ASSERT_EQ(run("pack " + at("good.dat") + " " + at("src") + " --method=stored").status, 0);
    result r = run("verify " + at("good.dat"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("checksums right"), std::string::npos) << r.out;

    std::string image = slurp(at("good.dat"));
    size_t data = image.find(text);
    ASSERT_NE(data, std::string::npos);
    image[data + 1234] = 'Q';
    folder_.write("flipped.dat", bytes_of(image));
    expect_clear_failure("verify " + at("flipped.dat"), "member 'A.TXT': damaged");

    folder_.write("src/members.sum", "not a checksum\n");
    ASSERT_EQ(run("pack " + at("bad.dat") + " " + at("src") + " --method=stored").status, 0);
    expect_clear_failure("verify " + at("bad.dat"), "line 1 is not");
}

TEST_F(Instdb, ExtractAndVerifyKeepMembersInsideTheTargetFolder) {
    // The root and one directory, whose key climbs out or starts at the top, holding EVIL.TXT.
    for (const char* key : {"..", "A\\..", "\\TOP", "A\\\\B"}) {
        SCOPED_TRACE(key);
        std::vector<uint8_t> tables;
        put32(tables, 2), put32(tables, 2), put32(tables, 40), put32(tables, 0);
        put_key(tables, "."), tables.insert(tables.end(), 40, 0);
        put_key(tables, key), tables.insert(tables.end(), 40, 0);
        put32(tables, 0), put32(tables, 0), put32(tables, 16), put32(tables, 0);
        put32(tables, 1), put32(tables, 1), put32(tables, 16), put32(tables, 0);
        put_key(tables, "EVIL.TXT");
        uint32_t data_at = uint32_t(tables.size() + 16);
        put32(tables, 0x20), put32(tables, data_at), put32(tables, 4), put32(tables, 0);
        tables.insert(tables.end(), {'e', 'v', 'i', 'l'});
        folder_.write("evil.dat", tables);
        fs::remove_all(at("target"));
        result r = run("extract " + at("evil.dat") + " " + at("target/inner"));
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("outside the target folder"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(at("target/EVIL.TXT")));
        // What extract refuses, verify does not pass.
        r = run("verify " + at("evil.dat"));
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("outside the target folder"), std::string::npos) << r.err;
    }
}

TEST_F(Instdb, ArchiveArgumentsAreHostPathsWhateverTheyHold) {
    folder_.write("src/readme.txt", text_like(3000, 4));
    // Characters a Windows name cannot hold, and a path longer than a Windows path may be.
    std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e');
    fs::create_directories(at(deep));
    for (const std::string& name : {std::string("we:ird?.dat"), std::string("back\\slash.dat"), deep + "/long.dat"}) {
        SCOPED_TRACE(name);
        std::string archive = "'" + at(name) + "'";
        ASSERT_EQ(run("pack " + archive + " " + at("src")).status, 0);
        result listed = run("list " + archive);
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out.rfind("README.TXT 3000 ", 0), 0u) << listed.out;
        EXPECT_EQ(run("cat " + archive + " readme.txt").out, slurp(at("src/readme.txt")));
        EXPECT_EQ(run("verify " + archive).status, 0);
        EXPECT_EQ(run("extract " + archive + " " + at("out")).status, 0);
    }
    // When the archive cannot be opened, the message says why.
    expect_clear_failure("list " + at("src"), "is a folder");
    expect_clear_failure("list '" + at("we:ird?.dat") + "x'", "No such file");
}
