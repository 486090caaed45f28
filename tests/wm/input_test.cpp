// The event loop on the headless display: the queue's limit, the virtual clock, idle tasks,
// key repeat and Caps Lock driven by scripts, the screen dump's numbering, the pause, and the
// message and yes/no dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "tests/wm/input_fixture.h"
#include "wm/button.h"
#include "wm/dialog.h"
#include "wm/input.h"
#include "wm/input_record.h"
#include "wm/keyboard.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

struct Loop : InputTest {
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_EQ(start(0), WM_OK);
        mouse_show();
    }
    // Plays a script and returns the codes with the virtual time each came at.
    static std::vector<std::pair<int, uint32_t>> timed(const char* text) {
        input_script script;
        char error[200];
        std::vector<std::pair<int, uint32_t>> codes;
        EXPECT_EQ(script_parse("test", text, strlen(text), &script, error, sizeof error), 0) << error;
        input_play_start(&script, nullptr);
        uint32_t start = time_now();
        while (input_playing()) {
            int code = input_get();
            if (code != INPUT_NONE && !input_play_ended()) codes.push_back({code, time_now() - start});
        }
        input_play_stop();
        return codes;
    }
};

using Codes = std::vector<int>;

int g_idle_runs = 0;
void count_idle() { g_idle_runs++; }

} // namespace

TEST_F(Loop, NothingPendingGivesNoneAndTheVirtualClockMovesOneMillisecondPerLook) {
    uint32_t start = time_now();
    EXPECT_EQ(passes(25), Codes{});
    EXPECT_EQ(time_now() - start, 25u);
    time_wait(100);
    EXPECT_EQ(time_now() - start, 125u);
    EXPECT_EQ(time_elapsed(time_now() + 5), TIME_NEVER);
    EXPECT_EQ(time_difference(10, 3), 7u);
    EXPECT_EQ(time_difference(3, 10), TIME_NEVER);
    // Waiting while processing lets input queue up meanwhile.
    stroke(0x1E);
    time_wait_processing(40);
    EXPECT_EQ(time_now() - start, 165u);
    EXPECT_EQ(passes(1), Codes{'a'});
}

int g_reporting_runs = 0;
void reports_in_300() {
    g_reporting_runs++;
    input_wake_at(time_now() + 300);
}
void needs_no_pass() { input_wake_not_needed(); }

// What bounds the loop's sleep on a real clock, read through input_next_wake after a pass that
// did not rest (input_poll): the timed things report, and an idle task that says nothing keeps
// the sleep to INPUT_UNTIMED_WAIT.
TEST_F(Loop, TimedThingsSayWhenTheLoopMustWake) {
    passes(2);
    EXPECT_EQ(input_poll(), INPUT_NONE);
    EXPECT_EQ(input_next_wake(), TIME_NEVER) << "nothing timed: only input ends the sleep";
    // A held key: its first repeat comes after more than the repeat delay.
    key(0x1E, true);
    EXPECT_EQ(input_poll(), 'a');
    EXPECT_EQ(input_next_wake(), KB_DEFAULT_REPEAT_DELAY + 1);
    time_wait(200);
    EXPECT_EQ(input_next_wake(), KB_DEFAULT_REPEAT_DELAY + 1 - 200);
    key(0x1E, false);
    passes(1);
    // A pointer button held: its press repeats after MOUSE_REPEAT_MS.
    button(POINTER_BUTTON_LEFT, true);
    input_poll();
    EXPECT_EQ(input_next_wake(), MOUSE_REPEAT_MS + 1);
    button(POINTER_BUTTON_LEFT, false);
    passes(2);
    EXPECT_EQ(input_poll(), INPUT_NONE);
    EXPECT_EQ(input_next_wake(), TIME_NEVER);
    // Idle tasks: one that reports, one that needs nothing, one that says nothing.
    ASSERT_EQ(idle_task_add(reports_in_300), 0);
    ASSERT_EQ(idle_task_add(needs_no_pass), 0);
    input_poll();
    EXPECT_EQ(input_next_wake(), 300u);
    ASSERT_EQ(idle_task_add(count_idle), 0);
    input_poll();
    EXPECT_EQ(input_next_wake(), INPUT_UNTIMED_WAIT);
    idle_task_remove(count_idle);
    idle_task_remove(reports_in_300);
    idle_task_remove(needs_no_pass);
    passes(2);
    // A played script: its next event is due after the script's wait.
    input_script script;
    char error[100];
    ASSERT_EQ(script_parse("t", "wait 700\ntype a", 15, &script, error, sizeof error), 0) << error;
    input_play_start(&script, nullptr);
    EXPECT_EQ(input_poll(), INPUT_NONE);
    EXPECT_EQ(input_next_wake(), 699u) << "the empty look moved the virtual clock 1 ms";
    input_play_stop();
}

