// The uninstaller against logs it should not trust: edited logs, logs of an installation that
// another one has partly taken over, failures half-way, a registry it cannot use, and files
// that are no logs. The real programs on a medium of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/medium.h"

namespace {

using namespace medium_test;

// Adds lines to a log before its end marker.
void append_to_log(const std::string& path, const std::string& lines) {
    // The whole log is read, the lines go in at the marker's first byte, and the file is written
    // back in binary so the marker stays last and the CRLF endings reach the disk unchanged. If
    // the marker is missing, the ASSERT returns from this void function before anything is
    // written.
    std::string text = read_file(path);
    size_t end = text.find("-- Log End--");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, lines);
    std::ofstream(path, std::ios::binary) << text;
}

// An empty part always counts as found, because find of an empty string returns 0.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Uninstaller, AnEditedLogRemovesNothingOutsideItsInstallation) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    // win.ini is made only after the installation, so the log lines added below claim something
    // this installation never made.
    std::ofstream(m.c("WINDOWS/win.ini")) << "settings";
    // The victim lives on the host, outside the system root; the forged log names it behind a Z:
    // drive letter.
    std::string host_file = m.dir.write("outside/victim.txt", "host file");
    std::string other_link = m.c("WINDOWS/Start Menu/Programs/Other/Other.lnk");
    fs::create_directories(fs::path(other_link).parent_path());
    std::ofstream(other_link) << "not a link of ours";
    std::string registry = read_file(m.root + "/registry.reg");
    // The registry is written back whole with a key from another company added, so that a forged
    // AddedRegKey line has something real to hit.
    std::ofstream(m.root + "/registry.reg", std::ios::binary)
        << registry + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other Company\\Tool]\r\n\"Setting\"=\"kept\"\r\n\r\n";
    // Each forged line aims at one escape: a file made later, a host path, a ".." climb out of the
    // installation folder, the Windows folder itself, a shortcut in another program group, and two
    // registry keys the product never added.
    append_to_log(m.c("GAMES/Courier/uninst.log"),
                  "Copied C:\\WINDOWS\\win.ini\r\nCopied Z:" + host_file + "\r\n"
                  "Copied C:\\GAMES\\Courier\\..\\..\\WINDOWS\\win.ini\r\nMadeDir C:\\WINDOWS\r\n"
                  "MadeShortcut C:\\WINDOWS\\Start Menu\\Programs\\Other\\Other.lnk\r\n"
                  "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Other Company\\Tool\r\n"
                  "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\r\n");

    ProgramResult removed = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log'");
    // Status 1, not 0, because the refused lines leave things behind; the genuine entries are
    // still removed, as the last two checks show.
    EXPECT_EQ(removed.status, 1) << removed.output;
    EXPECT_EQ(read_file(m.c("WINDOWS/win.ini")), "settings");
    EXPECT_EQ(read_file(host_file), "host file");
    EXPECT_EQ(read_file(other_link), "not a link of ours");
    std::string after = read_file(m.root + "/registry.reg");
    EXPECT_TRUE(contains(after, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other Company\\Tool]")) << after;
    // The Uninstall key itself stays, while the product's own entry under it goes: no "Courier" is
    // left anywhere in the registry.
    EXPECT_TRUE(contains(after, "\\Uninstall]")) << after;
    EXPECT_TRUE(contains(removed.output, "C:\\WINDOWS\\win.ini (not made by this installation: refused)"))
        << removed.output;
    EXPECT_TRUE(contains(removed.output, "Other Company\\Tool (belongs to another")) << removed.output;
    // What the installation made is gone, the log and the uninstall entry with it.
    EXPECT_FALSE(fs::exists(m.c("GAMES/Courier")));
    EXPECT_FALSE(contains(after, "Courier"));
}

