// File streams over every storage kind and over disk files: reading by block, character and
// line, seeking, text mode, the slot limit, the search order, writing, binary values, whole
// files, progress, and archives whose chunks lie.
#include <gtest/gtest.h>

#include <random>

#include "db/file_db.h"
#include "tests/db/db_test_support.h"

namespace {

// Every test that does not depend on the storage format repeats itself once for each of these
// three archive methods.
const archive_method KINDS[] = {archive_method::whole, archive_method::stored, archive_method::chunked};

// SetUp records the live allocation count. TearDown closes every database and checks that the
// count is back where it started, so a stream or buffer left allocated fails the test.
class Stream : public ::testing::Test {
protected:
    void SetUp() override { before_ = counted_allocations(); }
    void TearDown() override {
        fdb_close_all();
        EXPECT_EQ(counted_allocations().blocks, before_.blocks);
    }

    // Opens an archive of `files` as the current database, optionally with a disk directory.
    void open(const std::vector<archive_file>& files, archive_method method, const char* disk = nullptr) {
        // Closing first lets each call replace the previous database. The archive is rewritten as
        // install.dat each time.
        fdb_close_all();
        std::string path = folder_.write("install.dat", build_archive(files, method));
        ASSERT_NE(fdb_init(path.c_str(), nullptr, disk), FDB_NONE);
    }

    // read_all reads in 7000-byte blocks until a read returns nothing, so chunk edges fall inside
    // single calls. It then requires the end-of-file flag to be set.
    std::vector<uint8_t> read_all(const char* name, const char* mode = "rb") {
        fdb_stream* stream = fdb_fopen(name, mode);
        EXPECT_NE(stream, nullptr) << name;
        if (!stream) return {};
        std::vector<uint8_t> out(size_t(fdb_filelength(stream)) + 10);
        size_t got = 0;
        for (int32_t n; (n = fdb_fread(out.data() + got, 1, 7000, stream)) > 0;) got += size_t(n);
        EXPECT_EQ(fdb_feof(stream), 1);
        fdb_fclose(stream);
        out.resize(got);
        return out;
    }

    temp_folder folder_;
    allocation_counts before_;
};

} // namespace

TEST_F(Stream, EveryKindReadsBackByBlockCharacterAndWhole) {
    std::vector<uint8_t> text = text_like(50000), random = noise(40000);
    for (archive_method method : KINDS) {
        open({{"text.txt", text}, {"dir\\noise.bin", random}, {"empty", {}}}, method);
        // Names match regardless of case: "TEXT.TXT" finds text.txt, and the backslash separates
        // directories.
        EXPECT_EQ(read_all("TEXT.TXT"), text);
        EXPECT_EQ(read_all("dir\\noise.bin"), random);
        EXPECT_TRUE(read_all("empty").empty());

        fdb_stream* stream = fdb_fopen("text.txt", "rb");
        ASSERT_NE(stream, nullptr);
        std::vector<uint8_t> by_character;
        for (int c; (c = fdb_fgetc(stream)) >= 0;) by_character.push_back(uint8_t(c));
        EXPECT_EQ(by_character, text);
        // Past the end, both character and block reads keep failing.
        EXPECT_EQ(fdb_fgetc(stream), -1);
        EXPECT_EQ(fdb_fread(by_character.data(), 1, 1, stream), 0);
        fdb_fclose(stream);

        std::vector<uint8_t> whole(random.size());
        EXPECT_EQ(fdb_read_whole("DIR\\NOISE.BIN", whole.data()), 0);
        EXPECT_EQ(whole, random);
        archive_entry entry;
        ASSERT_EQ(fdb_file_info("dir\\noise.bin", &entry), 0);
        EXPECT_EQ(entry.size, random.size());
        // Archive members carry flag 0x08; the disk file in the big-endian test reports 0x04
        // instead.
        EXPECT_EQ(entry.flags & 0x08u, 0x08u);
    }
}

