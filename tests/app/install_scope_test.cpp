// The removal rules one installation obeys, asked directly: which paths and keys named in a log
// it may remove, on a machine where every one of them exists and could be removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/install_scope.h"
#include "platform/host_registry.h"
#include "tests/app/install_machine.h"

namespace {

struct InstallScope : InstallMachine {
    install_scope scope;
    // Receives the full path the scope worked out for the last file or folder asked about; the
    // drive letter comes back upper-case while the rest keeps the letter case it was given in.
    char full[HOST_PATH_MAX];

    // Drive C gets the destination with a subfolder, a sibling whose name starts with the
    // destination's, an unrelated folder and a shortcut folder below the start menu's Programs
    // folder.
    void SetUp() override {
        InstallMachine::SetUp();
        add_drive('C', 1000000000);
        for (const char* folder : {"GAMES/Courier/data", "GAMES/Courier2", "Other",
                                   "WINDOWS/Start Menu/Programs/Lantern Games"})
            std::filesystem::create_directories(c(folder));
        // The Programs shell folder is set before install_scope_init runs, and the first test
        // expects the shortcut folder below it to count as this installation's.
        host_reg_key key;
        ASSERT_EQ(host_reg_create_key(HOST_REG_CURRENT_USER,
                                      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                      &key, nullptr), 0);
        ASSERT_EQ(host_reg_set_string(&key, "Programs", "C:\\WINDOWS\\Start Menu\\Programs"), 0);
        // install_scope_init returns 1 when it succeeds; every test below uses this destination
        // and log.
        ASSERT_EQ(install_scope_init(&scope, "C:\\GAMES\\Courier", "C:\\GAMES\\Courier\\uninst.log"), 1);
    }
    // Both helpers pass the shared `full` buffer, so each call overwrites what the previous one
    // left there.
    scope_verdict file(const char* path) { return scope_of_file(&scope, path, full); }
    scope_verdict folder(const char* path) { return scope_of_folder(&scope, path, full); }
    // Makes a key below HKEY_LOCAL_MACHINE, with one value when `value` is given.
    void make_key(const char* path, const char* value = nullptr) {
        host_reg_key key;
        ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, path, &key, nullptr), 0);
        if (value) {
            // A key holding this value is judged SCOPE_TAKEN rather than removable.
            ASSERT_EQ(host_reg_set_string(&key, "Setting", value), 0);
        }
    }
};

// Paths are compared without regard to letter case, and folders above the destination count as
// made by the installation.
TEST_F(InstallScope, FilesAndFoldersOnlyAtOrBelowTheDestinationWhateverTheirLetterCase) {
    EXPECT_EQ(file("C:\\GAMES\\Courier\\game.exe"), SCOPE_OURS);
    EXPECT_EQ(file("c:\\games\\COURIER\\DATA\\level.dat"), SCOPE_OURS);
    EXPECT_STREQ(full, "C:\\games\\COURIER\\DATA\\level.dat");
    EXPECT_EQ(folder("c:\\games\\courier\\data"), SCOPE_OURS);
    EXPECT_EQ(folder("C:\\GAMES"), SCOPE_OURS);  // made on the way to the destination
    EXPECT_EQ(folder("C:\\WINDOWS\\Start Menu\\Programs\\Lantern Games"), SCOPE_OURS);

    // The destination is no file of its own, a drive's root no folder of its, and a sibling
    // that shares the destination's name as a prefix is another folder.
    EXPECT_EQ(file("C:\\GAMES\\Courier"), SCOPE_OUTSIDE);
    EXPECT_EQ(folder("C:\\"), SCOPE_OUTSIDE);
    EXPECT_EQ(folder("C:\\Other"), SCOPE_OUTSIDE);
    // Starting with the destination's text is not enough: the match has to end at a separator, so
    // Courier2 is outside.
    EXPECT_EQ(folder("C:\\GAMES\\Courier2"), SCOPE_OUTSIDE);
    EXPECT_EQ(file("C:\\GAMES\\Courier2\\save.dat"), SCOPE_OUTSIDE);
    // The ".." is resolved before the comparison, so this path leads to Courier2 and stays
    // outside.
    EXPECT_EQ(file("C:\\GAMES\\Courier\\..\\Courier2\\save.dat"), SCOPE_OUTSIDE);
    // Unlike C:\GAMES, the folders above the shortcut folder are the system's, so they stay
    // outside.
    EXPECT_EQ(folder("C:\\WINDOWS\\Start Menu\\Programs"), SCOPE_OUTSIDE);
    EXPECT_EQ(folder("C:\\WINDOWS\\Start Menu"), SCOPE_OUTSIDE);
    EXPECT_TRUE(scope_path_within("C:\\GAMES\\Courier\\x", "c:\\games\\courier"));
    EXPECT_FALSE(scope_path_within("C:\\GAMES\\Courier2", "C:\\GAMES\\Courier"));
}

