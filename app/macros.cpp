// Macro expansion and the starting of the follow-up programs.
#include "app/macros.h"

#include <cstdio>
#include <cstring>

#include "app/install_session.h"
#include "app/install_ui.h"
#include "app/message_format.h"
#include "app/settings.h"
#include "db/debug.h"
#include "platform/host.h"

namespace {

// Only the space and the tab separate the words of a command.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The first two characters of a folder: its drive, as "D:".
void drive_of(const char* folder, char* out) { snprintf(out, 3, "%.2s", folder); }

// Appends the value of `token` when it is one of the whole-token macros, else the token
// itself. 0 when the result does not fit.
int append_token(const install_session* session, char* arguments, size_t size, const char* token) {
    const install_type& type = install_session_type(session);
    char number[24], drive[3];
    // These three values go through append_argument, which quotes a value that holds a space. A
    // destination of "C:\Program Files\X" is appended as "\"C:\Program Files\X\"", while the other
    // macros and plain tokens are appended bare.
    if (!strcmp(token, "%srcdir%")) return append_argument(arguments, size, session->source);
    if (!strcmp(token, "%destdir%")) return append_argument(arguments, size, session->destination);
    if (!strcmp(token, "%instname%")) return append_argument(arguments, size, type.display);
    const char* plain = token;
    if (!strcmp(token, "%srcdrive%")) {
        drive_of(session->source, drive);
        plain = drive;
    } else if (!strcmp(token, "%destdrive%")) {
        drive_of(session->destination, drive);
        plain = drive;
    } else if (!strcmp(token, "%os%")) {
        plain = "WIN";
    } else if (!strcmp(token, "%instsize%")) {
        snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(type.size));
        plain = number;
    } else if (!strcmp(token, "%insttype%")) {
        plain = type.name;
    } else if (!strcmp(token, "%totalmem%")) {
        snprintf(number, sizeof number, "%u", total_memory_kb());
        plain = number;
    }
    // Tokens that are no macro are appended unchanged, the separator " " that build_command passes
    // among them.
    size_t length = strlen(arguments);
    if (length + strlen(plain) + 1 > size) return 0;
    memcpy(arguments + length, plain, strlen(plain) + 1);
    return 1;
}

// Splits the command into the program and the argument string built token by token.
bool build_command(const install_session* session, const char* command, char* program,
                   char* arguments) {
    // The program is the first word of the command and gets no macro of its own here. Only whole
    // words are macros, so "%destdir%\bin" stays as written. The result is false for an empty
    // command, a word too long for its buffer or arguments too long for COMMAND_SIZE.
    const char* p = command;
    while (is_blank(*p)) p++;
    size_t length = 0;
    while (p[length] && !is_blank(p[length])) length++;
    if (length == 0 || length >= COMMAND_SIZE) return false;
    memcpy(program, p, length);
    program[length] = 0;
    p += length;
    arguments[0] = 0;
    char token[COMMAND_SIZE];
    for (bool first = true;; first = false) {
        while (is_blank(*p)) p++;
        if (!*p) return true;
        length = 0;
        while (p[length] && !is_blank(p[length])) length++;
        if (length >= sizeof token) return false;
        memcpy(token, p, length);
        token[length] = 0;
        p += length;
        // A single blank goes before every token but the first. "setup.exe  /d   %destdir%" with
        // destination "D:\Game" gives the program "setup.exe" and the arguments "/d D:\Game".
        if (!first && !append_token(session, arguments, COMMAND_SIZE, " ")) return false;
        if (!append_token(session, arguments, COMMAND_SIZE, token)) return false;
    }
}

} // namespace

// Replaces only the first occurrence and returns the position just after the inserted value. The
// buffer is returned unchanged when the macro is absent, and null comes back, with the buffer
// untouched, when the result would not fit. For "a%os%b": 7 - 4 + 3 + 1 = 7 bytes give "aWINb".
char* replace_macro(char* buffer, size_t size, const char* macro, const char* value) {
    char* found = strstr(buffer, macro);
    if (!found) return buffer;
    size_t macro_length = strlen(macro), value_length = strlen(value);
    size_t length = strlen(buffer);
    if (length - macro_length + value_length + 1 > size) return nullptr;
    memmove(found + value_length, found + macro_length, length - size_t(found - buffer) - macro_length + 1);
    memcpy(found, value, value_length);
    return found + value_length;
}