// Every refusal where obeying the log would succeed: the folders are empty, the keys exist
// and hold no values, so only the installation's scope keeps them.
TEST(Uninstaller, AnEditedLogCannotReachPastItsScopeEvenWhereRemovalWouldSucceed) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    fs::create_directories(m.c("Other"));
    fs::create_directories(m.c("GAMES/Courier2/empty"));
    std::ofstream(m.c("GAMES/Courier2/save.dat")) << "saved game";
    std::string outside = m.dir.write("outside/victim.txt", "host file");
    fs::create_directories(m.dir.file("outside/hollow"));
    // A folder link inside the installation folder points out to the host, so a path under
    // "escape" looks like it lies inside the installation while it reaches outside.
    fs::create_directory_symlink(m.dir.file("outside"), m.c("GAMES/Courier/escape"));
    std::string registry = m.root + "/registry.reg";
    std::ofstream(registry, std::ios::binary | std::ios::app)
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B\\C\\D]\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Courier]\r\n\r\n";
    std::string log = m.c("GAMES/Courier/uninst.log");
    // The installation's own file named in other letter case is still its own.
    std::string text = read_file(log);
    size_t own = text.find("Copied C:\\GAMES\\Courier\\game.exe");
    ASSERT_NE(own, std::string::npos) << text;
    // Both strings are 32 bytes ("Copied " is 7, "C:\GAMES\Courier\game.exe" is 25), so the
    // replacement changes only letter case and shifts no later byte.
    text.replace(own, 32, "Copied c:\\games\\COURIER\\GAME.EXE");
    std::ofstream(log, std::ios::binary) << text;
    // Courier2 shares the text "C:\GAMES\Courier" with the real folder, so a bare prefix match
    // would wrongly take it in. The SYSTEM key has the product's name but lies outside its scope.
    append_to_log(log, "MadeDir C:\\Other\r\nMadeDir C:\\GAMES\\Courier2\r\nMadeDir C:\\GAMES\\Courier2\\empty\r\n"
                       "Copied C:\\games\\courier2\\save.dat\r\n"
                       "MadeDir C:\\GAMES\\Courier\\escape\\hollow\r\nCopied C:\\GAMES\\Courier\\escape\\victim.txt\r\n"
                       "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B\\C\\D\r\n"
                       "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SYSTEM\\Courier\r\n");

    ProgramResult removed = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(removed.status, 1) << removed.output;
    EXPECT_TRUE(fs::exists(m.c("Other")));
    EXPECT_TRUE(fs::exists(m.c("GAMES/Courier2/empty")));
    EXPECT_EQ(read_file(m.c("GAMES/Courier2/save.dat")), "saved game");
    EXPECT_EQ(read_file(outside), "host file");
    EXPECT_TRUE(fs::exists(m.dir.file("outside/hollow")));
    std::string after = read_file(registry);
    EXPECT_TRUE(contains(after, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B\\C\\D]")) << after;
    EXPECT_TRUE(contains(after, "[HKEY_LOCAL_MACHINE\\SYSTEM\\Courier]")) << after;
    for (const char* refused : {"C:\\Other", "C:\\GAMES\\Courier2", "C:\\GAMES\\Courier2\\empty",
                                "C:\\games\\courier2\\save.dat", "C:\\GAMES\\Courier\\escape\\hollow",
                                "C:\\GAMES\\Courier\\escape\\victim.txt",
                                "HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B\\C\\D", "HKEY_LOCAL_MACHINE\\SYSTEM\\Courier"})
        EXPECT_TRUE(contains(removed.output, std::string("  ") + refused + " (not made by this installation: refused)"))
            << refused << "\n" << removed.output;
    // The recased game.exe line and the untouched entries are still removed, so the refusals do
    // not stop the genuine work.
    EXPECT_FALSE(fs::exists(m.c("GAMES/Courier/game.exe")));
    EXPECT_FALSE(fs::exists(m.c("GAMES/Courier/data")));
}

