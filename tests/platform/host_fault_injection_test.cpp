// The testing seam of the host layer: SETUP_FAULT makes the Nth mutating operation fail with
// the reason it names, every kind of change is counted once, and reads are not.
#include "host_fixture.h"
#include "platform/host_testing.h"

#include <cstdlib>

namespace {

// Each test sets SETUP_FAULT through inject, and re-reading the environment afterwards is what
// makes the host layer apply it.
class HostFaults : public HostFixture {
  protected:
    // Clearing the variable and re-reading before the base teardown keeps the faults from reaching
    // the next test, or the base teardown's own calls.
    void TearDown() override {
        unsetenv("SETUP_FAULT");
        host_testing_read_environment();
        HostFixture::TearDown();
    }
    void inject(const char* faults) {
        setenv("SETUP_FAULT", faults, 1);
        host_testing_read_environment();
    }
};

TEST_F(HostFaults, TheNamedOperationsFailWithTheirReasonsAndTheOthersRun) {
    // The counted operations run as follows: 1 makes C:\one, 2 fails as a full disk, 3 (key
    // creation) fails with IO, the open that follows is a read and takes no number, 4 creates the
    // key, 5 fails with ACCESS, and 6 removes the folder.
    inject("2:enospc,3:eio,5:eacces");
    EXPECT_EQ(host_make_directory("C:\\one"), 0);
    EXPECT_EQ(host_make_directory("C:\\two"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_DISK_FULL);
    EXPECT_FALSE(exists(drive_c + "/two"));
    host_reg_key key;
    EXPECT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Maker", &key, nullptr), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_IO);
    // The open is a read and is not counted. It fails because the injected fault stopped the
    // creation before it.
    EXPECT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Maker", &key), -1);
    EXPECT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Maker", &key, nullptr), 0);
    EXPECT_EQ(host_remove_directory("C:\\one"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    EXPECT_TRUE(exists(drive_c + "/one"));
    EXPECT_EQ(host_remove_directory("C:\\one"), 0);
    // Failed operations take their number as well, so the six changes count six even though three
    // of them failed.
    EXPECT_EQ(host_testing_operations(), 6);
}

TEST_F(HostFaults, EveryKindOfChangeIsCountedOnceAndReadsAreNot) {
    // A fault numbered 1000 lies past every operation here, so nothing fails and the counter can
    // be read.
    inject("1000:eio");
    host_shell_init();
    ASSERT_EQ(host_make_directory("C:\\dir"), 0);
    FILE* file = host_fopen("C:\\dir\\a.txt", "wt"); // the creation, and one write at the close
    ASSERT_NE(file, nullptr);
    fputs("line\n", file);
    fclose(file);
    ASSERT_EQ(host_move_file("C:\\dir\\a.txt", "C:\\dir\\b.txt"), 0);
    ASSERT_EQ(host_mark_executable("C:\\dir\\b.txt"), 0);
    host_shortcut link = {};
    link.target = "C:\\dir\\b.txt";
    ASSERT_EQ(host_create_shortcut("C:\\dir\\b.lnk", &link), 0);
    ASSERT_EQ(host_delete_file("C:\\dir\\b.lnk"), 0);
    ASSERT_EQ(host_delete_file("C:\\dir\\b.txt"), 0);
    ASSERT_EQ(host_remove_directory("C:\\dir"), 0);
    host_reg_key key;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Maker", &key, nullptr), 0);
    ASSERT_EQ(host_reg_set_string(&key, "Name", "value"), 0);
    ASSERT_EQ(host_reg_delete_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Maker"), 0);
    // Twelve changes, one for each: the folder, the file's creation, its write at the close, move,
    // mark executable, shortcut, the two deletes, the folder removal, key creation, value and key
    // deletion.
    EXPECT_EQ(host_testing_operations(), 12);

    char value[16];
    host_path_type("C:\\dir");
    host_reg_open_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE", &key);
    host_reg_get_string(&key, "Name", value, sizeof value);
    if (FILE* read = host_fopen("C:\\WINDOWS\\none.txt", "rb")) fclose(read);
    // A type check, a key open, a value read and an open for reading of a missing file all leave
    // the count where it was.
    EXPECT_EQ(host_testing_operations(), 12);
}

} // namespace
