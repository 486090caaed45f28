// Macro replacement and the argument strings of the follow-up programs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/macros.h"

namespace {

TEST(Macros, ReplaceMacroReplacesTheFirstOccurrenceWhenItFits) {
    char buffer[32] = "a %os% b %os%";
    char* after = replace_macro(buffer, sizeof buffer, "%os%", "WIN");
    EXPECT_STREQ(buffer, "a WIN b %os%");
    EXPECT_EQ(after, buffer + 5);
    EXPECT_EQ(replace_macro(buffer, sizeof buffer, "%none%", "x"), buffer);

    char tight[10] = "x%os%";
    EXPECT_EQ(replace_macro(tight, sizeof tight, "%os%", "LONGER TEXT"), nullptr);
    EXPECT_STREQ(tight, "x%os%");
    EXPECT_NE(replace_macro(tight, 9, "%os%", "1234567"), nullptr); // exactly fills 9 bytes
    EXPECT_STREQ(tight, "x1234567");
}

TEST(Macros, ExpandOsMacroEverywhereOrRefuses) {
    char out[16];
    EXPECT_EQ(expand_os_macro(out, "-os=%os%\\%os%", sizeof out), 1);
    EXPECT_STREQ(out, "-os=WIN\\WIN");
    EXPECT_EQ(expand_os_macro(out, "plain", sizeof out), 1);
    EXPECT_STREQ(out, "plain");
    testing::internal::CaptureStderr();
    EXPECT_EQ(expand_os_macro(out, "this text is far too long", sizeof out), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Buffer too small, expanding macro"),
              std::string::npos);
}

TEST(Macros, AppendArgumentQuotesOnlyValuesWithSpaces) {
    char arguments[24] = "-path ";
    EXPECT_EQ(append_argument(arguments, sizeof arguments, "C:\\My Games"), 1);
    EXPECT_STREQ(arguments, "-path \"C:\\My Games\"");
    EXPECT_EQ(append_argument(arguments, sizeof arguments, "\tD:"), 1); // tabs do not quote
    EXPECT_STREQ(arguments, "-path \"C:\\My Games\"\tD:");
    EXPECT_EQ(append_argument(arguments, sizeof arguments, "x y"), 0);  // would not fit
    EXPECT_STREQ(arguments, "-path \"C:\\My Games\"\tD:");
}

} // namespace