// Without -y the uninstaller lists what it would remove, each refusal with its reason, and
// removes nothing unless the answer is yes.
TEST(Uninstaller, AsksFirstAndRemovesNothingUnlessTheAnswerIsYes) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    append_to_log(m.c("GAMES/Courier/uninst.log"), "Copied C:\\WINDOWS\\win.ini\r\n");
    std::ofstream(m.c("WINDOWS/win.ini")) << "settings";
    auto before = m.snapshot();
    const std::string command = BIN + "/qvuninst '-fC:\\GAMES\\Courier\\uninst.log'";
    // The four answers are "N" with a newline, "n" with none, an empty line, and end of input; the
    // test expects each one to count as no.
    for (const std::string& answer : {std::string("printf 'N\\n' | "), std::string("printf 'n' | "),
                                      std::string("printf '\\n' | "), std::string("</dev/null ")}) {
        ProgramResult kept = run_program(answer + m.env() + command);
        // Status 1 goes with nothing removed; the snapshot check below confirms that no file
        // changed.
        EXPECT_EQ(kept.status, 1) << answer << kept.output;
        EXPECT_TRUE(contains(kept.output, "Remove Courier?\n")) << kept.output;
        for (const char* line : {"  file  C:\\GAMES\\Courier\\game.exe\n", "  folder  C:\\GAMES\\Courier\\data\n",
                                 "  file  C:\\WINDOWS\\win.ini  (not made by this installation: refused)\n",
                                 "Proceed? [y/N] Nothing removed.\n"})
            EXPECT_TRUE(contains(kept.output, line)) << line << "\n" << kept.output;
        EXPECT_FALSE(contains(kept.output, "Removed")) << kept.output;
        EXPECT_EQ(m.snapshot(), before) << answer;
    }
    ProgramResult yes = run_program("printf 'y\\n' | " + m.env() + command);
    // Even after yes the status is 1, because the forged win.ini line is refused and that file
    // stays.
    EXPECT_EQ(yes.status, 1) << yes.output;  // win.ini is left, refused
    EXPECT_TRUE(contains(yes.output, "Removed ")) << yes.output;
    EXPECT_FALSE(fs::exists(m.c("GAMES/Courier")));
    EXPECT_EQ(read_file(m.c("WINDOWS/win.ini")), "settings");
}

// A file that is no log, and a log in a drive's root that does not say where its installation
// went, are refused before anything is asked or removed.
TEST(Uninstaller, RefusesAFileThatIsNoLogAndALogWithoutItsDestination) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    std::string log = read_file(m.c("GAMES/Courier/uninst.log"));
    size_t destination = log.find("Destination: C:\\GAMES\\Courier\r\n");
    ASSERT_NE(destination, std::string::npos) << log;
    std::string headless = log;
    // The copy loses its Destination line and is placed in the root of C:, where the log's own
    // folder cannot stand in for the destination.
    headless.erase(destination, strlen("Destination: C:\\GAMES\\Courier\r\n"));
    std::ofstream(m.c("uninst1.log"), std::ios::binary) << headless;
    // notes.txt gets the log's lines from the second one on, with a Copied line in place of the
    // first, so its body looks like a log while its first line is not the header.
    std::ofstream(m.c("notes.txt"), std::ios::binary) << "Copied C:\\GAMES\\Courier\\game.exe\r\n" << log.substr(log.find('\n') + 1);
    auto before = m.snapshot();

    ProgramResult no_log = run_program("printf 'y\\n' | " + m.env() + BIN + "/qvuninst '-fC:\\notes.txt'");
    EXPECT_EQ(no_log.status, 2) << no_log.output;
    EXPECT_TRUE(contains(no_log.output, "C:\\notes.txt is not an installation log")) << no_log.output;
    ProgramResult no_destination = run_program("printf 'y\\n' | " + m.env() + BIN + "/qvuninst '-fC:\\uninst1.log'");
    EXPECT_EQ(no_destination.status, 2) << no_destination.output;
    EXPECT_TRUE(contains(no_destination.output, "C:\\uninst1.log does not say which folder its installation went to"))
        << no_destination.output;
    // Neither refusal gets as far as the prompt, so the "y" piped in is never read.
    for (const ProgramResult& refused : {no_log, no_destination})
        EXPECT_FALSE(contains(refused.output, "Proceed?")) << refused.output;
    EXPECT_EQ(m.snapshot(), before);
}