TEST_F(Stream, SeeksLandOnTheRightBytes) {
    std::vector<uint8_t> data = noise(70000, 3);
    std::mt19937 random(11);
    for (archive_method method : KINDS) {
        open({{"data.bin", data}}, method);
        fdb_stream* stream = fdb_fopen("data.bin", "rb");
        ASSERT_NE(stream, nullptr);
        int32_t length = fdb_filelength(stream);
        // 16383, 16384 and 32768 sit on both sides of 16384-byte chunk edges. Seeking to the
        // length itself succeeds, and the following fgetc gives -1.
        for (int32_t target : {20000, 100, length, 16384, 0, 32768, 16383}) {
            ASSERT_EQ(fdb_fseek(stream, target, 0), 0);
            EXPECT_EQ(fdb_ftell(stream), target);
            EXPECT_EQ(fdb_fgetc(stream), target < length ? data[size_t(target)] : -1) << target;
        }
        for (int i = 0; i < 200; i++) {
            int32_t target = int32_t(random() % uint32_t(length + 1));
            int origin = int(random() % 3);
            // Each origin (0 start, 1 current, 2 end) gets an offset that lands on the same
            // target. For example, target 500 with the position at 800 uses origin 1 and offset
            // -300.
            int32_t offset = origin == 0 ? target : origin == 1 ? target - fdb_ftell(stream) : target - length;
            ASSERT_EQ(fdb_fseek(stream, offset, origin), 0);
            uint8_t bytes[3] = {};
            int32_t got = fdb_fread(bytes, 1, 3, stream);
            // Near the end the read returns fewer than 3 bytes: at length − 1 it returns 1, and at
            // length it returns 0.
            ASSERT_EQ(got, std::min<int32_t>(3, length - target));
            for (int32_t k = 0; k < got; k++) ASSERT_EQ(bytes[k], data[size_t(target + k)]);
        }
        int32_t at = fdb_ftell(stream);
        // A negative position, a position past the end and the unknown origin 3 all fail, and none
        // of them moves the position.
        EXPECT_EQ(fdb_fseek(stream, -1, 0), -1);
        EXPECT_EQ(fdb_fseek(stream, 1, 2), -1);
        EXPECT_EQ(fdb_fseek(stream, 0, 3), -1);
        EXPECT_EQ(fdb_ftell(stream), at);
        fdb_rewind(stream);
        EXPECT_EQ(fdb_fgetc(stream), data[0]);
        fdb_fclose(stream);
    }
}

TEST_F(Stream, TextModePairsCrLfInCharacterReadsOnly) {
    // The pair at 16383/16384 straddles the first chunk end.
    std::vector<uint8_t> data = text_like(20000, 5);
    for (size_t at : {size_t(100), size_t(16383), size_t(19998)}) {
        data[at] = '\r';
        data[at + 1] = '\n';
    }
    data[500] = '\r'; // a lone CR stays
    for (archive_method method : KINDS) {
        open({{"list.txt", data}}, method);
        // Block reads in "rt" mode return the raw bytes with CR LF intact; only fgetc and fgets
        // pair them.
        EXPECT_EQ(read_all("list.txt", "rt"), data);
        fdb_stream* stream = fdb_fopen("list.txt", "rt");
        std::vector<uint8_t> seen;
        for (int c; (c = fdb_fgetc(stream)) >= 0;) seen.push_back(uint8_t(c));
        fdb_fclose(stream);
        // Each of the three CR LF pairs loses its CR, so three bytes fewer arrive. The lone CR at
        // 500 is the only CR left.
        EXPECT_EQ(seen.size(), data.size() - 3);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), '\r'), 1);

        stream = fdb_fopen("list.txt", "rt");
        char line[300];
        size_t lines = 0, characters = 0;
        while (fdb_fgets(line, sizeof line, stream)) {
            lines++;
            characters += strlen(line);
            EXPECT_EQ(strstr(line, "\r\n"), nullptr);
        }
        EXPECT_EQ(characters, data.size() - 3);
        EXPECT_GT(lines, 100u);
        fdb_fclose(stream);
    }
}

