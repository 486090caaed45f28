// The debug output: no target, the log file chosen through the environment, the mode rules,
// the monochrome display's cursor rules and the length limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "db/debug.h"
#include "tests/db/db_test_support.h"

namespace {

std::string g_seen;
int collect(const char* text) {
    g_seen += text;
    return 5;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

int mono_column() {
    int column = 0;
    debug_mono_state(nullptr, &column, nullptr);
    return column;
}

} // namespace

TEST(Debug, WithoutATargetNothingIsFormatted) {
    debug_to_function(nullptr);
    EXPECT_EQ(debug_printf("%s", "x"), -1);
    EXPECT_EQ(debug_puts("x"), -1);
}

TEST(Debug, HandsFinishedTextsToTheTargetAndCutsLongOnes) {
    g_seen.clear();
    debug_to_function(collect);
    EXPECT_EQ(debug_printf("%d%%\n", 50), 5);
    EXPECT_EQ(g_seen, "50%\n");
    g_seen.clear();
    debug_printf("%s", std::string(400, 'y').c_str());
    EXPECT_EQ(g_seen, std::string(259, 'y'));
    debug_to_function(nullptr);
}

TEST(Debug, EnvironmentSelectsTheLogInAnyCase) {
    temp_folder folder;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    setenv("DEBUGACTIVE", "LoG", 1);
    debug_from_environment();
    EXPECT_EQ(debug_printf("100%% done, %s\n", "a%s b"), 0);
    // A mode that is not "w" or "a" followed by "t" changes nothing.
    debug_to_log("other.log", "w");
    debug_to_log("other.log", "rt");
    EXPECT_EQ(debug_puts("50% again\n"), 0);
    debug_close_log();
    EXPECT_EQ(debug_puts("gone\n"), -1);
    unsetenv("DEBUGACTIVE");
    // The log is opened in text mode, which writes each line end as CR LF on every host.
    EXPECT_EQ(read_text(folder.path() + "/debug.log"), "100% done, a%s b\r\n50% again\r\n");
    EXPECT_FALSE(std::ifstream(folder.path() + "/other.log").good());
    debug_to_function(nullptr);
    ASSERT_EQ(chdir(saved), 0);
}

TEST(Debug, MonoDisplayFollowsTheCursorRules) {
    debug_to_function(nullptr);
    debug_to_mono();
    debug_puts("\t");
    EXPECT_EQ(mono_column(), 1);
    debug_puts("\t");
    EXPECT_EQ(mono_column(), 5);
    debug_puts("ab\b");
    EXPECT_EQ(mono_column(), 6);
    const uint8_t* cells = nullptr;
    int row = -1;
    debug_mono_state(&cells, nullptr, &row);
    EXPECT_EQ(cells[5 * 2], 'a');
    EXPECT_EQ(cells[6 * 2], ' ');
    EXPECT_EQ(cells[6 * 2 + 1], 7);
    EXPECT_EQ(row, 0);

    // Selecting the display again does not clear it; 30 lines scroll it.
    debug_to_mono();
    EXPECT_EQ(mono_column(), 6);
    for (int i = 0; i < 30; i++) debug_printf("line %d\n", i);
    debug_puts("last");
    debug_mono_state(&cells, nullptr, &row);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(cells[23 * 160], 'l');
    EXPECT_EQ(cells[23 * 160 + 5 * 2], '2'); // "line 29" sits above the last row
    EXPECT_EQ(cells[24 * 160], 'l');
    debug_to_function(nullptr);
}
