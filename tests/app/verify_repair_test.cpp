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

// The uninstaller's -f argument naming the installation's log, in single quotes so the shell keeps
// its backslashes; each verify run below adds it after "--verify ".
const char LOG[] = "'-fC:\\GAMES\\Courier\\uninst.log'";

// Files deleted, changed and added since the installation of Medium's typical type.
void damage(const Medium& m) {
    // One file is deleted, one is overwritten and two are added, one of them in a new folder. The
    // overwrite keeps level.dat at 16 bytes, the size the repair test shows it has when installed,
    // so only its checksum can tell it changed.
    fs::remove(m.c("GAMES/Courier/game.exe"));
    std::ofstream(m.c("GAMES/Courier/data/level.dat"), std::ios::binary) << std::string(16, 'X');
    std::ofstream(m.c("GAMES/Courier/data/save1.sav"), std::ios::binary) << "saved game";
    fs::create_directories(m.c("GAMES/Courier/mods"));
    std::ofstream(m.c("GAMES/Courier/mods/mod.pak"), std::ios::binary) << "a mod";
}

// Verify exits 0 when every recorded file is present and matches, 1 when any is missing or
// changed. It reads the installation and writes nothing to it.
TEST(Verify, ListsMissingChangedAndAddedFilesAndWritesNothing) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    ProgramResult intact = m.uninstall(std::string("--verify ") + LOG);
    EXPECT_EQ(intact.status, 0) << intact.output;
    // Medium's typical type is installed here; the count is what the uninstaller reports for it.
    EXPECT_TRUE(contains(intact.output, "Intact: 3 installed files checked")) << intact.output;

    damage(m);
    auto before = m.snapshot();
    ProgramResult damaged = m.uninstall(std::string("--verify ") + LOG);
    EXPECT_EQ(damaged.status, 1) << damaged.output;
    for (const char* line :
         {"missing  C:\\GAMES\\Courier\\game.exe", "changed  C:\\GAMES\\Courier\\data\\level.dat",
          "added    C:\\GAMES\\Courier\\data\\save1.sav",
          "added    C:\\GAMES\\Courier\\mods\\mod.pak"})
        EXPECT_TRUE(contains(damaged.output, line)) << line << "\n" << damaged.output;
    // The log itself is never reported as an added file, though the log does not record itself.
    EXPECT_FALSE(contains(damaged.output, "uninst.log")) << damaged.output;
    // Comparing the whole snapshot shows that verify leaves every file, including the log and the
    // checksums, as it found them.
    EXPECT_EQ(m.snapshot(), before);

    // Added files alone are no damage.
    std::ofstream(m.c("GAMES/Courier/game.exe"), std::ios::binary) << "game";
    // Both files get back their installed contents, "game" and sixteen 'l', so the only difference
    // left is the two added files, which verify still lists but does not count as damage.
    std::ofstream(m.c("GAMES/Courier/data/level.dat"), std::ios::binary) << std::string(16, 'l');
    ProgramResult added = m.uninstall(std::string("--verify ") + LOG);
    EXPECT_EQ(added.status, 0) << added.output;
    EXPECT_TRUE(contains(added.output, "added    C:\\GAMES\\Courier\\mods\\mod.pak"))
        << added.output;

    // Without the checksums a missing file is still found; a changed one cannot be.
    fs::remove(m.c("GAMES/Courier/uninst.sha256"));
    fs::remove(m.c("GAMES/Courier/game.exe"));
    ProgramResult unhashed = m.uninstall(std::string("--verify ") + LOG);
    EXPECT_EQ(unhashed.status, 1) << unhashed.output;
    EXPECT_TRUE(contains(unhashed.output, "missing  C:\\GAMES\\Courier\\game.exe"))
        << unhashed.output;
    EXPECT_TRUE(contains(unhashed.output, "missing  C:\\GAMES\\Courier\\uninst.sha256"))
        << unhashed.output;
    EXPECT_TRUE(contains(unhashed.output, "cannot be read: only missing files are found"))
        << unhashed.output;
}