TEST_F(Stream, SmallReadsAndStepsBack) {
    for (archive_method method : KINDS) {
        open({{"ten.bin", bytes_of("0123456789")}}, method);
        fdb_stream* stream = fdb_fopen("ten.bin", "rb");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(fdb_ungetc('x', stream), -1); // nothing delivered yet
        char four[8][4];
        // Only whole 4-byte items count: ten bytes give 2 items, and the position ends at 8.
        EXPECT_EQ(fdb_fread(four, 4, 8, stream), 2);
        EXPECT_EQ(fdb_ftell(stream), 8);
        EXPECT_EQ(fdb_fread(four, 0, 8, stream), 0);
        // ungetc steps the position back one byte. The next fgetc yields the member's byte at 7,
        // not the 'x' that was passed.
        EXPECT_EQ(fdb_ungetc('x', stream), 'x');
        EXPECT_EQ(fdb_fgetc(stream), '7');
        char text[8];
        // A size of 1 leaves room only for the terminator: the result is null, but the buffer
        // holds an empty string.
        EXPECT_EQ(fdb_fgets(text, 1, stream), nullptr);
        EXPECT_STREQ(text, "");
        // The last line has no line end, so fgets returns "89". The next call fails and sets end
        // of file.
        EXPECT_STREQ(fdb_fgets(text, sizeof text, stream), "89");
        EXPECT_EQ(fdb_fgets(text, sizeof text, stream), nullptr);
        EXPECT_EQ(fdb_feof(stream), 1);
        // Archive members are read-only.
        EXPECT_EQ(fdb_fwrite("ab", 1, 2, stream), 1);
        EXPECT_EQ(fdb_fprintf(stream, "%d", 1), -1);
        EXPECT_EQ(fdb_fputs("a", stream), -1);
        EXPECT_EQ(fdb_write_u8(stream, 1), -1);
        fdb_fclose(stream);
        // Archive members cannot be opened for writing, nor with a mode that has no 'r'.
        EXPECT_EQ(fdb_fopen("ten.bin", "wb"), nullptr);
        EXPECT_EQ(fdb_fopen("ten.bin", "b"), nullptr);
    }
    // Every stream call given null returns -1.
    EXPECT_EQ(fdb_fclose(nullptr), -1);
    EXPECT_EQ(fdb_ftell(nullptr), -1);
    EXPECT_EQ(fdb_feof(nullptr), -1);
    EXPECT_EQ(fdb_filelength(nullptr), -1);
}

TEST_F(Stream, TenStreamsPerDatabaseReadIndependently) {
    std::vector<archive_file> files;
    for (int i = 0; i < 3; i++) files.push_back({"f" + std::to_string(i), text_like(40000, uint32_t(i + 20))});
    for (archive_method method : KINDS) {
        open(files, method);
        fdb_stream* streams[FDB_MAX_STREAMS];
        for (int i = 0; i < FDB_MAX_STREAMS; i++) {
            streams[i] = fdb_fopen(files[size_t(i) % 3].name.c_str(), "rb");
            ASSERT_NE(streams[i], nullptr);
        }
        // All FDB_MAX_STREAMS slots are taken, so one more open fails.
        EXPECT_EQ(fdb_fopen("f0", "rb"), nullptr);
        // Interleaved reads of uneven sizes, each stream checked against its own member.
        std::vector<size_t> at(FDB_MAX_STREAMS, 0);
        for (int round = 0; round < 40; round++) {
            for (int i = 0; i < FDB_MAX_STREAMS; i++) {
                uint8_t block[1500];
                // Request sizes grow by 97 from one stream to the next, so the streams reach their
                // member's end in different rounds. The expected count is clipped to what is left.
                int32_t want = 300 + 97 * i;
                int32_t got = fdb_fread(block, 1, want, streams[i]);
                const std::vector<uint8_t>& data = files[size_t(i) % 3].data;
                ASSERT_EQ(size_t(got), std::min(size_t(want), data.size() - at[size_t(i)]));
                ASSERT_TRUE(std::equal(block, block + got, data.begin() + long(at[size_t(i)])));
                at[size_t(i)] += size_t(got);
            }
        }
        EXPECT_EQ(fdb_fclose(streams[4]), 0);
        // A stream closed once is refused the second time, and its slot serves the next open.
        EXPECT_EQ(fdb_fclose(streams[4]), -1);
        streams[4] = fdb_fopen("f1", "rb");
        EXPECT_NE(streams[4], nullptr);
        for (fdb_stream* stream : streams) fdb_fclose(stream);
    }
}

