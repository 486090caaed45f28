// The script player and the recorder (see input_record.h). The player turns each event of its
// script into a display event for the shell's window procedure; the recorder hears every
// keyboard and pointer event that reaches the program and writes it as a script line.
#include "wm/input_record.h"

#include <cstdio>
#include <cstring>

#include "db/color.h"
#include "db/memory.h"
#include "platform/host.h"
#include "wm/input.h"
#include "wm/input_internal.h"
#include "wm/mouse.h"
#include "wm/screen_dump.h"
#include "wm/shell.h"
#include "wm/video.h"

namespace {

struct player_state {
    bool playing;
    bool ended;
    bool delivering;        // the event at hand is the player's own
    input_script script;
    int next;               // the next event of the script
    uint32_t since;         // when the last event was delivered (the start of a wait)
    int32_t x, y;           // where the played pointer is
    int32_t buttons;        // POINTER_BUTTON_* held by the script
    char base[HOST_PATH_MAX];
    input_script_end_fn end_hook;
    input_picture_fn dump_hook;
    int looks_after_end;
};

struct recorder_state {
    FILE* file;
    script_recorder writer;
};

struct configuration {
    char play[HOST_PATH_MAX];
    char shown_name[HOST_PATH_MAX];
    char record[HOST_PATH_MAX];
    char base[HOST_PATH_MAX];
};

player_state g_player;
recorder_state g_recorder;
configuration g_config;

// The Windows form of a path given in Windows form or in the host's form; relative ones are
// taken from `base` (Windows form), or from the current folder when it is null.
int resolve(const char* path, const char* base, char* out, size_t size) {
    if (!path || !*path) return -1;
    bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':';
    if (drive || path[0] == '\\') return host_full_path(path, out, size);
    if (path[0] == '/') return host_to_windows_path(path, out, size);
    char joined[HOST_PATH_MAX * 2];
    if (!base) {
        if (host_get_cwd(joined, HOST_PATH_MAX) != 0) return -1;
        base = joined;
    }
    char full[HOST_PATH_MAX * 3];
    if (size_t(snprintf(full, sizeof full, "%s\\%s", base, path)) >= sizeof full) return -1;
    for (char* c = full; *c; c++)
        if (*c == '/') *c = '\\';
    return host_full_path(full, out, size);
}

void write_line(const char* line, void* user) {
    FILE* file = static_cast<FILE*>(user);
    fputs(line, file);
    fputc('\n', file);
}

// Hands a made event to the window procedure as the platform would.
void deliver(display_event* event) {
    event->time = time_now();
    event->x = g_player.x;
    event->y = g_player.y;
    event->buttons = g_player.buttons;
    event->inside = 1;
    g_player.delivering = true;
    shell_window_procedure(event);
    g_player.delivering = false;
}

void dump(const input_event& event) {
    int width = video_screen_width(), height = video_screen_height();
    char path[HOST_PATH_MAX];
    uint8_t* pixels = static_cast<uint8_t*>(heap_alloc(size_t(width) * size_t(height)));
    bool written = pixels && resolve(event.file, g_player.base, path, sizeof path) == 0 &&
                   input_capture_screen(pixels) == 0 &&
                   screen_dump_write_file(path, width, height, pixels, palette_system()) == 0;
    heap_free(pixels);
    if (!written) fprintf(stderr, "Script line %d: could not write the dump %s.\n", event.line, event.file);
    else if (g_player.dump_hook) g_player.dump_hook(path);
}

void play(const input_event& event) {
    display_event out = {};
    int bit = event.button == POINTER_BUTTON_RIGHT ? POINTER_BUTTON_RIGHT : POINTER_BUTTON_LEFT;
    switch (event.type) {
    case INPUT_KEY_DOWN:
    case INPUT_KEY_UP:
        out.type = DISPLAY_EVENT_KEY;
        out.code = event.key;
        out.down = event.type == INPUT_KEY_DOWN;
        break;
    case INPUT_MOVE:
        out.type = DISPLAY_EVENT_POINTER_MOVE;
        g_player.x = event.x;
        g_player.y = event.y;
        break;
    case INPUT_BUTTON_DOWN:
    case INPUT_BUTTON_UP:
        out.type = DISPLAY_EVENT_POINTER_BUTTON;
        out.code = bit;
        out.down = event.type == INPUT_BUTTON_DOWN;
        if (out.down)
            g_player.buttons |= bit;
        else
            g_player.buttons &= ~bit;
        break;
    default:
        return;
    }
    deliver(&out);
}

// Lets go of what the script still holds, so that no drag or key waits for a release that
// will never come.
void release_everything() {
    if (g_player.buttons) {
        g_player.buttons = 0;
        display_event out = {};
        out.type = DISPLAY_EVENT_POINTER_BUTTON;
        deliver(&out);
    }
}

void finish_playing() {
    release_everything();
    script_free(&g_player.script);
    g_player.playing = false;
}

void used_up() {
    finish_playing();
    // Where a person can give input, they simply take over.
    if (display_capabilities()->person_input) return;
    g_player.ended = true;
    g_player.looks_after_end = 0;
    fprintf(stderr, "The input script was used up while the program still waited for input.\n");
    if (g_player.end_hook) g_player.end_hook(0);
}

} // namespace