int expand_os_macro(char* destination, const char* source, size_t size) {
    bool fits = strlen(source) < size;
    if (fits) {
        memcpy(destination, source, strlen(source) + 1);
        // The search starts again from the buffer's start each time; "WIN" holds no "%os%", so
        // every pass removes one occurrence and the loop ends.
        while (fits && strstr(destination, "%os%"))
            fits = replace_macro(destination, size, "%os%", "WIN") != nullptr;
    }
    if (!fits) {
        // On overflow the destination is left empty and the user is told through the message
        // window.
        if (size > 0) destination[0] = 0;
        setup_message_box("Buffer too small, expanding macro '%s'!\n", source);
        return 0;
    }
    return 1;
}

// Adds no separator of its own, only the value, wrapped in double quotes when it holds a space;
// the count includes those two quotes and the terminator.
int append_argument(char* arguments, size_t size, const char* value) {
    bool quote = strchr(value, ' ') != nullptr;
    size_t length = strlen(arguments), value_length = strlen(value);
    if (length + value_length + (quote ? 2 : 0) + 1 > size) return 0;
    snprintf(arguments + length, size - length, quote ? "\"%s\"" : "%s", value);
    return 1;
}

// The machine's memory in KB, clamped so that it fits the 32-bit value the "%totalmem%" macro
// prints.
uint32_t total_memory_kb() {
    uint64_t kb = host_total_memory() / 1024;
    return kb > UINT32_MAX ? UINT32_MAX : uint32_t(kb);
}

// Runs the command of the "End" section's `key`, with `wait` passed on to host_spawn. It returns 0
// when the key is absent or empty, when the command does not fit its buffers or when the program
// cannot be started.
int run_end_command(const install_session* session, const char* key, int wait) {
    const char* command = nullptr;
    if (!settings_get_string(session->settings, "End", key, &command) || !*command) return 0;
    char program[COMMAND_SIZE], arguments[COMMAND_SIZE];
    char raw_program[COMMAND_SIZE], raw_arguments[COMMAND_SIZE];
    if (!build_command(session, command, raw_program, raw_arguments)) {
        debug_printf("Command of '%s' does not fit its buffers.\n", key);
        return 0;
    }
    if (!expand_os_macro(program, raw_program, sizeof program) ||
        !expand_os_macro(arguments, raw_arguments, sizeof arguments))
        return 0;

    // A program with a folder part is started from that folder, taken below the current one.
    char saved[COMMAND_SIZE] = "";
    const char* name = program;
    bool changed = false;
    // With a current folder of "C:\SETUP", the program "TOOLS\REG.EXE" is run as "REG.EXE" from
    // "C:\SETUP\TOOLS". A current folder of "C:\" already ends in a backslash, so it gives
    // "C:\TOOLS".
    if (char* last = strrchr(program, '\\')) {
        host_get_cwd(saved, sizeof saved);
        char folder[COMMAND_SIZE * 2];
        size_t length = strlen(saved);
        snprintf(folder, sizeof folder, "%s%s%.*s", saved,
                 length && saved[length - 1] == '\\' ? "" : "\\", int(last - program), program);
        debug_printf("Changing into %s...\n", folder);
        changed = true;
        host_set_cwd(folder);
        name = last + 1;
    }
    debug_printf("Running: '%s'\n", name);
    debug_printf("Args   : '%s'\n", arguments);
    bool started = host_spawn(name, arguments, wait, nullptr) == 0;
    if (!started) {
        int error = host_last_error();
        char text[1024];
        // The failure is printed on standard output rather than in a window, from the "ErrSpawn"
        // text with the error number and the full program path.
        format_checked(text, sizeof text, get_message_text("ErrSpawn"), "is", error, program);
        printf("%s", text);
        fflush(stdout);
    }
    // The earlier current folder is restored whether or not the program started.
    if (changed) {
        debug_printf("Changing back into %s...\n", saved);
        host_set_cwd(saved);
    }
    return started ? 1 : 0;
}