TEST_F(Stream, DiskFilesComeFirstAndAtNamesSkipThePrefixes) {
    folder_.write("disk/readme.txt", "disk copy\n");
    folder_.write("disk/sub/a.txt", "in sub\n");
    std::vector<archive_file> files = {{"readme.txt", bytes_of("archive copy\n")},
                                       {"only.txt", bytes_of("archive only\n")}};
    open(files, archive_method::stored, (folder_.path() + "/disk").c_str());
    char line[64];
    fdb_stream* stream = fdb_fopen("readme.txt", "rt");
    // The disk directory is searched before the archive, so readme.txt comes from disk. only.txt
    // exists only in the archive.
    EXPECT_STREQ(fdb_fgets(line, sizeof line, stream), "disk copy\n");
    fdb_fclose(stream);
    stream = fdb_fopen("ONLY.TXT", "rt");
    EXPECT_STREQ(fdb_fgets(line, sizeof line, stream), "archive only\n");
    fdb_fclose(stream);
    // "@" looks in the current folder on disk, not in the disk directory.
    stream = fdb_fopen("@readme.txt", "rt");
    EXPECT_STREQ(fdb_fgets(line, sizeof line, stream), "archive copy\n");
    fdb_fclose(stream);
    // After "@" a full disk path opens that file directly.
    std::string at_name = "@" + folder_.path() + "/disk/sub/a.txt";
    stream = fdb_fopen(at_name.c_str(), "rt");
    ASSERT_NE(stream, nullptr);
    fdb_fclose(stream);
    // Names that would not fit 259 characters fail.
    EXPECT_EQ(fdb_fopen(std::string(300, 'a').c_str(), "rb"), nullptr);
}

TEST_F(Stream, DiskStreamsWriteAndReadBigEndianValues) {
    ASSERT_NE(fdb_init(nullptr, nullptr, folder_.path().c_str()), FDB_NONE);
    fdb_stream* stream = fdb_fopen("record.bin", "wb");
    ASSERT_NE(stream, nullptr);
    const uint16_t halves[] = {0x1234, 0xFFFF};
    const uint32_t words[] = {0xDEADBEEF, 7};
    const float floats[] = {3.9f, -2.5f};
    EXPECT_EQ(fdb_write_u8(stream, 0xAB), 0);
    // The halves are written high byte first, as the fgetc below confirms.
    EXPECT_EQ(fdb_write_u16_array(stream, halves, 2), 0);
    EXPECT_EQ(fdb_write_u32_array(stream, words, 2), 0);
    EXPECT_EQ(fdb_write_float_array(stream, floats, 2), 0);
    EXPECT_EQ(fdb_fprintf(stream, "%s", "end"), 3);
    EXPECT_EQ(fdb_fclose(stream), 0);

    stream = fdb_fopen("record.bin", "rb");
    // 24 bytes: one byte, two halves, two words, two floats and the three characters of "end".
    EXPECT_EQ(fdb_filelength(stream), 1 + 4 + 8 + 8 + 3);
    uint8_t byte = 0;
    uint16_t read_halves[2] = {};
    uint32_t read_words[2] = {};
    float read_floats[2] = {};
    EXPECT_EQ(fdb_read_u8(stream, &byte), 0);
    EXPECT_EQ(byte, 0xAB);
    EXPECT_EQ(fdb_fgetc(stream), 0x12); // high byte first
    EXPECT_EQ(fdb_ungetc(0x12, stream), 0x12);
    EXPECT_EQ(fdb_read_u16_array(stream, read_halves, 2), 0);
    EXPECT_EQ(fdb_read_u32_array(stream, read_words, 2), 0);
    EXPECT_EQ(fdb_read_float_array(stream, read_floats, 2), 0);
    EXPECT_EQ(read_halves[0], 0x1234);
    EXPECT_EQ(read_halves[1], 0xFFFF);
    EXPECT_EQ(read_words[0], 0xDEADBEEFu);
    // Floats come back as whole numbers: 3.9 is read as 3.
    EXPECT_EQ(read_floats[0], 3.0f);
    EXPECT_EQ(read_floats[1], 4294967294.0f); // -2 taken as unsigned
    uint8_t rest[4] = {};
    // Four bytes are asked for with three left. The call returns -1 but still stores the three
    // that exist, so rest[2] is 'd'.
    EXPECT_EQ(fdb_read_u8_array(stream, rest, 4), -1);
    EXPECT_EQ(rest[2], 'd');
    fdb_fclose(stream);

    std::vector<uint8_t> whole(24);
    EXPECT_EQ(fdb_read_whole("record.bin", whole.data()), 0);
    EXPECT_EQ(whole[0], 0xAB);
    archive_entry entry;
    EXPECT_EQ(fdb_file_info("record.bin", &entry), 0);
    EXPECT_EQ(entry.flags, 0x04u);
    EXPECT_EQ(entry.size, 24u);
}

