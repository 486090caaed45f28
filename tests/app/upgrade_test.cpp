// Installing over an installed product, end to end: a reinstall, an upgrade, a roll-back of a
// failed upgrade, a second folder and an older medium. After each the uninstaller removes
// everything and the registry holds one entry for the product.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "tests/app/medium.h"

namespace {

using namespace medium_test;

const std::string V1_LIST =
    "s=20\r\nd=data\r\nf=files\\game.exe game.exe\r\nf=files\\level.dat data\\level.dat\r\n"
    "f=files\\old.dat data\\old.dat\r\n";
const std::string V2_LIST =
    "s=20\r\nd=data\r\nd=maps\r\nf=files\\game.exe game.exe\r\n"
    "f=files\\level.dat data\\level.dat\r\nf=files\\map.dat maps\\map.dat\r\n";

// Makes the medium's database again with the settings' version `version`, the file list
// `list` for both types and the executable `executable`.
void remake(Medium& m, const std::string& version, const std::string& list,
            const std::string& executable = "game.exe") {
    std::string text = settings("Courier");
    text.replace(text.find("Version=1.0"), 11, "Version=" + version);
    text.replace(text.find("Executable=game.exe"), 19, "Executable=" + executable);
    m.dir.write("db/setup.ini", text);
    m.dir.write("db/typical.lst", list);
    m.dir.write("db/full.lst", list);
    ProgramResult pack =
        run_program(BIN + "/instdb pack '" + m.medium + "/install.dat' '" + m.dir.file("db") + "' --method stored");
    ASSERT_EQ(pack.status, 0) << pack.output;
}

std::string log_of(const Medium& m) {
    return read_file(m.c("GAMES/Courier/uninst.log"));
}

// The log's entries; every one of them appears once.
std::vector<std::string> entries(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    bool begun = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "-- Log End--") break;
        if (begun) lines.push_back(line);
        if (line == "-- Log Begin --") begun = true;
    }
    return lines;
}

void expect_each_entry_once(const std::string& log) {
    std::vector<std::string> lines = entries(log);
    std::set<std::string> unique(lines.begin(), lines.end());
    EXPECT_EQ(unique.size(), lines.size()) << log;
}

int count_of(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        count++;
    return count;
}

// The uninstaller removes everything and exits 0; the machine is as before the first run.
void expect_uninstalled(const Medium& m, const std::map<std::string, std::string>& before) {
    ProgramResult removed = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(removed.status, 0) << removed.output;
    expect_machine_restored(m.snapshot(), before, {"Courier", "Lantern"});
}

// The machine with each shortcut as its size: a shortcut holds the times of its target.
std::map<std::string, std::string> machine(const Medium& m) {
    std::map<std::string, std::string> files = m.snapshot();
    for (auto& [name, contents] : files)
        if (name.size() > 4 && name.substr(name.size() - 4) == ".lnk")
            contents = "shortcut of " + std::to_string(contents.size()) + " bytes";
    return files;
}

void expect_one_entry(const Medium& m) {
    ProgramResult list = m.uninstall("-l");
    EXPECT_EQ(count_of(list.output, "qvuninst.exe -f"), 1) << list.output;
    std::string registry = read_file(m.root + "/registry.reg");
    EXPECT_EQ(count_of(registry, "\"Path\"="), 1) << registry; // one App Paths entry
}

struct Installed : testing::Test {
    Medium m{"Courier", V1_LIST};
    std::map<std::string, std::string> before;
    void SetUp() override {
        m.dir.write("medium/files/old.dat", "old");
        m.dir.write("medium/files/map.dat", "map");
        ASSERT_EQ(m.uninstall("-l").status, 0);
        before = m.snapshot();
        ProgramResult first = m.setup("");
        ASSERT_EQ(first.status, 0) << first.output;
    }
};

TEST_F(Installed, AReinstallKeepsEveryRecordOnce) {
    std::vector<std::string> first = entries(log_of(m));
    ProgramResult again = m.setup("");
    ASSERT_EQ(again.status, 0) << again.output;
    // The earlier installation's folder records are kept: the uninstaller removes the folders.
    std::vector<std::string> now = entries(log_of(m));
    for (const std::string& entry : first)
        EXPECT_NE(std::find(now.begin(), now.end(), entry), now.end()) << entry;
    expect_each_entry_once(log_of(m));
    expect_one_entry(m);
    EXPECT_EQ(count_of(read_file(m.c("GAMES/Courier/uninst.sha256")), "\n"), 3);
    // Nothing set aside stays behind.
    for (const auto& entry : fs::directory_iterator(m.c("GAMES/Courier")))
        EXPECT_EQ(entry.path().filename().string().find("~setup"), std::string::npos);
    expect_uninstalled(m, before);
}