// Headless time stays exactly as reproducible: whatever the timed things report, the virtual
// clock moves 1 ms per empty look, and a rest never moves it.
TEST_F(Loop, ReportedWakeUpsDoNotMoveTheVirtualClock) {
    g_reporting_runs = 0;
    ASSERT_EQ(idle_task_add(reports_in_300), 0);
    ASSERT_EQ(idle_task_add(count_idle), 0);
    uint32_t start = time_now();
    EXPECT_EQ(passes(25), Codes{});
    EXPECT_EQ(time_now() - start, 25u);
    for (int i = 0; i < 5; i++) EXPECT_EQ(input_poll(), INPUT_NONE);
    EXPECT_EQ(time_now() - start, 30u);
    EXPECT_EQ(g_reporting_runs, 30);
    idle_task_remove(reports_in_300);
    idle_task_remove(count_idle);
}

TEST_F(Loop, TheFortyFirstEventQueuedIsDropped) {
    for (int i = 0; i < INPUT_QUEUE_SIZE; i++) EXPECT_EQ(input_queue_event(1000 + i), 0);
    EXPECT_EQ(input_queue_event(2000), -1);
    EXPECT_EQ(input_queue_count(), INPUT_QUEUE_SIZE);
    Codes codes = passes(45);
    ASSERT_EQ(codes.size(), 40u);
    EXPECT_EQ(codes.front(), 1000);
    EXPECT_EQ(codes.back(), 1039);
    // Emptied, it takes events again; input_flush empties it at once.
    EXPECT_EQ(input_queue_event(7), 0);
    input_flush();
    EXPECT_EQ(passes(1), Codes{});
}

TEST_F(Loop, IdleTasksRunOncePerPassUntilRemovedAndNotWhileDisabled) {
    g_idle_runs = 0;
    ASSERT_EQ(idle_task_add(count_idle), 0);
    ASSERT_EQ(idle_task_add(count_idle), 0);  // at most once in the list
    passes(3);
    EXPECT_EQ(g_idle_runs, 3);
    EXPECT_EQ(idle_task_tick(), time_now());
    idle_tasks_disable();
    passes(2);
    idle_tasks_enable();
    EXPECT_EQ(g_idle_runs, 3);
    idle_task_remove(count_idle);
    passes(2);
    EXPECT_EQ(g_idle_runs, 3);
    EXPECT_EQ(idle_task_remove(count_idle), -1);  // freed at the run after its removal
}

TEST_F(Loop, AHeldKeyRepeatsAfterMoreThan500MillisecondsThenEvery80) {
    auto codes = timed("down a\nwait 700\nup a");
    std::vector<uint32_t> times;
    for (auto& [code, time] : codes) {
        EXPECT_EQ(code, 'a');
        times.push_back(time);
    }
    EXPECT_EQ(times, (std::vector<uint32_t>{0, 501, 581, 661}));
}

TEST_F(Loop, CapsLockTogglesInLayoutZeroAndLocksUntilShiftInLayoutOne) {
    EXPECT_EQ(run_script("key CapsLock\ntype a7\nkey Shift+a\nkey CapsLock\ntype a"), (Codes{'A', '7', 'a', 'a'}));
    kb_select_layout(1);
    // A second press leaves it on; Shift switches it off.
    EXPECT_EQ(run_script("key CapsLock\nkey CapsLock\ntype az\nkey Shift\ntype a"), (Codes{'A', 'Z', 'a'}));
}

TEST_F(Loop, AltCWritesNumberedDumpsAndNeverOverwrites) {
    char saved[HOST_PATH_MAX], folder[HOST_PATH_MAX];
    host_get_cwd(saved, sizeof saved);
    ASSERT_EQ(host_to_windows_path(dir_.path.string().c_str(), folder, sizeof folder), 0);
    host_set_cwd(folder);
    dir_.write("scr00001.bmp", "kept");
    EXPECT_EQ(run_script("key Alt+C\nkey Alt+c\nkey x"), (Codes{'x'}));
    host_set_cwd(saved);
    EXPECT_EQ(dir_.read("scr00000.bmp").size(), 640u * 480u + 1078u);
    EXPECT_EQ(dir_.read("scr00001.bmp"), "kept");
    EXPECT_EQ(dir_.read("scr00002.bmp").substr(0, 2), "BM");
}

namespace {

int g_pause_window = -1;
int32_t g_pause_width = 0, g_pause_height = 0;
int pause_and_note() {
    g_pause_window = input_default_pause();
    g_pause_width = wm_width(g_pause_window);
    g_pause_height = wm_height(g_pause_window);
    return g_pause_window;
}

} // namespace