// Returns the digest as a hex string, the form the checksum lines below use.
std::string sha256_of(const std::string& bytes) {
    sha256_state state;
    sha256_start(&state);
    sha256_add(&state, bytes.data(), bytes.size());
    unsigned char digest[SHA256_DIGEST_BYTES];
    sha256_finish(&state, digest);
    char hex[SHA256_HEX_SIZE];
    sha256_hex(digest, hex);
    return hex;
}

// The medium's database with the checksums of its product files, as a product's build makes it.
void add_medium_sums(const Medium& m) {
    // Each line reads "<hex digest>  <size>  files\<name>", with paths relative to the medium, for
    // the three product files. The database is then packed again, so the medium carries the sums.
    std::string sums;
    for (const char* name : {"game.exe", "level.dat", "extra.dat"}) {
        std::string bytes = read_file(m.medium + "/files/" + name);
        sums += sha256_of(bytes) + "  " + std::to_string(bytes.size()) + "  files\\" + name + "\n";
    }
    m.dir.write("db/sha256.sum", sums);
    ProgramResult pack =
        run_program(BIN + "/instdb pack '" + m.medium + "/install.dat' '" + m.dir.file("db") + "' --method stored");
    ASSERT_EQ(pack.status, 0) << pack.output;
}

TEST(Repair, CopiesBackOnlyTheMissingAndChangedFiles) {
    Medium m("Courier");
    add_medium_sums(m);
    // The Full type installs extra.dat as well, which the intact-file check below needs.
    ASSERT_EQ(m.setup("/type=Full").status, 0);
    const std::string folder = m.c("GAMES/Courier/");
    std::string log = read_file(folder + "uninst.log"), sums = read_file(folder + "uninst.sha256");
    damage(m);
    // An intact file keeps its time: it is not written again.
    auto old_time = fs::last_write_time(folder + "extra.dat") - std::chrono::hours(24);
    fs::last_write_time(folder + "extra.dat", old_time);

    ProgramResult repaired = m.setup("/repair");
    EXPECT_EQ(repaired.status, 0) << repaired.output;
    // The two are game.exe (missing) and data\level.dat (changed); the two added files are not
    // touched.
    EXPECT_TRUE(contains(repaired.output, "copied back from the installation medium: 2."))
        << repaired.output;
    EXPECT_EQ(read_file(folder + "game.exe"), "game");
    EXPECT_EQ(read_file(folder + "data/level.dat"), std::string(16, 'l'));
    EXPECT_EQ(read_file(folder + "data/save1.sav"), "saved game");
    EXPECT_EQ(read_file(folder + "mods/mod.pak"), "a mod");
    EXPECT_EQ(fs::last_write_time(folder + "extra.dat"), old_time);
    // Repair leaves the log and the checksum file byte for byte as they were.
    EXPECT_EQ(read_file(folder + "uninst.log"), log);
    EXPECT_EQ(read_file(folder + "uninst.sha256"), sums);
    for (const auto& [path, bytes] : m.snapshot())
        EXPECT_FALSE(contains(path, "~")) << path;
    EXPECT_EQ(m.uninstall(std::string("--verify ") + LOG).status, 0);

    ProgramResult again = m.setup("/repair");
    EXPECT_EQ(again.status, 0) << again.output;
    // With everything in place, a second repair copies nothing and says so.
    EXPECT_TRUE(contains(again.output, "The installation is intact")) << again.output;

    // Without the checksums beside the log the medium's tell what each file should hold, and
    // they are written again.
    fs::remove(folder + "uninst.sha256");
    // Same length as the installed "extra", different bytes: only a checksum can find this change,
    // and here only the medium's sums are left.
    std::ofstream(folder + "extra.dat", std::ios::binary) << "EXTRA";
    ProgramResult unhashed = m.setup("/repair");
    EXPECT_EQ(unhashed.status, 0) << unhashed.output;
    EXPECT_EQ(read_file(folder + "extra.dat"), "extra");
    // The rewritten checksum file has the same size as the one made at installation.
    EXPECT_EQ(read_file(folder + "uninst.sha256").size(), sums.size());
    EXPECT_EQ(m.uninstall(std::string("--verify ") + LOG).status, 0);
}

