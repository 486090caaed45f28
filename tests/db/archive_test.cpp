// Opening databases and resolving names: the table layout, the current database, the limits,
// damaged archives that must fail without leaking, and the dictionary file form.
#include <gtest/gtest.h>

#include "db/file_db.h"
#include "tests/db/db_test_support.h"

namespace {

class Archive : public ::testing::Test {
protected:
    // Each test must leave the counted allocations exactly as it found them. TearDown closes every
    // database first, so only memory leaked by the code under test can make the block or byte
    // counts differ.
    void SetUp() override { before_ = counted_allocations(); }
    void TearDown() override {
        fdb_close_all();
        EXPECT_EQ(counted_allocations().blocks, before_.blocks);
        EXPECT_EQ(counted_allocations().bytes, before_.bytes);
    }

    // With the default method, build_archive chooses how each member is stored.
    std::string write_archive(const std::vector<archive_file>& files,
                              archive_method method = archive_method::automatic) {
        return folder_.write("install.dat", build_archive(files, method));
    }

    temp_folder folder_;
    allocation_counts before_;
};

std::vector<archive_file> sample_files() {
    return {{"setup.pcx", bytes_of("root picture")},
            {"art\\x.pcx", bytes_of("art picture")},
            {"a\\b\\c.txt", bytes_of("deep text")},
            {"a\\b.txt", bytes_of("a text")}};
}

// Gives 0 for a name that does not resolve; the sample files are all non-empty, so 0 always means
// not found.
uint32_t size_of(const char* name) {
    archive_entry entry;
    return fdb_find_entry(name, &entry) == 0 ? entry.size : 0;
}

// A table header followed by nothing else: count, capacity, data size, reserved.
std::vector<uint8_t> header(uint32_t count, uint32_t capacity, uint32_t data_size) {
    std::vector<uint8_t> out;
    // Four big-endian 32-bit words, 16 bytes; with count 0 it is a complete table that has no
    // entries.
    for (uint32_t word : {count, capacity, data_size, 0u}) archive_put_be32(out, word);
    return out;
}

void put_key_for_test(std::vector<uint8_t>& out, const char* key) {
    // A single length byte before the key, so keys longer than 255 bytes cannot be written this
    // way.
    out.push_back(uint8_t(strlen(key)));
    out.insert(out.end(), key, key + strlen(key));
}

} // namespace

// Lookups ignore case and accept a leading ".\" or "." before the name. Each name is matched by
// its full path from the root: "B\C.TXT" (the tail of A\B\C.TXT), "X.PCX" (a file inside ART), a
// directory with a trailing backslash, and a near-miss extension all fail.
TEST_F(Archive, ResolvesNamesThroughTheDirectoryAndFileTables) {
    fdb_handle handle = fdb_init(write_archive(sample_files()).c_str(), nullptr, nullptr);
    ASSERT_NE(handle, FDB_NONE);
    EXPECT_EQ(fdb_current(), handle);
    EXPECT_EQ(size_of("SETUP.PCX"), 12u);
    EXPECT_EQ(size_of(".\\SETUP.PCX"), 12u);
    EXPECT_EQ(size_of(".SETUP.PCX"), 12u);
    EXPECT_EQ(size_of("setup.Pcx"), 12u);
    EXPECT_EQ(size_of("ART\\X.PCX"), 11u);
    EXPECT_EQ(size_of("A\\B\\C.TXT"), 9u);
    EXPECT_EQ(size_of("A\\B.TXT"), 6u);
    EXPECT_EQ(size_of("B\\C.TXT"), 0u);
    EXPECT_EQ(size_of("X.PCX"), 0u);
    EXPECT_EQ(size_of("ART\\"), 0u);
    EXPECT_EQ(size_of("SETUP.PC_"), 0u);
}

