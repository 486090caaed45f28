// The reader and the writer of recorded input scripts (see input_script.h). The whole script
// is checked before anything is handed out, so a mistake on line 90 stops a run before line 1
// is played.
#include "wm/input_script.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "db/memory.h"
#include "platform/ascii.h"
#include "platform/host.h"
#include "platform/input_codes.h"
#include "wm/kb_layouts.h"

namespace {

// Pairs a key name with its scan code; the key-name table and the modifier prefixes both use it.
struct named_key {
    const char* name;
    uint8_t key;
};

// The first name of a key is the one the recorder writes.
const named_key NAMED_KEYS[] = {
    {"Enter", SCAN_ENTER}, {"Escape", SCAN_ESCAPE}, {"Esc", SCAN_ESCAPE}, {"Tab", SCAN_TAB},
    {"Space", SCAN_SPACE}, {"Backspace", SCAN_BACKSPACE}, {"Delete", SCAN_DELETE},
    {"Del", SCAN_DELETE}, {"Insert", SCAN_INSERT}, {"Ins", SCAN_INSERT}, {"Home", SCAN_HOME},
    {"End", SCAN_END}, {"PageUp", SCAN_PAGE_UP}, {"PgUp", SCAN_PAGE_UP},
    {"PageDown", SCAN_PAGE_DOWN}, {"PgDn", SCAN_PAGE_DOWN}, {"Up", SCAN_UP}, {"Down", SCAN_DOWN},
    {"Left", SCAN_LEFT}, {"Right", SCAN_RIGHT}, {"F1", SCAN_F1}, {"F2", SCAN_F1 + 1},
    {"F3", SCAN_F1 + 2}, {"F4", SCAN_F1 + 3}, {"F5", SCAN_F1 + 4}, {"F6", SCAN_F1 + 5},
    {"F7", SCAN_F1 + 6}, {"F8", SCAN_F1 + 7}, {"F9", SCAN_F1 + 8}, {"F10", SCAN_F1 + 9},
    {"F11", SCAN_F11}, {"F12", SCAN_F12}, {"Shift", SCAN_LSHIFT}, {"LShift", SCAN_LSHIFT},
    {"RShift", SCAN_RSHIFT}, {"Ctrl", SCAN_LCTRL}, {"LCtrl", SCAN_LCTRL}, {"RCtrl", SCAN_RCTRL},
    {"Alt", SCAN_LALT}, {"LAlt", SCAN_LALT}, {"RAlt", SCAN_RALT}, {"CapsLock", SCAN_CAPS_LOCK},
    {"NumLock", SCAN_NUM_LOCK}, {"ScrollLock", SCAN_SCROLL_LOCK}, {"Pause", SCAN_PAUSE},
    {"PrintScreen", SCAN_PRINT_SCREEN}, {"LWin", SCAN_LWIN}, {"RWin", SCAN_RWIN},
    {"Menu", SCAN_MENU}, {"KP0", SCAN_KP_0}, {"KP1", SCAN_KP_1}, {"KP2", SCAN_KP_2},
    {"KP3", SCAN_KP_3}, {"KP4", SCAN_KP_4}, {"KP5", SCAN_KP_5}, {"KP6", SCAN_KP_6},
    {"KP7", SCAN_KP_7}, {"KP8", SCAN_KP_8}, {"KP9", SCAN_KP_9}, {"KP.", SCAN_KP_DECIMAL},
    {"KP/", SCAN_KP_DIVIDE}, {"KP*", SCAN_KP_MULTIPLY}, {"KP-", SCAN_KP_MINUS},
    {"KP+", SCAN_KP_PLUS}, {"KPEnter", SCAN_KP_ENTER},
};

// The prefixes of a key name and the keys they hold down.
const named_key PREFIXES[] = {{"Shift+", SCAN_LSHIFT}, {"Ctrl+", SCAN_LCTRL}, {"Alt+", SCAN_LALT}};

// Compares a span with a whole name, ignoring case; the lengths must match, so "Del" does not
// match "Delete".
bool same_text(const char* text, size_t length, const char* name) {
    return ascii_equal_nocase(text, length, name, strlen(name));
}

// True when the span begins with `prefix`, ignoring case.
bool starts_with(const char* text, size_t length, const char* prefix) {
    size_t n = strlen(prefix);
    return length >= n && same_text(text, n, prefix);
}

// Only space and tab separate words; other control characters are rejected earlier by parse_line.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// ---- Parsing --------------------------------------------------------------------------------

struct parser {
    // The script's name as it appears in messages.
    const char* name;
    // The number of the line being read, counted from 1.
    int line;
    // May be null, in which case fail only returns -1.
    char* error;
    size_t error_size;
};

int fail(parser* p, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes "NAME line N: " followed by the formatted reason and always returns -1, so a parser can
// `return fail(...)`. When the prefix alone fills the buffer, the reason is left out.
int fail(parser* p, const char* format, ...) {
    if (!p->error || !p->error_size) return -1;
    int used = snprintf(p->error, p->error_size, "%s line %d: ", p->name, p->line);
    if (used >= 0 && size_t(used) < p->error_size) {
        va_list args;
        va_start(args, format);
        vsnprintf(p->error + used, p->error_size - size_t(used), format, args);
        va_end(args);
    }
    return -1;
}

// A piece of the line being read.
struct span {
    // Not NUL-terminated; `length` alone bounds it.
    const char* text;
    size_t length;
};

// Cuts the next blank-separated word off `rest`; an empty span at the end.
span next_word(span* rest) {
    while (rest->length && is_blank(*rest->text)) rest->text++, rest->length--;
    // The word starts after any leading blanks; at the end of the line it is empty.
    span word = {rest->text, 0};
    while (word.length < rest->length && !is_blank(word.text[word.length])) word.length++;
    rest->text += word.length;
    rest->length -= word.length;
    return word;
}

// Accepts decimal digits only, with no sign. The value is compared with `max` after each digit, so
// the 64-bit total cannot overflow: with max 100, "1000" fails at its fourth digit, when the total
// reaches 1000.
int parse_number(parser* p, span word, const char* what, uint32_t max, uint32_t* out) {
    if (!word.length) return fail(p, "%s is missing", what);
    uint64_t value = 0;
    for (size_t i = 0; i < word.length; i++) {
        char c = word.text[i];
        if (c < '0' || c > '9')
            return fail(p, "%s \"%.*s\" is not a whole number", what, int(word.length), word.text);
        value = value * 10 + uint64_t(c - '0');
        if (value > max)
            return fail(p, "%s %.*s is larger than %u", what, int(word.length), word.text, max);
    }
    *out = uint32_t(value);
    return 0;
}

// Trailing blanks are allowed; any further word is a mistake.
int expect_end(parser* p, span rest) {
    span extra = next_word(&rest);
    if (extra.length)
        return fail(p, "unexpected \"%.*s\" at the end", int(extra.length), extra.text);
    return 0;
}

// Reads "X Y", both from 0 to SCRIPT_COORDINATE_MAX, and nothing after them.
int parse_point(parser* p, span rest, script_command* command) {
    uint32_t x = 0, y = 0;
    if (parse_number(p, next_word(&rest), "X", SCRIPT_COORDINATE_MAX, &x) < 0 ||
        parse_number(p, next_word(&rest), "Y", SCRIPT_COORDINATE_MAX, &y) < 0)
        return -1;
    command->x = int32_t(x);
    command->y = int32_t(y);
    return expect_end(p, rest);
}

// Does nothing when the key is already a prefix, so an implied Shift never appears twice.
void add_prefix(script_command* command, uint8_t key) {
    for (int i = 0; i < command->prefix_count; i++)
        if (command->prefixes[i] == key) return;
    command->prefixes[command->prefix_count++] = key;
}

// Strips "Shift+", "Ctrl+" and "Alt+" in any order and case until none is left; "ctrl+shift+a"
// gives the prefixes LCtrl and LShift and the key a. The same prefix given twice is a mistake. A
// word that is nothing but a prefix, such as "Ctrl+", is not stripped and then fails as an unknown
// key, while "Ctrl++" leaves "+" as the key.
int parse_key_name(parser* p, span rest, script_command* command) {
    span word = next_word(&rest);
    if (!word.length) return fail(p, "the key name is missing");
    span name = word;
    for (bool found = true; found;) {
        found = false;
        for (const named_key& prefix : PREFIXES) {
            size_t n = strlen(prefix.name);
            if (!starts_with(name.text, name.length, prefix.name) || name.length == n) continue;
            for (int i = 0; i < command->prefix_count; i++)
                if (command->prefixes[i] == prefix.key)
                    return fail(p, "\"%s\" given twice in \"%.*s\"", prefix.name, int(word.length),
                                word.text);
            command->prefixes[command->prefix_count++] = prefix.key;
            name.text += n;
            name.length -= n;
            found = true;
        }
    }
    bool shift = false;
    // A one-character name that needs Shift on the US layout, such as "!", sets `shift`.
    int key = script_key_number(name.text, name.length, &shift);
    if (key < 0) return fail(p, "unknown key \"%.*s\"", int(name.length), name.text);
    command->key = uint8_t(key);
    if (shift) {
        // The implied Shift goes down first.
        add_prefix(command, SCAN_LSHIFT);
        // Walks from the end towards the front, swapping LShift one place forward each time, which
        // carries it to index 0: [LCtrl, LShift] becomes [LShift, LCtrl].
        for (int i = command->prefix_count - 1; i > 0; i--)
            if (command->prefixes[i] == SCAN_LSHIFT) {
                command->prefixes[i] = command->prefixes[i - 1];
                command->prefixes[i - 1] = SCAN_LSHIFT;
            }
    }
    return expect_end(p, rest);
}

// Returns a NUL-terminated copy on the heap, or null when memory runs out.
char* copy_text(span text) {
    char* copy = static_cast<char*>(heap_alloc(text.length + 1));
    if (!copy) return nullptr;
    memcpy(copy, text.text, text.length);
    copy[text.length] = 0;
    return copy;
}

// The key of one character of a "type" line, or -1.
int type_key(char c, bool* shift) {
    *shift = false;
    if (c == ' ') return SCAN_SPACE;
    if (c == '\t') return SCAN_TAB;
    // Any other character goes through the US layout, which reports whether it needs Shift; -1
    // means it cannot be typed.
    return kb_layout_char_key(KB_LAYOUT_US, uint8_t(c), shift);
}

// Everything after the single blank that follows the command is typed as it stands, inner and
// trailing blanks included, so "type  a" types a space and then a. Each character is checked here,
// so expand never meets one without a key.
int parse_type(parser* p, span rest, script_command* command) {
    // One blank separates the command from its text; everything after it is typed.
    if (rest.length) rest.text++, rest.length--;
    if (!rest.length) return fail(p, "there is no text to type");
    for (size_t i = 0; i < rest.length; i++) {
        bool shift;
        if (type_key(rest.text[i], &shift) < 0)
            return fail(p, "the character 0x%02X cannot be typed on the US layout",
                        unsigned(uint8_t(rest.text[i])));
    }
    command->text = copy_text(rest);
    return command->text ? 0 : fail(p, "out of memory");
}

// Blanks around the name are trimmed. The name must end in .bmp or .png, in any case, with at
// least one character before the extension, and must fit in HOST_PATH_MAX including its
// terminator.
int parse_dump(parser* p, span rest, script_command* command) {
    while (rest.length && is_blank(*rest.text)) rest.text++, rest.length--;
    while (rest.length && is_blank(rest.text[rest.length - 1])) rest.length--;
    if (!rest.length) return fail(p, "the file name is missing");
    const char* end = rest.text + rest.length;
    if (rest.length < 5 || !(same_text(end - 4, 4, ".bmp") || same_text(end - 4, 4, ".png")))
        return fail(p, "the file name \"%.*s\" does not end in .bmp or .png", int(rest.length),
                    rest.text);
    if (rest.length >= HOST_PATH_MAX)
        return fail(p, "the file name is longer than %zu characters", HOST_PATH_MAX - 1);
    command->text = copy_text(rest);
    return command->text ? 0 : fail(p, "out of memory");
}

// Reads one number of milliseconds, from 0 to SCRIPT_WAIT_MAX.
int parse_wait(parser* p, span rest, script_command* command) {
    if (parse_number(p, next_word(&rest), "the time", SCRIPT_WAIT_MAX, &command->milliseconds) < 0)
        return -1;
    return expect_end(p, rest);
}

// Reads a command's arguments from the rest of its line into `command`; returns 0, or -1 through
// fail.
typedef int (*command_parser)(parser* p, span rest, script_command* command);

struct command_def {
    const char* name;
    script_op op;
    // Commands with a null parser accept nothing after their name.
    command_parser parse;  // null: no arguments
};

// Command names are matched whole and without regard to case; the first entry that matches is
// used.
const command_def COMMANDS[] = {
    {"wait", SCRIPT_WAIT, parse_wait},       {"key", SCRIPT_KEY, parse_key_name},
    {"down", SCRIPT_DOWN, parse_key_name},   {"up", SCRIPT_UP, parse_key_name},
    {"type", SCRIPT_TYPE, parse_type},       {"move", SCRIPT_MOVE, parse_point},
    {"click", SCRIPT_CLICK, parse_point},    {"rclick", SCRIPT_RCLICK, parse_point},
    {"press", SCRIPT_PRESS, nullptr},        {"release", SCRIPT_RELEASE, nullptr},
    {"rpress", SCRIPT_RPRESS, nullptr},      {"rrelease", SCRIPT_RRELEASE, nullptr},
    {"dump", SCRIPT_DUMP, parse_dump},
};

// Reads one line (without its line end); 1 with a command in `command`, 0 for a blank line or
// a comment, -1 on a mistake.
int parse_line(parser* p, span line, script_command* command) {
    // The length is checked first, then every byte: tab is the only control character allowed.
    if (line.length > SCRIPT_LINE_MAX)
        return fail(p, "the line is longer than %zu characters", SCRIPT_LINE_MAX);
    for (size_t i = 0; i < line.length; i++) {
        uint8_t c = uint8_t(line.text[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return fail(p, "control character 0x%02X in the line", unsigned(c));
    }
    span rest = line;
    span word = next_word(&rest);
    // An empty line, or one whose first word starts with '#', is skipped. A '#' after a command is
    // not a comment and fails in expect_end.
    if (!word.length || word.text[0] == '#') return 0;
    // Cleared so that `text` is null and there are no prefixes unless the argument parser sets
    // them.
    memset(command, 0, sizeof *command);
    command->line = p->line;
    for (const command_def& def : COMMANDS) {
        if (!same_text(word.text, word.length, def.name)) continue;
        command->op = def.op;
        int result = def.parse ? def.parse(p, rest, command) : expect_end(p, rest);
        return result < 0 ? -1 : 1;
    }
    return fail(p, "unknown command \"%.*s\"", int(word.length), word.text);
}

// ---- Expansion into events ------------------------------------------------------------------

struct event_list {
    // Grows by doubling, starting at 64 events.
    input_event* events;
    int count;
    int capacity;
};

// Appends a zeroed event carrying the command's line number. When the array cannot grow, the list
// is left as it was and the caller frees it.
int emit(event_list* list, uint8_t type, const script_command& command) {
    if (list->count == list->capacity) {
        int capacity = list->capacity ? list->capacity * 2 : 64;
        void* grown = heap_realloc(list->events, size_t(capacity) * sizeof(input_event));
        if (!grown) return -1;
        list->events = static_cast<input_event*>(grown);
        list->capacity = capacity;
    }
    input_event& event = list->events[list->count++];
    memset(&event, 0, sizeof event);
    event.type = type;
    event.line = command.line;
    return 0;
}

// Valid only right after a successful emit.
input_event& last(event_list* list) { return list->events[list->count - 1]; }

int emit_key(event_list* list, uint8_t type, uint8_t key, const script_command& command) {
    if (emit(list, type, command) < 0) return -1;
    last(list).key = key;
    return 0;
}

int emit_button(event_list* list, uint8_t type, uint8_t button, const script_command& command) {
    if (emit(list, type, command) < 0) return -1;
    last(list).button = button;
    return 0;
}

// Prefixes go down in the order they were given and come up in reverse, so "Ctrl+Shift+x" yields
// Ctrl, Shift and x down, then x, Shift and Ctrl up.
int emit_prefixes_down(event_list* list, const script_command& command) {
    for (int i = 0; i < command.prefix_count; i++)
        if (emit_key(list, INPUT_KEY_DOWN, command.prefixes[i], command) < 0) return -1;
    return 0;
}

int emit_prefixes_up(event_list* list, const script_command& command) {
    for (int i = command.prefix_count - 1; i >= 0; i--)
        if (emit_key(list, INPUT_KEY_UP, command.prefixes[i], command) < 0) return -1;
    return 0;
}

// A full keystroke: prefixes down, the key down and up, then the prefixes up.
int emit_stroke(event_list* list, const script_command& command) {
    if (emit_prefixes_down(list, command) < 0 ||
        emit_key(list, INPUT_KEY_DOWN, command.key, command) < 0 ||
        emit_key(list, INPUT_KEY_UP, command.key, command) < 0)
        return -1;
    return emit_prefixes_up(list, command);
}

// Five events: a move to (x, y), a wait of SCRIPT_SETTLE_MS, the button down, a wait of
// SCRIPT_CLICK_MS, and the button up.
int emit_click(event_list* list, uint8_t button, const script_command& command) {
    if (emit(list, INPUT_MOVE, command) < 0) return -1;
    last(list).x = command.x;
    last(list).y = command.y;
    if (emit(list, INPUT_WAIT, command) < 0) return -1;
    last(list).milliseconds = SCRIPT_SETTLE_MS;
    if (emit_button(list, INPUT_BUTTON_DOWN, button, command) < 0 ||
        emit(list, INPUT_WAIT, command) < 0)
        return -1;
    last(list).milliseconds = SCRIPT_CLICK_MS;
    return emit_button(list, INPUT_BUTTON_UP, button, command);
}

// Turns one parsed command into its events; -1 only when memory runs out or the op is not handled.
int expand(event_list* list, const script_command& command) {
    switch (command.op) {
    case SCRIPT_WAIT:
        if (emit(list, INPUT_WAIT, command) < 0) return -1;
        last(list).milliseconds = command.milliseconds;
        return 0;
    case SCRIPT_KEY:
        return emit_stroke(list, command);
    case SCRIPT_DOWN:
        if (emit_prefixes_down(list, command) < 0) return -1;
        return emit_key(list, INPUT_KEY_DOWN, command.key, command);
    case SCRIPT_UP:
        if (emit_key(list, INPUT_KEY_UP, command.key, command) < 0) return -1;
        return emit_prefixes_up(list, command);
    case SCRIPT_TYPE:
        for (const char* c = command.text; *c; c++) {
            script_command stroke = command;
            bool shift = false;
            // parse_type has already checked every character, so type_key returns a key here.
            stroke.key = uint8_t(type_key(*c, &shift));
            stroke.prefix_count = shift ? 1 : 0;
            // The prefix entry is written even when the count is 0, in which case it is ignored.
            stroke.prefixes[0] = SCAN_LSHIFT;
            if (emit_stroke(list, stroke) < 0) return -1;
        }
        return 0;
    case SCRIPT_MOVE:
        if (emit(list, INPUT_MOVE, command) < 0) return -1;
        last(list).x = command.x;
        last(list).y = command.y;
        return 0;
    case SCRIPT_CLICK:
        return emit_click(list, POINTER_BUTTON_LEFT, command);
    case SCRIPT_RCLICK:
        return emit_click(list, POINTER_BUTTON_RIGHT, command);
    case SCRIPT_PRESS:
        return emit_button(list, INPUT_BUTTON_DOWN, POINTER_BUTTON_LEFT, command);
    case SCRIPT_RELEASE:
        return emit_button(list, INPUT_BUTTON_UP, POINTER_BUTTON_LEFT, command);
    case SCRIPT_RPRESS:
        return emit_button(list, INPUT_BUTTON_DOWN, POINTER_BUTTON_RIGHT, command);
    case SCRIPT_RRELEASE:
        return emit_button(list, INPUT_BUTTON_UP, POINTER_BUTTON_RIGHT, command);
    case SCRIPT_DUMP:
        if (emit(list, INPUT_DUMP, command) < 0) return -1;
        // The event borrows the command's text. The commands array owns that text and script_free
        // releases it, so the commands must live as long as the events.
        last(list).file = command.text;
        return 0;
    }
    // Reached only for an op that the switch does not handle.
    return -1;
}

} // namespace

// Three forms: a single character, looked up on the US layout after lowercasing, so "A" means the
// same key as "a" and "!" reports Shift; "0x" followed by one or two hex digits; or a name from
// the table. Returns -1 for anything else.
int script_key_number(const char* name, size_t length, bool* shift) {
    if (shift) *shift = false;
    if (!name || !length) return -1;
    if (length == 1) {
        bool needs_shift = false;
        int key = kb_layout_char_key(KB_LAYOUT_US, uint8_t(ascii_lower(name[0])), &needs_shift);
        if (key >= 0 && shift) *shift = needs_shift;
        return key;
    }
    // This covers lengths 3 and 4 only; "0x1c" gives 1 × 16 + 12 = 28.
    if (length <= 4 && (name[0] == '0') && ascii_lower(name[1]) == 'x' && length > 2) {
        int value = 0;
        for (size_t i = 2; i < length; i++) {
            char c = ascii_lower(name[i]);
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        // A code of zero is refused.
        return value ? value : -1;
    }
    for (const named_key& named : NAMED_KEYS)
        if (same_text(name, length, named.name)) return named.key;
    return -1;
}

// The inverse of script_key_number. The table is searched first, so the first name listed for a
// key is the one written. Otherwise the key's character is used when it reads back as the same key
// without Shift, and failing that the key is written in hex as "0xNN".
void script_key_name(uint8_t key, char* out, size_t size) {
    for (const named_key& named : NAMED_KEYS)
        if (named.key == key) {
            snprintf(out, size, "%s", named.name);
            return;
        }
    int c = kb_layout_key_char(KB_LAYOUT_US, key);
    char name[2] = {char(c), 0};
    bool shift = true;
    // A key that types the same character as another (the ISO key's backslash) has no name.
    if (c > 0x20 && c < 0x7F && script_key_number(name, 1, &shift) == key && !shift) {
        snprintf(out, size, "%s", name);
        return;
    }
    snprintf(out, size, "0x%02X", unsigned(key));
}

// Works in two passes: every line is parsed into commands, then all the commands are expanded into
// events. The script is zeroed at the start and freed on any failure, so it never holds a partial
// result. Empty text gives a script with no events and returns 0.
int script_parse(const char* name, const char* text, size_t length, input_script* script,
                 char* error, size_t error_size) {
    if (!script) return -1;
    memset(script, 0, sizeof *script);
    if (error && error_size) error[0] = 0;
    parser p = {name ? name : "script", 0, error, error_size};
    // Null text is accepted only with a length of zero.
    if (!text && length) return fail(&p, "no text");

    int capacity = 0;
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && text[end] != '\n') end++;
        span line = {text + start, end - start};
        // Lines may end in CRLF. A last line without a line end is still read, and text that ends
        // in '\n' adds no empty line.
        if (line.length && line.text[line.length - 1] == '\r') line.length--;
        p.line++;
        start = end + 1;

        script_command command;
        int result = parse_line(&p, line, &command);
        if (result < 0) {
            script_free(script);
            return -1;
        }
        if (result == 0) continue;
        // The commands array grows by doubling, starting at 32.
        if (script->command_count == capacity) {
            capacity = capacity ? capacity * 2 : 32;
            void* grown = heap_realloc(script->commands, size_t(capacity) * sizeof(script_command));
            if (!grown) {
                // This command is not yet in the array, so its text has to be freed here.
                heap_free(command.text);
                script_free(script);
                return fail(&p, "out of memory");
            }
            script->commands = static_cast<script_command*>(grown);
        }
        script->commands[script->command_count++] = command;
    }

    event_list list = {};
    for (int i = 0; i < script->command_count; i++) {
        if (expand(&list, script->commands[i]) < 0) {
            // The error names the line of the command whose expansion ran out of memory.
            p.line = script->commands[i].line;
            heap_free(list.events);
            script_free(script);
            return fail(&p, "out of memory");
        }
    }
    script->events = list.events;
    script->event_count = list.count;
    return 0;
}

int script_load(const char* path, input_script* script, char* error, size_t error_size) {
    return script_load_as(path, path, script, error, error_size);
}

int script_load_as(const char* path, const char* shown_name, input_script* script, char* error,
                   size_t error_size) {
    // `shown_name` (the path when it is null) is the name used in every message. The whole file is
    // read into memory, the buffer doubling from 4096 bytes, and then parsed. Failing to open,
    // grow the buffer or read the file gives -1 with the reason.
    if (!script) return -1;
    if (!shown_name) shown_name = path;
    memset(script, 0, sizeof *script);
    FILE* file = path ? host_fopen(path, "rb") : nullptr;
    if (!file) {
        if (error && error_size)
            snprintf(error, error_size, "%s: cannot open the script (%s)", shown_name ? shown_name : "(none)",
                     host_last_error_text());
        return -1;
    }
    char* text = nullptr;
    size_t length = 0, capacity = 0;
    bool failed = false;
    for (;;) {
        if (length == capacity) {
            capacity = capacity ? capacity * 2 : 4096;
            void* grown = heap_realloc(text, capacity);
            if (!grown) {
                failed = true;
                break;
            }
            text = static_cast<char*>(grown);
        }
        size_t got = fread(text + length, 1, capacity - length, file);
        length += got;
        // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
        if (got == 0) {
            failed = ferror(file) != 0;
            break;
        }
    }
    fclose(file);
    int result = -1;
    if (failed) {
        if (error && error_size) snprintf(error, error_size, "%s: cannot read the script", shown_name);
    } else {
        // The text is not NUL-terminated; script_parse relies on `length` alone.
        result = script_parse(shown_name, text, length, script, error, error_size);
    }
    heap_free(text);
    return result;
}

// Frees the texts of all the commands, then the commands and the events, and zeroes the script so
// that none of its pointers or counts refer to freed memory.
void script_free(input_script* script) {
    if (!script) return;
    for (int i = 0; i < script->command_count; i++) heap_free(script->commands[i].text);
    heap_free(script->commands);
    heap_free(script->events);
    memset(script, 0, sizeof *script);
}

// ---- The recorder's writer ------------------------------------------------------------------

namespace {

void write_line(script_recorder* recorder, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Longer lines are cut to the size of the buffer; with no output routine, the line is dropped.
void write_line(script_recorder* recorder, const char* format, ...) {
    char line[HOST_PATH_MAX + 16];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (recorder->output) recorder->output(line, recorder->user);
}

void write_key(script_recorder* recorder, const char* command, uint8_t key) {
    char name[16];
    script_key_name(key, name, sizeof name);
    write_line(recorder, "%s %s", command, name);
}

// A key down that is being held back is written as a separate "down" line.
void flush_pending(script_recorder* recorder) {
    if (!recorder->key_pending) return;
    recorder->key_pending = false;
    write_key(recorder, "down", recorder->pending_key);
}

// Writes the time since the last written moment. When no time has passed, nothing is written, so
// events with the same timestamp share one moment.
void write_wait(script_recorder* recorder, uint32_t now) {
    if (now <= recorder->time) return;
    write_line(recorder, "wait %u", unsigned(now - recorder->time));
    recorder->time = now;
}

} // namespace

// The recorder's clock starts at `now`, so the first wait is measured from the start of the
// recording.
void script_recorder_start(script_recorder* recorder, uint32_t now, script_line_fn output,
                           void* user) {
    memset(recorder, 0, sizeof *recorder);
    recorder->output = output;
    recorder->user = user;
    recorder->time = now;
}

// A key down is held back. When the next event is that key's release and no time has passed since
// the down, the two become one "key" line. Otherwise the held down is written first: a down at 500
// and an up at 520 give "down a", "wait 20", "up a". Wait events are ignored, since gaps between
// timestamps become waits.
void script_record(script_recorder* recorder, uint32_t now, const input_event* event) {
    if (!recorder || !event || event->type == INPUT_WAIT) return;
    if (recorder->key_pending) {
        if (event->type == INPUT_KEY_UP && event->key == recorder->pending_key &&
            now <= recorder->time) {
            recorder->key_pending = false;
            write_key(recorder, "key", event->key);
            return;
        }
        flush_pending(recorder);
    }
    write_wait(recorder, now);
    // Any button other than the right one is written as left.
    bool right = event->button == POINTER_BUTTON_RIGHT;
    switch (event->type) {
    case INPUT_KEY_DOWN:
        recorder->key_pending = true;
        recorder->pending_key = event->key;
        break;
    case INPUT_KEY_UP:
        write_key(recorder, "up", event->key);
        break;
    case INPUT_MOVE:
        // A move to the point already written is dropped; the first move is always written.
        if (recorder->have_position && recorder->x == event->x && recorder->y == event->y) break;
        recorder->have_position = true;
        recorder->x = event->x;
        recorder->y = event->y;
        write_line(recorder, "move %d %d", int(event->x), int(event->y));
        break;
    case INPUT_BUTTON_DOWN:
        write_line(recorder, right ? "rpress" : "press");
        break;
    case INPUT_BUTTON_UP:
        write_line(recorder, right ? "rrelease" : "release");
        break;
    case INPUT_DUMP:
        if (event->file) write_line(recorder, "dump %s", event->file);
        break;
    }
}

// Writes out a key down that is still held back, then the time left until `now`.
void script_recorder_finish(script_recorder* recorder, uint32_t now) {
    if (!recorder) return;
    flush_pending(recorder);
    write_wait(recorder, now);
}
