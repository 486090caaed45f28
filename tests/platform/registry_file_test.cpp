// The REGEDIT4 document: what it reads, what it writes back, and the malformed files it must
// refuse with the line that is wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/registry_file.h"

namespace {

// One parse: its return code, the error text, and the written-back text, which is empty unless the
// parse succeeded.
struct parsed {
    int result;
    std::string error;
    std::string written;
};

// Parses, then writes the tree back and frees the malloc'd text after copying exactly length
// bytes. A failed parse must leave roots null, and regfile_free is called in both cases.
parsed parse_and_write(const std::string& text) {
    regfile file = {nullptr};
    char error[160];
    // Braced members are initialised in order, so regfile_parse has filled the error buffer before
    // it is copied into the string.
    parsed out{regfile_parse(text.data(), text.size(), &file, error, sizeof error), error, ""};
    if (out.result == 0) {
        size_t length = 0;
        char* written = regfile_write(&file, &length);
        out.written.assign(written, length);
        free(written);
    } else {
        EXPECT_EQ(file.roots, nullptr);
    }
    regfile_free(&file);
    return out;
}

// Canonical form: CRLF line ends, a blank line before each key, escaped quotes and backslashes, a
// hex value continued on an indented line, and ], [, = and ; kept as text inside a quoted string.
TEST(RegistryFile, CanonicalTextIsWrittenBackUnchanged) {
    const std::string text =
        "REGEDIT4\r\n"
        "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n"
        "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker]\r\n"
        "@=\"C:\\\\GAMES\"\r\n"
        "\"With \\\"quotes\\\"\"=\"a]b[c=d;e\"\r\n"
        "\"Blob\"=hex:01,02,\\\r\n  03\r\n"
        "\r\n[HKEY_CURRENT_USER\\Empty]\r\n"
        "\r\n";
    parsed result = parse_and_write(text);
    ASSERT_EQ(result.result, 0) << result.error;
    EXPECT_EQ(result.written, text);
}

TEST(RegistryFile, HandWrittenTextIsNormalised) {
    // LF line ends, comments, blanks around "=", keys named twice in other case, a deep key
    // whose parents are never named, a value named twice: the last one wins.
    parsed result = parse_and_write("REGEDIT4\n"
                                    "; a comment\n"
                                    "  [HKEY_LOCAL_MACHINE\\A\\B\\C]  \n"
                                    "\"v\" = \"1\"\n"
                                    "[hkey_local_machine\\a]\n"
                                    "\"V\"=\"2\"\n"
                                    "[HKEY_LOCAL_MACHINE\\a\\b\\c]\n"
                                    "\"V\"=\"3\"\n");
    ASSERT_EQ(result.result, 0) << result.error;
    // A name keeps its first spelling and a value its last data: v, set to 1 under the first C
    // header, ends as "v"="3". The parents A and B, never named as keys, are written before C.
    EXPECT_EQ(result.written, "REGEDIT4\r\n"
                              "\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"2\"\r\n"
                              "\r\n[HKEY_LOCAL_MACHINE\\A\\B]\r\n"
                              "\r\n[HKEY_LOCAL_MACHINE\\A\\B\\C]\r\n\"v\"=\"3\"\r\n"
                              "\r\n");
    // Written text reads back to itself.
    EXPECT_EQ(parse_and_write(result.written).written, result.written);
}

TEST(RegistryFile, MalformedFilesNameTheirLine) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        const char* error_start;
    } cases[] = {
        {"", "line 0: empty file"},
        {"REGEDIT5\r\n", "line 1: not a REGEDIT4"},
        {"\xFF\xFER\0E\0"s, "line 1: zero byte"},
        {"REGEDIT4\n\"a\"=\"b\"\n", "line 2: value outside a key"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n", "line 2: closing bracket"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A] x\n", "line 2: text after the key"},
        {"REGEDIT4\n[]\n", "line 2: empty key name"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\\\A]\n", "line 2: empty key name"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\\]\n", "line 2: empty key name"},
        {"REGEDIT4\n[-HKEY_LOCAL_MACHINE\\A]\n", "line 2: key deletions"},
        {"REGEDIT4\n[K]\n\"a\"=-\n", "line 3: value deletions"},
        {"REGEDIT4\n[K]\n\"a\"=\"b\n", "line 3: closing quote"},
        {"REGEDIT4\n[K]\n\"a\"=\"C:\\GAMES\"\n", "line 3: a backslash"},
        {"REGEDIT4\n[K]\n\"a\"=\"b\" c\n", "line 3: text after the closing"},
        {"REGEDIT4\n[K]\n\"a\" \"b\"\n", "line 3: '=' missing"},
        {"REGEDIT4\n[K]\n\"a\"=\n", "line 3: value missing"},
        {"REGEDIT4\n[K]\n\"a\"=text\n", "line 3: unknown kind"},
        {"REGEDIT4\n[K]\n\"a\"=hex:01,\\\n", "line 3: value continues past"},
        {"REGEDIT4\n[K]\nvalue\n", "line 3: not a key, a value or a comment"},
        {"REGEDIT4\n[K]\n\n\n\0"s, "line 5: zero byte"},
    };
    for (const auto& c : cases) {
        parsed result = parse_and_write(c.text);
        EXPECT_EQ(result.result, -1) << c.text;
        // rfind at position 0 matches only at the start, so the error must begin with the expected
        // text.
        EXPECT_EQ(result.error.rfind(c.error_start, 0), 0u) << c.text << " gave " << result.error;
    }
}

TEST(RegistryFile, KeysNestDeepAsWindowsAllowsAndNoDeeper) {
    std::string path = "[HKEY_LOCAL_MACHINE";
    // REGFILE_MAX_DEPTH names below the root are accepted; e.g. with a depth of 3,
    // [HKEY_LOCAL_MACHINE\k\k\k] parses and one more \k is refused.
    for (int i = 0; i < REGFILE_MAX_DEPTH; i++) path += "\\k";
    EXPECT_EQ(parse_and_write("REGEDIT4\n" + path + "]\n").result, 0);
    parsed result = parse_and_write("REGEDIT4\n" + path + "\\k]\n");
    EXPECT_EQ(result.result, -1);
    // Nesting too deeply gives the same message as an empty name.
    EXPECT_EQ(result.error, "line 2: empty key name or key nested too deeply");
}

} // namespace
