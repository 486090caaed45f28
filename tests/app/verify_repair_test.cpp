// Verify and repair of an installed product: the uninstaller's verify lists what became of the
// installed files, and the installer's repair copies back what is missing or changed and
// nothing else. The real programs on a medium of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sha256.h"
#include "tests/app/medium.h"

namespace {

using namespace medium_test;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const char LOG[] = "'-fC:\\GAMES\\Courier\\uninst.log'";

// Files deleted, changed and added since the installation of Medium's typical type.
void damage(const Medium& m) {
    fs::remove(m.c("GAMES/Courier/game.exe"));
    std::ofstream(m.c("GAMES/Courier/data/level.dat"), std::ios::binary) << std::string(16, 'X');
    std::ofstream(m.c("GAMES/Courier/data/save1.sav"), std::ios::binary) << "saved game";
    fs::create_directories(m.c("GAMES/Courier/mods"));
    std::ofstream(m.c("GAMES/Courier/mods/mod.pak"), std::ios::binary) << "a mod";
}

TEST(Verify, ListsMissingChangedAndAddedFilesAndWritesNothing) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    ProgramResult intact = m.uninstall(std::string("--verify ") + LOG);
    EXPECT_EQ(intact.status, 0) << intact.output;
    EXPECT_TRUE(contains(intact.output, "Intact: 3 installed files checked")) << intact.output;

    damage(m);
    auto before = m.snapshot();
    ProgramResult damaged = m.uninstall(std::string("--verify ") + LOG);
    EXPECT_EQ(damaged.status, 1) << damaged.output;
    for (const char* line : {"missing  C:\\GAMES\\Courier\\game.exe", "changed  C:\\GAMES\\Courier\\data\\level.dat",
                             "added    C:\\GAMES\\Courier\\data\\save1.sav",
                             "added    C:\\GAMES\\Courier\\mods\\mod.pak"})
        EXPECT_TRUE(contains(damaged.output, line)) << line << "\n" << damaged.output;
    EXPECT_FALSE(contains(damaged.output, "uninst.log")) << damaged.output;
    EXPECT_EQ(m.snapshot(), before);

    // Added files alone are no damage.
    std::ofstream(m.c("GAMES/Courier/game.exe"), std::ios::binary) << "game";
    std::ofstream(m.c("GAMES/Courier/data/level.dat"), std::ios::binary) << std::string(16, 'l');
    ProgramResult added = m.uninstall(std::string("--verify ") + LOG);
    EXPECT_EQ(added.status, 0) << added.output;
    EXPECT_TRUE(contains(added.output, "added    C:\\GAMES\\Courier\\mods\\mod.pak")) << added.output;

    // Without the checksums a missing file is still found; a changed one cannot be.
    fs::remove(m.c("GAMES/Courier/uninst.sha256"));
    fs::remove(m.c("GAMES/Courier/game.exe"));
    ProgramResult unhashed = m.uninstall(std::string("--verify ") + LOG);
    EXPECT_EQ(unhashed.status, 1) << unhashed.output;
    EXPECT_TRUE(contains(unhashed.output, "missing  C:\\GAMES\\Courier\\game.exe")) << unhashed.output;
    EXPECT_TRUE(contains(unhashed.output, "missing  C:\\GAMES\\Courier\\uninst.sha256")) << unhashed.output;
    EXPECT_TRUE(contains(unhashed.output, "cannot be read: only missing files are found")) << unhashed.output;
}

TEST(Verify, AMissingLogIsAClearErrorAndChangesNothing) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    auto before = m.snapshot();
    ProgramResult missing = m.uninstall("--verify '-fC:\\GAMES\\Nowhere\\uninst.log'");
    EXPECT_EQ(missing.status, 2) << missing.output;
    EXPECT_TRUE(contains(missing.output, "C:\\GAMES\\Nowhere\\uninst.log: no such installation log")) << missing.output;
    EXPECT_EQ(m.snapshot(), before);
}

} // namespace