TEST(Uninstaller, AnotherInstallationOfTheProductKeepsItsEntriesAndShortcuts) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("'/dir=C:\\A'").status, 0);
    // The installer refuses a second folder while the first installation's log is there; one
    // whose log was away took the entry over.
    fs::rename(m.c("A/uninst.log"), m.c("A/uninst.away"));
    ASSERT_EQ(m.setup("'/dir=C:\\B'").status, 0);
    fs::rename(m.c("A/uninst.away"), m.c("A/uninst.log"));
    ProgramResult removed = m.uninstall("-y '-fC:\\A\\uninst.log'");
    // Status 1: removing A leaves the entry and the shortcut, which now point at B.
    EXPECT_EQ(removed.status, 1) << removed.output;
    EXPECT_FALSE(fs::exists(m.c("A")));
    EXPECT_TRUE(fs::exists(m.c("B/game.exe")));
    std::string registry = read_file(m.root + "/registry.reg");
    EXPECT_TRUE(contains(registry, "\"UninstallString\"=\"C:\\\\WINDOWS\\\\qvuninst.exe -fC:\\\\B\\\\uninst.log\""))
        << registry;
    EXPECT_TRUE(contains(registry, "\"Path\"=\"C:\\\\B\"")) << registry;
    std::string link = m.c("WINDOWS/Start Menu/Programs/Lantern Games/Courier.lnk");
    EXPECT_TRUE(contains(read_file(link), "C:\\B\\game.exe"));

    // Once B, which owns the entry now, is removed, no trace of the product is left in the
    // registry or the program group.
    ProgramResult second = m.uninstall("-y '-fC:\\B\\uninst.log'");
    EXPECT_EQ(second.status, 0) << second.output;
    registry = read_file(m.root + "/registry.reg");
    EXPECT_FALSE(contains(registry, "Courier")) << registry;
    EXPECT_FALSE(contains(registry, "game.exe")) << registry;
    EXPECT_FALSE(fs::exists(link));
}

TEST(Uninstaller, APartlyFailedUninstallKeepsTheLogAndTheEntryForAnotherTry) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    // The read-only mode is the only change; the test expects the uninstaller to fail on that one
    // file.
    ASSERT_EQ(chmod(m.c("GAMES/Courier/data/level.dat").c_str(), 0444), 0); // cannot be deleted
    ProgramResult first = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(first.status, 1) << first.output;
    EXPECT_TRUE(contains(first.output, "Could not be removed")) << first.output;
    EXPECT_TRUE(contains(first.output, "C:\\GAMES\\Courier\\data\\level.dat (")) << first.output;
    // The log is rewritten to hold only what is left: level.dat is still listed, and game.exe,
    // which is gone, no longer is.
    std::string log = read_file(m.c("GAMES/Courier/uninst.log"));
    EXPECT_TRUE(contains(log, "Copied C:\\GAMES\\Courier\\data\\level.dat\r\n")) << log;
    EXPECT_FALSE(contains(log, "Copied C:\\GAMES\\Courier\\game.exe")) << log;
    // The uninstall entry stays, so a later run can be started from the list again.
    EXPECT_TRUE(contains(m.uninstall("-l").output, "-fC:\\GAMES\\Courier\\uninst.log"));

    ASSERT_EQ(chmod(m.c("GAMES/Courier/data/level.dat").c_str(), 0644), 0);
    ProgramResult again = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_FALSE(fs::exists(m.c("GAMES")));
    // After the second, complete run the whole GAMES folder is gone, along with the entry.
    EXPECT_TRUE(contains(m.uninstall("-l").output, "No installed products."));
}

TEST(Uninstaller, ARegistryThatCannotBeReadOrWrittenFailsTheUninstall) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    std::string registry = m.root + "/registry.reg";
    std::string good = read_file(registry);
    // A line that is no registry syntax is added, and the uninstall must give up rather than write
    // a registry it could not parse.
    std::ofstream(registry, std::ios::binary) << good + "damaged line\r\n";
    ProgramResult damaged = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(damaged.status, 1) << damaged.output;
    EXPECT_TRUE(fs::exists(m.c("GAMES/Courier/uninst.log")));
    // Listing reads the same registry, so it fails with status 1 too.
    EXPECT_EQ(m.uninstall("-l").status, 1);

    std::ofstream(registry, std::ios::binary) << good;
    ASSERT_EQ(chmod(registry.c_str(), 0444), 0);
    ProgramResult read_only = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(read_only.status, 1) << read_only.output;
    // With the registry read-only, the file must keep exactly its former bytes even though the
    // uninstall is refused.
    EXPECT_EQ(read_file(registry), good);

    ASSERT_EQ(chmod(registry.c_str(), 0644), 0);
    ProgramResult fine = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(fine.status, 0) << fine.output;
    // The extra output in this message shows all three runs when the final check fails.
    EXPECT_FALSE(contains(read_file(registry), "Courier")) << read_file(registry) << damaged.output << read_only.output << fine.output;
}