TEST_F(Loop, AltPPausesUntilEscapeOrDoneAndSwallowsWhatIsTypedMeanwhile) {
    input_set_pause_key(INPUT_DEFAULT_PAUSE_KEY, pause_and_note);
    int windows = wm_window_count();
    EXPECT_EQ(run_script("key Alt+P\ntype xy\nkey Escape\nkey z"), (Codes{'z'}));
    EXPECT_EQ(g_pause_width, 6 * TEST_FONT_ADVANCE + 32);
    EXPECT_EQ(g_pause_height, 3 * TEST_FONT_HEIGHT + 16);
    EXPECT_EQ(wm_window_count(), windows);
    EXPECT_EQ(input_is_paused(), 0);
    // The "Done" button, centred near the bottom of the centred window, resumes as well.
    int32_t left = (640 - g_pause_width) / 2, top = (480 - g_pause_height) / 2;
    std::string script = "key Alt+P\nclick " + std::to_string(left + g_pause_width / 2) + " " +
                         std::to_string(top + g_pause_height - 10) + "\nkey z";
    // The pause ends inside the pass that read Alt+P; that pass still reports the release.
    EXPECT_EQ(run_script(script.c_str()), (Codes{INPUT_MOUSE, 'z'}));
    EXPECT_EQ(wm_window_count(), windows);
}

namespace {

int32_t g_dialog_width = 0;
void note_dialog() {
    g_dialog_width = wm_window_at_depth(wm_window_count() - 1)->width;
}

int g_below_clicks = 0;
void count_click(int32_t, int32_t) { g_below_clicks++; }

} // namespace

TEST_F(Loop, DialogsAreAtLeastTheirMinimumWidthAndAnswerFromKeysAndButtons) {
    idle_task_add(note_dialog);
    std::vector<std::pair<std::string, int>> answers = {
        {"key Enter", 1}, {"key Escape", 0}, {"key Space", 1}, {"type n", 0}, {"key Shift+y", 1}};
    for (auto& [keys, answer] : answers) {
        input_script script;
        char error[100];
        ASSERT_EQ(script_parse("t", keys.c_str(), keys.size(), &script, error, sizeof error), 0);
        input_play_start(&script, nullptr);
        EXPECT_EQ(dialog_yes_no("Go?", 100, 100, WM_SCHEME_1 + 3), answer) << keys;
        input_play_stop();
        EXPECT_EQ(g_dialog_width, 160);
    }
    // "Yes" lies at width / 2 - 64 of the window, "No" at width / 2 + 16.
    const char* click_yes = "click 125 130";
    input_script script;
    char error[100];
    ASSERT_EQ(script_parse("t", click_yes, strlen(click_yes), &script, error, sizeof error), 0);
    input_play_start(&script, nullptr);
    EXPECT_EQ(dialog_yes_no("Go?", 100, 100, WM_SCHEME_1 + 3), 1);
    input_play_stop();

    const char* done = "key Escape";
    ASSERT_EQ(script_parse("t", done, strlen(done), &script, error, sizeof error), 0);
    input_play_start(&script, nullptr);
    EXPECT_EQ(dialog_message("Hi", 100, 100, 15), 0);
    input_play_stop();
    EXPECT_EQ(g_dialog_width, 96);
    idle_task_remove(note_dialog);
}

TEST_F(Loop, WhileADialogIsOpenClicksOnWindowsBelowDoNothing) {
    int below = wm_create(0, 0, 100, 100, 7, 0);
    wm_draw(below);
    std::vector<uint8_t> picture(20 * 20, 3);
    int32_t id = btn_create(below, 10, 10, 20, 20, -1, -1, 5, 6, picture.data(), nullptr, nullptr, 0);
    btn_set_callbacks(id, count_click, count_click, count_click, count_click);
    g_below_clicks = 0;
    const char* text = "click 20 20\nclick 20 20\nkey Escape";
    input_script script;
    char error[100];
    ASSERT_EQ(script_parse("t", text, strlen(text), &script, error, sizeof error), 0);
    input_play_start(&script, nullptr);
    EXPECT_EQ(dialog_message("Modal", 200, 200, 15), 0);
    input_play_stop();
    EXPECT_EQ(g_below_clicks, 0);
    // Without the dialog the same clicks reach the button.
    run_script("click 20 20");
    EXPECT_GT(g_below_clicks, 0);
}

TEST_F(Loop, DialogsRefuseWithoutAWindowSystemOrRoom) {
    std::string wide(200, 'w');
    EXPECT_EQ(dialog_message(wide.c_str(), 0, 0, 15), -1);  // wider than the screen
    wm_exit();
    EXPECT_EQ(dialog_yes_no("?", 0, 0, 15), -1);
}

// Nobody sits at the headless display: input can come only from a script, a wait for a key
// gives up at once instead of hanging, and a script that runs out ends the run with Escape.
TEST_F(Loop, OnTheHeadlessDisplayOnlyAScriptCanGiveInput) {
    ASSERT_EQ(input_can_come(), 0);
    EXPECT_EQ(kb_wait_key(), -1);
    input_script script;
    char error[100];
    ASSERT_EQ(script_parse("t", "type a", 6, &script, error, sizeof error), 0) << error;
    input_play_start(&script, nullptr);
    EXPECT_EQ(input_can_come(), 1);
    EXPECT_EQ(passes(4), (Codes{'a', KEY_ESCAPE, KEY_ESCAPE}));
    EXPECT_EQ(input_play_ended(), 1);
    input_play_stop();
}
