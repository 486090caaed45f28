// What the installing stage records beyond the files: registry keys, shortcuts and the
// uninstaller, each with its log lines.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/install_log.h"
#include "app/installed_product.h"
#include "app/registry.h"
#include "app/shortcuts.h"
#include "platform/host_testing.h"
#include "tests/app/install_machine.h"

namespace fs = std::filesystem;

namespace {

// Reads a string value into a 512-byte buffer. The two bracketed answers tell a missing key apart
// from a missing value.
std::string value_of(int root, const char* key, const char* name) {
    host_reg_key handle;
    char text[512];
    if (host_reg_open_key(root, key, &handle) != 0) return "<no key>";
    return host_reg_get_string(&handle, name, text, sizeof text) == 0 ? text : "<no value>";
}

struct Registration : InstallMachine {
    void SetUp() override {
        InstallMachine::SetUp();
        // Drive C's folder is made before the log opens; logged() reads the log back from
        // root/drives/c/uninst.log.
        fs::create_directories(c(""));
        restart_log();
    }
    // Starts an empty log in the temporary place; logged() reads its entries back.
    void restart_log() { ASSERT_EQ(open_install_log(&session.log, "Game", "C:\\GAMES"), 1); }
    std::vector<std::string> logged() {
        std::vector<std::string> all = lines_of(dir.read("root/drives/c/uninst.log")), out;
        // Skips the ten lines that are there before any entry, so only the entries added since
        // restart_log are compared.
        for (size_t i = 10; i < all.size(); i++) out.push_back(all[i]);
        return out;
    }
};

// Counts the registry's changes and the syncs.
int g_registry_changes = 0, g_syncs = 0;
// Set as the host's operation hook, it counts registry changes and flushes separately. It answers
// HOST_ERROR_NONE, so each operation still goes ahead.
int count_changes(host_op_kind kind, const char*) {
    if (kind == HOST_OP_REGISTRY) g_registry_changes++;
    if (kind == HOST_OP_FLUSH) g_syncs++;
    return HOST_ERROR_NONE;
}

TEST_F(Registration, ProductKeysAreCreatedParentsFirstAndLoggedOnce) {
    // The product key and its missing parents are one change of the registry, after one sync
    // of the log that names them all; the App Paths key is another, its two values a third.
    host_set_op_hook(count_changes);
    EXPECT_EQ(register_product(&session.log, "Maker", "Game", "1.0", "C:\\GAMES\\", "game.exe"), 1);
    host_set_op_hook(nullptr);
    EXPECT_EQ(g_registry_changes, 3);
    EXPECT_EQ(g_syncs, 2);
    // SOFTWARE itself is not logged, since it already exists. Each new key is logged by its full
    // path, parents first.
    EXPECT_EQ(logged(), (std::vector<std::string>{
                         "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker",
                         "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game",
                         "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\1.0",
                         "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\"
                         "CurrentVersion\\App Paths\\game.exe",
                     }));
    const char* app = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe";
    // The unnamed value is the folder joined to the executable, and Path is the folder as given.
    EXPECT_EQ(value_of(HOST_REG_LOCAL_MACHINE, app, ""), "C:\\GAMES\\game.exe");
    EXPECT_EQ(value_of(HOST_REG_LOCAL_MACHINE, app, "Path"), "C:\\GAMES\\");

    // Again, with the folder written without its backslash: nothing new, values overwritten.
    restart_log();
    // The company and product in other letter case find the keys made above, so no AddedRegKey
    // line is written.
    EXPECT_EQ(register_product(&session.log, "MAKER", "game", "1.0", "C:\\GAMES", "game.exe"), 1);
    EXPECT_TRUE(logged().empty());
    EXPECT_EQ(value_of(HOST_REG_LOCAL_MACHINE, app, ""), "C:\\GAMES\\game.exe");
    // Path takes the new text without the backslash. The unnamed value still puts one between the
    // folder and the executable.
    EXPECT_EQ(value_of(HOST_REG_LOCAL_MACHINE, app, "Path"), "C:\\GAMES");
}

TEST_F(Registration, TrailingBackslashOfASubkeyIsIgnored) {
    host_reg_key key;
    // The trailing backslash is dropped from key.path. The second call asks for no handle, finds
    // the key and adds no line, so the two lines are A and A\B.
    EXPECT_EQ(open_or_create_key(&session.log, HOST_REG_LOCAL_MACHINE, "SOFTWARE\\A\\B\\", &key), 1);
    EXPECT_STREQ(key.path, "SOFTWARE\\A\\B");
    EXPECT_EQ(open_or_create_key(&session.log, HOST_REG_LOCAL_MACHINE, "SOFTWARE\\A\\B", nullptr), 1);
    EXPECT_EQ(logged().size(), 2u);
}

TEST_F(Registration, UninstallEntryNamesTheUninstallerAndTheLog) {
    EXPECT_EQ(register_uninstaller(&session.log, "Game", "1.0", "D:\\PLAY"), 1);
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Game";
    EXPECT_EQ(value_of(HOST_REG_LOCAL_MACHINE, key, "DisplayName"), "Game");
    // The uninstaller is named in C:\WINDOWS, with the log from the install folder given after -f.
    EXPECT_EQ(value_of(HOST_REG_LOCAL_MACHINE, key, "UninstallString"),
              "C:\\WINDOWS\\qvuninst.exe -fD:\\PLAY\\uninst.log");
    // A folder ending in a backslash yields the same string, with no doubled backslash.
    EXPECT_EQ(register_uninstaller(&session.log, "Game", "1.0", "D:\\PLAY\\"), 1);
    EXPECT_EQ(value_of(HOST_REG_LOCAL_MACHINE, key, "UninstallString"),
              "C:\\WINDOWS\\qvuninst.exe -fD:\\PLAY\\uninst.log");
}

TEST_F(Registration, AnEarlierInstallationIsFoundByItsUninstallEntry) {
    load("[Install]\nInstallTypes=One\n[Registry Settings]\nTitle=Game\nCompany=Maker\n");
    installed_product found;
    // Before any entry exists, the product is not found.
    EXPECT_EQ(find_installed_product(session.settings, &found), 0);

    EXPECT_EQ(register_uninstaller(&session.log, "Game", "2.1", "C:\\PLAY"), 1);
    // An entry whose log is gone names no installation.
    EXPECT_EQ(find_installed_product(session.settings, &found), 0);
    fs::create_directories(c("PLAY"));
    std::ofstream(c("PLAY\\uninst.log")) << "log";
    // Once uninst.log exists in the entry's folder, the product is found with its folder, its log
    // path and the version register_uninstaller stored.
    ASSERT_EQ(find_installed_product(session.settings, &found), 1);
    EXPECT_STREQ(found.folder, "C:\\PLAY");
    EXPECT_STREQ(found.log_path, "C:\\PLAY\\uninst.log");
    EXPECT_STREQ(found.version, "2.1");

    // An entry written before entries kept the version: the product key's last part.
    host_reg_key key;
    ASSERT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Game", &key), 0);
    // Removing DisplayVersion makes the entry look like an older one. register_product then makes
    // the product key Maker\Game\1.5, and the version is taken from that key.
    ASSERT_EQ(host_reg_delete_value(&key, "DisplayVersion"), 0);
    EXPECT_EQ(register_product(&session.log, "Maker", "Game", "1.5", "C:\\PLAY", "game.exe"), 1);
    ASSERT_EQ(find_installed_product(session.settings, &found), 1);
    EXPECT_STREQ(found.version, "1.5");
}

TEST(InstalledProduct, VersionsCompareByTheirNumbers) {
    // Parts compare as numbers, so 9 < 10 and 02 equals 2. One more part makes a version greater,
    // letters compare regardless of case, a trailing letter beats none, and two empty versions are
    // equal.
    EXPECT_LT(compare_versions("1.9", "1.10"), 0);
    EXPECT_LT(compare_versions("1.2", "1.2.1"), 0);
    EXPECT_EQ(compare_versions("1.02", "1.2"), 0);
    EXPECT_EQ(compare_versions("1.0B", "1.0b"), 0);
    EXPECT_LT(compare_versions("2.0", "10.0"), 0);
    EXPECT_GT(compare_versions("1.0a", "1.0"), 0);
    EXPECT_EQ(compare_versions("", ""), 0);
}

TEST_F(Registration, MissingRegistrySettingsAreReportedOnce) {
    add_drive('C', 1000000);
    // Company is present but empty, which counts as missing; Executable and Version are absent
    // too.
    load("[Install]\nInstallTypes=One\n[Registry Settings]\nTitle=Game\nCompany=\n");
    register_from_settings(with_destination("C:\\GAMES"));
    // Exactly one message, although three registry settings are missing.
    EXPECT_EQ(g_recording.messages,
              std::vector<std::string>{"Some registry entries are missing in the settings file!"});
    // Incomplete settings make no uninstall entry.
    EXPECT_EQ(value_of(HOST_REG_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Game",
                       "DisplayName"),
              "<no key>");
}

// An interrupt callback with no work of its own. With it set, raise(SIGINT) returns and the
// registration runs after the interrupt.
void ignore_interrupt() {}

// An interrupt during the registration (here before it, as one that ended the wait for the
// product's keys would be) makes no uninstall entry: the roll-back follows.
TEST_F(Registration, AnInterruptStopsTheRegistrationBeforeTheUninstallEntry) {
    add_drive('C', 1000000);
    load("[Install]\nInstallTypes=One\n[Registry Settings]\nTitle=Game\nCompany=Maker\nExecutable=game.exe\n"
         "Version=1.0\n");
    host_on_interrupt(ignore_interrupt);
    raise(SIGINT);
    register_from_settings(with_destination("C:\\GAMES"));
    // The callback is cleared again so that later tests run without it.
    host_on_interrupt(nullptr);
    EXPECT_EQ(value_of(HOST_REG_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Game",
                       "DisplayName"),
              "<no key>");
    // No logged line mentions Uninstall, so the entry was neither made nor logged.
    for (const std::string& line : logged()) EXPECT_EQ(line.find("Uninstall"), std::string::npos) << line;
}

TEST_F(Registration, ProductThatRegistersNothingOnPurposeIsNotAskedForItsKeys) {
    add_drive('C', 1000000);
    // Sets RegisterProduct=0 with no [Registry Settings] section; unlike the test above, the
    // missing keys must not be reported.
    load("[Install]\nInstallTypes=One\nRegisterProduct=0\n");
    register_from_settings(with_destination("C:\\GAMES"));
    EXPECT_TRUE(g_recording.messages.empty());
    EXPECT_TRUE(logged().empty());
}

struct Shortcuts : InstallMachine {
    void SetUp() override {
        InstallMachine::SetUp();
        add_drive('C', 1000000);
        fs::create_directories(c("GAMES"));
        // The product and readme targets exist; a test adds register.exe when it needs one.
        std::ofstream(c("GAMES/game.exe")) << "x";
        std::ofstream(c("GAMES/readme.txt")) << "x";
        // Opens the log in C:\GAMES, where log_entries reads it back.
        ASSERT_EQ(open_install_log(&session.log, "Game", "C:\\GAMES"), 1);
    }
    std::vector<std::string> log_entries() {
        // Closes the log before reading it, so each test calls this once, at its end. The first
        // ten lines and the last one are dropped, keeping only the entries.
        close_install_log(&session.log);
        std::vector<std::string> all = lines_of(dir.read("root/drives/c/GAMES/uninst.log")), out;
        for (size_t i = 10; i + 1 < all.size(); i++) out.push_back(all[i]);
        return out;
    }
};

TEST_F(Shortcuts, ThreeShortcutsAfterOneGroupFolder) {
    std::ofstream(c("GAMES/register.exe")) << "x";
    load("[Install]\nInstallTypes=One\n[Shortcuts]\nFolder=Maker Games\nProductTitle=Game\n"
         "ProductExe=game.exe\nReadme=Read Me\nEreg=Register\nEregExe=register.exe\n");
    // The destination here ends in a backslash, and the targets are still found.
    make_group_shortcuts(with_destination("C:\\GAMES\\"));
    const std::string group = "C:\\WINDOWS\\Start Menu\\Programs\\Maker Games";
    // The group folder is logged before the shortcuts, which follow in the order product, readme,
    // Ereg.
    EXPECT_EQ(log_entries(), (std::vector<std::string>{
                                 "MadeDir " + group,
                                 "MadeShortcut " + group + "\\Game.lnk",
                                 "MadeShortcut " + group + "\\Read Me.lnk",
                                 "MadeShortcut " + group + "\\Register.lnk",
                             }));
    std::string folder = c("WINDOWS/Start Menu/Programs/Maker Games");
    for (const char* name : {"Game.lnk", "Read Me.lnk", "Register.lnk"})
        EXPECT_GT(fs::file_size(folder + "/" + name), 76u) << name; // more than the header
}

TEST_F(Shortcuts, MissingTargetsGiveNoShortcutButTheGroupIsStillMade) {
    load("[Install]\nInstallTypes=One\n[Shortcuts]\nFolder=Maker Games\nProductExe=absent.exe\n"
         "ReadmeFile=absent.txt\n");
    make_group_shortcuts(with_destination("C:\\GAMES"));
    // Only the group's MadeDir is logged; neither missing target gets a shortcut line.
    EXPECT_EQ(log_entries(),
              std::vector<std::string>{"MadeDir C:\\WINDOWS\\Start Menu\\Programs\\Maker Games"});
}

TEST_F(Shortcuts, TheGroupAndItsShortcutsStayBelowTheProgramsFolder) {
    // A Folder that climbs out of Programs is refused, and ErrCreateDir's text is shown with the
    // folder name in place of %s.
    load("[Install]\nInstallTypes=One\n[Shortcuts]\nFolder=..\\..\\..\\ESCAPED\nProductTitle=Game\n"
         "ProductExe=game.exe\n[Strings]\nErrCreateDir=cannot create %s\n");
    make_group_shortcuts(with_destination("C:\\GAMES"));
    EXPECT_FALSE(fs::exists(c("ESCAPED")));
    EXPECT_FALSE(fs::exists(c("ESCAPED/Game.lnk")));
    EXPECT_EQ(g_recording.messages, std::vector<std::string>{"cannot create ..\\..\\..\\ESCAPED"});
    // The settings are freed before the next load.
    free_setup_settings();

    // Names that would lead out of the group, or targets out of the destination, make nothing.
    load("[Install]\nInstallTypes=One\n[Shortcuts]\nFolder=Maker\nProductTitle=..\\..\\..\\evil\n"
         "ProductExe=game.exe\nReadme=Read Me\nReadmeFile=..\\WINDOWS\\win.ini\n");
    // With win.ini present, the readme shortcut can only be refused for leaving C:\GAMES, not for
    // a missing target.
    std::ofstream(c("WINDOWS/win.ini")) << "x";
    make_group_shortcuts(with_destination("C:\\GAMES"));
    EXPECT_FALSE(fs::exists(c("WINDOWS/evil.lnk")));
    EXPECT_FALSE(fs::exists(c("WINDOWS/Start Menu/Programs/Maker/Read Me.lnk")));
    // The log is empty across both parts, so neither load wrote a MadeDir or MadeShortcut line.
    EXPECT_TRUE(log_entries().empty());
}

TEST_F(Shortcuts, UninstallerIsCopiedFromTheDatabase) {
    // Puts a 5000-byte uninstaller on the medium for install_uninstaller to copy into C:\WINDOWS.
    medium_file("qvuninst.exe", std::string(5000, 'u'));
    load("[Install]\nInstallTypes=One\n");
    EXPECT_EQ(install_uninstaller(), 1);
    EXPECT_EQ(dir.read("root/drives/c/WINDOWS/qvuninst.exe"), std::string(5000, 'u'));
    EXPECT_TRUE(log_entries().empty()); // not logged

    fs::remove(medium + "/qvuninst.exe");
    // With the file gone, install_uninstaller returns 0 and records ErrUninstOpen as its last
    // message.
    EXPECT_EQ(install_uninstaller(), 0);
    EXPECT_EQ(g_recording.messages.back(), "ErrUninstOpen");
}

} // namespace