int input_record_configure(const char* play_path, const char* record_path, char* error, size_t error_size) {
    input_record_clear();
    if (error && error_size) error[0] = 0;
    host_get_cwd(g_config.base, sizeof g_config.base);
    if (play_path) {
        if (resolve(play_path, nullptr, g_config.play, sizeof g_config.play) != 0) {
            if (error) snprintf(error, error_size, "%s: not a usable path", play_path);
            return -1;
        }
        snprintf(g_config.shown_name, sizeof g_config.shown_name, "%s", play_path);
        input_script script;
        if (script_load_as(g_config.play, play_path, &script, error, error_size) != 0) {
            input_record_clear();
            return -1;
        }
        script_free(&script);
    }
    if (record_path) {
        if (resolve(record_path, nullptr, g_config.record, sizeof g_config.record) != 0) {
            if (error) snprintf(error, error_size, "%s: not a usable path", record_path);
            input_record_clear();
            return -1;
        }
    }
    return 0;
}

void input_record_clear() { g_config = configuration{}; }

int input_recorder_begin() {
    g_player.ended = false;
    g_player.looks_after_end = 0;
    char error[300];
    if (g_config.play[0] &&
        input_play_file(g_config.play, g_config.base, error, sizeof error) != 0) {
        fprintf(stderr, "%s\n", error);
        return -1;
    }
    if (g_config.record[0] && input_record_start(g_config.record) != 0) {
        fprintf(stderr, "%s: cannot write the recording (%s)\n", g_config.record, host_last_error_text());
        input_play_stop();
        return -1;
    }
    return 0;
}

void input_recorder_end() {
    input_record_stop();
    input_play_stop();
}

int input_play_start(input_script* script, const char* base_folder) {
    if (!script) return -1;
    input_play_stop();
    g_player.script = *script;
    memset(script, 0, sizeof *script);
    g_player.next = 0;
    g_player.since = time_now();
    g_player.playing = true;
    g_player.ended = false;
    g_player.buttons = 0;
    mouse_position(&g_player.x, &g_player.y);
    if (base_folder)
        snprintf(g_player.base, sizeof g_player.base, "%s", base_folder);
    else
        host_get_cwd(g_player.base, sizeof g_player.base);
    return 0;
}

int input_play_file(const char* path, const char* base_folder, char* error, size_t error_size) {
    input_script script;
    if (script_load(path, &script, error, error_size) != 0) return -1;
    return input_play_start(&script, base_folder);
}

void input_play_stop() {
    if (g_player.playing) finish_playing();
    g_player.ended = false;
}

int input_playing() { return g_player.playing ? 1 : 0; }
int input_play_ended() { return g_player.ended ? 1 : 0; }
void input_play_set_end_hook(input_script_end_fn hook) { g_player.end_hook = hook; }
void input_play_set_dump_hook(input_picture_fn hook) { g_player.dump_hook = hook; }

int input_can_come() { return display_capabilities()->person_input || g_player.playing ? 1 : 0; }

int input_player_step() {
    if (!g_player.playing) return 0;
    const input_script& script = g_player.script;
    while (g_player.next < script.event_count) {
        const input_event& event = script.events[g_player.next];
        if (event.type == INPUT_WAIT) {
            if (time_elapsed(g_player.since) < event.milliseconds) {
                // The loop may sleep until the script's next event is due, no longer.
                input_wake_at(g_player.since + event.milliseconds);
                return 0;
            }
            g_player.since += event.milliseconds;
            g_player.next++;
            continue;
        }
        g_player.next++;
        if (event.type == INPUT_DUMP) {
            dump(event);
            continue;
        }
        play(event);
        g_player.since = time_now();
        // What follows is looked at on the next pass, without a rest in between.
        input_wake_at(g_player.since);
        return 1;
    }
    used_up();
    return 0;
}

void input_script_ended_look() {
    if (++g_player.looks_after_end == INPUT_SCRIPT_STUCK_LOOKS && g_player.end_hook) g_player.end_hook(1);
}

int input_recorder_filter(const display_event* event) {
    if (g_player.playing && !g_player.delivering) {
        // Real input while a script plays: a key press stops the playback, the rest is dropped.
        if (event->type == DISPLAY_EVENT_KEY && event->down) {
            finish_playing();
            fprintf(stderr, "Playback stopped by a key press.\n");
        }
        return 0;
    }
    if (!g_recorder.file) return 1;
    input_event recorded = {};
    switch (event->type) {
    case DISPLAY_EVENT_KEY:
        recorded.type = event->down ? INPUT_KEY_DOWN : INPUT_KEY_UP;
        recorded.key = uint8_t(event->code);
        break;
    case DISPLAY_EVENT_POINTER_MOVE:
    case DISPLAY_EVENT_POINTER_FRAME:
        recorded.type = INPUT_MOVE;
        break;
    case DISPLAY_EVENT_POINTER_BUTTON:
        if (event->code != POINTER_BUTTON_LEFT && event->code != POINTER_BUTTON_RIGHT) return 1;
        recorded.type = event->down ? INPUT_BUTTON_DOWN : INPUT_BUTTON_UP;
        recorded.button = uint8_t(event->code);
        break;
    default:
        return 1;
    }
    recorded.x = event->x;
    recorded.y = event->y;
    // A button is recorded where it happened.
    if (recorded.type == INPUT_BUTTON_DOWN || recorded.type == INPUT_BUTTON_UP) {
        input_event move = recorded;
        move.type = INPUT_MOVE;
        script_record(&g_recorder.writer, event->time, &move);
    }
    script_record(&g_recorder.writer, event->time, &recorded);
    return 1;
}

int input_record_start(const char* path) {
    input_record_stop();
    FILE* file = host_fopen(path, "wb");
    if (!file) return -1;
    g_recorder.file = file;
    script_recorder_start(&g_recorder.writer, time_now(), write_line, file);
    write_line("# Recorded input", file);
    return 0;
}

void input_record_stop() {
    if (!g_recorder.file) return;
    script_recorder_finish(&g_recorder.writer, time_now());
    fclose(g_recorder.file);
    g_recorder.file = nullptr;
}

int input_recording() { return g_recorder.file ? 1 : 0; }
