// Parsing the installation log's lines and header for the roll-back and the uninstaller.
#include "app/log_format.h"

#include <cstdio>
#include <cstring>

#include "platform/host.h"

namespace {

// Pairs the text of a log entry's keyword with the kind log_parse_line reports for it.
struct keyword {
    const char* text;
    log_entry_kind kind;
};
const keyword KEYWORDS[] = {
    {"MadeDir", LOG_MADE_DIR},           {"Copied", LOG_COPIED},
    {"MadeShortcut", LOG_MADE_SHORTCUT}, {"AddedRegKey", LOG_ADDED_REG_KEY},
    {"Replaced", LOG_REPLACED},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Folds only the ASCII capitals A to Z, so other bytes must match exactly; both texts must hold at
// least `length` characters, which the equal-length check in log_parse_line ensures.
bool same_nocase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; i++) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

bool starts_with(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

} // namespace

// The keyword is the text up to the first blank after any leading blanks. A line with no argument
// stays LOG_OTHER and its argument points at the line's terminator, so "MadeDir" alone gives
// LOG_OTHER with "", while "  Copied C:\a.txt" gives LOG_COPIED with "C:\a.txt".
log_entry log_parse_line(char* line) {
    line[strcspn(line, "\r\n")] = 0;
    char* p = line;
    while (is_blank(*p)) p++;
    size_t length = strcspn(p, " \t");
    log_entry entry = {LOG_OTHER, p + length};
    if (length == 0 || !p[length]) return entry;
    for (const keyword& k : KEYWORDS)
        if (strlen(k.text) == length && same_nocase(p, k.text, length)) entry.kind = k.kind;
    // Only the one blank after the keyword is skipped; any further blanks stay part of the
    // argument.
    entry.argument = p + length + 1;
    return entry;
}

char* log_replaced_name(char* argument) {
    char* bar = strchr(argument, '|');
    if (!bar) return nullptr;
    *bar = 0;
    return bar + 1;
}

// Every line is read: the banner is judged from the first line only, the program and destination
// from the first line of each prefix, and `ended` is set again by each line, so it holds only when
// the last line read is the end marker.
int log_read_header(const char* path, log_header* out) {
    memset(out, 0, sizeof *out);
    FILE* file = host_fopen(path, "rt");
    if (!file) return 0;
    char line[LOG_LINE_SIZE];
    bool first = true, fits = true;
    while (fgets(line, sizeof line, file)) {
        size_t length = strlen(line);
        // A full buffer without a line end marks a line too long for a log, and so does a last
        // line of exactly 511 characters without a line end.
        if (length == sizeof line - 1 && line[length - 1] != '\n') fits = false;
        line[strcspn(line, "\r\n")] = 0;
        if (first) out->banner = strcmp(line, LOG_BANNER) == 0;
        first = false;
        if (starts_with(line, LOG_PROGRAM) && !out->program[0])
            snprintf(out->program, sizeof out->program, "%s", line + strlen(LOG_PROGRAM));
        else if (starts_with(line, LOG_DESTINATION) && !out->destination[0])
            snprintf(out->destination, sizeof out->destination, "%s", line + strlen(LOG_DESTINATION));
        out->ended = strcmp(line, LOG_END) == 0;
    }
    fclose(file);
    return fits ? 1 : 0;
}
