// The Windows host layer's files, folders, paths and the installation medium's reader, on the
// real file system: the system's error numbers come through unchanged.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_win32_fixture.h"

namespace {

// Gives "(refused)" on failure, so a mismatch prints a readable value instead of whatever the
// unwritten buffer holds.
std::string full(const std::string& path) {
    char out[HOST_PATH_MAX];
    return host_from_windows_path(path.c_str(), out, sizeof out) == 0 ? out : "(refused)";
}

// A drive letter that names no drive on this machine.
char missing_drive() {
    // Bit n of the mask is drive 'A' + n, and the shift binds tighter than the &, so 'Q' tests bit
    // 16; 0 comes back when Q to Y are all in use.
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; letter++)
        if (!(drives >> (letter - 'A') & 1)) return letter;
    return 0;
}

} // namespace

TEST_F(WinHost, PathsPassThroughInTheirFullForm) {
    // Traced: the drive letter is raised to C, forward slashes become backslashes, "." drops out,
    // "b/.." cancels and the trailing separator goes, leaving C:\a\c.
    EXPECT_EQ(full("c:/a/./b/../c\\"), "C:\\a\\c");
    EXPECT_EQ(full(folder + "\\x\\..\\Y"), folder + "\\Y");
    char out[HOST_PATH_MAX];
    ASSERT_EQ(host_to_windows_path((folder + "/z").c_str(), out, sizeof out), 0);
    EXPECT_EQ(std::string(out), folder + "\\z");
    // A reserved device name, a forbidden character, a trailing dot, a step above the drive root
    // and a network share are each refused with the same code.
    for (const char* refused : {"C:\\CON", "C:\\a|b", "C:\\x.", "C:\\..", "\\\\server\\share\\x"}) {
        EXPECT_EQ(host_from_windows_path(refused, out, sizeof out), -1) << refused;
        EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_NAME) << refused;
    }
    char letter = missing_drive();
    ASSERT_NE(letter, 0);
    std::string elsewhere = std::string(1, letter) + ":\\x";
    EXPECT_EQ(host_from_windows_path(elsewhere.c_str(), out, sizeof out), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_DRIVE);
    EXPECT_EQ(host_drive_exists(letter), 0);
    EXPECT_EQ(host_drive_exists('c'), 1);
    // The name passed does not decide the result: the path that comes back is this test program's
    // own.
    ASSERT_EQ(host_program_path("whatever", out, sizeof out), 0);
    EXPECT_NE(std::string(out).find("host_win32_tests.exe"), std::string::npos) << out;
}

