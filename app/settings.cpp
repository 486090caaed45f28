// The settings table and its file form. Sections are entries of the table whose value blocks
// are whole dictionaries; each key's value block holds one pointer to a tracked copy of the
// value text.
#include "app/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings_keys.h"
#include "app/tracked_alloc.h"
#include "db/file_db.h"
#include "platform/host.h"

namespace {

// Passed with __LINE__ to every tracked allocation and release in this file, as the place the call
// comes from.
const char SOURCE[] = "config";

// The section that keys go into; it keeps its value from one load to the next.
char g_section[SETTINGS_LINE_SIZE] = "Unknown";

// The installer's own table: load_setup_settings fills it and setup_settings hands it out only
// while g_setup_loaded is true. The flag keeps free_setup_settings from releasing a table that was
// never made or is already released.
sorted_dict g_setup_table;
bool g_setup_loaded = false;

// White space as the C locale counts it: space and '\t' to '\r', which are tab, line feed,
// vertical tab, form feed and carriage return. The line feed that fgets leaves at a line's end is
// therefore trimmed with the spaces.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns the key dictionary held as the section's value, or null when the table has no such
// section.
sorted_dict* section_of(const sorted_dict* table, const char* section) {
    int32_t index = dict_find(table, section);
    return index < 0 ? nullptr : static_cast<sorted_dict*>(table->entries[index].value);
}

// The key's value block holds one char pointer, so the slot is returned and not the text. Callers
// read *slot for the text and free it before replacing it.
char** value_slot(const sorted_dict* section, const char* key) {
    int32_t index = dict_find(section, key);
    return index < 0 ? nullptr : static_cast<char**>(section->entries[index].value);
}

// Copies at most size - 1 characters of text[0, length) and trims the copy.
void copy_trimmed(char* out, size_t size, const char* text, size_t length) {
    // size must be at least 1. A longer span is cut: 300 characters of key into a 256-byte buffer
    // keep the first 255 before the trim.
    if (length > size - 1) length = size - 1;
    memcpy(out, text, length);
    out[length] = 0;
    trim_spaces(out);
}

// The two routes a settings file is read and written through.
struct settings_file {
    FILE* plain;
    fdb_stream* stream;
};

// Both routes are cleared first, because read_line, write_text and close_file choose the route by
// whether stream is null. After a successful open exactly one of the two is set.
bool open_file(settings_file* file, const char* name, const char* mode, int through_database) {
    file->plain = nullptr;
    file->stream = nullptr;
    if (through_database)
        file->stream = fdb_fopen(name, mode);
    else
        file->plain = host_fopen(name, mode);
    return file->plain || file->stream;
}

// Reads at most SETTINGS_TEXT_SIZE - 1 characters, so line must be that large. A longer line of
// the file arrives in more than one piece, and each piece is parsed as a line of its own.
bool read_line(settings_file* file, char* line) {
    return file->stream ? fdb_fgets(line, SETTINGS_TEXT_SIZE, file->stream) != nullptr
                        : fgets(line, SETTINGS_TEXT_SIZE, file->plain) != nullptr;
}

bool write_text(settings_file* file, const char* text) {
    return file->stream ? fdb_fputs(text, file->stream) >= 0 : fputs(text, file->plain) >= 0;
}

bool close_file(settings_file* file) {
    return file->stream ? fdb_fclose(file->stream) == 0 : fclose(file->plain) == 0;
}

// Writes the four parts in order and stops at the first that fails. settings_save builds
// "[Section]\n" and "key=value\n" with it.
bool write_line(settings_file* file, const char* first, const char* between, const char* second,
                const char* end) {
    return write_text(file, first) && write_text(file, between) && write_text(file, second) &&
           write_text(file, end);
}

} // namespace

