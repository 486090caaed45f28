// The installer's seam on the screen: the cancel question appears as the yes/no dialog and is
// answered through input_get, and a played input script that runs out during the copy stops
// the installation and rolls it back, as an interrupt does in the unattended mode.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/installation.h"
#include "app/screen_start.h"
#include "app/screen_ui.h"
#include "app/transfer.h"
#include "platform/display.h"
#include "tests/app/install_machine.h"
#include "tests/wm/screen_fixture.h"
#include "wm/input.h"
#include "wm/input_record.h"
#include "wm/wm.h"

namespace fs = std::filesystem;

namespace {

const char SETTINGS[] = R"([Install]
Title=Test Product
DefaultDirectory=\GAMES\TEST
InstallTypes=Small
[Small]
List=small.lst
[Strings]
InstallCancelStr=Cancel?
)";

struct ScreenSeam : InstallMachine {
    void SetUp() override {
        InstallMachine::SetUp();
        add_drive('C', 1000000000);
        medium_file("small.lst", "d=new\r\nf=files\\big.dat new\\big.dat\r\n");
        medium_file("files/big.dat", std::string(40 * TRANSFER_BLOCK_SIZE, 'b'));
        medium_file("font0.fon", test_font_bytes());
        load(SETTINGS);
        // The panel's choice is made before the screen seam takes over.
        accept(0, 0, "\\GAMES\\TEST");
        display_select(DISPLAY_HEADLESS, 0);
        std::string title = "seam test " + std::to_string(getpid());
        wm_set_title(title.c_str());
        ASSERT_EQ(screen_start(session.settings), SCREEN_SYSTEM_RUNNING);
        ASSERT_EQ(install_ui_current(), &screen_ui);
    }
    void TearDown() override {
        input_play_stop();
        screen_stop();
        EXPECT_NE(install_ui_current(), &screen_ui);
        InstallMachine::TearDown();
    }
    static void play(const char* text) {
        input_script script;
        char error[100];
        ASSERT_EQ(script_parse("t", text, strlen(text), &script, error, sizeof error), 0) << error;
        input_play_start(&script, nullptr);
    }
};

} // namespace

TEST_F(ScreenSeam, EscapeAsksInTheDialogAndNoGoesOn) {
    // Escape at the first block; the dialog reads the rest: "n" answers no. The wait outlasts
    // the copy, which looks for input once per block; then the two messages of this thin
    // product (no registry entries, no uninstaller) are closed.
    play("key Escape\nwait 5\ntype n\nwait 200\nkey Escape\nwait 20\nkey Escape\nwait 1000");
    EXPECT_EQ(perform_installation(&session), SCREEN_ADVANCE);
    EXPECT_EQ(fs::file_size(c("GAMES/TEST/new/big.dat")), 40u * TRANSFER_BLOCK_SIZE);
    EXPECT_FALSE(screen_ui_script_ended());
}

TEST_F(ScreenSeam, EscapeAndEnterCancelAndRollBack) {
    play("key Escape\nwait 5\nkey Enter");
    EXPECT_EQ(perform_installation(&session), SCREEN_QUIT);
    EXPECT_FALSE(fs::exists(c("GAMES/TEST/new")));
}

TEST_F(ScreenSeam, AScriptUsedUpDuringTheCopyStopsAndRollsItBack) {
    play("wait 3");
    EXPECT_EQ(perform_installation(&session), SCREEN_QUIT);
    EXPECT_TRUE(screen_ui_script_ended());
    EXPECT_FALSE(fs::exists(c("GAMES/TEST/new")));
    EXPECT_FALSE(fs::exists(c("GAMES/TEST/uninst.log")));
}

TEST_F(ScreenSeam, AFailureOfTheCopyAsksRetryOrCancelInADialog) {
    fs::remove(medium + "/files/big.dat");
    // Enter on the focused Retry asks again (the file is still missing); "c" answers Cancel.
    play("wait 5\nkey Enter\nwait 5\ntype c\nwait 5\ntype x");
    EXPECT_EQ(perform_installation(&session), SCREEN_QUIT);
    EXPECT_FALSE(fs::exists(c("GAMES/TEST/new")));
    EXPECT_FALSE(fs::exists(c("GAMES/TEST/uninst.log")));
    // The second question took the "c": what comes next is the "x" after it.
    int code = -1;
    for (int pass = 0; pass < 100 && code != 'c' && code != 'x'; pass++) code = input_get();
    EXPECT_EQ(code, 'x');
}