namespace {
// g_progress_calls counts how often the progress callback has run.
int g_progress_calls = 0;
void count_progress() { g_progress_calls++; }
} // namespace

TEST_F(Stream, ProgressRunsEachTimeTheThresholdIsReached) {
    open({{"big.bin", noise(50000)}}, archive_method::chunked);
    g_progress_calls = 0;
    fdb_set_progress(count_progress, 8192);
    std::vector<uint8_t> data = read_all("big.bin");
    // With a threshold of 8192, reading 50000 bytes reaches it 50000 / 8192 = 6 times, rounding
    // down.
    EXPECT_EQ(g_progress_calls, 50000 / 8192);
    fdb_stream* stream = fdb_fopen("big.bin", "rb");
    g_progress_calls = 0;
    for (int i = 0; i < 8192 * 2; i++) fdb_fgetc(stream);
    // Character reads count towards the threshold too: 16384 single reads give 2 calls.
    EXPECT_EQ(g_progress_calls, 2);
    fdb_fclose(stream);
    fdb_set_progress(nullptr, 0);
}

TEST_F(Stream, ChunkedMemberHoldsOneChunkWhileRead) {
    std::vector<uint8_t> data = text_like(1 << 20, 9);
    open({{"large.txt", data}}, archive_method::chunked);
    // reset_peak lets peak_bytes measure only what opening and reading the member allocate.
    reset_peak();
    long start = counted_allocations().bytes;
    fdb_stream* stream = fdb_fopen("large.txt", "rb");
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> block(8192);
    long total = 0;
    for (int32_t got; (got = fdb_fread(block.data(), 1, 8192, stream)) > 0;) total += got;
    EXPECT_EQ(total, long(data.size()));
    // The peak stays within one chunk while a 1 MiB member is read. Chunks are decoded one at a
    // time, never the whole member at once.
    EXPECT_LE(counted_allocations().peak_bytes - start, FDB_CHUNK_SIZE);
    fdb_fclose(stream);
}

TEST_F(Stream, LyingChunksAndRunsEndTheData) {
    // A member of 3 chunks; the header of chunk 1 is replaced below.
    std::vector<uint8_t> data = noise(40000, 4);
    std::vector<uint8_t> image = build_archive({{"c.bin", data}}, archive_method::chunked);
    // first_header is the offset of chunk 0's two-byte header in the image build_archive produces.
    size_t first_header = 16 + 2 + 40 + 16 + 1 + 5 + 16;
    ASSERT_EQ(image[first_header], 0xC0); // raw, 16384 bytes
    // Chunk 1's header follows the 2 header bytes of chunk 0 and its 16384 raw bytes.
    size_t second_header = first_header + 2 + 16384;
    struct lie {
        uint8_t high, low;
        int32_t readable;
    };
    // Raw longer than the buffer, raw shorter than a chunk, a packed run of 2 bytes.
    for (lie l : {lie{0xFF, 0xFF, 16384}, lie{0x80, 0x10, 16384}, lie{0x00, 0x02, 16384}}) {
        image[second_header] = l.high;
        image[second_header + 1] = l.low;
        ASSERT_NE(fdb_init(folder_.write("lie.dat", image).c_str(), nullptr, nullptr), FDB_NONE);
        fdb_stream* stream = fdb_fopen("c.bin", "rb");
        ASSERT_NE(stream, nullptr);
        std::vector<uint8_t> out(data.size());
        EXPECT_EQ(fdb_fread(out.data(), 1, int32_t(out.size()), stream), l.readable);
        EXPECT_EQ(fdb_fseek(stream, 30000, 0), -1);
        EXPECT_EQ(fdb_read_whole("c.bin", out.data()), -1);
        fdb_fclose(stream);
        fdb_close_all();
    }
    // A truncated archive: the reads stop where the file ends.
    image.resize(first_header + 2 + 1000);
    ASSERT_NE(fdb_init(folder_.write("short.dat", image).c_str(), nullptr, nullptr), FDB_NONE);
    fdb_stream* stream = fdb_fopen("c.bin", "rb");
    uint8_t byte;
    EXPECT_EQ(fdb_fread(&byte, 1, 1, stream), 0);
    EXPECT_EQ(fdb_fgetc(stream), -1);
    fdb_fclose(stream);
}

