// The activity log of "/log=FILE": the installer and the uninstaller append every message,
// question and answer and every file, folder, key and shortcut they act on, each with its time;
// a log that cannot be opened stops the run before anything is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/app/medium.h"

namespace {

using namespace medium_test;

// A plain substring test, so each failed expectation can print the missing entry beside the whole
// log.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every line starts with the local time to the millisecond.
void expect_timed_lines(const std::string& text) {
    // Four-digit year, then date, time and three digits of milliseconds, two spaces and a
    // non-blank character, so a line holding only a time does not match.
    std::regex timed(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  \S.*)");
    size_t lines = 0;
    // Only lines ended by '\n' are checked and counted; text after the last newline is neither.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1, lines++) {
        std::string line = text.substr(start, end - start);
        // Under ECMAScript rules '.' does not match '\r', so a CRLF line would fail the match
        // unless its carriage return is dropped first.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        EXPECT_TRUE(std::regex_match(line, timed)) << line;
    }
    // A lower bound, so that a nearly empty log cannot pass the check without real lines.
    EXPECT_GT(lines, 5u);
}

TEST(ActivityLog, InstallAndUninstallAppendWhatTheyDidWithTimes) {
    Medium m("Courier");
    std::string log = m.dir.file("activity.log");
    // The log lies in the test's own temporary folder, so each run starts with no earlier log.
    ProgramResult installed = m.setup("'/log=" + log + "'");
    ASSERT_EQ(installed.status, 0) << installed.output;
    std::string text = read_file(log);
    // Each entry is searched for on its own, so their order in the log is not checked here.
    for (const char* entry :
         {"setup started: /silent /log=", "Message: Installing 'Typical' into C:\\GAMES\\Courier",
          "MadeDir C:\\GAMES\\Courier", "Copied C:\\GAMES\\Courier\\game.exe",
          "Copied C:\\GAMES\\Courier\\data\\level.dat",
          "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Lantern Games\\Courier",
          "MadeShortcut C:\\WINDOWS\\Start Menu\\Programs\\Lantern Games\\Courier.lnk",
          "setup ended with exit status 0"})
        EXPECT_TRUE(contains(text, entry)) << entry << "\n" << text;

    // The uninstaller is given the same log path as the installer before it.
    ProgramResult removed = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log' '/log=" + log + "'");
    ASSERT_EQ(removed.status, 0) << removed.output;
    std::string after = read_file(log);
    // The uninstaller appends: the installer's whole text must still open the file unchanged.
    EXPECT_EQ(after.substr(0, text.size()), text);
    for (const char* entry :
         {"qvuninst started: -y", "Removed C:\\GAMES\\Courier\\game.exe",
          "Removed HKEY_LOCAL_MACHINE\\SOFTWARE\\Lantern Games\\Courier",
          "Removed C:\\WINDOWS\\Start Menu\\Programs\\Lantern Games\\Courier.lnk",
          "qvuninst ended with exit status 0"})
        EXPECT_TRUE(contains(after, entry)) << entry << "\n" << after;
    // Checked after both runs, so the installer's lines and the uninstaller's lines are all
    // covered.
    expect_timed_lines(after);
}

TEST(ActivityLog, QuestionsAndTheirAnswersAreKept) {
    Medium m("Courier");
    // With a list entry missing from the medium, the copy cannot read it and the run asks a
    // question.
    fs::remove(m.medium + "/files/level.dat");
    std::string log = m.dir.file("activity.log");
    ProgramResult installed = m.setup("'/log=" + log + "'");
    // Status 1: the silent run answered Cancel, and the installation was rolled back.
    EXPECT_EQ(installed.status, 1) << installed.output;
    std::string text = read_file(log);
    for (const char* entry :
         {"Question: cannot read files\\level.dat data\\level.dat", "Answer: Cancel",
          "Message: Installation failed; everything it made has been removed.",
          "setup ended with exit status 1"})
        EXPECT_TRUE(contains(text, entry)) << entry << "\n" << text;
}

TEST(ActivityLog, ALogThatCannotBeOpenedStopsTheRunBeforeAnythingIsMade) {
    Medium m("Courier");
    // The folder does not exist, so the log file cannot be created.
    std::string nowhere = m.dir.file("no/such/folder/activity.log");
    ProgramResult refused = m.setup("'/log=" + nowhere + "'");
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_TRUE(contains(refused.output, "cannot be opened")) << refused.output;
    // No GAMES folder: the refusal came before any destination was made.
    EXPECT_FALSE(fs::exists(m.c("GAMES")));

    // Installs without a log, so that the uninstaller below has a product to act on.
    ASSERT_EQ(m.setup("").status, 0);
    ProgramResult kept =
        m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log' '/log=" + nowhere + "'");
    EXPECT_EQ(kept.status, 1) << kept.output;
    EXPECT_TRUE(contains(kept.output, "cannot be opened")) << kept.output;
    // The uninstaller also stopped before removing anything, so the product's files remain.
    EXPECT_TRUE(fs::exists(m.c("GAMES/Courier/game.exe")));
}

} // namespace
