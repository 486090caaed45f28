// Checked formatting of message texts written by product makers.
#include <gtest/gtest.h>

#include <string>

#include "app/message_format.h"

namespace {

// Passes its arguments to format_checked_v with a 128-byte buffer. kinds gives one letter per
// argument, paired in the tests as i with integers and characters, f with doubles and s with text.
std::string format(const char* text, const char* kinds, ...) {
    char out[128];
    va_list args;
    va_start(args, kinds);
    format_checked_v(out, sizeof out, text, kinds, args);
    va_end(args);
    return out;
}

TEST(MessageFormat, ConversionsThatSuitTheirArgumentsAreFormatted) {
    EXPECT_EQ(format("%c: %lu MB free", "ii", 'D', 1234u), "D: 1234 MB free");
    EXPECT_EQ(format("Full (%.1f MB)", "f", 11.3), "Full (11.3 MB)");
    EXPECT_EQ(format("Error %d writing %s", "is", 28, "C:\\X"), "Error 28 writing C:\\X");
    EXPECT_EQ(format("100%% done", ""), "100% done");
    EXPECT_EQ(format("%-4s|%04x", "si", "ab", 255), "ab  |00ff");
    // Arguments beyond those the text uses are ignored.
    EXPECT_EQ(format("only the first: %d", "is", 5, "unused"), "only the first: 5");
}

TEST(MessageFormat, FormatsThatAskForOtherArgumentsAreShownAsTheyStand) {
    EXPECT_EQ(format("%s", "f", 1.0), "%s");          // text asked, number given
    EXPECT_EQ(format("%d %d", "i", 1), "%d %d");      // more conversions than arguments
    EXPECT_EQ(format("%n", "i", 1), "%n");            // never allowed
    EXPECT_EQ(format("%*d", "ii", 5, 1), "%*d");      // widths from arguments
    EXPECT_EQ(format("%1$d", "i", 1), "%1$d");        // positional arguments
    EXPECT_EQ(format("trailing %", "i", 1), "trailing %");
}

TEST(MessageFormat, OutputIsCutToTheBuffer) {
    char out[8];
    // The return value is the full length, 18 for "long text and more". The 8-byte buffer keeps
    // the first 7 characters and the terminator.
    EXPECT_EQ(format_checked(out, sizeof out, "%s and more", "s", "long text"), 18);
    EXPECT_STREQ(out, "long te");
    // A width too large to use leaves the conversion as it stands, so the result is the
    // 14-character format itself, cut to "%999999".
    EXPECT_EQ(format_checked(out, sizeof out, "%999999999999d", "i", 1), 14);
    EXPECT_STREQ(out, "%999999");
}

} // namespace