TEST_F(InstallScope, ALinkInsideTheDestinationDoesNotCarryItsRightsOutside) {
    std::string outside = dir.write("outside/victim.txt", "host file");
    std::filesystem::create_directories(dir.file("outside/hollow"));
    // The link sits inside the destination but leads to a folder outside the fake drive.
    std::filesystem::create_directory_symlink(dir.file("outside"), c("GAMES/Courier/escape"));
    EXPECT_EQ(file("C:\\GAMES\\Courier\\escape\\victim.txt"), SCOPE_OUTSIDE);
    EXPECT_EQ(folder("C:\\GAMES\\Courier\\escape\\hollow"), SCOPE_OUTSIDE);
    // Even the link itself is refused, not just what lies behind it.
    EXPECT_EQ(folder("C:\\GAMES\\Courier\\escape"), SCOPE_OUTSIDE);
    // Ordinary paths below the destination keep their rights once the link exists.
    EXPECT_EQ(file("C:\\GAMES\\Courier\\data\\level.dat"), SCOPE_OURS);
}

TEST_F(InstallScope, KeysOnlyOfTheProductsOwnShapeAndHoldingNoValues) {
    make_key("SOFTWARE\\Lantern Games\\Courier\\1.0");
    make_key("SOFTWARE\\Lantern Games\\Courier\\1.0\\Deep");
    make_key("SOFTWARE\\Other Company\\Tool", "kept");
    make_key("SYSTEM\\Courier");
    make_key("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(scope_of_key(&scope, "SOFTWARE\\Lantern Games\\Courier\\1.0"), SCOPE_OURS);
    // The company key above the product key is also ours, in any letter case.
    EXPECT_EQ(scope_of_key(&scope, "software\\lantern games"), SCOPE_OURS);
    // The product's key shape ends at the version, so a key one level deeper is outside.
    EXPECT_EQ(scope_of_key(&scope, "SOFTWARE\\Lantern Games\\Courier\\1.0\\Deep"), SCOPE_OUTSIDE);
    // The key is in no place of ours, yet it is judged TAKEN because it holds a value.
    EXPECT_EQ(scope_of_key(&scope, "SOFTWARE\\Other Company\\Tool"), SCOPE_TAKEN);
    EXPECT_EQ(scope_of_key(&scope, "SYSTEM\\Courier"), SCOPE_OUTSIDE);
    EXPECT_EQ(scope_of_key(&scope, "SOFTWARE"), SCOPE_OUTSIDE);
    EXPECT_EQ(scope_of_key(&scope, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"), SCOPE_OUTSIDE);
    // SOFTWAREX shares only a text prefix with SOFTWARE and does not match.
    EXPECT_EQ(scope_of_key(&scope, "SOFTWAREX\\Courier"), SCOPE_OUTSIDE);

    // Entries that name this installation are its own; the same entries naming another are not.
    std::string app_paths = std::string(SCOPE_APP_PATHS_KEY) + "\\game.exe";
    host_reg_key key;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, app_paths.c_str(), &key, nullptr), 0);
    ASSERT_EQ(host_reg_set_string(&key, "Path", "c:\\games\\courier"), 0);
    // App Paths entries are judged by their Path value; it names the destination in other letter
    // case, so the entry is ours.
    EXPECT_EQ(scope_of_key(&scope, app_paths.c_str()), SCOPE_OURS);
    ASSERT_EQ(host_reg_set_string(&key, "Path", "C:\\GAMES\\Courier2"), 0);
    // Once Path names the sibling installation, the same key becomes TAKEN.
    EXPECT_EQ(scope_of_key(&scope, app_paths.c_str()), SCOPE_TAKEN);
    std::string entry = std::string(SCOPE_UNINSTALL_KEY) + "\\Courier";
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, entry.c_str(), &key, nullptr), 0);
    // Uninstall entries are judged by the log named after -f; this one is the sibling
    // installation's.
    ASSERT_EQ(host_reg_set_string(&key, "UninstallString", "C:\\WINDOWS\\qvuninst.exe -fC:\\GAMES\\Courier2\\uninst.log"), 0);
    EXPECT_EQ(scope_of_key(&scope, entry.c_str()), SCOPE_TAKEN);
    // The log path matches ours without regard to letter case, so the entry is ours.
    ASSERT_EQ(host_reg_set_string(&key, "UninstallString", "C:\\WINDOWS\\qvuninst.exe -fC:\\GAMES\\COURIER\\UNINST.LOG"), 0);
    EXPECT_EQ(scope_of_key(&scope, entry.c_str()), SCOPE_OURS);
}

} // namespace
