// The unattended installation into a Wine prefix, end to end: the installer makes the prefix,
// Wine finds the product's files and its uninstall entry there, and a running Wine server in
// the prefix stops the installer before it makes anything.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>

#include "tests/app/medium.h"

namespace {

using namespace medium_test;

// A medium whose root is left to the installer to make, as a Wine prefix.
struct PrefixMedium : Medium {
    explicit PrefixMedium(const std::string& title, const std::string& extra_settings = "")
        : Medium(title, "s=20\r\nd=data\r\nf=files\\game.exe game.exe\r\n", extra_settings) {}
    // The desktop's folders are the test's own.
    std::string wine_env() const {
        return "SETUP_ROOT_LAYOUT=wine WINEPREFIX='" + root + "' WINEDEBUG=-all XDG_DATA_HOME='" +
               dir.file("data") + "' XDG_CONFIG_HOME='" + dir.file("config") + "' ";
    }
    std::string entry(const std::string& group, const std::string& name) const {
        return dir.file("data") + "/applications/wine/Programs/" + group + "/" + name + ".desktop";
    }
    // Packs the database again after a change of its files.
    void repack() const {
        ProgramResult pack = run_program(BIN + "/instdb pack '" + medium + "/install.dat' '" +
                                         dir.file("db") + "' --method stored");
        EXPECT_EQ(pack.status, 0) << pack.output;
    }
    ProgramResult setup_in_prefix() const {
        return run_program(wine_env() + env() + "'" + medium + "/setup' /silent");
    }
    std::string system_reg() const {
        std::ifstream in(root + "/system.reg", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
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

    // The medium carries the Linux uninstaller only: the installation goes on, and says that
    // Wine's uninstaller cannot remove it.
    EXPECT_NE(install.output.find("Wine's uninstaller cannot remove this product"), std::string::npos)
        << install.output;

    ProgramResult list = m.wine("wine uninstaller --list");
    ProgramResult value = m.wine("wine reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe'");
    // The product's program is no 64-bit program: a 32-bit program finds the product's key.
    ProgramResult product = m.wine("wine reg query 'HKLM\\Software\\Lantern Games\\Hollow\\1.0' /reg:32");
    m.wine("wineserver -w");
    EXPECT_EQ(product.status, 0) << product.output;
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
    // Its system folder too: a starting server makes it when it is missing, at a moment of its
    // own, which the snapshots would take for the installer's doing.
    ASSERT_TRUE(fs::create_directories(m.root + "/drive_c/windows/system32"));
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

// The smallest head of a Windows program that names its machine type.
std::string pe_program(unsigned machine) {
    std::string program(0x48, '\0');
    program[0] = 'M';
    program[1] = 'Z';
    program[0x3C] = 0x40;
    program.replace(0x40, 4, std::string("PE\0\0", 4));
    program[0x44] = char(machine & 0xFF);
    program[0x45] = char(machine >> 8);
    return program;
}

TEST(WinePrefixInstall, ProductKeyGoesToTheViewItsProgramReads) {
    struct Case {
        std::string program, settings, key;
    };
    const std::string native = "[SOFTWARE\\\\Lantern Games\\\\Hollow\\\\1.0]";
    const std::string wow = "[SOFTWARE\\\\Wow6432Node\\\\Lantern Games\\\\Hollow\\\\1.0]";
    const Case cases[] = {
        {pe_program(0x8664), "", native},
        {pe_program(0x14C), "", wow},
        {"game", "", wow},
        {pe_program(0x14C), "[Registry Settings]\nView=64\n", native},
    };
    for (const Case& c : cases) {
        PrefixMedium m("Hollow", c.settings);
        m.dir.write("medium/files/game.exe", c.program);
        // With the Windows uninstaller on the medium, Wine's uninstaller serves too: no warning.
        m.dir.write("db/qvuninst.exe", pe_program(0x14C));
        m.repack();
        ProgramResult install = m.setup_in_prefix();
        ASSERT_EQ(install.status, 0) << install.output;
        EXPECT_EQ(install.output.find("Wine's uninstaller"), std::string::npos) << install.output;
        std::string system = m.system_reg();
        EXPECT_NE(system.find(c.key + " "), std::string::npos) << c.settings << system;
        // The uninstall entry stays where Wine's uninstaller lists it, and the uninstaller
        // removes the key from the view it went to.
        EXPECT_NE(system.find("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Hollow]"),
                  std::string::npos);
        ProgramResult removed = m.uninstall("-y -f 'C:\\GAMES\\Hollow\\uninst.log'");
        EXPECT_EQ(removed.status, 0) << removed.output;
        EXPECT_EQ(m.system_reg().find("Hollow"), std::string::npos) << m.system_reg();
    }
}

TEST(WinePrefixInstall, DesktopEntriesComeAndGoWithTheShortcuts) {
    // A group and a shortcut named with letters above 127 (Windows-1252 in the settings).
    PrefixMedium m("Hollow", "[Shortcuts]\nFolder=Lantern \xC9" "dition\nProductTitle=Hollow \xFC" "ber\n");
    ProgramResult install = m.setup_in_prefix();
    ASSERT_EQ(install.status, 0) << install.output;
    std::string entry = m.entry("Lantern \xC3\x89" "dition", "Hollow \xC3\xBC" "ber");
    std::string text = m.dir.read(entry);
    EXPECT_NE(text.find("Exec=env WINEPREFIX=\"" + m.root + "\" wine \"C:\\\\\\\\GAMES\\\\\\\\Hollow\\\\\\\\game.exe\""),
              std::string::npos) << text;

    // Both uninstallers' rule: an entry that starts another program by now is kept.
    std::string other = text;
    other.replace(other.find("GAMES"), 5, "OTHER");
    m.dir.write(entry, other);
    ProgramResult kept = run_program(m.wine_env() + m.env() + BIN + "/qvuninst -y -f 'C:\\GAMES\\Hollow\\uninst.log'");
    // What is left in place is said, and the run ends with status 1 as for anything left.
    EXPECT_EQ(kept.status, 1) << kept.output;
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_NE(kept.output.find("desktop entry starts another program"), std::string::npos) << kept.output;

    // Installed again, the removal takes the entry with the shortcut.
    install = m.setup_in_prefix();
    ASSERT_EQ(install.status, 0) << install.output;
    ProgramResult removed = run_program(m.wine_env() + m.env() + BIN + "/qvuninst -y -f 'C:\\GAMES\\Hollow\\uninst.log'");
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(m.dir.file("data") + "/applications/wine/Programs/Lantern \xC3\x89" "dition"));
}