TEST(Uninstaller, OnlyRegularFilesWithLinesOfALogAreRead) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    ASSERT_EQ(mkfifo((m.dir.file("pipe.log")).c_str(), 0600), 0);
    // A read from /dev/zero never ends and a read from a FIFO with no writer blocks. timeout
    // bounds each run at 20 seconds, and on expiry it exits with 124, so the check for status 2
    // would still fail.
    for (const std::string& path : {std::string("/dev/zero"), m.dir.file("pipe.log")}) {
        ProgramResult refused = run_program("timeout 20 env " + m.env() + BIN + "/qvuninst -y '-f" + path + "'");
        EXPECT_EQ(refused.status, 2) << path << refused.output;
        EXPECT_TRUE(contains(refused.output, "not a regular file")) << refused.output;
    }
    // The added line is 1107 bytes ("Copied " is 7, plus 1100 x's), past the 1023-byte limit; the
    // log is refused whole, so even game.exe stays.
    append_to_log(m.c("GAMES/Courier/uninst.log"), "Copied " + std::string(1100, 'x') + "\r\n");
    ProgramResult long_line = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(long_line.status, 2) << long_line.output;
    EXPECT_TRUE(contains(long_line.output, "longer than 1023 bytes")) << long_line.output;
    EXPECT_TRUE(fs::exists(m.c("GAMES/Courier/game.exe")));
}

TEST(Uninstaller, TheRegisteredCommandRunsAndAnyDriveLetterPathIsAWindowsPath) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    // The copy in the Windows directory, started as the uninstall entry starts it.
    ProgramResult registered = run_program(m.env() + "'" + m.c("WINDOWS/qvuninst.exe") +
                                           "' -y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(registered.status, 0) << registered.output;
    EXPECT_FALSE(fs::exists(m.c("GAMES/Courier")));

    ASSERT_EQ(m.setup("/dir=c:/GAMES/Slashes").status, 0);
    EXPECT_TRUE(contains(m.uninstall("-l").output, "-fC:\\GAMES\\Slashes\\uninst.log"));
    // Without backslashes the shell needs no quotes, and the slash form names the same log.
    ProgramResult slashes = m.uninstall("-y -fc:/GAMES/Slashes/uninst.log");
    EXPECT_EQ(slashes.status, 0) << slashes.output;
    EXPECT_FALSE(fs::exists(m.c("GAMES")));
}

TEST(Uninstaller, ALogLeftInTheRootOfCBelongsToTheFolderItNames) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    fs::rename(m.c("GAMES/Courier/uninst.log"), m.c("uninst1.log"));
    std::string registry = m.root + "/registry.reg";
    std::string text = read_file(registry);
    // Backslashes are doubled twice here: once for C++ and once for the registry file's own
    // escaping.
    std::string from = "-fC:\\\\GAMES\\\\Courier\\\\uninst.log";
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "-fC:\\\\uninst1.log");
    std::ofstream(registry, std::ios::binary) << text;
    std::ofstream(m.c("keep.txt")) << "beside the log";

    // The log in the root of C: still says Destination C:\GAMES\Courier, so that folder is
    // removed, while keep.txt beside the log is left alone.
    ProgramResult removed = m.uninstall("-y '-fC:\\uninst1.log'");
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(fs::exists(m.c("GAMES")));
    EXPECT_FALSE(fs::exists(m.c("uninst1.log")));
    EXPECT_TRUE(fs::exists(m.c("keep.txt")));
    EXPECT_FALSE(contains(read_file(registry), "Courier"));
}

} // namespace