TEST(Repair, ADamagedMediumFileIsNotCopiedAndTheRepairFails) {
    Medium m("Courier");
    add_medium_sums(m);
    ASSERT_EQ(m.setup("").status, 0);
    const std::string folder = m.c("GAMES/Courier/");
    std::string log = read_file(folder + "uninst.log"), sums = read_file(folder + "uninst.sha256");
    damage(m);
    std::string level = read_file(m.medium + "/files/level.dat");
    // Flipping the lowest bit of one byte keeps the size but breaks the medium's own checksum for
    // level.dat.
    level[3] ^= 1;
    std::ofstream(m.medium + "/files/level.dat", std::ios::binary) << level;

    ProgramResult repaired = m.setup("/repair");
    // The repair ends with status 1: the damaged medium file is not copied, the installed
    // level.dat keeps its sixteen 'X', and the log and the checksums stay unchanged.
    EXPECT_EQ(repaired.status, 1) << repaired.output;
    EXPECT_TRUE(contains(repaired.output, "files\\level.dat of the installation medium is damaged"))
        << repaired.output;
    EXPECT_TRUE(contains(repaired.output, "Installed files still missing or changed: 2."))
        << repaired.output;
    EXPECT_EQ(read_file(folder + "data/level.dat"), std::string(16, 'X'));
    EXPECT_EQ(read_file(folder + "data/save1.sav"), "saved game");
    EXPECT_EQ(read_file(folder + "uninst.log"), log);
    EXPECT_EQ(read_file(folder + "uninst.sha256"), sums);
    for (const auto& [path, bytes] : m.snapshot())
        EXPECT_FALSE(contains(path, "~")) << path;
}

// Nothing to repair from: no installation, or one of another version than the medium's.
TEST(Repair, RefusesWithoutAnInstallationOfTheMediumsVersion) {
    Medium m("Courier");
    // With nothing installed the repair refuses before creating any folder.
    ProgramResult repaired = m.setup("/repair");
    EXPECT_EQ(repaired.status, 1) << repaired.output;
    EXPECT_TRUE(contains(repaired.output, "not installed on this machine")) << repaired.output;
    EXPECT_FALSE(fs::exists(m.c("GAMES")));

    ASSERT_EQ(m.setup("").status, 0);
    fs::remove(m.c("GAMES/Courier/game.exe"));
    // The medium is repacked as version 1.1 while 1.0 stays installed. game.exe is removed so
    // there is damage a repair could act on, yet the machine must stay exactly as before.
    m.dir.write("db/setup.ini",
                settings("Courier", "")
                    .replace(settings("Courier", "").find("Version=1.0"), 11, "Version=1.1"));
    ASSERT_EQ(
        run_program(BIN + "/instdb pack '" + m.medium + "/install.dat' '" + m.dir.file("db") + "' --method stored")
            .status,
        0);
    auto before = m.snapshot();
    ProgramResult newer = m.setup("/repair");
    EXPECT_EQ(newer.status, 1) << newer.output;
    EXPECT_TRUE(
        contains(newer.output, "The installed version 1.0 is not this medium's version 1.1"))
        << newer.output;
    EXPECT_EQ(m.snapshot(), before);
}

TEST(Verify, AMissingLogIsAClearErrorAndChangesNothing) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    auto before = m.snapshot();
    ProgramResult missing = m.uninstall("--verify '-fC:\\GAMES\\Nowhere\\uninst.log'");
    // A missing log gives status 2, apart from the 1 that means missing or changed files.
    EXPECT_EQ(missing.status, 2) << missing.output;
    EXPECT_TRUE(
        contains(missing.output, "C:\\GAMES\\Nowhere\\uninst.log: no such installation log"))
        << missing.output;
    EXPECT_EQ(m.snapshot(), before);
}

} // namespace