TEST_F(Stream, MembersOutsideTheFileOrDecodingShortAreRefused) {
    std::vector<uint8_t> packed_image = build_archive({{"w.txt", text_like(5000)}}, archive_method::whole);
    size_t entry_at = 16 + 2 + 40 + 16 + 1 + 5;
    auto patch = [&](std::vector<uint8_t> image, size_t word, uint32_t value) {
        // patch writes a big-endian word into the member's entry: word 1 holds the data offset and
        // word 2 the size.
        for (int k = 0; k < 4; k++) image[entry_at + word * 4 + size_t(k)] = uint8_t(value >> (24 - 8 * k));
        return image;
    };
    struct refused {
        const char* what;
        std::vector<uint8_t> image;
    };
    std::vector<uint8_t> stored_image = build_archive({{"w.txt", text_like(5000)}}, archive_method::stored);
    std::vector<refused> cases = {
        {"offset past the end", patch(packed_image, 1, 0xFFFFFF00u)},
        {"size larger than the run", patch(packed_image, 2, 5001)},
        {"absurd size", patch(packed_image, 2, 0x7FFFFFF0u)},
        {"size beyond 31 bits", patch(stored_image, 2, 0x80000000u)},
        {"stored data past the end", patch(stored_image, 2, 6000)},
    };
    for (const refused& c : cases) {
        ASSERT_NE(fdb_init(folder_.write("r.dat", c.image).c_str(), nullptr, nullptr), FDB_NONE) << c.what;
        // Each broken entry is refused when the member is opened and when it is read whole.
        EXPECT_EQ(fdb_fopen("w.txt", "rb"), nullptr) << c.what;
        std::vector<uint8_t> out(6000);
        EXPECT_EQ(fdb_read_whole("w.txt", out.data()), -1) << c.what;
        fdb_close_all();
    }
}

TEST_F(Stream, ListsFilesAndDirectoriesOfArchiveAndDisk) {
    folder_.write("disk/fonts/font9.fon", "disk font\n");
    folder_.write("disk/fonts/FONT0.FON", "disk copy of font0\n");
    folder_.write("disk/fonts/extra/readme.txt", "x");
    open({{"fonts\\font0.fon", bytes_of("archive font 0\r\nsecond\n")},
          {"fonts\\font1.fon", bytes_of("archive font 1\n")},
          {"fonts\\notes.txt", bytes_of("n")},
          {"fonts\\deep\\font5.fon", bytes_of("deep")},
          {"art\\x.pcx", bytes_of("p")}},
         archive_method::whole, (folder_.path() + "/disk").c_str());
    char** names = nullptr;
    char** lines = nullptr;
    // Only names directly in fonts and ending in ".fon" match; deep\font5.fon and notes.txt are
    // left out. FONT0 appears once, and its line is taken from the disk copy. Each line holds the
    // file's first line without its line end.
    ASSERT_EQ(fdb_list_files("fonts\\*.fon", &names, &lines, 64), 3);
    EXPECT_STREQ(names[0], "FONT0.FON");
    EXPECT_STREQ(names[1], "FONT1.FON");
    EXPECT_STREQ(names[2], "font9.fon");
    EXPECT_STREQ(lines[0], "disk copy of font0"); // the disk copy is the one opened
    EXPECT_STREQ(lines[1], "archive font 1");
    fdb_free_file_list(names, lines);
    // "*.fo" matches none of the ".fon" names. No ".fon" file lies at the top level, so "*.fon"
    // finds nothing either.
    EXPECT_EQ(fdb_list_files("fonts\\*.fo", &names, nullptr, 0), 0);
    EXPECT_EQ(fdb_list_files("*.fon", &names, nullptr, 0), 0);

    // The disk folder "fonts" is the archive's FONTS and is listed once.
    ASSERT_EQ(fdb_list_dirs(".", &names), 3);
    EXPECT_STREQ(names[0], "ART");
    EXPECT_STREQ(names[1], "FONTS");
    EXPECT_STREQ(names[2], "FONTS\\DEEP");
    fdb_free_dir_list(names);
    // Inside fonts the archive's DEEP and the disk's extra are both listed, each spelt as its
    // source spells it.
    ASSERT_EQ(fdb_list_dirs("fonts", &names), 2);
    EXPECT_STREQ(names[0], "FONTS\\DEEP");
    EXPECT_STREQ(names[1], "fonts\\extra");
    fdb_free_dir_list(names);
}

