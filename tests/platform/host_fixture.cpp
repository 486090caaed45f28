// A fresh system root for every test of the host layer (see host_fixture.h).
#include "host_fixture.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// With FTW_DEPTH the walk reaches every entry before its folder, so remove() finds each folder
// empty. A nonzero result stops the walk.
int remove_entry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

} // namespace

void HostFixture::SetUp() {
    char pattern[] = "/tmp/host_test_XXXXXX";
    // mkdtemp fills in the XXXXXX in place, and realpath resolves any links in /tmp so paths built
    // from temp match the paths the layer resolves.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(pattern, resolved), nullptr);
    temp = resolved;
    root = temp + "/root";
    drive_c = root + "/drives/c";
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd = cwd;
    // The root must be set before the first host call. Clearing SETUP_FREE_SPACE keeps faked
    // figures from carrying over between tests.
    setenv("SETUP_ROOT", root.c_str(), 1);
    unsetenv("SETUP_FREE_SPACE");
    // The first call makes the root, drive C and the Windows folders.
    char windows[HOST_PATH_MAX];
    ASSERT_EQ(host_windows_directory(windows, sizeof windows), 0) << host_last_error_text();
}

void HostFixture::TearDown() {
    // A figure of -1 removes any override, so no faked figure outlives its test.
    for (char letter = 'A'; letter <= 'Z'; letter++) host_set_free_space_override(letter, -1);
    EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
    // FTW_PHYS removes links such as drives/d themselves without following them into their
    // targets.
    nftw(temp.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string HostFixture::host(const std::string& relative) const { return temp + "/" + relative; }

void HostFixture::write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::string HostFixture::read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool HostFixture::exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

void PrefixFixture::SetUp() {
    HostFixture::SetUp();
    // The prefix sits inside temp, so the base teardown deletes it along with the rest.
    prefix = host("prefix");
    unsetenv("SETUP_ROOT_LAYOUT");
    setenv("SETUP_ROOT", prefix.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
}

void PrefixFixture::TearDown() {
    // The "drives" layout is set back before the base teardown, ready for the tests that use it.
    setenv("SETUP_ROOT_LAYOUT", "drives", 1);
    HostFixture::TearDown();
}
