// Scripted runs of the demo program (tests/wm/programs) on the headless display, started as
// the installer is, with "/play=FILE": clicks, hover, dragging, dialogs, key repeat on the
// virtual clock, Caps Lock in layouts 0 and 1, the queue's limit, the dump and pause keys, the
// recorder, and scripts with mistakes or that run out. The dumped screens are checked against
// tests/data/screens.manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/wm/programs/demo_scene.h"
#include "tests/wm/screen_fixture.h"
#include "tests/wm/screen_manifest.h"

namespace {

// The demo's path comes from the build's SETUP_BIN_DIR.
const std::string DEMO = std::string(SETUP_BIN_DIR) + "/input_demo";

// The font is written into each test's folder because the demo runs with that folder as its
// current directory.
struct ScriptedRun : ::testing::Test {
    TempDir dir;
    void SetUp() override { write_test_font(dir); }

    // Runs the demo with the script (written as play.txt) and the extra options.
    ProgramResult run(const std::string& script, const std::string& options = "") {
        // The command enters the temporary folder, points SETUP_ROOT at its "root", and selects
        // the headless display and the script. 2>&1 merges standard error into the output, so the
        // helpers below see both streams.
        dir.write("play.txt", script);
        return run_program("cd '" + dir.path.string() + "' && SETUP_ROOT='" + dir.file("root") + "' '" + DEMO +
                           "' /video=headless /play=play.txt " + options + " 2>&1");
    }
    // The codes the demo printed, in order.
    static std::vector<int> codes(const ProgramResult& result) {
        // Any output line containing " at " counts, and stoi takes its leading number; for
        // example, "97 at 501" gives 97.
        std::vector<int> out;
        std::istringstream lines(result.output);
        std::string line;
        while (std::getline(lines, line))
            if (line.find(" at ") != std::string::npos) out.push_back(std::stoi(line));
        return out;
    }
    // Returns every output line containing `part`, in output order.
    static std::vector<std::string> lines_with(const ProgramResult& result, const std::string& part) {
        std::vector<std::string> out;
        std::istringstream lines(result.output);
        std::string line;
        while (std::getline(lines, line))
            if (line.find(part) != std::string::npos) out.push_back(line);
        return out;
    }
    // The dump is expected as NAME.bmp in the test's folder, the name the scripts give to "dump".
    void expect_screen(const std::string& name) {
        std::string problem = screen_manifest_check(name, dir.file(name + ".bmp"));
        EXPECT_TRUE(problem.empty()) << problem;
    }
};

// Checks that `wanted` is a subsequence of `all`, so other codes may come in between. For example,
// {1, 5, 2, 3} contains {1, 2} but not {2, 1}.
bool contains_in_order(const std::vector<int>& all, const std::vector<int>& wanted) {
    size_t next = 0;
    for (int code : all)
        if (next < wanted.size() && code == wanted[next]) next++;
    return next == wanted.size();
}

} // namespace

// Only the relative order of the expected codes is checked, so extra codes from the clicks and
// moves do not fail the test.
TEST_F(ScriptedRun, ClicksHoverTogglesRadioAndDrag) {
    ProgramResult result = run(R"(# Hover the picture button, then use the panel.
move 390 245
wait 10
dump hover.bmp
click 86 145
click 86 185
click 160 185
wait 10
dump panel.bmp
move 300 70
wait 5
press
wait 1
move 320 100
move 340 130
release
wait 10
dump dragged.bmp
key q
)");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains_in_order(codes(result), {DEMO_PICTURE_ENTER, DEMO_PICTURE_LEAVE, DEMO_CHECK_ON, DEMO_EASY,
                                                  DEMO_HARD, 'q'}))
        << result.output;
    expect_screen("hover");
    expect_screen("panel");
    expect_screen("dragged");
}

TEST_F(ScriptedRun, DialogsOpenFromButtonsAndAnswer) {
    ProgramResult result = run(R"(click 86 105
wait 10
dump dialog.bmp
click 226 203
click 150 105
wait 10
key Escape
key q
)");
    EXPECT_EQ(result.status, 0) << result.output;
    // The two dialogs report in the order they were answered: the one answered by a click reports
    // 1, then the one closed with Escape reports 0.
    EXPECT_EQ(lines_with(result, "answer"), (std::vector<std::string>{"answer 1", "answer 0"}));
    expect_screen("dialog");
}

TEST_F(ScriptedRun, AHeldKeyRepeatsOnTheVirtualClock) {
    ProgramResult result = run("down a\nwait 700\nup a\nkey q\n");
    EXPECT_EQ(result.status, 0) << result.output;
    // Holding "a" for 700 ms of virtual time gives the first code at 0, a repeat at 501, then one
    // every 80 ms (581, 661); the next, at 741, would come after the release.
    EXPECT_EQ(lines_with(result, "97 at"), (std::vector<std::string>{"97 at 0", "97 at 501", "97 at 581", "97 at 661"}));
}