const named_color named_colors[NAMED_COLOR_COUNT] = {
    {"darkred", 15, 0, 0},      {"darkgreen", 0, 15, 0},    {"darkyellow", 15, 15, 0},
    {"darkblue", 0, 0, 15},     {"darkmagenta", 15, 0, 15}, {"darkcyan", 0, 15, 15},
    {"lightgrey", 15, 15, 15},  {"moneygreen", 24, 27, 24}, {"cream", 31, 30, 29},
    {"grey", 10, 10, 10},       {"darkgrey", 8, 8, 8},      {"red", 31, 0, 0},
    {"green", 0, 31, 0},        {"blue", 0, 0, 31},         {"white", 31, 31, 31},
    {"purple", 31, 0, 31},      {"nearwhite", 20, 20, 20},  {"lightred", 31, 10, 10},
    {"yellow", 31, 31, 11},     {"orange", 31, 24, 9},      {"lightgreen", 1, 31, 5},
    {"cyan", 0, 31, 31},
};

// A linear search in table order with dict_compare, the comparison that makes names
// case-insensitive, so "DarkRed" finds the darkred row. A null name finds nothing.
const named_color* find_named_color(const char* name) {
    if (!name) return nullptr;
    for (const named_color& color : named_colors)
        if (dict_compare(color.name, name) == 0) return &color;
    return nullptr;
}

// Each entry of the table holds a whole sorted_dict as its value. settings_set_string puts one key
// dictionary there per section. The result is 1 on success.
int settings_create(sorted_dict* table, int32_t capacity) {
    return dict_init(table, capacity, sizeof(sorted_dict), nullptr) == 0 ? 1 : 0;
}

void settings_free(sorted_dict* table) {
    // Only a table carrying DICT_VALID_MARK is walked. Each value text goes back to the tracked
    // allocator before its section's dictionary is freed, and every section is freed before the
    // table itself.
    if (!table || table->mark != DICT_VALID_MARK) return;
    for (int32_t s = 0; s < table->count; s++) {
        sorted_dict* section = static_cast<sorted_dict*>(table->entries[s].value);
        if (!section) continue;
        for (int32_t k = 0; k < section->count; k++) {
            char** text = static_cast<char**>(section->entries[k].value);
            if (text && *text) tracked_free(*text, SOURCE, __LINE__);
        }
        dict_free(section);
    }
    dict_free(table);
}

int settings_get_string(const sorted_dict* table, const char* section, const char* key,
                        const char** out) {
    if (!table || !section || !key || !out) return 0;
    sorted_dict* keys = section_of(table, section);
    char** slot = keys ? value_slot(keys, key) : nullptr;
    if (!slot) return 0;
    *out = *slot;
    return 1;
}

int settings_set_string(sorted_dict* table, const char* section, const char* key,
                        const char* value) {
    if (!table || !section || !key || !value) return 0;
    sorted_dict* keys = section_of(table, section);
    // A missing section gets a new key dictionary of SETTINGS_KEY_SLOTS slots. If that dictionary
    // cannot be added, it is freed and the table stays as it was.
    if (!keys) {
        sorted_dict fresh;
        if (dict_init(&fresh, SETTINGS_KEY_SLOTS, sizeof(char*), nullptr) != 0) return 0;
        if (dict_add(table, section, &fresh) != 0) {
            dict_free(&fresh);
            return 0;
        }
        // The section is looked up again after the add, so that keys refers to what the table
        // holds and not to the local fresh, which ends with this block.
        keys = section_of(table, section);
    }
    // An existing key's text is freed and its entry removed before the new entry is added, so a
    // key given twice in a file ends with its last value.
    if (char** old = value_slot(keys, key)) {
        tracked_free(*old, SOURCE, __LINE__);
        dict_remove(keys, key);
    }
    char* copy = tracked_strdup(value, SOURCE, __LINE__);
    // If the add fails, the new copy is released and 0 is returned.
    if (dict_add(keys, key, &copy) != 0) {
        tracked_free(copy, SOURCE, __LINE__);
        return 0;
    }
    return 1;
}

int settings_get_int(const sorted_dict* table, const char* section, const char* key,
                     int32_t* out) {
    const char* text = nullptr;
    if (!out || !settings_get_string(table, section, key, &text)) return 0;
    // Base ten, and whatever follows the digits is ignored: "12px" gives 12. A text with no
    // leading number gives 0 and still counts as found.
    long number = strtol(text, nullptr, 10);
    // Clamped because long may be wider than int32_t: where long has 64 bits, "5000000000" becomes
    // INT32_MAX.
    if (number > INT32_MAX) number = INT32_MAX;
    if (number < INT32_MIN) number = INT32_MIN;
    *out = int32_t(number);
    return 1;
}

