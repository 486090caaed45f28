// Recorded input scripts: every command and what it expands into, key names, typing with
// Shift, mistakes reported with their line, loading from a file, and recording then reading
// back giving the same events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/memory.h"
#include "platform/host.h"
#include "tests/support/temp_dir.h"
#include "wm/input_script.h"

namespace {

// Events as short words, for readable expectations: "v1E" key down, "^1E" key up,
// "m10,20" move, "b1"/"B1" button down/up (the POINTER_BUTTON_* bit), "w100" wait, "d:NAME" dump.
std::string describe(const input_event& event) {
    // Large enough for a dump file name as well as the numeric forms.
    char text[300];
    switch (event.type) {
    case INPUT_KEY_DOWN: snprintf(text, sizeof text, "v%02X", event.key); break;
    case INPUT_KEY_UP: snprintf(text, sizeof text, "^%02X", event.key); break;
    case INPUT_MOVE: snprintf(text, sizeof text, "m%d,%d", event.x, event.y); break;
    case INPUT_BUTTON_DOWN: snprintf(text, sizeof text, "b%d", event.button); break;
    case INPUT_BUTTON_UP: snprintf(text, sizeof text, "B%d", event.button); break;
    case INPUT_WAIT: snprintf(text, sizeof text, "w%u", event.milliseconds); break;
    case INPUT_DUMP: snprintf(text, sizeof text, "d:%s", event.file); break;
    default: snprintf(text, sizeof text, "?%d", event.type);
    }
    return text;
}

std::string events_of(const input_script& script) {
    std::string all;
    // Events joined by single blanks; an empty script gives an empty string.
    for (int i = 0; i < script.event_count; i++) all += (i ? " " : "") + describe(script.events[i]);
    return all;
}

// The events a script expands into, or "error: ..." with the message.
std::string expand(const std::string& text) {
    input_script script;
    char error[256];
    // On failure, the script must hold no commands and no event array, which is why no script_free
    // follows.
    if (script_parse("test.txt", text.data(), text.size(), &script, error, sizeof error) < 0) {
        EXPECT_EQ(script.command_count, 0);
        EXPECT_EQ(script.events, nullptr);
        return std::string("error: ") + error;
    }
    std::string all = events_of(script);
    script_free(&script);
    return all;
}

TEST(InputScript, EveryCommandExpandsIntoItsEvents) {
    EXPECT_EQ(expand("wait 250"), "w250");
    EXPECT_EQ(expand("key a"), "v1E ^1E");
    // Modifiers go down first in their written order and come up last in reverse, around the key's
    // own down and up.
    EXPECT_EQ(expand("key Shift+Tab"), "v2A v0F ^0F ^2A");
    EXPECT_EQ(expand("key Alt+C"), "v38 v2E ^2E ^38");
    EXPECT_EQ(expand("key Ctrl+Alt+Delete"), "v1D v38 vD3 ^D3 ^38 ^1D");
    EXPECT_EQ(expand("down Ctrl+Up\nup Ctrl+Up"), "v1D vC8 ^C8 ^1D");
    EXPECT_EQ(expand("move 10 20"), "m10,20");
    // A click expands into a move, a 20 ms wait, the press, a 100 ms wait and the release. rclick
    // does the same with button 2.
    EXPECT_EQ(expand("click 320 240"), "m320,240 w20 b1 w100 B1");
    EXPECT_EQ(expand("rclick 5 6"), "m5,6 w20 b2 w100 B2");
    EXPECT_EQ(expand("press\nrelease\nrpress\nrrelease"), "b1 B1 b2 B2");
    EXPECT_EQ(expand("dump shots/first.png"), "d:shots/first.png");
    // Blanks around the name are trimmed, while inner blanks and letter case are kept.
    EXPECT_EQ(expand("dump  Screen 1.BMP  "), "d:Screen 1.BMP");
}

TEST(InputScript, TypeShiftsWhereTheUsLayoutNeedsIt) {
    // Each character is one key stroke; Shift is held around it only when the character needs it,
    // and the blank is a stroke of its own.
    EXPECT_EQ(expand("type Hi 1!"),
              "v2A v23 ^23 ^2A v17 ^17 v39 ^39 v02 ^02 v2A v02 ^02 ^2A");
    // Everything after the one blank that follows the command is typed, blanks included.
    EXPECT_EQ(expand("type  a"), "v39 ^39 v1E ^1E");
    EXPECT_EQ(expand("type C:\\GAMES"),
              "v2A v2E ^2E ^2A v2A v27 ^27 ^2A v2B ^2B v2A v22 ^22 ^2A v2A v1E ^1E ^2A "
              "v2A v32 ^32 ^2A v2A v12 ^12 ^2A v2A v1F ^1F ^2A");
}

TEST(InputScript, KeyNames) {
    EXPECT_EQ(expand("key Enter\nkey ESCAPE\nkey esc\nkey PgUp\nkey PageDown\nkey F12"),
              "v1C ^1C v01 ^01 v01 ^01 vC9 ^C9 vD1 ^D1 v58 ^58");
    EXPECT_EQ(expand("key A"), "v1E ^1E");  // letters name their key in either case
    EXPECT_EQ(expand("key ?"), "v2A v35 ^35 ^2A");
    EXPECT_EQ(expand("key Shift+?"), "v2A v35 ^35 ^2A");
    EXPECT_EQ(expand("key Ctrl++"), "v2A v1D v0D ^0D ^1D ^2A");
    EXPECT_EQ(expand("key #"), "v2A v04 ^04 ^2A");
    EXPECT_EQ(expand("key 0x56\nkey KP7\nkey KPEnter\nkey RAlt"),
              "v56 ^56 v47 ^47 v9C ^9C vB8 ^B8");
    // Every key number from 1 to 255 has a name that reads back as the same number. shift starts
    // as true to prove script_key_number writes false.
    for (int key = 1; key < 256; key++) {
        char name[16];
        script_key_name(uint8_t(key), name, sizeof name);
        bool shift = true;
        EXPECT_EQ(script_key_number(name, strlen(name), &shift), key) << name;
        EXPECT_FALSE(shift) << name;
    }
}

TEST(InputScript, BlankLinesCommentsAndLineEnds) {
    // Comments start with #, and blank or whitespace-only lines, CR before LF, upper-case commands
    // and trailing blanks are all accepted.
    EXPECT_EQ(expand("# a comment\n\n   \t\r\n  # indented comment\r\nWAIT 5\r\n  key a  \n"),
              "w5 v1E ^1E");
    // Empty text parses to no events, not to an error.
    EXPECT_EQ(expand(""), "");
}

TEST(InputScript, MistakesNameTheFileTheLineAndTheReason) {
    const char* cases[][2] = {
        {"clik 1 2", "test.txt line 1: unknown command \"clik\""},
        {"\n\nwait", "test.txt line 3: the time is missing"},
        {"wait soon", "test.txt line 1: the time \"soon\" is not a whole number"},
        {"wait -5", "test.txt line 1: the time \"-5\" is not a whole number"},
        {"wait 99999999999", "test.txt line 1: the time 99999999999 is larger than 86400000"},
        {"wait 5 6", "test.txt line 1: unexpected \"6\" at the end"},
        {"move 10", "test.txt line 1: Y is missing"},
        {"click 40000 1", "test.txt line 1: X 40000 is larger than 32767"},
        {"key", "test.txt line 1: the key name is missing"},
        {"key Hyper", "test.txt line 1: unknown key \"Hyper\""},
        {"key Shift+", "test.txt line 1: unknown key \"Shift+\""},
        {"key Shift+Shift+a", "test.txt line 1: \"Shift+\" given twice in \"Shift+Shift+a\""},
        {"key a b", "test.txt line 1: unexpected \"b\" at the end"},
        {"press now", "test.txt line 1: unexpected \"now\" at the end"},
        {"type", "test.txt line 1: there is no text to type"},
        {"type caf\xE9", "test.txt line 1: the character 0xE9 cannot be typed on the US layout"},
        {"dump", "test.txt line 1: the file name is missing"},
        {"dump shot.gif", "test.txt line 1: the file name \"shot.gif\" does not end in .bmp or .png"},
        {"key a\x01", "test.txt line 1: control character 0x01 in the line"},
        {"key 0x100", "test.txt line 1: unknown key \"0x100\""},
    };
    for (const auto& c : cases) EXPECT_EQ(expand(c[0]), std::string("error: ") + c[1]);
    EXPECT_EQ(expand("key a\n" + std::string(SCRIPT_LINE_MAX + 1, 'x')),
              "error: test.txt line 2: the line is longer than 1023 characters");
    // The length 7 keeps the embedded NUL that a C string would end at, so the parser must report
    // it as a control character.
    EXPECT_EQ(expand(std::string("key a\0b", 7)),
              "error: test.txt line 1: control character 0x00 in the line");
}

TEST(InputScript, AFailedScriptKeepsNothing) {
    int32_t before = heap_statistics().blocks;
    std::string text = "type hello\ndump a.png\nkey a\nnonsense";
    input_script script;
    EXPECT_EQ(script_parse("x", text.data(), text.size(), &script, nullptr, 0), -1);
    EXPECT_EQ(heap_statistics().blocks, before);
}

TEST(InputScript, LoadsAFileAndNamesItInMistakes) {
    TempDir dir;
    char path[HOST_PATH_MAX];
    ASSERT_EQ(host_to_windows_path(dir.write("play.txt", "move 1 2\nclick 3 4\n").c_str(), path,
                                   sizeof path), 0);
    input_script script;
    char error[256];
    ASSERT_EQ(script_load(path, &script, error, sizeof error), 0) << error;
    EXPECT_EQ(events_of(script), "m1,2 m3,4 w20 b1 w100 B1");
    EXPECT_EQ(script.events[5].line, 2);
    script_free(&script);

    host_to_windows_path(dir.write("bad.txt", "wait 1\nwiat 2\n").c_str(), path, sizeof path);
    EXPECT_EQ(script_load(path, &script, error, sizeof error), -1);
    EXPECT_EQ(std::string(error), std::string(path) + " line 2: unknown command \"wiat\"");

    host_to_windows_path(dir.file("missing.txt").c_str(), path, sizeof path);
    EXPECT_EQ(script_load(path, &script, error, sizeof error), -1);
    // rfind at position 0 checks only that the message starts with this prefix; what follows it is
    // not fixed.
    EXPECT_EQ(std::string(error).rfind(std::string(path) + ": cannot open the script", 0), 0u)
        << error;
}

// Recorder callback that appends each written line, ending it with a newline.
void collect_line(const char* line, void* user) {
    *static_cast<std::string*>(user) += std::string(line) + "\n";
}

struct timed {
    uint32_t time;
    input_event event;
};

input_event key(uint8_t type, uint8_t number) { return {type, number, 0, 0, 0, 0, nullptr, 0}; }
input_event move(int32_t x, int32_t y) { return {INPUT_MOVE, 0, 0, x, y, 0, nullptr, 0}; }
input_event button(uint8_t type, uint8_t which) { return {type, 0, which, 0, 0, 0, nullptr, 0}; }

TEST(InputScript, RecordingReadsBackAsTheSameEvents) {
    // Time stamps in milliseconds, with several events sharing the same stamp.
    const timed session[] = {
        {1000, move(10, 10)},
        {1016, move(12, 11)},
        {1016, move(12, 11)},  // the same place again writes nothing
        {1200, button(INPUT_BUTTON_DOWN, POINTER_BUTTON_LEFT)},
        {1300, button(INPUT_BUTTON_UP, POINTER_BUTTON_LEFT)},
        {1300, key(INPUT_KEY_DOWN, 0x2A)},
        {1300, key(INPUT_KEY_DOWN, 0x1E)},
        {1300, key(INPUT_KEY_UP, 0x1E)},
        {1400, key(INPUT_KEY_UP, 0x2A)},
        {1400, key(INPUT_KEY_DOWN, 0xC8)},
        {2100, key(INPUT_KEY_UP, 0xC8)},
        {2100, button(INPUT_BUTTON_DOWN, POINTER_BUTTON_RIGHT)},
        {2150, move(0, 479)},
        {2150, button(INPUT_BUTTON_UP, POINTER_BUTTON_RIGHT)},
        {2150, key(INPUT_KEY_DOWN, 0x56)},
        {2150, key(INPUT_KEY_UP, 0x56)},
        {2150, {INPUT_DUMP, 0, 0, 0, 0, 0, "end.png", 0}},
    };
    std::string text;
    script_recorder recorder;
    // The recorder starts at 1000, so the first event, also at 1000, is written with no wait
    // before it.
    script_recorder_start(&recorder, 1000, collect_line, &text);
    for (const timed& t : session) script_record(&recorder, t.time, &t.event);
    // Finishing at 2500 adds a closing wait of 350 after the last events at 2150.
    script_recorder_finish(&recorder, 2500);
    // A down and up of the same key at the same time become one key line, and a button down and up
    // become press and release. Keys held across a wait stay as separate down and up lines.
    EXPECT_EQ(text,
              "move 10 10\nwait 16\nmove 12 11\nwait 184\npress\nwait 100\nrelease\n"
              "down Shift\nkey a\nwait 100\nup Shift\ndown Up\nwait 700\nup Up\nrpress\n"
              "wait 50\nmove 0 479\nrrelease\nkey 0x56\ndump end.png\nwait 350\n");

    // What the session did, with the time between events as waits.
    std::string expected;
    // The expected events are rebuilt from the session independently of the recorder: a wait for
    // each gap in time, then the event itself.
    uint32_t now = 1000;
    bool have_position = false;
    int32_t x = 0, y = 0;
    for (const timed& t : session) {
        // A move to the place already reached is skipped, matching the recorder writing nothing
        // for it.
        if (t.event.type == INPUT_MOVE && have_position && x == t.event.x && y == t.event.y)
            continue;
        if (t.time > now) expected += (expected.empty() ? "" : " ") + std::string("w") +
                                      std::to_string(t.time - now);
        now = t.time;
        if (t.event.type == INPUT_MOVE) have_position = true, x = t.event.x, y = t.event.y;
        expected += (expected.empty() ? "" : " ") + describe(t.event);
    }
    // The closing wait from finishing at 2500.
    expected += " w350";
    // Parsing the recorded text must give the same events as the session itself.
    EXPECT_EQ(expand(text), expected);
}

} // namespace