TEST_F(ScriptedRun, CapsLockInLayoutsZeroAndOne) {
    ProgramResult us = run("key CapsLock\ntype a1\nkey CapsLock\ntype a\nkey q\n");
    // In layout 0, Caps Lock upper-cases letters but leaves digits alone, and a second press turns
    // it off.
    EXPECT_EQ(codes(us), (std::vector<int>{'A', '1', 'a', 'q'}));
    // In layout 1, the expected codes show letters still upper-case after two Caps Lock presses,
    // and lower-case again after a Shift press.
    ProgramResult french = run("key CapsLock\nkey CapsLock\ntype a\nkey Shift\ntype a\nkey q\n", "/layout=1");
    EXPECT_EQ(codes(french), (std::vector<int>{'A', 'a', 'q'}));
}

TEST_F(ScriptedRun, TheFortyFirstEventWaitingIsDropped) {
    // "Busy" keeps the program away from input_get for a second while 46 keys arrive; the
    // typing takes no time on the virtual clock, so the wait outlasts the busy second.
    ProgramResult result = run("click 220 105\ntype abcdefghijklmnoprstuvwxyz0123456789abcdefghijk\nwait 2000\nkey q\n");
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<int> all = codes(result);
    auto busy = std::find(all.begin(), all.end(), DEMO_BUSY);
    ASSERT_NE(busy, all.end()) << result.output;
    // The final 'q' is left out with end() - 1, so `after` holds only the queued typing: 40 of the
    // 46 keys, starting with the first one typed.
    std::vector<int> after(busy + 1, all.end() - 1);
    EXPECT_EQ(after.size(), 40u);
    EXPECT_EQ(after.front(), 'a');
    EXPECT_EQ(all.back(), 'q');
}

// The Alt+C dumps skip the existing scr00001.bmp and take 0 and 2. During the Alt+P pause, the
// typed "x" is not reported; Escape ends the pause, so only 'y' and 'q' are reported.
TEST_F(ScriptedRun, AltCNumbersItsDumpsAndAltPPausesUntilEscape) {
    dir.write("scr00001.bmp", "someone else's");
    ProgramResult result = run("key Alt+C\nkey Alt+C\nkey Alt+P\nwait 5\ndump paused.bmp\ntype x\nkey Escape\nkey y\nkey q\n");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(codes(result), (std::vector<int>{'y', 'q'}));
    EXPECT_EQ(dir.read("scr00000.bmp").size(), 640u * 480u + 1078u);
    EXPECT_EQ(dir.read("scr00001.bmp"), "someone else's");
    EXPECT_EQ(dir.read("scr00002.bmp").size(), 640u * 480u + 1078u);
    expect_screen("paused");
}

// The first run records the session. The second plays the recording, cut before the final quit,
// and dumps at the same point, so both the dumped frames and the reported codes must match.
TEST_F(ScriptedRun, ARecordingPlaysBackToTheSameScreens) {
    const std::string session = "move 390 245\nwait 10\nclick 86 145\nwait 3\ntype hi\nmove 200 300\nwait 10\n";
    ProgramResult first = run(session + "dump first.bmp\nkey q\n", "/record=recorded.txt");
    EXPECT_EQ(first.status, 0) << first.output;
    std::string recorded = dir.read("recorded.txt");
    EXPECT_NE(recorded.find("move 390 245\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("key h\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("wait "), std::string::npos) << recorded;
    // The recording ends with the press of "q" that ended the session; the dump comes before.
    size_t quit = recorded.rfind("down q");
    ASSERT_NE(quit, std::string::npos);
    ProgramResult second = run(recorded.substr(0, quit) + "dump second.bmp\nkey q\n");
    EXPECT_EQ(second.status, 0) << second.output;
    screen_frame a, b;
    ASSERT_TRUE(screen_frame_read_bmp(dir.file("first.bmp"), &a));
    ASSERT_TRUE(screen_frame_read_bmp(dir.file("second.bmp"), &b));
    EXPECT_EQ(screen_frame_hash(a), screen_frame_hash(b));
    EXPECT_EQ(codes(first), codes(second));
}

TEST_F(ScriptedRun, AMistakeStopsTheRunBeforeAnythingPlays) {
    ProgramResult result = run("move 1 2\nclick 5\ndump never.bmp\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output.rfind("play.txt line 2: ", 0), 0u) << result.output;
    EXPECT_EQ(codes(result), std::vector<int>{});
}

// The script ends after the wait while the program is still waiting for input, so it exits with
// status 6 and a message saying the script is used up.
TEST_F(ScriptedRun, AScriptUsedUpWhileInputIsWantedEndsWithStatusSix) {
    ProgramResult result = run("move 100 100\nwait 50\n");
    EXPECT_EQ(result.status, 6);
    EXPECT_NE(result.output.find("used up"), std::string::npos) << result.output;
}
