// Files and folders by Windows path: text mode, relative opens, folder creation results,
// deleting, moving and listing, against real folders of a temporary system root.
#include "host_fixture.h"
#include "platform/host_testing.h"
#include "tests/support/privileges.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class HostFiles : public HostFixture {};

// Reads until fread returns 0, which happens at the end and on an error alike, so an error shows
// up as a short result.
std::string read_stream(FILE* file) {
    std::string text;
    char block[777];
    size_t count;
    while ((count = fread(block, 1, sizeof block, file)) > 0) text.append(block, count);
    return text;
}

TEST_F(HostFiles, TextModeKeepsTheWindowsLineEnds) {
    FILE* file = host_fopen("C:\\log.txt", "wt");
    ASSERT_NE(file, nullptr) << host_last_error_text();
    // On disk each LF becomes CR LF, while the lone CR is written as it stands.
    fputs("first\nsecond\rstill second\n", file);
    ASSERT_EQ(fclose(file), 0);
    EXPECT_EQ(read_file(drive_c + "/log.txt"), "first\r\nsecond\rstill second\r\n");

    // A mode without b is text too, which is why the binary read at the end sees "third\r\n".
    file = host_fopen("C:\\log.txt", "a");
    fputs("third\n", file);
    fclose(file);
    // A lower-case drive letter with an upper-case name opens the same file.
    file = host_fopen("c:\\LOG.TXT", "r");
    char line[64];
    ASSERT_NE(fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "first\n");
    ASSERT_NE(fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "second\rstill second\n");
    ASSERT_NE(fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "third\n");
    EXPECT_EQ(fgets(line, sizeof line, file), nullptr);
    // Back to the start reads the same again.
    ASSERT_EQ(fseek(file, 0, SEEK_SET), 0);
    ASSERT_NE(fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "first\n");
    fclose(file);

    // Binary mode is untouched both ways.
    file = host_fopen("C:\\log.txt", "rb");
    EXPECT_EQ(read_stream(file), "first\r\nsecond\rstill second\r\nthird\r\n");
    fclose(file);
}

TEST_F(HostFiles, TextModeRoundTripsAnyBytes) {
    // Long enough to cross every buffer, rich in CR and LF so that pairs fall on the edges.
    std::mt19937 random(7);
    std::string text(200000, 0);
    for (char& c : text) {
        unsigned value = random() % 8;
        c = value == 0 ? '\r' : value == 1 ? '\n' : char(random() % 256);
    }
    FILE* file = host_fopen("C:\\data.txt", "wt");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(text.data(), 1, text.size(), file), text.size());
    ASSERT_EQ(fclose(file), 0);
    size_t line_feeds = size_t(std::count(text.begin(), text.end(), '\n'));
    // Each LF gains one CR on disk. For example, 200000 bytes holding 25000 LFs would take 225000
    // bytes. A CR that already stands before an LF is written as CR CR LF, and reading turns only
    // the last CR LF back into LF.
    EXPECT_EQ(read_file(drive_c + "/data.txt").size(), text.size() + line_feeds);
    file = host_fopen("C:\\data.txt", "rt");
    EXPECT_EQ(read_stream(file), text);
    fclose(file);
}

TEST_F(HostFiles, RelativeNamesOpenFromTheCurrentFolder) {
    mkdir((drive_c + "/cd").c_str(), 0755);
    write_file(drive_c + "/cd/install.dat", "archive");
    ASSERT_EQ(host_set_cwd("C:\\CD"), 0);
    // Each name resolves against the folder set by host_set_cwd: without regard to case, with "."
    // and ".." folded, and with ".." leaving the folder and coming back into it.
    for (const char* name : {"install.dat", "INSTALL.DAT", ".\\install.dat", "..\\cd\\install.dat"}) {
        FILE* file = host_fopen(name, "rb");
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(read_stream(file), "archive");
        fclose(file);
    }
    EXPECT_EQ(host_fopen("missing.dat", "rb"), nullptr);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    // Opening a folder as a file is refused with ACCESS rather than NOT_FOUND.
    EXPECT_EQ(host_fopen("C:\\cd", "rb"), nullptr);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    // Each mode is refused with INVALID_ARGUMENT: empty, an unknown letter, two kinds, both b and
    // t, a doubled + and a doubled b.
    for (const char* mode : {"", "x", "rw", "rbt", "r++", "wbb"}) {
        EXPECT_EQ(host_fopen("install.dat", mode), nullptr) << mode;
        EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_ARGUMENT);
    }
}