TEST_F(Stream, ABadChunkLeavesNothingLoadedAndAFailedSeekKeepsThePosition) {
    // Three packed chunks; chunk 1's run is cut short so that it decodes to less than a chunk
    // after writing part of its bytes over the buffer.
    std::vector<uint8_t> data = text_like(40000, 12);
    std::vector<uint8_t> image = build_archive({{"c.bin", data}}, archive_method::chunked);
    size_t first_header = 16 + 2 + 40 + 16 + 1 + 5 + 16;
    // The high bit of chunk 0's header word is clear, so chunk 0 is packed. Its low bits give the
    // run's length, which is how the next header is found.
    ASSERT_EQ(image[first_header] & 0x80, 0);
    size_t second_header = first_header + 2 + (size_t(image[first_header]) << 8 | image[first_header + 1]);
    uint32_t word = uint32_t(image[second_header]) << 8 | image[second_header + 1];
    ASSERT_EQ(word & 0x8000, 0u);
    // Shortening chunk 1's run by 40 bytes makes it decode to less than a full chunk.
    word -= 40;
    image[second_header] = uint8_t(word >> 8);
    image[second_header + 1] = uint8_t(word);
    ASSERT_NE(fdb_init(folder_.write("bad.dat", image).c_str(), nullptr, nullptr), FDB_NONE);

    auto expect_member_bytes = [&](fdb_stream* stream, int32_t at, int32_t count) {
        std::vector<uint8_t> got(size_t(count), 0);
        ASSERT_EQ(fdb_fread(got.data(), 1, count, stream), count);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + at)) << at;
    };
    fdb_stream* stream = fdb_fopen("c.bin", "rb");
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> out(data.size());
    // The whole-member read stops after chunk 0's 16384 bytes.
    EXPECT_EQ(fdb_fread(out.data(), 1, int32_t(out.size()), stream), 16384);
    EXPECT_EQ(fdb_ftell(stream), 16384);
    EXPECT_EQ(fdb_ungetc('x', stream), -1); // the buffer holds nothing to step back over
    // Back into chunk 0, which decodes fine: the member's bytes, not the bad chunk's.
    ASSERT_EQ(fdb_fseek(stream, 100, 0), 0);
    expect_member_bytes(stream, 100, 50);
    // A seek that needs the bad chunk fails and leaves the position alone.
    EXPECT_EQ(fdb_fseek(stream, 20000, 0), -1);
    // The failed seek leaves the position at 150, where the 50-byte read from 100 ended.
    EXPECT_EQ(fdb_ftell(stream), 150);
    EXPECT_EQ(fdb_fgetc(stream), data[150]);
    EXPECT_EQ(fdb_fseek(stream, 16000, 0), 0);
    expect_member_bytes(stream, 16000, 300);
    // 16300 + 3900 = 20200 lies in the bad chunk, so the relative seek fails and the position
    // stays at 16300.
    EXPECT_EQ(fdb_fseek(stream, 3900, 1), -1);
    EXPECT_EQ(fdb_ftell(stream), 16300);
    // 84 bytes take the position to 16384, the end of chunk 0.
    expect_member_bytes(stream, 16300, 84);
    // Character reads run into the bad chunk the same way.
    EXPECT_EQ(fdb_fgetc(stream), -1);
    // The last byte of chunk 0 is still reachable after the failure.
    ASSERT_EQ(fdb_fseek(stream, 16383, 0), 0);
    EXPECT_EQ(fdb_fgetc(stream), data[16383]);
    fdb_fclose(stream);
}