TEST_F(Installed, AnUpgradeAddsChangesAndKeepsDroppedFiles) {
    // The new version starts with another program, registered in its place.
    remake(m, "2.0", V2_LIST + "f=files\\game.exe play.exe\r\n", "play.exe");
    m.dir.write("medium/files/game.exe", "game version 2");
    ProgramResult upgrade = m.setup("");
    ASSERT_EQ(upgrade.status, 0) << upgrade.output;
    EXPECT_EQ(read_file(m.c("GAMES/Courier/game.exe")), "game version 2");
    EXPECT_EQ(read_file(m.c("GAMES/Courier/maps/map.dat")), "map");
    // Dropped by the new version: it stays, recorded, with its checksum.
    EXPECT_EQ(read_file(m.c("GAMES/Courier/data/old.dat")), "old");
    std::string log = log_of(m);
    EXPECT_NE(log.find("Copied C:\\GAMES\\Courier\\data\\old.dat"), std::string::npos) << log;
    EXPECT_NE(log.find("MadeDir C:\\GAMES\\Courier\\maps"), std::string::npos) << log;
    expect_each_entry_once(log);
    std::string sums = read_file(m.c("GAMES/Courier/uninst.sha256"));
    EXPECT_NE(sums.find("  data\\old.dat"), std::string::npos) << sums;
    EXPECT_NE(sums.find("  maps\\map.dat"), std::string::npos) << sums;
    EXPECT_EQ(count_of(sums, "  game.exe"), 1) << sums;
    // The product's key holds the new version only; the entry tells it.
    std::string registry = read_file(m.root + "/registry.reg");
    EXPECT_NE(registry.find("Courier\\2.0]"), std::string::npos) << registry;
    EXPECT_EQ(registry.find("Courier\\1.0]"), std::string::npos) << registry;
    EXPECT_NE(registry.find("\"DisplayVersion\"=\"2.0\""), std::string::npos) << registry;
    EXPECT_NE(registry.find("App Paths\\play.exe]"), std::string::npos) << registry;
    expect_one_entry(m);
    expect_uninstalled(m, before);
}

TEST_F(Installed, AFailedUpgradePutsTheEarlierVersionBack) {
    auto installed = m.snapshot();
    remake(m, "2.0", V2_LIST + "f=files\\absent.dat absent.dat\r\n");
    m.dir.write("medium/files/game.exe", "game version 2");
    ProgramResult upgrade = m.setup("");
    EXPECT_EQ(upgrade.status, 1) << upgrade.output;
    EXPECT_EQ(m.snapshot(), installed);
    expect_uninstalled(m, before);
}

TEST_F(Installed, AnUpgradeKilledAsItsLogIsWrittenIsRolledBackByTheNextRun) {
    auto installed = machine(m);
    remake(m, "2.0", V2_LIST);
    m.dir.write("medium/files/game.exe", "game version 2");
    // The operation that writes the merged log, found on a copy of the machine: by then the
    // files, the registry entries and the shortcut are done.
    std::string copy = m.dir.file("copy");
    fs::copy(m.root, copy, fs::copy_options::recursive);
    ProgramResult traced = run_program("SETUP_FAULT_TRACE=1 SETUP_ROOT='" + copy + "' '" +
                                       m.medium + "/setup' /silent");
    size_t at = traced.output.rfind(": kind 0, C:\\GAMES\\Courier\\uninst.log");
    ASSERT_NE(at, std::string::npos) << traced.output;
    size_t number = traced.output.rfind("host operation ", at) + strlen("host operation ");
    std::string operation = traced.output.substr(number, at - number);
    ProgramResult killed = run_program("SETUP_FAULT=" + operation + ":kill " + m.env() + "'" +
                                       m.medium + "/setup' /silent");
    ASSERT_EQ(killed.status, 137) << killed.output;
    // The next run rolls the upgrade back before it refuses a second folder.
    ProgramResult next = m.setup("/dir=C:\\OTHER");
    EXPECT_NE(next.output.find("rolled back"), std::string::npos) << next.output;
    EXPECT_EQ(machine(m), installed);
    expect_uninstalled(m, before);
}

TEST_F(Installed, ASecondFolderIsRefused) {
    auto installed = m.snapshot();
    ProgramResult elsewhere = m.setup("/dir=C:\\OTHER");
    EXPECT_EQ(elsewhere.status, 1) << elsewhere.output;
    EXPECT_NE(elsewhere.output.find("installed in C:\\GAMES\\Courier"), std::string::npos)
        << elsewhere.output;
    EXPECT_EQ(m.snapshot(), installed);
    expect_uninstalled(m, before);
}

TEST_F(Installed, AnOlderMediumIsRefusedUnlessADowngradeIsAsked) {
    remake(m, "0.9", V1_LIST);
    auto installed = m.snapshot();
    ProgramResult older = m.setup("");
    EXPECT_EQ(older.status, 1) << older.output;
    EXPECT_NE(older.output.find("/downgrade"), std::string::npos) << older.output;
    EXPECT_EQ(m.snapshot(), installed);
    ProgramResult downgrade = m.setup("/downgrade");
    ASSERT_EQ(downgrade.status, 0) << downgrade.output;
    std::string registry = read_file(m.root + "/registry.reg");
    EXPECT_NE(registry.find("Courier\\0.9]"), std::string::npos) << registry;
    EXPECT_EQ(registry.find("Courier\\1.0]"), std::string::npos) << registry;
    expect_one_entry(m);
    expect_uninstalled(m, before);
}

} // namespace
