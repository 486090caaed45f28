// The Windows host layer's registry on the real registry, in a key of each test's own below
// HKEY_CURRENT_USER (the installer writes below HKEY_LOCAL_MACHINE the same way).
#include <windows.h>

#include <string>

#include "host_win32_fixture.h"

TEST_F(WinHost, CreatingTellsNewKeysFromExistingOnes) {
    host_reg_key made;
    int created = -1;
    // The trailing backslash is dropped from the stored path, as the check on made.path shows.
    std::string deep = key + "\\Maker\\Game\\";
    ASSERT_EQ(host_reg_create_key(HOST_REG_CURRENT_USER, deep.c_str(), &made, &created), 0)
        << host_last_error_text();
    // The first call makes the key and reports 1; the second finds it and reports 0.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(std::string(made.path), key + "\\Maker\\Game");
    ASSERT_EQ(host_reg_create_key(HOST_REG_CURRENT_USER, deep.c_str(), &made, &created), 0);
    EXPECT_EQ(created, 0);
    host_reg_key opened;
    // Registry names ignore case, so "maker" opens the key made as "Maker".
    EXPECT_EQ(host_reg_open_key(HOST_REG_CURRENT_USER, (key + "\\maker").c_str(), &opened), 0);
    EXPECT_EQ(host_reg_open_key(HOST_REG_CURRENT_USER, (key + "\\None").c_str(), &opened), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    // The doubled backslash leaves an empty name between "a" and "b", which is refused; a null
    // created pointer is accepted.
    EXPECT_EQ(
        host_reg_create_key(HOST_REG_CURRENT_USER, (key + "\\a\\\\b").c_str(), &made, nullptr), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_NAME);
    // The machine's part, where the installer writes, exists and can be read.
    EXPECT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE,
                                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", &opened),
              0);
}

TEST_F(WinHost, StringValuesRoundTripAndOtherKindsAreNotRead) {
    host_reg_key made;
    ASSERT_EQ(host_reg_create_key(HOST_REG_CURRENT_USER, key.c_str(), &made, nullptr), 0);
    ASSERT_EQ(host_reg_set_string(&made, "Path", "C:\\GAMES\\x.exe"), 0);
    // A null name writes the key's default value, which "" reads back below.
    ASSERT_EQ(host_reg_set_string(&made, nullptr, "default"), 0);
    char value[64];
    // "path" finds the value written as "Path".
    ASSERT_EQ(host_reg_get_string(&made, "path", value, sizeof value), 0);
    EXPECT_STREQ(value, "C:\\GAMES\\x.exe");
    ASSERT_EQ(host_reg_get_string(&made, "", value, sizeof value), 0);
    EXPECT_STREQ(value, "default");
    // Five bytes cannot hold the 14 characters of the path and its terminator.
    EXPECT_EQ(host_reg_get_string(&made, "Path", value, 5), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(host_reg_get_string(&made, "Missing", value, sizeof value), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    // A line break in the text is refused as a bad argument.
    EXPECT_EQ(host_reg_set_string(&made, "Two", "line\nbreak"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_ARGUMENT);
    // A number written by another program is kept and counted, not read as text.
    HKEY raw;
    // Written through the system directly, behind the host layer, with only the right to set
    // values.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &raw), ERROR_SUCCESS);
    DWORD number = 7;
    RegSetValueExA(raw, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof number);
    RegCloseKey(raw);
    EXPECT_EQ(host_reg_get_string(&made, "Number", value, sizeof value), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_SUPPORTED);
    int subkeys = -1, values = -1;
    ASSERT_EQ(host_reg_query_info(&made, &subkeys, &values), 0);
    EXPECT_EQ(subkeys, 0);
    // Three values: Path, the default value and Number; no subkeys yet.
    EXPECT_EQ(values, 3);
    EXPECT_EQ(host_reg_delete_value(&made, "Path"), 0);
    // Deleting twice fails the second time with not-found.
    EXPECT_EQ(host_reg_delete_value(&made, "Path"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
}

TEST_F(WinHost, KeysWithSubkeysAreNotDeletedAndSubkeysAreListed) {
    host_reg_key parent, child;
    ASSERT_EQ(host_reg_create_key(HOST_REG_CURRENT_USER, (key + "\\B").c_str(), &child, nullptr),
              0);
    ASSERT_EQ(host_reg_create_key(HOST_REG_CURRENT_USER, (key + "\\A").c_str(), &child, nullptr),
              0);
    ASSERT_EQ(host_reg_open_key(HOST_REG_CURRENT_USER, key.c_str(), &parent), 0);
    char name[16];
    // The system lists subkeys in its own order (by name), not in the order they were made.
    ASSERT_EQ(host_reg_enum_key(&parent, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "A");
    ASSERT_EQ(host_reg_enum_key(&parent, 1, name, sizeof name), 0);
    EXPECT_STREQ(name, "B");
    // Index 2 is past the two subkeys and marks the end of the listing.
    EXPECT_EQ(host_reg_enum_key(&parent, 2, name, sizeof name), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    // A key with subkeys is refused, so they are removed one by one first.
    EXPECT_EQ(host_reg_delete_key(HOST_REG_CURRENT_USER, key.c_str()), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_EMPTY);
    EXPECT_EQ(host_reg_delete_key(HOST_REG_CURRENT_USER, (key + "\\A").c_str()), 0);
    EXPECT_EQ(host_reg_delete_key(HOST_REG_CURRENT_USER, (key + "\\B").c_str()), 0);
    EXPECT_EQ(host_reg_delete_key(HOST_REG_CURRENT_USER, key.c_str()), 0);
    // The key is gone, so a second delete finds nothing.
    EXPECT_EQ(host_reg_delete_key(HOST_REG_CURRENT_USER, key.c_str()), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    // An empty path names no subkey below HKEY_CURRENT_USER and is refused with the access error.
    EXPECT_EQ(host_reg_delete_key(HOST_REG_CURRENT_USER, ""), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
}
