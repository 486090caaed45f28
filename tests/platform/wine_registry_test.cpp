// The Wine registry document: files that Wine wrote read and written back unchanged, changes
// written in Wine's encoding, and malformed files refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/wine_registry.h"

namespace {

// Reads a fixture from the folder the build names WINE_DATA_DIR. A missing file gives an empty
// text, which the first test refuses.
std::string read_data(const char* name) {
    std::ifstream in(std::string(WINE_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Owns one parsed document: the constructor parses, the destructor frees, and the helpers write
// the document or fetch one string value.
struct parsed {
    winereg file = {};
    char error[160] = {};
    // Must stay after file and error, because members initialize in declaration order. Both are
    // zeroed before winereg_parse fills them; declared first, their initializers would run after
    // the parse and wipe it.
    int result;
    explicit parsed(const std::string& text)
        : result(winereg_parse(text.data(), text.size(), &file, error, sizeof error)) {}
    ~parsed() { winereg_free(&file); }
    // The default seconds are the stamp the tests expect after key headers, as in "] 1800000000".
    // The caller owns winereg_write's text, so it is freed after copying, and a null result gives
    // an empty text.
    std::string write(int64_t seconds = 1800000000, long nanoseconds = 0) {
        size_t length = 0;
        char* text = winereg_write(&file, seconds, nanoseconds, &length);
        std::string out(text ? text : "", text ? length : 0);
        free(text);
        return out;
    }
    std::string string(const char* key, const char* name) {
        winereg_key* found = winereg_find(&file, key);
        winereg_value* value = found ? winereg_get(found, name) : nullptr;
        int kind = 0;
        char* text = nullptr;
        if (!value || winereg_string(value, &kind, &text) != 0) return "<none>";
        std::string out = text;
        free(text);
        return out;
    }
};

} // namespace

// Each of Wine's files must survive parsing and writing byte for byte, and both are 64-bit
// prefixes.
TEST(WineRegistry, FilesWineWroteComeBackByteForByte) {
    for (const char* name : {"system.reg", "user.reg"}) {
        std::string text = read_data(name);
        ASSERT_FALSE(text.empty()) << name;
        parsed p(text);
        ASSERT_EQ(p.result, 0) << name << ": " << p.error;
        EXPECT_EQ(p.write(), text) << name;
        EXPECT_TRUE(winereg_is_win64(&p.file));
    }
}

TEST(WineRegistry, ReadsWinesStringEscapes) {
    parsed p(read_data("system.reg"));
    ASSERT_EQ(p.result, 0) << p.error;
    // "\x00dc" is followed by a hexadecimal digit, so Wine wrote four digits.
    EXPECT_EQ(p.string("Software\\Test Maker\\Game", "Path"), "C:\\Games\\\xc3\x9c" "ber \"x\"");
    // This path differs from the one above only in letter case, so key lookup ignores case.
    EXPECT_EQ(p.string("software\\test maker\\GAME", "\xc3\xbc\xe2\x82\xac\xe4\xb8\xad"),
              "\xe2\x82\xac \xe4\xb8\xad \xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_EQ(p.string("Software\\Test Maker\\Game\\Sub [x]", "Tab"), "a\tb");
    EXPECT_EQ(p.string("Software\\Test Maker\\Game", "Exp"), "%SystemRoot%\\a");
    // The empty name is the key's default value, written as @ in the file.
    EXPECT_EQ(p.string("Software\\Test Maker\\Game", ""), "default");
    EXPECT_EQ(p.string("Software\\Test Maker\\Game", "Num"), "<none>");
    EXPECT_EQ(p.string("Software\\Test Maker\\Game", "Bin"), "<none>");
}

TEST(WineRegistry, ChangedKeyIsWrittenInWinesEncodingAndTheRestStays) {
    std::string text = read_data("system.reg");
    parsed p(text);
    ASSERT_EQ(p.result, 0) << p.error;
    // Starts at -1 so the test sees winereg_create write 1 for a key that did not exist.
    int created = -1;
    winereg_key* key = winereg_create(&p.file, "Software\\Maker\xc3\x9c\\Game", &created);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(created, 1);
    ASSERT_EQ(winereg_set_string(key, "Path", "C:\\Spiel \"\xc3\x9c" "ber\"\\a\xe2\x82\xac"), 0);
    ASSERT_EQ(winereg_set_string(key, "", "1"), 0);
    winereg_key* game = winereg_find(&p.file, "Software\\Test Maker\\Game");
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(winereg_set_string(game, "Added", "x"), 0);
    ASSERT_EQ(winereg_unset(game, "Num"), 0);
    // 500 nanoseconds change only the last digit of the new key's #time line: 5 here, against 0 in
    // NewFileReadsBack at the same seconds.
    std::string written = p.write(1800000000, 500);

    // The new key lands in name order before Software\Microsoft, after a blank line, with its
    // default value first. Quotes, backslashes and non-ASCII bytes are escaped.
    EXPECT_NE(written.find("\n\n[Software\\\\Maker\\xdc\\\\Game] 1800000000\n#time=1dda4c66b338005\n"
                           "@=\"1\"\n"
                           "\"Path\"=\"C:\\\\Spiel \\\"\\x00dcber\\\"\\\\a\\x20ac\"\n\n"
                           "[Software\\\\Microsoft"),
              std::string::npos)
        << written;
    // The values that were not touched keep their lines; the new one goes in name order.
    EXPECT_NE(written.find("[Software\\\\Test Maker\\\\Game] 1800000000\n"), std::string::npos);
    EXPECT_NE(written.find("\"Added\"=\"x\"\n\"Bin\"=hex:01,02,ff\n\"E\"=\"\"\n"), std::string::npos);
    EXPECT_EQ(written.find("\"Num\""), std::string::npos);
    // Keys nobody changed, the last one included, are as Wine wrote them.
    size_t tail = text.find("[Software\\\\Wow6432Node\\\\Classes]");
    ASSERT_NE(tail, std::string::npos);
    // Compares equal-length tails: the original from the Wow6432Node Classes header on, against
    // the same number of bytes at the end of the written text.
    EXPECT_EQ(written.substr(written.size() - (text.size() - tail)), text.substr(tail));
    // The header and every key before the new one must be unchanged too.
    EXPECT_EQ(written.substr(0, text.find("[Software\\\\Microsoft")),
              text.substr(0, text.find("[Software\\\\Microsoft")));

    parsed again(written);
    ASSERT_EQ(again.result, 0) << again.error;
    // The path and value name are given in other letter cases than they were created with.
    EXPECT_EQ(again.string("SOFTWARE\\MAKER\xc3\xbc\\GAME", "path"),
              "C:\\Spiel \"\xc3\x9c" "ber\"\\a\xe2\x82\xac");
    // Writing again with 0 nanoseconds still gives the same bytes, so the new key's time line, now
    // read from the text, is kept as read.
    EXPECT_EQ(again.write(), written);
}

TEST(WineRegistry, KeysExistThroughTheirSubkeysAndStayWhenTheLastGoes) {
    parsed p(read_data("system.reg"));
    ASSERT_EQ(p.result, 0) << p.error;
    EXPECT_TRUE(winereg_exists(&p.file, "Software\\Test Maker"));
    EXPECT_TRUE(winereg_exists(&p.file, ""));
    // Paths match whole components: Software\Test is only the start of a key's name, so it does
    // not exist.
    EXPECT_FALSE(winereg_exists(&p.file, "Software\\Test"));
    char name[64];
    ASSERT_EQ(winereg_subkey(&p.file, "software\\test maker", 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "Game");
    // Index 1 is past Test Maker's only subkey.
    EXPECT_EQ(winereg_subkey(&p.file, "Software\\Test Maker", 1, name, sizeof name), -1);
    ASSERT_EQ(winereg_subkey(&p.file, "Software\\Test Maker\\Game", 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "Sub [x]");
    // A 3-byte buffer cannot hold "Sub [x]", which gives -2.
    EXPECT_EQ(winereg_subkey(&p.file, "Software\\Test Maker\\Game", 0, name, 3), -2);

    // The subkey goes before its parent. After both are removed, Test Maker still exists and is
    // written as a section of its own with the write's stamp.
    ASSERT_EQ(winereg_remove(&p.file, winereg_find(&p.file, "Software\\Test Maker\\Game\\Sub [x]")), 0);
    ASSERT_EQ(winereg_remove(&p.file, winereg_find(&p.file, "Software\\Test Maker\\Game")), 0);
    EXPECT_TRUE(winereg_exists(&p.file, "Software\\Test Maker"));
    EXPECT_FALSE(winereg_exists(&p.file, "Software\\Test Maker\\Game"));
    EXPECT_NE(p.write().find("[Software\\\\Test Maker] 1800000000"), std::string::npos);
}

TEST(WineRegistry, LinksLeadToTheirTargets) {
    parsed p(read_data("system.reg"));
    ASSERT_EQ(p.result, 0) << p.error;
    char out[256];
    // A path under the Wow6432Node link resolves to the same path under its target, and a path
    // that passes no link comes back unchanged.
    ASSERT_EQ(winereg_resolve(&p.file,
                              "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe",
                              out, sizeof out),
              0);
    EXPECT_STREQ(out, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe");
    ASSERT_EQ(winereg_resolve(&p.file, "Software\\Wow6432Node\\Maker", out, sizeof out), 0);
    EXPECT_STREQ(out, "Software\\Wow6432Node\\Maker");
}

TEST(WineRegistry, NewFileReadsBack) {
    winereg file = {};
    ASSERT_EQ(winereg_new(&file, "REGISTRY\\User\\S-1-5-21-0-0-0-1000", true), 0);
    winereg_key* key = winereg_create(&file, "Software\\A", nullptr);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(winereg_set_string(key, "x", "y"), 0);
    size_t length = 0;
    char* text = winereg_write(&file, 1800000000, 0, &length);
    winereg_free(&file);
    ASSERT_NE(text, nullptr);
    // The root appears in the header comment with doubled backslashes, followed by an #arch=win64
    // line.
    EXPECT_EQ(std::string(text, length),
              "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
              "\n#arch=win64\n\n[Software\\\\A] 1800000000\n#time=1dda4c66b338000\n\"x\"=\"y\"\n");
    free(text);
}

TEST(WineRegistry, MalformedFilesAreRefusedWithTheLine) {
    // Each text breaks one rule: a foreign header, an unterminated string, a non-value line, a
    // refused dword, a hex continuation with no next line, a non-hex digit, an empty path
    // component, a missing bracket, a refused name byte, and text after a value.
    const char* const bad[] = {
        "REGEDIT4\n",
        "WINE REGISTRY Version 2\n\n[Software\\\\A] 1\n\"x\"=\"unterminated\n",
        "WINE REGISTRY Version 2\n\n[Software\\\\A] 1\nnot a value\n",
        "WINE REGISTRY Version 2\n\n[Software\\\\A] 1\n\"x\"=dword:123\n",
        "WINE REGISTRY Version 2\n\n[Software\\\\A] 1\n\"x\"=hex:01,\\\n",
        "WINE REGISTRY Version 2\n\n[Software\\\\A] 1\n\"x\"=hex:0g\n",
        "WINE REGISTRY Version 2\n\n[Software\\\\\\\\A] 1\n",
        "WINE REGISTRY Version 2\n\n[Software\\\\A 1\n",
        "WINE REGISTRY Version 2\n\n[Software\\\\A] 1\n\"\xff\"=\"\"\n",
        "WINE REGISTRY Version 2\n\n[Software\\\\A] 1\n\"x\"=\"a\" b\n",
    };
    for (const char* text : bad) {
        parsed p(text);
        EXPECT_EQ(p.result, -1) << text;
        // A refused file leaves the document empty, so the destructor has nothing partial to free,
        // and the message names the line.
        EXPECT_EQ(p.file.keys, nullptr);
        EXPECT_EQ(p.file.header, nullptr);
        EXPECT_NE(std::string(p.error).find("line "), std::string::npos) << text;
    }
}
