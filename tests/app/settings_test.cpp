// Settings: the line grammar, the typed accessors, loading and saving, message texts,
// colour names and the installer's defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "app/tracked_alloc.h"
#include "db/file_db.h"
#include "tests/support/temp_dir.h"

namespace {

struct Table {
    sorted_dict dict;
    Table() { EXPECT_EQ(settings_create(&dict, 4), 1); }
    ~Table() { settings_free(&dict); }
    std::string get(const char* section, const char* key) {
        const char* text = nullptr;
        return settings_get_string(&dict, section, key, &text) ? text : "<missing>";
    }
    void parse(const char* text) { settings_parse_line(&dict, text); }
};

// The child's exit code carries the comparison, since the parent sees only the status: 0 when
// "early=1", parsed before any header, is found as key EARLY in section "unknown". The empty
// pattern accepts any error output.
TEST(Settings, KeysBeforeAnyHeaderLandInUnknown) {
    // The current section survives from one load to the next, so this needs a fresh process.
    EXPECT_EXIT(
        {
            Table table;
            table.parse("early=1");
            exit(table.get("unknown", "EARLY") == "1" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Section and key lookups ignore case. The line at 366 is trimmed around key and value, and
// everything from the semicolon on is dropped, leaving "first value" under "name".
TEST(Settings, LineGrammar) {
    Table t;
    t.parse("[ Main Section ]\n");
    t.parse("  name\t =  first value  ; a comment [with brackets]\r\n");
    // Only the first "=" splits a line, so "pair=a=b" stores "a=b" under "pair".
    t.parse("pair=a=b");
    t.parse("empty=");
    // A line that starts with "=" stores its value under the empty key.
    t.parse("=novalue");
    t.parse("quoted=\"kept as is\"");
    // A line without "=" adds nothing; get reports it with the "<missing>" marker.
    t.parse("stray text without equals");
    EXPECT_EQ(t.get("main section", "NAME"), "first value");
    EXPECT_EQ(t.get("Main Section", "pair"), "a=b");
    EXPECT_EQ(t.get("Main Section", "empty"), "");
    EXPECT_EQ(t.get("Main Section", ""), "novalue");
    EXPECT_EQ(t.get("Main Section", "quoted"), "\"kept as is\"");
    EXPECT_EQ(t.get("Main Section", "stray text without equals"), "<missing>");

    // A value holding brackets turns its line into a header of the bracketed text.
    t.parse("Title=The [Deluxe] Edition");
    // The Title line became the header "Deluxe", so no Title key exists, and the next key lands in
    // Deluxe.
    EXPECT_EQ(t.get("Main Section", "Title"), "<missing>");
    t.parse("inside=1");
    EXPECT_EQ(t.get("Deluxe", "inside"), "1");

    // A header differing only in case selects the same section, which keeps its first spelling.
    t.parse("[MAIN SECTION]");
    t.parse("Name=second");
    t.parse("NAME=third");
    EXPECT_EQ(t.get("main section", "name"), "third");
    // dict_find returns an index into entries, or a negative number when absent; each section
    // entry's value is the section's own dictionary of keys.
    int32_t index = dict_find(&t.dict, "main section");
    ASSERT_GE(index, 0);
    EXPECT_STREQ(t.dict.entries[index].key, "Main Section");
    const sorted_dict* keys = static_cast<const sorted_dict*>(t.dict.entries[index].value);
    // Unlike the section name, which keeps its first spelling, a key rewritten in another case
    // takes the spelling of its last assignment.
    EXPECT_STREQ(keys->entries[dict_find(keys, "name")].key, "NAME"); // latest spelling
}

// Parts are cut to fixed lengths: a 1100-character value keeps 1023 characters, and a
// 300-character key or section name keeps 255.
TEST(Settings, OverlongPartsAreCutAndNothingOverruns) {
    Table t;
    t.parse("[Long]");
    std::string value(1100, 'v');
    std::string key(300, 'k');
    t.parse(("long=" + value).c_str());
    t.parse((key + "=x").c_str());
    // The header is cut to 255 's' characters, and "in=1" lands in that cut section, found again
    // at 408.
    t.parse(("[" + std::string(300, 's') + "]").c_str());
    t.parse("in=1");
    EXPECT_EQ(t.get("Long", "long"), std::string(1023, 'v')) << "values hold message texts";
    EXPECT_EQ(t.get("Long", std::string(255, 'k').c_str()), "x");
    EXPECT_EQ(t.get(std::string(255, 's').c_str(), "in"), "1");
}

// settings_get_int skips leading spaces and reads digits up to the first non-digit ("  17abc"
// gives 17). No digits gives 0 but still returns 1, and a value beyond the range is clamped
// ("99999999999" gives INT32_MAX).
TEST(Settings, TypedAccessors) {
    Table t;
    EXPECT_EQ(settings_set_int(&t.dict, "Numbers", "negative", -42), 1);
    EXPECT_EQ(settings_set_string(&t.dict, "Numbers", "mixed", "  17abc"), 1);
    EXPECT_EQ(settings_set_string(&t.dict, "Numbers", "word", "abc"), 1);
    EXPECT_EQ(settings_set_string(&t.dict, "Numbers", "huge", "99999999999"), 1);
    int32_t number = 123;
    EXPECT_EQ(settings_get_int(&t.dict, "numbers", "NEGATIVE", &number), 1);
    EXPECT_EQ(number, -42);
    EXPECT_EQ(settings_get_int(&t.dict, "Numbers", "mixed", &number), 1);
    EXPECT_EQ(number, 17);
    EXPECT_EQ(settings_get_int(&t.dict, "Numbers", "word", &number), 1);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(settings_get_int(&t.dict, "Numbers", "huge", &number), 1);
    EXPECT_EQ(number, INT32_MAX);
    // Preset to 5 so the check after the failed lookup proves an absent key leaves the output
    // untouched.
    number = 5;
    EXPECT_EQ(settings_get_int(&t.dict, "Numbers", "absent", &number), 0);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(settings_get_int(&t.dict, "Numbers", "negative", nullptr), 0);

    // A null dictionary, section, key or output pointer each make the lookup return 0; setting a
    // null value is refused with 0.
    const char* text = nullptr;
    EXPECT_EQ(settings_get_string(nullptr, "a", "b", &text), 0);
    EXPECT_EQ(settings_get_string(&t.dict, nullptr, "b", &text), 0);
    EXPECT_EQ(settings_get_string(&t.dict, "Numbers", nullptr, &text), 0);
    EXPECT_EQ(settings_get_string(&t.dict, "Numbers", "word", nullptr), 0);
    EXPECT_EQ(settings_set_string(&t.dict, "Numbers", "x", nullptr), 0);
}

TEST(Settings, ListsSplitOnCommasAndKeepTrailingSpaces) {
    Table t;
    // Items are split on commas and lose their leading spaces but keep trailing ones ("  Minimal
    // " becomes "Minimal  "), and empty items are dropped (",,a,,b," gives 2).
    settings_set_string(&t.dict, "L", "three", "Typical, Full,  Minimal  ");
    settings_set_string(&t.dict, "L", "commas", ",,a,,b,");
    settings_set_string(&t.dict, "L", "none", ",,,");
    // The tracked allocation total is taken here and compared at the end, so every list returned
    // below must be fully released by settings_free_list.
    int32_t start = tracked_total();
    int32_t count = -1;
    char** list = settings_get_list(&t.dict, "L", "three", &count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(list[0], "Typical");
    EXPECT_STREQ(list[1], "Full");
    EXPECT_STREQ(list[2], "Minimal  ");
    settings_free_list(list, count);
    list = settings_get_list(&t.dict, "L", "commas", &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(list[0], "a");
    EXPECT_STREQ(list[1], "b");
    settings_free_list(list, count);
    // A value holding only commas yields an empty list that is still non-null and must still be
    // freed; an absent key yields nullptr with count 0.
    list = settings_get_list(&t.dict, "L", "none", &count);
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(count, 0);
    settings_free_list(list, count);
    EXPECT_EQ(settings_get_list(&t.dict, "L", "absent", &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tracked_total(), start);
}

// trim_spaces strips spaces, tabs, CR and LF from both ends in place and returns 1; a string of
// only spaces becomes empty, and null returns 0.
TEST(Settings, TrimAndNewlines) {
    char a[] = " \t x y \r\n";
    EXPECT_EQ(trim_spaces(a), 1);
    EXPECT_STREQ(a, "x y");
    char b[] = " ";
    trim_spaces(b);
    EXPECT_STREQ(b, "");
    EXPECT_EQ(trim_spaces(nullptr), 0);

    // A backslash-n pair becomes a newline. In "\\\\n" the first backslash stays literal and the
    // next pair expands, and a lone trailing backslash stays. The 17 input characters shrink to
    // 15, and the loop at 479 checks that the 2 freed bytes are zeroed.
    char text[] = "one\\ntwo\\\\nthree\\";
    int32_t length = int32_t(strlen(text));
    expand_newlines(text, length);
    EXPECT_STREQ(text, "one\ntwo\\\nthree\\");
    for (int32_t i = int32_t(strlen(text)); i < length; i++) EXPECT_EQ(text[i], 0);

    // Longer than a settings line: still expanded, nothing cut.
    std::string longer = std::string(300, 'x') + "\\n" + "end";
    // The 305-character buffer comes back as 304 characters: only the one pair is replaced.
    std::string buffer = longer;
    expand_newlines(buffer.data(), int32_t(buffer.size()));
    EXPECT_STREQ(buffer.c_str(), (std::string(300, 'x') + "\nend").c_str());
}

TEST(Settings, SaveThenLoadKeepsEverySectionAndKey) {
    TempDir dir;
    Table t;
    settings_set_string(&t.dict, "Zeta", "b", "2");
    settings_set_string(&t.dict, "alpha", "A", "one = two");
    settings_set_string(&t.dict, "alpha", "c", "");
    // Sections come out sorted without regard to case: "alpha" precedes "Zeta", although 'Z' (90)
    // is below 'a' (97) in byte order. Every line ends in CRLF, and a blank CRLF line follows each
    // section.
    ASSERT_EQ(settings_save(&t.dict, dir.file("out.ini").c_str(), 0), 1);
    EXPECT_EQ(dir.read("out.ini"), "[alpha]\r\nA=one = two\r\nc=\r\n\r\n[Zeta]\r\nb=2\r\n\r\n");

    Table back;
    // The value "one = two" survives the round trip because only the first "=" splits the line on
    // reload. Saving into a missing folder and loading an absent file both return 0.
    ASSERT_EQ(settings_load(&back.dict, dir.file("out.ini").c_str(), 0), 1);
    EXPECT_EQ(back.get("ALPHA", "a"), "one = two");
    EXPECT_EQ(back.get("alpha", "c"), "");
    EXPECT_EQ(back.get("zeta", "B"), "2");
    EXPECT_EQ(settings_save(&t.dict, dir.file("no/such/folder.ini").c_str(), 0), 0);
    EXPECT_EQ(settings_load(&back.dict, dir.file("absent.ini").c_str(), 0), 0);
}

TEST(Settings, LoadsHostileFilesWithoutHarm) {
    TempDir dir;
    std::string bytes = "[S]\n" + std::string(600, 'a') + "=tail\nafter=ok\n" + std::string(2100, 'b') + "=end\n";
    // The length argument 10 keeps the embedded NUL inside the string written to the file, after
    // which come high bytes and a line holding only a comment.
    bytes += std::string("bin\0ary=1\n", 10) + "\xff\xfe=\x01\x02\n" + "only ; comment\n";
    Table t;
    ASSERT_EQ(settings_load(&t.dict, dir.write("hostile.ini", bytes).c_str(), 0), 1);
    EXPECT_EQ(t.get("S", "after"), "ok");
    // The 600-character line is read whole and its key cut to 255 characters; a line longer
    // than 1023 is read in pieces, the last of which carries the "=".
    EXPECT_EQ(t.get("S", std::string(255, 'a').c_str()), "tail");
    // The 2100-character line is read in pieces of 1023, 1023 and 54 characters. Only the last
    // piece has "=", so the key is 2100 - 2 * 1023 = 54 'b' characters.
    EXPECT_EQ(t.get("S", std::string(2100 - 2 * 1023, 'b').c_str()), "end");

    Table comments;
    // A file of only comment lines loads with success (1) and creates no section at all.
    ASSERT_EQ(settings_load(&comments.dict, dir.write("c.ini", "; one\n;two\n").c_str(), 0), 1);
    EXPECT_EQ(comments.dict.count, 0);
}

TEST(Settings, NamedColours) {
    // Lookup ignores case; unknown names and null give nullptr, and "cyan" occupies the table's
    // last slot.
    const named_color* yellow = find_named_color("YeLLoW");
    ASSERT_NE(yellow, nullptr);
    EXPECT_EQ(yellow->red, 31);
    EXPECT_EQ(yellow->green, 31);
    EXPECT_EQ(yellow->blue, 11);
    EXPECT_EQ(find_named_color("mauve"), nullptr);
    EXPECT_EQ(find_named_color(nullptr), nullptr);
    EXPECT_STREQ(named_colors[NAMED_COLOR_COUNT - 1].name, "cyan");
}

// The installer's table is read through the file database; here the database serves a disk
// folder only.
struct SetupSettings : testing::Test {
    TempDir dir;
    // FDB_NONE marks a failed init; the folder path ends in "/" as passed to fdb_init.
    fdb_handle db = FDB_NONE;
    void SetUp() override {
        db = fdb_init(nullptr, nullptr, (dir.path.string() + "/").c_str());
        ASSERT_NE(db, FDB_NONE);
    }
    // setup_settings() serves one process-wide table, so it is freed after every test to let the
    // next test start with none.
    void TearDown() override {
        free_setup_settings();
        fdb_close(db);
    }
};

// Keys the file lacks (DefaultDirectory, Translucency, ProductExe) still answer with defaults,
// while Title is overridden by the file.
TEST_F(SetupSettings, DefaultsAreInPlaceAndTheFileOverridesThem) {
    dir.write("setup.ini", "[Install]\nTitle=Demo\n[Strings]\nTwoLines=first\\nsecond\nBlank=\n");
    ASSERT_EQ(load_setup_settings("setup.ini"), 1);
    sorted_dict* table = setup_settings();
    ASSERT_NE(table, nullptr);
    const char* text = nullptr;
    int32_t number = 0;
    EXPECT_TRUE(settings_get_string(table, "Install", "Title", &text));
    EXPECT_STREQ(text, "Demo");
    EXPECT_TRUE(settings_get_string(table, "Install", "DefaultDirectory", &text));
    EXPECT_STREQ(text, "\\MORVNTEK");
    EXPECT_TRUE(settings_get_int(table, "AllDone", "Translucency", &number));
    EXPECT_EQ(number, 60);
    EXPECT_TRUE(settings_get_string(table, "Shortcuts", "ProductExe", &text));
    EXPECT_STREQ(text, "game.exe");

    // Message texts come from the Strings section with backslash-n expanded. A repeated call gives
    // the same text; an empty value or an absent key gives the key name itself.
    EXPECT_STREQ(get_message_text("TwoLines"), "first\nsecond");
    EXPECT_STREQ(get_message_text("TwoLines"), "first\nsecond");
    EXPECT_STREQ(get_message_text("Blank"), "Blank");
    EXPECT_STREQ(get_message_text("ErrNoDrive"), "ErrNoDrive");

    // Once freed, there is no table, and message lookups fall back to the key name.
    free_setup_settings();
    EXPECT_EQ(setup_settings(), nullptr);
    EXPECT_STREQ(get_message_text("TwoLines"), "TwoLines");
}

TEST_F(SetupSettings, AMissingFileReleasesEverything) {
    int32_t start = tracked_total();
    // A failed load must leave no table, and the tracked total must return to its start:
    // everything allocated during the attempt is released.
    EXPECT_EQ(load_setup_settings("absent.ini"), 0);
    EXPECT_EQ(setup_settings(), nullptr);
    EXPECT_EQ(tracked_total(), start);
}

} // namespace
