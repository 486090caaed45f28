// The system root as a Wine prefix: a new root made as Wine makes one, the registry kept in the
// prefix's own files, a running Wine server refused, and Wine itself starting in a prefix the
// installer made and finding what it wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host_fixture.h"
#include "platform/host.h"

namespace {

// A root that is left to the layer to make, without the older layout the other tests ask for.
class WinePrefix : public PrefixFixture {
protected:
    // Runs a shell command with WINEPREFIX set to the prefix; its output.
    std::string run(const std::string& command, int* status = nullptr) {
        std::string line = "WINEPREFIX='" + prefix + "' " + command + " 2>&1";
        FILE* pipe = popen(line.c_str(), "r");
        std::string out;
        char block[4096];
        size_t count;
        while (pipe && (count = fread(block, 1, sizeof block, pipe)) > 0) out.append(block, count);
        int result = pipe ? pclose(pipe) : -1;
        if (status) *status = result;
        return out;
    }
};

std::string link_target(const std::string& path) {
    char target[512];
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    return length < 0 ? "" : std::string(target, size_t(length));
}

std::string programs_folder() {
    host_reg_key key;
    char value[HOST_PATH_MAX] = {};
    if (host_reg_open_key(HOST_REG_CURRENT_USER,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", &key) != 0 ||
        host_reg_get_string(&key, "Programs", value, sizeof value) != 0)
        return std::string("<") + host_last_error_text() + ">";
    return value;
}

} // namespace

TEST_F(WinePrefix, NewRootIsMadeAsAPrefix) {
    char windows[HOST_PATH_MAX];
    ASSERT_EQ(host_windows_directory(windows, sizeof windows), 0) << host_last_error_text();
    EXPECT_STREQ(windows, "C:\\windows");
    EXPECT_EQ(link_target(prefix + "/dosdevices/c:"), "../drive_c");
    EXPECT_EQ(link_target(prefix + "/dosdevices/z:"), "/");
    EXPECT_TRUE(exists(prefix + "/drive_c/windows"));
    EXPECT_FALSE(exists(prefix + "/drives"));
    EXPECT_EQ(host_drive_offered('C'), 1);
    EXPECT_EQ(host_drive_exists('Z'), 1);
    EXPECT_EQ(host_drive_offered('Z'), 0);

    // The Programs folder is the one the new registry names, and it exists.
    std::string programs = programs_folder();
    ASSERT_EQ(programs.rfind("C:\\users\\", 0), 0u) << programs;
    EXPECT_EQ(host_path_type(programs.c_str()), HOST_PATH_FOLDER);
    // The user's registry file is written with the first change.
    host_reg_key key;
    ASSERT_EQ(host_reg_create_key(HOST_REG_CURRENT_USER, "Software\\Maker", &key, nullptr), 0);
    std::string user = read_file(prefix + "/user.reg");
    EXPECT_EQ(user.rfind("WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n", 0), 0u)
        << user;
    EXPECT_NE(user.find("\"Programs\"=\"C:\\\\users\\\\"), std::string::npos) << user;
}

TEST_F(WinePrefix, WineprefixNamesTheRootWithoutSetupRoot) {
    unsetenv("SETUP_ROOT");
    setenv("WINEPREFIX", prefix.c_str(), 1);
    char windows[HOST_PATH_MAX];
    int result = host_windows_directory(windows, sizeof windows);
    unsetenv("WINEPREFIX");
    ASSERT_EQ(result, 0) << host_last_error_text();
    EXPECT_TRUE(exists(prefix + "/dosdevices/c:"));
}

TEST_F(WinePrefix, RegistryGoesToThePrefixFilesAndKeepsTheRest) {
    // A prefix as Wine left it: its files, with keys of other programs.
    mkdir(prefix.c_str(), 0755);
    mkdir((prefix + "/drive_c").c_str(), 0755);
    mkdir((prefix + "/dosdevices").c_str(), 0755);
    ASSERT_EQ(symlink("../drive_c", (prefix + "/dosdevices/c:").c_str()), 0);
    std::string system = read_file(std::string(WINE_DATA_DIR) + "/system.reg");
    std::string user = read_file(std::string(WINE_DATA_DIR) + "/user.reg");
    write_file(prefix + "/system.reg", system);
    write_file(prefix + "/user.reg", user);

    EXPECT_EQ(programs_folder(), "C:\\users\\root\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs");
    host_reg_key key;
    int created = 0;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Maker\\\xdc" "ber Spiel", &key, &created), 0)
        << host_last_error_text();
    EXPECT_EQ(created, 1);
    ASSERT_EQ(host_reg_set_string(&key, "Path", "C:\\Spiele\\\xdc" "ber"), 0) << host_last_error_text();
    std::string written = read_file(prefix + "/system.reg");
    // Escaped as Wine escapes: four digits where a hexadecimal digit follows.
    EXPECT_NE(written.find("[SOFTWARE\\\\Maker\\\\\\x00dcber Spiel]"), std::string::npos) << written;
    EXPECT_NE(written.find("\"Path\"=\"C:\\\\Spiele\\\\\\x00dcber\""), std::string::npos) << written;
    EXPECT_EQ(read_file(prefix + "/user.reg"), user);
    EXPECT_FALSE(exists(prefix + "/system.reg.new"));

    char value[64];
    ASSERT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE, "software\\maker\\\xfc" "ber spiel", &key), 0);
    ASSERT_EQ(host_reg_get_string(&key, "PATH", value, sizeof value), 0) << host_last_error_text();
    EXPECT_STREQ(value, "C:\\Spiele\\\xdc" "ber");
    // Values have no length limit, as in the older layout.
    std::string long_value(5000, '\xe9');
    ASSERT_EQ(host_reg_set_string(&key, "Long", long_value.c_str()), 0) << host_last_error_text();
    std::string read_back(6000, 0);
    ASSERT_EQ(host_reg_get_string(&key, "Long", read_back.data(), read_back.size()), 0);
    EXPECT_EQ(read_back.c_str(), long_value);
    // A string Windows-1252 cannot hold is reported, not mangled.
    ASSERT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE, "Software\\Test Maker\\Game", &key), 0);
    EXPECT_EQ(host_reg_get_string(&key, "\xfc\x80\x8c", value, sizeof value), -1);
    EXPECT_EQ(host_reg_get_string(&key, "Path", value, sizeof value), 0);
    int subkeys = -1, values = -1;
    ASSERT_EQ(host_reg_query_info(&key, &subkeys, &values), 0);
    EXPECT_EQ(subkeys, 1);
    EXPECT_EQ(values, 9);

    // Deleting the key and the empty parent leaves the file as it was, but for the stamp of
    // nothing: the keys of other programs are untouched.
    ASSERT_EQ(host_reg_delete_key(HOST_REG_LOCAL_MACHINE, "Software\\Maker"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_EMPTY);
    ASSERT_EQ(host_reg_delete_key(HOST_REG_LOCAL_MACHINE, "Software\\Maker\\\xdc" "ber Spiel"), 0);
    ASSERT_EQ(host_reg_delete_key(HOST_REG_LOCAL_MACHINE, "Software\\Maker"), 0);
    EXPECT_EQ(read_file(prefix + "/system.reg"), system);
}

