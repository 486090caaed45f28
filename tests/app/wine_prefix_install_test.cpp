// The unattended installation into a Wine prefix, end to end: the installer makes the prefix,
// Wine finds the product's files and its uninstall entry there, and a running Wine server in
// the prefix stops the installer before it makes anything.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/app/medium.h"

namespace {

using namespace medium_test;

// A medium whose root is left to the installer to make, as a Wine prefix.
struct PrefixMedium : Medium {
    explicit PrefixMedium(const std::string& title) : Medium(title) {}
    std::string wine_env() const {
        return "SETUP_ROOT_LAYOUT=wine WINEPREFIX='" + root + "' WINEDEBUG=-all ";
    }
    ProgramResult setup_in_prefix() const {
        return run_program(wine_env() + env() + "'" + medium + "/setup' /silent");
    }
    ProgramResult wine(const std::string& command) const {
        return run_program(wine_env() + command);
    }
};

} // namespace

TEST(WinePrefixInstall, WineListsTheProductTheInstallerPutIntoANewPrefix) {
    PrefixMedium m("Hollow");
    ProgramResult install = m.setup_in_prefix();
    ASSERT_EQ(install.status, 0) << install.output;
    EXPECT_TRUE(fs::is_regular_file(m.root + "/drive_c/GAMES/Hollow/game.exe"));
    EXPECT_TRUE(fs::is_regular_file(m.root + "/drive_c/windows/qvuninst.exe"));
    EXPECT_FALSE(fs::exists(m.root + "/drives"));

    ProgramResult list = m.wine("wine uninstaller --list");
    ProgramResult value = m.wine("wine reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe'");
    m.wine("wineserver -w");
    EXPECT_NE(list.output.find("Hollow"), std::string::npos) << list.output;
    EXPECT_NE(value.output.find("C:\\GAMES\\Hollow\\game.exe"), std::string::npos) << value.output;
    // Wine wrote its registry back with the product's keys in it, and the uninstaller still
    // finds its log through them.
    ProgramResult products = run_program(m.env() + BIN + "/qvuninst -l");
    EXPECT_NE(products.output.find("Hollow"), std::string::npos) << products.output;
}

TEST(WinePrefixInstall, RunningWineServerStopsTheInstallerBeforeItMakesAnything) {
    PrefixMedium m("Hollow");
    // A prefix as Wine makes it, with its registry, drive C and Z: for the host's root.
    ASSERT_TRUE(fs::create_directories(m.root + "/dosdevices"));
    m.dir.write("root/system.reg", "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n");
    ASSERT_TRUE(fs::create_directories(m.root + "/drive_c"));
    fs::create_directory_symlink("../drive_c", m.root + "/dosdevices/c:");
    fs::create_directory_symlink("/", m.root + "/dosdevices/z:");
    ProgramResult server = m.wine("wineserver -p >/dev/null");
    ASSERT_EQ(server.status, 0) << server.output;
    std::map<std::string, std::string> before = m.snapshot();
    ProgramResult install = m.setup_in_prefix();
    std::map<std::string, std::string> after = m.snapshot();
    m.wine("wineserver -k");
    m.wine("wineserver -w");
    EXPECT_EQ(install.status, 1) << install.output;
    EXPECT_NE(install.output.find("wineserver -k"), std::string::npos) << install.output;
    EXPECT_EQ(after, before);
}