// A look that found a file missing spares the look of the creation that follows it, and of
// nothing else: a file made meanwhile under another letter case is the one then opened.
TEST_F(HostFiles, AFileFoundMissingIsSoughtAgainOnceAnythingChanged) {
    ASSERT_EQ(host_make_directory("C:\\Saves"), 0);
    // Made beside the layer (by another program) after the look, and the folder looked at
    // through the layer before the creation: the creation opens what is there.
    EXPECT_EQ(host_path_type("C:\\Saves\\slot.dat"), HOST_PATH_NONE);
    // The file is written directly on the host, in another case, so the host layer has no record
    // of it.
    write_file(drive_c + "/Saves/SLOT.DAT", "first");
    EXPECT_EQ(host_path_type("C:\\Saves"), HOST_PATH_FOLDER);
    // The creation finds SLOT.DAT and truncates it, so no second file named slot.dat appears
    // beside it.
    FILE* file = host_fopen("C:\\Saves\\slot.dat", "wb");
    ASSERT_NE(file, nullptr) << host_last_error_text();
    fputs("second", file);
    fclose(file);
    std::set<std::string> names;
    host_list_directory("C:\\Saves", [](const char* name, bool, void* user) {
        static_cast<std::set<std::string>*>(user)->insert(name);
    }, &names);
    EXPECT_EQ(names, std::set<std::string>{"SLOT.DAT"});
    EXPECT_EQ(read_file(drive_c + "/Saves/SLOT.DAT"), "second");

    // The look and the creation of the same file, one after the other.
    EXPECT_EQ(host_path_type("C:\\Saves\\other.dat"), HOST_PATH_NONE);
    // Nothing happens between the missing-file look and the creation, and the new file is then
    // found in any case.
    file = host_fopen("C:\\Saves\\other.dat", "wb");
    ASSERT_NE(file, nullptr) << host_last_error_text();
    fclose(file);
    EXPECT_EQ(host_path_type("C:\\SAVES\\OTHER.DAT"), HOST_PATH_FILE);
}

