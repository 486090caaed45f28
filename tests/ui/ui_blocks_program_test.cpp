// The building-blocks program driven by a recorded session on the headless display: it must
// end by its own Exit button and show the screens of tests/data/screens.manifest (see
// docs/screens.md for what happens when one differs).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/wm/screen_manifest.h"

namespace {

TEST(UiBlocksProgram, ARecordedSessionShowsTheExpectedScreens) {
    TempDir dir;
    std::filesystem::copy_file(std::string(UI_TEST_DATA) + "/ui_blocks.script", dir.file("session.script"));
    // A system root of its own, so that no other program's title lock stands in the way.
    ProgramResult run = run_program("cd '" + dir.path.string() + "' && SETUP_ROOT='" + dir.file("root") + "' '" +
                                    UI_BLOCKS_DEMO + "' /video=headless /play=session.script");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "") << "the session ends by the program's own Exit button";
    for (const char* name : {"ui_blocks_start", "ui_blocks_arrows", "ui_blocks_typeahead", "ui_blocks_edit",
                             "ui_blocks_next"}) {
        std::string problem = screen_manifest_check(name, dir.file(std::string(name) + ".bmp"));
        EXPECT_TRUE(problem.empty()) << problem;
    }
}

} // namespace