TEST_F(Stream, TextModeDiskPositionsRoundTripThroughSeek) {
    // CR LF line ends, a lone CR, and more text than one stdio buffer holds.
    std::string text;
    for (int i = 0; text.size() < 30000; i++) text += "line " + std::to_string(i) + (i % 50 == 7 ? "\rx" : "") + "\r\n";
    folder_.write("lines.txt", text);
    ASSERT_NE(fdb_init(nullptr, nullptr, folder_.path().c_str()), FDB_NONE);
    fdb_stream* stream = fdb_fopen("lines.txt", "rt");
    ASSERT_NE(stream, nullptr);
    std::vector<std::pair<int32_t, std::string>> lines;
    char line[64];
    // The position is taken before each fgets, so lines[i].first leads back to the start of line
    // i.
    for (int32_t told = fdb_ftell(stream); fdb_fgets(line, sizeof line, stream); told = fdb_ftell(stream))
        lines.push_back({told, line});
    ASSERT_GT(lines.size(), 2000u);
    EXPECT_EQ(lines[1].second, "line 1\n");
    // The lone CR stays, and CR LF becomes a single LF.
    EXPECT_EQ(lines[7].second, "line 7\rx\n");
    // Every told position leads back to its line, in any order, also after other seeks.
    std::mt19937 random(5);
    for (int i = 0; i < 300; i++) {
        const auto& [told, expected] = lines[random() % lines.size()];
        ASSERT_EQ(fdb_fseek(stream, told, 0), 0);
        ASSERT_NE(fdb_fgets(line, sizeof line, stream), nullptr);
        ASSERT_EQ(std::string(line), expected) << told;
        // Characters one by one: each told position gives the same character again.
        int32_t before = fdb_ftell(stream);
        int c = fdb_fgetc(stream);
        ASSERT_EQ(fdb_fseek(stream, before, 0), 0);
        ASSERT_EQ(fdb_fgetc(stream), c) << before;
    }
    // Block reads translate line ends too.
    ASSERT_EQ(fdb_fseek(stream, lines[3].first, 0), 0);
    char block[22] = {};
    ASSERT_EQ(fdb_fread(block, 1, 21, stream), 21);
    // Three translated lines make exactly 21 characters.
    EXPECT_STREQ(block, "line 3\nline 4\nline 5\n");
    EXPECT_EQ(fdb_ftell(stream), lines[6].first);
    fdb_fclose(stream);

    // Writing in text mode: each LF goes out as CR LF, and told positions count the file's bytes.
    stream = fdb_fopen("out.txt", "wt");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(fdb_fprintf(stream, "%s\n%d\n", "one", 2), 6);
    int32_t told = fdb_ftell(stream);
    // fprintf reports the 6 characters it was given, but the file holds 8 bytes because of the two
    // added CRs.
    EXPECT_EQ(told, 8);
    EXPECT_EQ(fdb_fputs("three\n", stream), 0);
    // Seeking back to the told position 8 lets fputc overwrite the 't' of "three".
    EXPECT_EQ(fdb_fseek(stream, told, 0), 0);
    EXPECT_EQ(fdb_fputc('3', stream), '3');
    EXPECT_EQ(fdb_fclose(stream), 0);
    std::vector<uint8_t> written(15);
    ASSERT_EQ(fdb_read_whole("out.txt", written.data()), 0);
    // 15 bytes: "one", "2" and "3hree", each followed by CR LF.
    EXPECT_EQ(std::string(written.begin(), written.end()), "one\r\n2\r\n3hree\r\n");
}