int settings_set_int(sorted_dict* table, const char* section, const char* key, int32_t number) {
    // Sixteen bytes hold the longest int32_t text, "-2147483648", with its terminating zero.
    char text[16];
    snprintf(text, sizeof text, "%d", number);
    return settings_set_string(table, section, key, text);
}

char** settings_get_list(const sorted_dict* table, const char* section, const char* key,
                         int32_t* count) {
    const char* value = nullptr;
    if (count) *count = 0;
    if (!settings_get_string(table, section, key, &value)) return nullptr;
    char* work = tracked_strdup(value, SOURCE, __LINE__);
    // The list starts as an empty tracked block and grows by one pointer per piece. A value made
    // only of commas therefore gives a non-null list with a count of 0.
    char** list = static_cast<char**>(tracked_malloc(0, SOURCE, __LINE__));
    int32_t pieces = 0;
    for (char* p = work; *p;) {
        if (*p == ',') {
            p++;
            continue;
        }
        // Each piece is cut at the next comma, and only its leading white space is dropped. Empty
        // pieces are skipped: "a, b ,,c" gives "a", "b " and "c".
        char* end = strchr(p, ',');
        if (end) *end = 0;
        char* start = p;
        while (is_space(*start)) start++;
        list = static_cast<char**>(
            tracked_realloc(list, sizeof(char*) * size_t(pieces + 1), SOURCE, __LINE__));
        list[pieces++] = tracked_strdup(start, SOURCE, __LINE__);
        if (!end) break;
        p = end + 1;
    }
    tracked_free(work, SOURCE, __LINE__);
    if (count) *count = pieces;
    return list;
}

void settings_free_list(char** list, int32_t count) {
    if (!list) return;
    // count must be the count settings_get_list gave, because the list has no end marker.
    for (int32_t i = 0; i < count; i++) tracked_free(list[i], SOURCE, __LINE__);
    tracked_free(list, SOURCE, __LINE__);
}

void settings_parse_line(sorted_dict* table, const char* line) {
    if (!table || !line) return;
    // Everything from the first ';' on is ignored, so no value can hold a semicolon.
    const char* comment = strchr(line, ';');
    size_t length = comment ? size_t(comment - line) : strlen(line);

    const char* open = static_cast<const char*>(memchr(line, '[', length));
    const char* close =
        open ? static_cast<const char*>(memchr(open, ']', length - size_t(open - line))) : nullptr;
    // A '[' followed by a ']' within the uncommented part makes the line a section header. The
    // trimmed name between them stays in g_section for every later key, in this file and in any
    // file loaded after it.
    if (close) {
        copy_trimmed(g_section, sizeof g_section, open + 1, size_t(close - open - 1));
        return;
    }
    const char* equals = static_cast<const char*>(memchr(line, '=', length));
    // A line with neither a header nor an '=' changes nothing, as with a blank line. Example: "
    // Title = Demo\n" gives key "Title" and value "Demo", with the line feed trimmed along with
    // the spaces.
    if (!equals) return;
    char key[SETTINGS_LINE_SIZE], value[SETTINGS_TEXT_SIZE];
    copy_trimmed(key, sizeof key, line, size_t(equals - line));
    copy_trimmed(value, sizeof value, equals + 1, length - size_t(equals + 1 - line));
    settings_set_string(table, g_section, key, value);
}

int settings_load(sorted_dict* table, const char* file_name, int through_database) {
    settings_file file;
    // Keys already in the table stay unless the file sets them again; load_setup_settings relies
    // on this to lay the file over its defaults. A file that opens but holds nothing still returns
    // 1.
    if (!table || !file_name || !open_file(&file, file_name, "rt", through_database)) return 0;
    char line[SETTINGS_TEXT_SIZE];
    while (read_line(&file, line)) settings_parse_line(table, line);
    close_file(&file);
    return 1;
}