TEST_F(HostFiles, MakingAFolderTellsItsFailuresApart) {
    EXPECT_EQ(host_make_directory("C:\\Games"), 0);
    EXPECT_TRUE(exists(drive_c + "/Games"));
    // A folder that already exists under another case is reported EXISTS, and so is a file by that
    // name.
    EXPECT_EQ(host_make_directory("C:\\GAMES"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_EXISTS);
    write_file(drive_c + "/file", "");
    EXPECT_EQ(host_make_directory("C:\\file"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_EXISTS);
    // A missing parent gives PATH_NOT_FOUND, and so does a parent that is a file.
    EXPECT_EQ(host_make_directory("C:\\missing\\inner"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(host_make_directory("C:\\file\\inner"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_PATH_NOT_FOUND);
    // A colon inside a name is refused as an invalid name, not as a missing path.
    EXPECT_EQ(host_make_directory("C:\\a:b"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_NAME);
    run_unprivileged(temp, [&] {  // the super-user is never refused
        // Inside the unprivileged run, a read-only folder (0555) makes the creation fail with
        // ACCESS.
        chmod((drive_c + "/Games").c_str(), 0555);
        EXPECT_EQ(host_make_directory("C:\\Games\\locked"), -1);
        EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    });
    EXPECT_EQ(host_path_type("c:\\games"), HOST_PATH_FOLDER);
    EXPECT_EQ(host_path_type("C:\\FILE"), HOST_PATH_FILE);
    EXPECT_EQ(host_path_type("C:\\none"), HOST_PATH_NONE);
    // A name with a character Windows refuses is reported as nothing there, not as an error.
    EXPECT_EQ(host_path_type("C:\\bad|name"), HOST_PATH_NONE);
}

TEST_F(HostFiles, DeletingAndRemovingRefuseTheWrongKind) {
    mkdir((drive_c + "/Games").c_str(), 0755);
    write_file(drive_c + "/Games/game.exe", "x");
    // Each call refuses the other kind: deleting a folder gives ACCESS, removing a non-empty
    // folder gives NOT_EMPTY, and removing a file gives DIRECTORY.
    EXPECT_EQ(host_delete_file("C:\\Games"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    EXPECT_EQ(host_remove_directory("C:\\Games"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_EMPTY);
    EXPECT_EQ(host_remove_directory("C:\\Games\\game.exe"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_DIRECTORY);
    EXPECT_EQ(host_delete_file("C:\\games\\GAME.EXE"), 0);
    // The second delete finds nothing, so it gives NOT_FOUND.
    EXPECT_EQ(host_delete_file("C:\\games\\GAME.EXE"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    EXPECT_EQ(host_remove_directory("C:\\GAMES"), 0);
    EXPECT_FALSE(exists(drive_c + "/Games"));
}

TEST_F(HostFiles, MovingReplacesTheTargetAndKeepsTheSourceOnFailure) {
    write_file(drive_c + "/uninst.log", "log");
    mkdir((drive_c + "/Game").c_str(), 0755);
    write_file(drive_c + "/Game/uninst.log", "old");
    // Both names are matched without regard to case, and the existing uninst.log is replaced with
    // the source's bytes.
    EXPECT_EQ(host_move_file("C:\\UNINST.LOG", "C:\\game\\uninst.log"), 0);
    EXPECT_FALSE(exists(drive_c + "/uninst.log"));
    EXPECT_EQ(read_file(drive_c + "/Game/uninst.log"), "log");

    // The target's folder is missing, so the move fails and the source keeps its content.
    EXPECT_EQ(host_move_file("C:\\Game\\uninst.log", "C:\\missing\\uninst.log"), -1);
    EXPECT_EQ(read_file(drive_c + "/Game/uninst.log"), "log");
    EXPECT_EQ(host_move_file("C:\\none", "C:\\other"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    // host_move_file refuses a folder with ACCESS.
    EXPECT_EQ(host_move_file("C:\\Game", "C:\\other"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
}

TEST_F(HostFiles, ReadOnlyFilesBindEveryUserTheSuperUserToo) {
    mkdir((drive_c + "/Game").c_str(), 0755);
    write_file(drive_c + "/Game/config.ini", "mine");
    write_file(drive_c + "/new.ini", "new");
    ASSERT_EQ(chmod((drive_c + "/Game/config.ini").c_str(), 0444), 0);
    // Each mode that writes, truncates or appends is refused with ACCESS, and the bytes stay
    // "mine".
    for (const char* mode : {"wb", "w", "ab", "r+b", "a+"}) {
        EXPECT_EQ(host_fopen("C:\\Game\\config.ini", mode), nullptr) << mode;
        EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS) << mode;
    }
    EXPECT_EQ(host_delete_file("C:\\Game\\config.ini"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    // Moving another file onto the read-only one is refused, and the source is left where it was.
    EXPECT_EQ(host_move_file("C:\\new.ini", "C:\\Game\\config.ini"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    EXPECT_EQ(read_file(drive_c + "/Game/config.ini"), "mine");
    EXPECT_TRUE(exists(drive_c + "/new.ini"));
    // The fields are set in order: the target first, then null strings and zero numbers.
    host_shortcut link = {"C:\\new.ini", nullptr, nullptr, nullptr, 0, 0};
    EXPECT_EQ(host_create_shortcut("C:\\Game\\config.ini", &link), -1);
    EXPECT_EQ(read_file(drive_c + "/Game/config.ini"), "mine");

    // Reading and moving it elsewhere stay allowed, as on Windows.
    FILE* file = host_fopen("C:\\Game\\config.ini", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_stream(file), "mine");
    fclose(file);
    // The read-only file itself may be moved away, and it keeps its content.
    EXPECT_EQ(host_move_file("C:\\Game\\config.ini", "C:\\config.ini"), 0);
    EXPECT_EQ(read_file(drive_c + "/config.ini"), "mine");
}

TEST_F(HostFiles, SourcesAreFilesAndPipesReadWithoutWaitingLong) {
    std::string content(300000, 's');
    content[299999] = 'e';
    write_file(drive_c + "/product.dat", content);
    host_source* source = host_source_open("C:\\PRODUCT.DAT");
    ASSERT_NE(source, nullptr) << host_last_error_text();
    std::string read_back;
    char block[8192];
    long count;
    while ((count = host_source_read(source, block, sizeof block, 100)) > 0) read_back.append(block, size_t(count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(read_back, content);
    host_source_close(source);

    mkdir((drive_c + "/folder").c_str(), 0755);
    // Folders and the device files are refused as sources with ACCESS, even though /dev/null
    // itself is reported as OTHER.
    for (const char* refused : {"C:\\folder", "Z:\\dev\\null", "Z:\\dev\\zero"}) {
        EXPECT_EQ(host_source_open(refused), nullptr) << refused;
        EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS) << refused;
    }
    EXPECT_EQ(host_source_open("C:\\missing.dat"), nullptr);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    EXPECT_EQ(host_path_type("Z:\\dev\\null"), HOST_PATH_OTHER);

    // A pipe opens at once even without a writer, and a read comes back when its time is up.
    ASSERT_EQ(mkfifo((drive_c + "/pipe").c_str(), 0600), 0);
    EXPECT_EQ(host_path_type("C:\\pipe"), HOST_PATH_OTHER);
    source = host_source_open("C:\\pipe");
    ASSERT_NE(source, nullptr) << host_last_error_text();
    // Without a writer the read still waits, returning -1 with TIMEOUT rather than the 0 of an
    // end.
    EXPECT_EQ(host_source_read(source, block, sizeof block, 50), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_TIMEOUT);
    int writer = open((drive_c + "/pipe").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(host_source_read(source, block, sizeof block, 50), -1); // a writer, no data yet
    EXPECT_EQ(host_last_error(), HOST_ERROR_TIMEOUT);
    ASSERT_EQ(write(writer, "abc", 3), 3);
    // The read returns only the three bytes available instead of waiting to fill the block.
    EXPECT_EQ(host_source_read(source, block, sizeof block, 50), 3);
    EXPECT_EQ(std::string(block, 3), "abc");
    close(writer);
    // Once the only writer has closed, a read returns 0 as the end.
    EXPECT_EQ(host_source_read(source, block, sizeof block, 50), 0);
    host_source_close(source);
}

TEST_F(HostFiles, SourcesReadInAnyChunksAndACutShortFileFails) {
    // Large reads come straight from the system, small ones through the buffer: every byte
    // once, in order, whatever the offsets.
    std::string content;
    for (int i = 0; i < 1300000; i++) content += char(i * 7 + i / 4096);
    write_file(drive_c + "/big.dat", content);
    // The buffer is 4 MB, big enough for the largest chunk tried.
    std::string chunk_buffer(4 << 20, 0);
    for (size_t chunk : {size_t(8192), size_t(100000), size_t(256 * 1024), size_t(4 << 20)}) {
        host_source* source = host_source_open("C:\\big.dat");
        ASSERT_NE(source, nullptr) << host_last_error_text();
        std::string read_back;
        // The first read of 5000 bytes leaves the offset unaligned, so, for example, the next
        // 8192-byte read covers bytes 5000 to 13191.
        long count = host_source_read(source, chunk_buffer.data(), 5000, 100);
        ASSERT_EQ(count, 5000);
        read_back.append(chunk_buffer.data(), 5000);
        while ((count = host_source_read(source, chunk_buffer.data(), chunk, 100)) > 0)
            read_back.append(chunk_buffer.data(), size_t(count));
        EXPECT_EQ(count, 0) << chunk;
        // Comparing with == keeps a failure from printing both 1.3 MB strings. The message gives
        // the chunk and the size instead.
        EXPECT_TRUE(read_back == content) << chunk << ": " << read_back.size() << " bytes";
        host_source_close(source);
    }

    // A file cut short while it is read fails as a failed read.
    host_source* source = host_source_open("C:\\big.dat");
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(host_source_read(source, chunk_buffer.data(), 256 * 1024, 100), 256 * 1024);
    // The file is cut to 300000 of its 1300000 bytes after 262144 have been read. The reads that
    // follow end on -1, where a normal end would give 0.
    ASSERT_EQ(truncate((drive_c + "/big.dat").c_str(), 300000), 0);
    long count;
    while ((count = host_source_read(source, chunk_buffer.data(), 256 * 1024, 100)) > 0) {}
    EXPECT_EQ(count, -1);
    EXPECT_NE(host_last_error(), HOST_ERROR_TIMEOUT);
    host_source_close(source);
}

// Fails every write to a file, as a disk that fails would.
int fail_writes(host_op_kind kind, const char*) { return kind == HOST_OP_WRITE ? HOST_ERROR_IO : HOST_ERROR_NONE; }

// Copies a source to a new file through host_source_copy, `chunk` bytes at a time: the last
// result (0 at the end).
long copy_all(host_source* source, FILE* out, size_t chunk) {
    long count;
    while ((count = host_source_copy(source, out, chunk)) > 0) {}
    return count;
}

// Without a buffer nothing waits in the stream while host_source_copy writes to the file beneath
// it. A null stream is passed through so the caller's assertion catches it.
FILE* unbuffered(FILE* out) {
    if (out) setvbuf(out, nullptr, _IONBF, 0);
    return out;
}

TEST_F(HostFiles, SourcesAreCopiedInsideTheSystemAsWritesThatCountAndFail) {
    std::string content;
    for (int i = 0; i < 1300000; i++) content += char(i * 13 + i / 1000);
    write_file(drive_c + "/big.dat", content);
    host_source* source = host_source_open("C:\\big.dat");
    FILE* out = unbuffered(host_fopen("C:\\copy.dat", "wb"));
    ASSERT_TRUE(source && out) << host_last_error_text();
    EXPECT_EQ(host_source_size(source), content.size());
    // Copying with a chunk of 0 returns 0. The loop that follows still ends on 0 with the whole
    // file copied.
    EXPECT_EQ(host_source_copy(source, out, 0), 0) << host_last_error_text();
    EXPECT_EQ(copy_all(source, out, 256 * 1024), 0) << host_last_error_text();
    host_source_close(source);
    EXPECT_EQ(fclose(out), 0);
    EXPECT_TRUE(read_file(drive_c + "/copy.dat") == content);

    // A text stream or a pipe is not copied so: the caller writes through the stream.
    source = host_source_open("C:\\big.dat");
    out = host_fopen("C:\\copy.txt", "w");
    EXPECT_EQ(host_source_copy(source, out, 0), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_SUPPORTED);
    fclose(out);

    // A drive whose figure the copy would pass fails as a full disk; so does a failing disk.
    host_set_free_space_override('C', 300000);
    out = unbuffered(host_fopen("C:\\full.dat", "wb"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(copy_all(source, out, 256 * 1024), -2);
    EXPECT_EQ(errno, ENOSPC);
    fclose(out);
    // A figure of -1 removes the faked figure, as the fixture's teardown does for every letter.
    host_set_free_space_override('C', -1);
    host_set_op_hook(fail_writes);
    out = unbuffered(host_fopen("C:\\failed.dat", "wb"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(host_source_copy(source, out, 256 * 1024), -2);
    EXPECT_EQ(errno, EIO);
    // The hook is cleared before the close, so the close's own write is not failed.
    host_set_op_hook(nullptr);
    fclose(out);
    host_source_close(source);

    // A source cut short while it is copied fails as a failed read.
    source = host_source_open("C:\\big.dat");
    out = unbuffered(host_fopen("C:\\short.dat", "wb"));
    ASSERT_EQ(host_source_copy(source, out, 256 * 1024), 256 * 1024);
    ASSERT_EQ(truncate((drive_c + "/big.dat").c_str(), 300000), 0);
    // After the first 262144 bytes the source is cut to 300000. The rest ends on -1 (a read
    // failure), and the error is not NOT_SUPPORTED.
    EXPECT_EQ(copy_all(source, out, 256 * 1024), -1);
    EXPECT_NE(host_last_error(), HOST_ERROR_NOT_SUPPORTED);
    host_source_close(source);
    fclose(out);
}

TEST_F(HostFiles, MovingAcrossFileSystemsCopies) {
    std::string drive_e = root + "/drives/e";
    ASSERT_EQ(mkdir(drive_e.c_str(), 0755), 0);
    // A non-empty reason means the memory file system could not be mounted, and the test is
    // skipped with that reason.
    std::string why = mount_memory_file_system(drive_e, "1m");
    if (!why.empty()) GTEST_SKIP() << why;
    std::string content(300000, 'c');
    write_file(drive_c + "/big.bin", content);
    // C and E are on different file systems, so a rename cannot join them. The move has to copy
    // the file and then remove the source.
    EXPECT_EQ(host_move_file("C:\\big.bin", "E:\\big.bin"), 0) << host_last_error_text();
    EXPECT_FALSE(exists(drive_c + "/big.bin"));
    EXPECT_EQ(read_file(drive_e + "/big.bin"), content);
    umount(drive_e.c_str());
}

TEST_F(HostFiles, ListingNamesEveryEntryOnce) {
    mkdir((drive_c + "/List").c_str(), 0755);
    mkdir((drive_c + "/List/Sub").c_str(), 0755);
    write_file(drive_c + "/List/a.txt", "");
    std::set<std::string> seen;
    auto visit = [](const char* name, bool is_folder, void* user) {
        static_cast<std::set<std::string>*>(user)->insert(std::string(name) +
                                                           (is_folder ? "/" : ""));
    };
    // "list" finds the folder List. Folders arrive with true, and visit marks them with a trailing
    // "/".
    ASSERT_EQ(host_list_directory("C:\\list", visit, &seen), 0);
    EXPECT_EQ(seen, (std::set<std::string>{"Sub/", "a.txt"}));
    ASSERT_EQ(host_set_cwd("C:\\List\\Sub"), 0);
    seen.clear();
    // An empty path lists the current folder. Sub is empty, so the empty set also shows that "."
    // and ".." are never reported.
    ASSERT_EQ(host_list_directory("", visit, &seen), 0);
    EXPECT_TRUE(seen.empty());
    // Listing a missing folder returns -1 without calling visit.
    EXPECT_EQ(host_list_directory("C:\\none", visit, &seen), -1);
}

} // namespace