TEST_F(Archive, KeepsTheCurrentDatabaseAndTheLimitOfTen) {
    std::string path = write_archive(sample_files());
    fdb_handle first = fdb_init(path.c_str(), "", nullptr);
    // No archive and an empty directory gives a disk-only database. Opening it does not change the
    // current database, which remains the first one opened.
    fdb_handle second = fdb_init(nullptr, nullptr, "");
    ASSERT_NE(first, FDB_NONE);
    ASSERT_NE(second, FDB_NONE);
    EXPECT_EQ(fdb_current(), first);
    EXPECT_EQ(fdb_select(second), 0);
    EXPECT_EQ(fdb_current(), second);
    EXPECT_EQ(size_of("SETUP.PCX"), 0u); // the disk-only database has no archive
    // Selecting FDB_NONE, 0, or a handle that was never opened fails with -1 and leaves the
    // current database unchanged.
    EXPECT_EQ(fdb_select(FDB_NONE), -1);
    EXPECT_EQ(fdb_select(0), -1);
    EXPECT_EQ(fdb_select(second + 8), -1);
    // Together with the two already open, this fills every slot, so fdb_count of 10 shows
    // FDB_MAX_DATABASES is 10 and the next init fails.
    for (int i = 2; i < FDB_MAX_DATABASES; i++) EXPECT_NE(fdb_init(path.c_str(), nullptr, nullptr), FDB_NONE);
    EXPECT_EQ(fdb_count(), 10);
    EXPECT_EQ(fdb_init(path.c_str(), nullptr, nullptr), FDB_NONE);
    EXPECT_EQ(fdb_close(second), 0);
    // Closing the current database leaves none current until another is selected; closing the same
    // handle again fails.
    EXPECT_EQ(fdb_current(), FDB_NONE);
    EXPECT_EQ(fdb_close(second), -1);
    EXPECT_EQ(fdb_count(), 9);
    EXPECT_EQ(fdb_select(first), 0);
    EXPECT_EQ(size_of("SETUP.PCX"), 12u);
}