int settings_save(const sorted_dict* table, const char* file_name, int through_database) {
    settings_file file;
    if (!table || table->mark != DICT_VALID_MARK || !file_name ||
        !open_file(&file, file_name, "wt", through_database))
        return 0;
    bool written = true;
    for (int32_t s = 0; s < table->count && written; s++) {
        const sorted_dict* section = static_cast<const sorted_dict*>(table->entries[s].value);
        // Each section is written as "[name]", then its keys as "key=value", then a blank line. A
        // section without a dictionary writes its header only, and a key without a text writes an
        // empty value.
        written = write_line(&file, "[", table->entries[s].key, "]", "\n");
        for (int32_t k = 0; section && k < section->count && written; k++) {
            const char* const* text = static_cast<const char* const*>(section->entries[k].value);
            written = write_line(&file, section->entries[k].key, "=", text ? *text : "", "\n");
        }
        written = written && write_text(&file, "\n");
    }
    // A write that failed, or a close that could not flush, leaves a file that is not whole.
    bool closed = close_file(&file);
    return written && closed ? 1 : 0;
}

int trim_spaces(char* text) {
    if (!text) return 0;
    size_t length = strlen(text);
    while (length > 1 && is_space(text[length - 1])) length--;
    text[length] = 0;
    size_t start = 0;
    while (is_space(text[start])) start++;
    // Moves the kept part, with its terminating zero, to the front.
    memmove(text, text + start, length - start + 1);
    return 1;
}

void expand_newlines(char* text, int32_t length) {
    if (!text || length <= 0) return;
    // The text only ever shrinks, so it is rewritten in place.
    int32_t out = 0;
    // Example with length 5 on "a", backslash, "n", "b": 'a' is kept, the pair becomes one line
    // feed, then 'b' is kept. Three bytes remain and the last two of the five are zeroed.
    for (int32_t in = 0; in < length && text[in]; in++) {
        // A backslash at the last counted position stays as it is, because in + 1 < length fails
        // there.
        if (text[in] == '\\' && in + 1 < length && text[in + 1] == 'n') {
            text[out++] = '\n';
            in++;
        } else {
            text[out++] = text[in];
        }
    }
    memset(text + out, 0, size_t(length - out));
}

int load_setup_settings(const char* file_name) {
    // A second load first releases the table of the load before.
    if (g_setup_loaded) free_setup_settings();
    if (!settings_create(&g_setup_table, SETTINGS_SECTION_SLOTS)) return 0;
    // The defaults come from the table of keys (app/settings_keys.cpp), which the product
    // check and the reference page read too.
    for (int i = 0; i < SETTINGS_KEY_COUNT; i++) {
        const setting_key& entry = settings_keys[i];
        // Only rows marked entered get a default here. A row with a text default stores that text,
        // even an empty one; the other rows store their number.
        if (!entry.entered) continue;
        if (entry.default_text)
            settings_set_string(&g_setup_table, entry.section, entry.key, entry.default_text);
        else
            settings_set_int(&g_setup_table, entry.section, entry.key, entry.default_number);
    }
    // The file is read through the file database. If the read fails, the defaults are freed as
    // well and the table stays unloaded.
    if (!settings_load(&g_setup_table, file_name, 1)) {
        settings_free(&g_setup_table);
        return 0;
    }
    g_setup_loaded = true;
    return 1;
}

void free_setup_settings() {
    if (!g_setup_loaded) return;
    settings_free(&g_setup_table);
    g_setup_loaded = false;
}

sorted_dict* setup_settings() { return g_setup_loaded ? &g_setup_table : nullptr; }

const char* get_message_text(const char* key) {
    const char* value = nullptr;
    // A missing table (before load_setup_settings), a missing key or an empty text gives back the
    // key itself.
    if (!settings_get_string(setup_settings(), "Strings", key, &value) || !*value) return key;
    // The expansion is done on the table's own text, so the stored value changes and later reads
    // of the key see line feeds. A second call finds no backslash-n left to expand.
    char* text = const_cast<char*>(value);
    expand_newlines(text, int32_t(strlen(text)));
    return text;
}