TEST_F(WinHost, TextModeWritesWindowsLineEndsAndReadsThemBack) {
    std::string file = path("text.txt");
    // Text mode turns each "\n" into "\r\n" on the way out, and reading with "r" turns it back, as
    // the fgets below shows.
    FILE* out = host_fopen(file.c_str(), "wt");
    ASSERT_NE(out, nullptr) << host_last_error_text();
    fputs("one\ntwo\n", out);
    fclose(out);
    EXPECT_EQ(read_file(file), "one\r\ntwo\r\n");
    FILE* in = host_fopen(file.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char line[16];
    ASSERT_NE(fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "one\n");
    fclose(in);
    // Appending keeps what is there; binary mode writes the bytes as given.
    FILE* append = host_fopen(file.c_str(), "ab");
    ASSERT_NE(append, nullptr);
    fputs("3\n", append);
    fclose(append);
    EXPECT_EQ(read_file(file), "one\r\ntwo\r\n3\n");
    // "rw" is not a mode string the C library knows, and it is refused as a bad argument rather
    // than as a file failure.
    EXPECT_EQ(host_fopen(file.c_str(), "rw"), nullptr);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(host_fopen(path("missing.txt").c_str(), "rb"), nullptr);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    // Opening a folder as a file fails with the access error the system reports, not with
    // not-found.
    EXPECT_EQ(host_fopen(folder.c_str(), "rb"), nullptr);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
}

TEST_F(WinHost, FolderOperationsTellTheirFailuresApart) {
    std::string made = path("made");
    EXPECT_EQ(host_make_directory(made.c_str()), 0);
    EXPECT_EQ(host_path_type(made.c_str()), HOST_PATH_FOLDER);
    // Each failure below has its own code: existing folder, missing parent, folder with content,
    // file given as folder, folder given as file.
    EXPECT_EQ(host_make_directory(made.c_str()), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_EXISTS);
    EXPECT_EQ(host_make_directory(path("no\\such").c_str()), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_PATH_NOT_FOUND);
    write_file(path("made\\f.txt"), "x");
    EXPECT_EQ(host_path_type(path("made\\f.txt").c_str()), HOST_PATH_FILE);
    EXPECT_EQ(host_remove_directory(made.c_str()), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_EMPTY);
    EXPECT_EQ(host_remove_directory(path("made\\f.txt").c_str()), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_DIRECTORY);
    EXPECT_EQ(host_delete_file(made.c_str()), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    EXPECT_EQ(host_delete_file(path("made\\f.txt").c_str()), 0);
    EXPECT_EQ(host_remove_directory(made.c_str()), 0);
    EXPECT_EQ(host_path_type(made.c_str()), HOST_PATH_NONE);
}

TEST_F(WinHost, MovesReplaceFilesButNeitherReadOnlyTargetsNorFolders) {
    write_file(path("a"), "new");
    write_file(path("b"), "old");
    // The move replaces "b" although it exists, and "a" is gone afterwards.
    ASSERT_EQ(host_move_file(path("a").c_str(), path("b").c_str()), 0) << host_last_error_text();
    EXPECT_EQ(read_file(path("b")), "new");
    EXPECT_FALSE(exists(path("a")));
    write_file(path("c"), "kept");
    SetFileAttributesA(path("b").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(host_move_file(path("c").c_str(), path("b").c_str()), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    EXPECT_EQ(read_file(path("c")), "kept");
    // A read-only file is neither opened for writing nor deleted, but it can be read and moved.
    EXPECT_EQ(host_fopen(path("b").c_str(), "wb"), nullptr);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    EXPECT_EQ(host_delete_file(path("b").c_str()), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    // "d" stays read-only; TearDown clears the attribute before deleting it.
    EXPECT_EQ(host_move_file(path("b").c_str(), path("d").c_str()), 0);
    CreateDirectoryA(path("sub").c_str(), nullptr);
    EXPECT_EQ(host_move_file(path("sub").c_str(), path("sub2").c_str()), -1);
    EXPECT_TRUE(exists(path("sub")));
}

TEST_F(WinHost, CurrentFolderListingAndRelativeNames) {
    // TearDown puts back the folder that was current before the test.
    ASSERT_EQ(host_set_cwd(folder.c_str()), 0);
    char cwd[HOST_PATH_MAX];
    ASSERT_EQ(host_get_cwd(cwd, sizeof cwd), 0);
    EXPECT_EQ(std::string(cwd), folder);
    EXPECT_EQ(host_get_cwd(cwd, 4), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_BUFFER_TOO_SMALL);
    // A relative name is resolved against the current folder just set, so the file lands in the
    // test's folder.
    FILE* relative = host_fopen("rel.txt", "wb");
    ASSERT_NE(relative, nullptr);
    fclose(relative);
    CreateDirectoryA(path("Sub").c_str(), nullptr);
    std::vector<std::string> names;
    auto visit = [](const char* name, bool is_folder, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(std::string(name) +
                                                                (is_folder ? "/" : ""));
    };
    // An empty name lists the current folder; the sort removes any reliance on the system's order,
    // and "." and ".." are not reported.
    ASSERT_EQ(host_list_directory("", visit, &names), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Sub/", "rel.txt"}));
    EXPECT_EQ(host_list_directory(path("none").c_str(), visit, &names), -1);
}

TEST_F(WinHost, TheMediumIsReadInBlocksWithATimeLimit) {
    // 600000 bytes in 8192-byte blocks make 73 full blocks (598016 bytes) and a last read of 1984,
    // so a short final block is covered.
    std::string data(600000, 0);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = char(i * 7 % 251);
    write_file(path("medium.bin"), data);
    host_source* source = host_source_open(path("medium.bin").c_str());
    ASSERT_NE(source, nullptr) << host_last_error_text();
    std::string read;
    char block[8192];
    for (;;) {
        // The last argument is the time limit each read is given; 0 marks the end and a negative
        // count a failure.
        long count = host_source_read(source, block, sizeof block, 5000);
        ASSERT_GE(count, 0) << host_last_error_text();
        if (count == 0) break;
        read.append(block, size_t(count));
    }
    EXPECT_EQ(read, data);
    host_source_close(source);
    EXPECT_EQ(host_source_open(folder.c_str()), nullptr);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    EXPECT_EQ(host_source_open(path("none").c_str()), nullptr);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
}

TEST_F(WinHost, FreeSpaceIsTheDrivesOwnUnlessAFigureStandsIn) {
    uint64_t bytes = 0;
    ASSERT_EQ(host_drive_free_space('C', &bytes), 0) << host_last_error_text();
    ULARGE_INTEGER available;
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &available, nullptr, nullptr));
    // Other programs write meanwhile; the figures agree to a few megabytes.
    uint64_t difference =
        bytes > available.QuadPart ? bytes - available.QuadPart : available.QuadPart - bytes;
    // The host's figure may drift from the system's by up to 64 << 20 bytes, that is 64 MiB,
    // before the test fails.
    EXPECT_LT(difference, uint64_t(64) << 20);
    // Set with a lower-case letter and read with an upper-case one; 5000000000 exceeds 32 bits, so
    // the 64-bit width is exercised too.
    ASSERT_EQ(host_set_free_space_override('c', 5000000000ll), 0);
    ASSERT_EQ(host_drive_free_space('C', &bytes), 0);
    EXPECT_EQ(bytes, 5000000000ull);
    char letter = missing_drive();
    EXPECT_EQ(host_drive_free_space(letter, &bytes), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_DRIVE);
}
