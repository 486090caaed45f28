// The settings table: sections of keys with text values, read from and written to a file in
// INI syntax, with typed accessors, the installer's defaults, message lookup in "Strings" and
// the table of colour names. Section and key names are matched case-insensitively.
#pragma once

#include <cstdint>

#include "app/sorted_dict.h"

constexpr int SETTINGS_LINE_SIZE = 256;  // section names and keys
// Lines of the file and the values they give may be longer: a message text (such as the
// closing message) holds up to 1023 characters.
constexpr int SETTINGS_TEXT_SIZE = 1024;
constexpr int SETTINGS_SECTION_SLOTS = 24;
constexpr int SETTINGS_KEY_SLOTS = 10;

// Text results point into the table and stay valid until the key is set again or the table
// is released. Accessors return 1 when found and 0 when an argument is null or the section or
// key is missing; setters return 1 on success and 0 on failure.
int settings_create(sorted_dict* table, int32_t capacity);
void settings_free(sorted_dict* table);
int settings_get_string(const sorted_dict* table, const char* section, const char* key,
                        const char** out);
int settings_set_string(sorted_dict* table, const char* section, const char* key,
                        const char* value);
int settings_get_int(const sorted_dict* table, const char* section, const char* key,
                     int32_t* out);
int settings_set_int(sorted_dict* table, const char* section, const char* key, int32_t number);
// A new array of new texts: the comma-separated pieces of the value, leading white space of
// each dropped. Null with a count of 0 when the key is missing. Release with settings_free_list.
char** settings_get_list(const sorted_dict* table, const char* section, const char* key,
                         int32_t* count);
void settings_free_list(char** list, int32_t count);

// Reads a file line by line; through_database 1 opens it with the file database, 0 with the
// standard library. 1 when the file was opened and read, 0 otherwise.
int settings_load(sorted_dict* table, const char* file_name, int through_database);
// Writes every section and key in table order; 1 when written, 0 otherwise.
int settings_save(const sorted_dict* table, const char* file_name, int through_database);
// Applies one line: comment, section header, "key=value" or nothing.
void settings_parse_line(sorted_dict* table, const char* line);

// Drops trailing, then leading white space; 1, or 0 for a null text.
int trim_spaces(char* text);
// Turns each backslash-n into a line feed in place; the text is padded with zero bytes up to
// `length` characters.
void expand_newlines(char* text, int32_t length);

// The installer's own table, filled with its defaults before the file is read.
int load_setup_settings(const char* file_name);
void free_setup_settings();
// The installer's table, or null while it is not loaded.
sorted_dict* setup_settings();
// The text of `key` in section "Strings", or the key itself when it is missing or empty.
const char* get_message_text(const char* key);

struct named_color {
    const char* name;
    uint8_t red, green, blue; // 0 to 31
};
constexpr int NAMED_COLOR_COUNT = 22;
extern const named_color named_colors[NAMED_COLOR_COUNT];
// The first row whose name matches `name` without regard to case, or null.
const named_color* find_named_color(const char* name);