TEST_F(Archive, PathPrefixIsPutInFrontOfNames) {
    // With prefix "\A", "b.txt" resolves to A\b.txt (6 bytes). An "@" name skips the prefix, so
    // setup.pcx at the root opens only as "@setup.pcx".
    ASSERT_NE(fdb_init(write_archive(sample_files()).c_str(), "\\A", nullptr), FDB_NONE);
    archive_entry entry;
    fdb_stream* stream = fdb_fopen("b.txt", "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(fdb_filelength(stream), 6);
    fdb_fclose(stream);
    // "@" names skip the prefix and start at the root.
    stream = fdb_fopen("@setup.pcx", "rb");
    ASSERT_NE(stream, nullptr);
    fdb_fclose(stream);
    EXPECT_EQ(fdb_file_info("setup.pcx", &entry), -1);
}

TEST_F(Archive, MissingOrDamagedArchivesFailCleanly) {
    EXPECT_EQ(fdb_init((folder_.path() + "/missing.dat").c_str(), nullptr, nullptr), FDB_NONE);
    std::vector<uint8_t> good = build_archive(sample_files(), archive_method::stored);
    // Cut anywhere inside the tables (the data follows them), the archive must be refused.
    size_t tables_end = good.size() - (12 + 11 + 9 + 6);
    for (size_t cut = 0; cut < tables_end; cut++) {
        std::vector<uint8_t> damaged(good.begin(), good.begin() + long(cut));
        EXPECT_EQ(fdb_init(folder_.write("cut.dat", damaged).c_str(), nullptr, nullptr), FDB_NONE) << cut;
    }

    std::vector<uint8_t> one_root = header(1, 1, 0);
    one_root.insert(one_root.end(), {1, '.'});
    struct damaged_case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each case is a table header (count, capacity, data size, reserved) with at most a few bytes
    // after it. "Key past the end" claims a 200-byte key but supplies one byte. "More file tables
    // than fit" declares three directories and gives only one file table.
    std::vector<damaged_case> cases = {
        {"count above capacity", header(2, 1, 0)},
        {"entries without capacity", header(1, 0, 0)},
        {"absurd capacity", header(0, 0x7FFFFFFF, 0)},
        {"absurd count", header(0x10000000, 0x10000000, 40)},
        {"key past the end", [] { auto b = header(1, 1, 0); b.insert(b.end(), {200, 'A'}); return b; }()},
        {"file table of data size 15", [&] { auto b = one_root; auto t = header(0, 0, 15); b.insert(b.end(), t.begin(), t.end()); return b; }()},
        {"more file tables than fit", [] { auto b = header(3, 3, 0); b.insert(b.end(), {0, 1, 'A', 1, 'B'}); auto t = header(0, 0, 16); b.insert(b.end(), t.begin(), t.end()); return b; }()},
    };
    for (const damaged_case& c : cases)
        EXPECT_EQ(fdb_init(folder_.write("bad.dat", c.bytes).c_str(), nullptr, nullptr), FDB_NONE) << c.what;
    // No refused archive may keep a slot.
    EXPECT_EQ(fdb_count(), 0);
}

TEST_F(Archive, LoadingAsksForMemoryInProportionToTheArchive) {
    // About 100 KB: thousands of directories, each with an empty file table that claims half
    // as many entries as the bytes left in the file could hold.
    const uint32_t directories = 6000;
    std::vector<uint8_t> image = header(directories, directories, 0);
    image.insert(image.end(), directories, 0); // empty keys
    size_t tables_at = image.size();
    for (uint32_t i = 0; i < directories; i++) {
        // The bytes that follow this table's header up to the end of the image. For the first
        // table that is 16 × 5999 = 95984, so it claims a capacity of 47992; for the last it is 0.
        uint32_t left = uint32_t(tables_at + 16 * size_t(directories) - image.size() - 16);
        std::vector<uint8_t> table = header(0, left / 2, 16);
        image.insert(image.end(), table.begin(), table.end());
    }
    // Every allocation is paid for by bytes of the file, whether the tables load or not.
    const long bound = 8 * long(image.size()) + 4096;
    for (bool complete : {true, false}) {
        std::vector<uint8_t> bytes = image;
        // Size minus 13 is the low byte of the last table's big-endian count. A count of 1 there
        // also exceeds that table's capacity of 0, so the load must fail, yet still within the
        // bound.
        if (!complete) bytes[bytes.size() - 13] = 1; // the last table claims an entry it lacks
        long start = counted_allocations().bytes;
        reset_peak();
        fdb_handle handle = fdb_init(folder_.write("wide.dat", bytes).c_str(), nullptr, nullptr);
        EXPECT_EQ(handle != FDB_NONE, complete);
        EXPECT_LE(counted_allocations().peak_bytes - start, bound) << complete;
        fdb_close_all();
    }

    // One table of a few entries whose header claims room for many more.
    std::vector<uint8_t> few = header(1, 1, 40);
    few.insert(few.end(), {1, '.'});
    few.insert(few.end(), 40, 0);
    // The file table claims a capacity of 90000 but holds 2 entries, each a key followed by 16
    // bytes. The padding to 100000 bytes keeps the file far larger than its content, and the peak
    // must stay within 4096 bytes.
    std::vector<uint8_t> table = header(2, 90000, 16);
    few.insert(few.end(), table.begin(), table.end());
    for (const char* key : {"A", "B"}) {
        put_key_for_test(few, key);
        few.insert(few.end(), 16, 0);
    }
    few.resize(100000, 0);
    long start = counted_allocations().bytes;
    reset_peak();
    ASSERT_NE(fdb_init(folder_.write("few.dat", few).c_str(), nullptr, nullptr), FDB_NONE);
    EXPECT_LE(counted_allocations().peak_bytes - start, 4096);
}

TEST_F(Archive, DiskOnlyDatabaseServesItsDirectory) {
    folder_.write("data/readme.txt", "from disk\n");
    fdb_handle handle = fdb_init(nullptr, nullptr, (folder_.path() + "/data").c_str());
    ASSERT_NE(handle, FDB_NONE);
    fdb_stream* stream = fdb_fopen("readme.txt", "rt");
    ASSERT_NE(stream, nullptr);
    char line[64];
    // The "rt" stream returns the line with its newline, as fgets does.
    EXPECT_STREQ(fdb_fgets(line, sizeof line, stream), "from disk\n");
    fdb_fclose(stream);
    EXPECT_EQ(fdb_fopen("missing.txt", "rt"), nullptr);
}

namespace {

// The two FILE callbacks count their calls through the user pointer. The two stream callbacks
// ignore it, which is why the stream calls pass nullptr.
int read_number(void* file, void* value, int32_t size, void* user) {
    *static_cast<int*>(user) += 1;
    return fread(value, size_t(size), 1, static_cast<FILE*>(file)) == 1 ? 0 : -1;
}
int write_number(void* file, void* value, int32_t size, void* user) {
    *static_cast<int*>(user) += 1;
    return fwrite(value, size_t(size), 1, static_cast<FILE*>(file)) == 1 ? 0 : -1;
}
int read_number_stream(void* stream, void* value, int32_t size, void*) {
    return fdb_fread(value, size, 1, static_cast<fdb_stream*>(stream)) == 1 ? 0 : -1;
}
int write_number_stream(void* stream, void* value, int32_t size, void*) {
    return fdb_fwrite(value, size, 1, static_cast<fdb_stream*>(stream)) == 1 ? 0 : -1;
}

} // namespace

TEST_F(Archive, DictionaryFileFormRoundTrips) {
    const dict_element_functions functions = {0, read_number, write_number, read_number_stream,
                                              write_number_stream};
    sorted_dict saved;
    ASSERT_EQ(dict_init(&saved, 2, sizeof(int32_t), &functions), 0);
    for (int32_t i = 0; i < 40; i++) {
        // 7919 mod 40 is 39, which shares no factor with 40, so i × 7919 mod 40 visits each of 0
        // to 39 once. That gives 40 distinct keys added out of order.
        std::string key = "Key" + std::to_string(i * 7919 % 40);
        ASSERT_EQ(dict_add(&saved, key.c_str(), &i), 0);
    }
    int calls = 0;
    FILE* file = tmpfile();
    ASSERT_EQ(dict_save(file, &saved, &calls), 0);
    rewind(file);
    sorted_dict loaded = {};
    // The loaded dictionary starts empty and is given only the callback it needs to read the
    // stored values.
    loaded.read_file = read_number;
    ASSERT_EQ(dict_load(file, &loaded, &calls), 0);
    fclose(file);
    // 40 value writes during the save plus 40 value reads during the load.
    EXPECT_EQ(calls, 80);
    ASSERT_EQ(loaded.count, saved.count);
    // Slots for the entries present; the header's larger capacity is not allocated.
    EXPECT_GT(saved.capacity, saved.count);
    EXPECT_EQ(loaded.capacity, loaded.count);
    for (int32_t i = 0; i < saved.count; i++) {
        EXPECT_STREQ(loaded.entries[i].key, saved.entries[i].key);
        EXPECT_EQ(*static_cast<int32_t*>(loaded.entries[i].value), *static_cast<int32_t*>(saved.entries[i].value));
    }

    // The same through File streams of a disk-only database.
    ASSERT_NE(fdb_init(nullptr, nullptr, folder_.path().c_str()), FDB_NONE);
    fdb_stream* stream = fdb_fopen("table.bin", "wb");
    ASSERT_EQ(dict_save_stream(stream, &saved, nullptr), 0);
    fdb_fclose(stream);
    stream = fdb_fopen("table.bin", "rb");
    ASSERT_EQ(dict_load_stream(stream, &loaded, nullptr), 0);
    fdb_fclose(stream);
    EXPECT_EQ(loaded.count, saved.count);
    // Both lookups must give the same result, though the keys differ in case from each other and
    // from the stored "Key39".
    EXPECT_EQ(dict_find(&loaded, "key39"), dict_find(&saved, "KEY39"));

    // A key its length byte cannot describe is not written.
    ASSERT_EQ(dict_add(&saved, std::string(256, 'z').c_str(), nullptr), 0);
    file = tmpfile();
    EXPECT_EQ(dict_save(file, &saved, &calls), -1);
    fclose(file);
    dict_free(&saved);
    dict_free(&loaded);
}

TEST_F(Archive, StorageKindsDecideWhatCanBeOpened) {
    // One stored member whose flags word is patched in place: 0 reads as whole-packed, 0x30 and
    // 0x80 cannot be opened.
    std::vector<archive_file> files = {{"m.txt", bytes_of("abc")}};
    std::vector<uint8_t> image = build_archive(files, archive_method::whole);
    // The bytes before the member's entry, laid out as in the few-entries image above: 16-byte
    // directory header, key "." (2 bytes), 40 bytes of directory data, 16-byte file-table header,
    // then a length byte and the 5-byte key. Index +3 is the last byte of the big-endian flags
    // word.
    size_t flags_at = 16 + 2 + 40 + 16 + 1 + 5;
    ASSERT_EQ(image[flags_at + 3], 0x10);
    for (uint8_t flags : {0x00, 0x30, 0x80}) {
        image[flags_at + 3] = flags;
        ASSERT_NE(fdb_init(folder_.write("k.dat", image).c_str(), nullptr, nullptr), FDB_NONE);
        fdb_stream* stream = fdb_fopen("m.txt", "rb");
        EXPECT_EQ(stream != nullptr, flags == 0x00) << int(flags);
        if (stream) {
            EXPECT_EQ(fdb_fgetc(stream), 'a');
            fdb_fclose(stream);
        }
        archive_entry entry;
        ASSERT_EQ(fdb_file_info("m.txt", &entry), 0);
        // The loaded entry always has 0x08 set on top of the patched flags; a patched 0 reads back
        // as 0x18, the value 0x10 | 0x08.
        EXPECT_EQ(entry.flags, flags == 0 ? 0x18u : flags | 0x08u);
        fdb_close_all();
    }
}
