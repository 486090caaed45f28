// Drives and the platform facts the installer relies on: which letters exist, their free
// space in 64 bits and the test hooks that fake it.
#include "host_fixture.h"
#include "platform/host_testing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

class HostDrives : public HostFixture {};

TEST_F(HostDrives, LettersExistWithTheirFolders) {
    EXPECT_EQ(host_drive_exists('C'), 1);
    EXPECT_EQ(host_drive_exists('z'), 1);
    EXPECT_EQ(host_drive_exists('A'), 0);
    EXPECT_EQ(host_drive_exists('D'), 0);
    EXPECT_EQ(host_drive_exists('?'), 0);
    mkdir(host("cdrom").c_str(), 0755);
    ASSERT_EQ(symlink(host("cdrom").c_str(), (root + "/drives/d").c_str()), 0);
    ASSERT_EQ(symlink(host("gone").c_str(), (root + "/drives/e").c_str()), 0);
    EXPECT_EQ(host_drive_exists('D'), 1);
    EXPECT_EQ(host_drive_exists('E'), 0);
    uint64_t bytes = 1;
    EXPECT_EQ(host_drive_free_space('E', &bytes), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_DRIVE);
    EXPECT_EQ(bytes, 0u);
}

TEST_F(HostDrives, FreeSpaceIsThe64BitFigureOfTheFileSystem) {
    uint64_t bytes = 0;
    ASSERT_EQ(host_drive_free_space('c', &bytes), 0);
    struct statvfs info;
    ASSERT_EQ(statvfs(drive_c.c_str(), &info), 0);
    uint64_t expected = uint64_t(info.f_bavail) * info.f_frsize;
    // Other processes write meanwhile; the figures agree to within a few megabytes.
    EXPECT_NEAR(double(bytes), double(expected), 64.0 * 1024 * 1024);
}

TEST_F(HostDrives, FreeSpaceCanBeFakedForTests) {
    setenv("SETUP_FREE_SPACE", "c=150000000, Z=0,x=bad,D=7", 1);
    host_testing_read_environment();
    uint64_t bytes = 0;
    ASSERT_EQ(host_drive_free_space('C', &bytes), 0);
    EXPECT_EQ(bytes, 150000000u);
    ASSERT_EQ(host_drive_free_space('Z', &bytes), 0);
    EXPECT_EQ(bytes, 0u);
    // A figure for a drive that does not exist does not make it exist.
    EXPECT_EQ(host_drive_free_space('D', &bytes), -1);

    // The function's override replaces the variable's figure; beyond 4 GB nothing wraps.
    ASSERT_EQ(host_set_free_space_override('c', int64_t(5) << 32), 0);
    ASSERT_EQ(host_drive_free_space('C', &bytes), 0);
    EXPECT_EQ(bytes, uint64_t(5) << 32);
    EXPECT_EQ(host_set_free_space_override('!', 1), -1);
}

TEST_F(HostDrives, AFakedFigureFillsUpLikeADisk) {
    ASSERT_EQ(host_set_free_space_override('C', 1000), 0);
    std::string block(600, 'b');
    FILE* file = host_fopen("C:\\first.bin", "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fwrite(block.data(), 1, block.size(), file), block.size());
    EXPECT_EQ(fflush(file), 0);
    uint64_t bytes = 0;
    ASSERT_EQ(host_drive_free_space('C', &bytes), 0);
    EXPECT_EQ(bytes, 400u);
    fwrite(block.data(), 1, block.size(), file);
    errno = 0;
    EXPECT_NE(fflush(file), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_NE(ferror(file), 0);
    fclose(file);
    EXPECT_EQ(read_file(drive_c + "/first.bin"), block);

    // Text streams count the same way; reading counts nothing.
    file = host_fopen("C:\\log.txt", "wt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fputs(std::string(399, 't').c_str(), file) >= 0 && fflush(file) == 0, true);
    fputs("\n", file); // two bytes on the disk: CR LF
    EXPECT_NE(fflush(file), 0);
    fclose(file);
    file = host_fopen("C:\\first.bin", "rb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    // A new figure starts afresh.
    ASSERT_EQ(host_set_free_space_override('C', 1000), 0);
    ASSERT_EQ(host_drive_free_space('C', &bytes), 0);
    EXPECT_EQ(bytes, 1000u);
}

TEST_F(HostDrives, TheWindowsFoldersExistFromTheStart) {
    char windows[HOST_PATH_MAX];
    ASSERT_EQ(host_windows_directory(windows, sizeof windows), 0);
    EXPECT_STREQ(windows, "C:\\WINDOWS");
    EXPECT_EQ(host_path_type(windows), HOST_PATH_FOLDER);
    EXPECT_EQ(host_path_type("C:\\WINDOWS\\Start Menu\\Programs"), HOST_PATH_FOLDER);
    char small[5];
    EXPECT_EQ(host_windows_directory(small, sizeof small), -1);

    // The version is one on which the installer's administrator check does not apply.
    host_version version;
    host_get_version(&version);
    EXPECT_NE(version.platform, HOST_PLATFORM_NT);
    EXPECT_EQ(host_is_administrator(), 1);
    EXPECT_GT(host_total_memory(), uint64_t(1) << 20);
}

TEST_F(HostDrives, ARelativeRootIsTakenFromTheFolderCurrentAtFirstUse) {
    ASSERT_EQ(chdir(temp.c_str()), 0);
    setenv("SETUP_ROOT", "relative-root", 1);
    ASSERT_EQ(host_drive_exists('C'), 1);
    EXPECT_TRUE(exists(host("relative-root/drives/c/WINDOWS")));
    ASSERT_EQ(host_set_cwd("C:\\WINDOWS"), 0);
    EXPECT_EQ(host_drive_exists('C'), 1);
    char cwd[HOST_PATH_MAX];
    ASSERT_EQ(host_get_cwd(cwd, sizeof cwd), 0);
    EXPECT_STREQ(cwd, "C:\\WINDOWS");
}

} // namespace