TEST_F(WinePrefix, RunningWineServerStopsEveryChange) {
    char windows[HOST_PATH_MAX];
    ASSERT_EQ(host_windows_directory(windows, sizeof windows), 0);
    int status = 0;
    run("wineserver -p >/dev/null", &status);
    ASSERT_EQ(status, 0);
    host_reg_key key;
    int result = host_reg_create_key(HOST_REG_LOCAL_MACHINE, "Software\\Maker", &key, nullptr);
    int error = host_last_error();
    std::string text = host_last_error_text();
    run("wineserver -k");
    run("wineserver -w");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, HOST_ERROR_BUSY);
    EXPECT_NE(text.find("wineserver -k"), std::string::npos) << text;
    EXPECT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "Software\\Maker", &key, nullptr), 0)
        << host_last_error_text();
}

TEST_F(WinePrefix, WineStartsInAPrefixTheLayerMadeAndKeepsItsKeys) {
    host_reg_key key;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "Software\\Maker\\Game", &key, nullptr), 0)
        << host_last_error_text();
    ASSERT_EQ(host_reg_set_string(&key, "Path", "C:\\Games\\\xdc" "ber"), 0);
    int status = 0;
    std::string out = run("wine reg query 'HKLM\\Software\\Maker\\Game' /v Path", &status);
    run("wineserver -w");
    EXPECT_EQ(status, 0) << out;
    // The console shows the value in its own code page.
    EXPECT_NE(out.find("REG_SZ    C:\\Games\\"), std::string::npos) << out;
    // Wine completed the prefix and wrote the registry back with the key in it.
    EXPECT_TRUE(exists(prefix + "/drive_c/windows/system32"));
    std::string system = read_file(prefix + "/system.reg");
    EXPECT_NE(system.find("[Software\\\\Maker\\\\Game]"), std::string::npos);
    EXPECT_NE(system.find("\"Path\"=\"C:\\\\Games\\\\\\x00dcber\""), std::string::npos);
}
