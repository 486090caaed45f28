// The table of every section and key the installer reads from its settings file: what kind of
// value each takes, its default, and which stage of the installer uses it. The installer
// enters its defaults from it, the product check judges a product's settings by it and the
// reference page docs/settings.md is written from it.
#pragma once

#include <cstdint>
#include <string>

// What a key's value is; the product check knows how to judge each kind.
enum setting_kind : uint8_t {
    SETTING_TEXT,        // free text shown as it is
    SETTING_NUMBER,      // a decimal number within [low, high]
    SETTING_COLOUR,      // a name of the colour table (named_colors)
    SETTING_FONT,        // a font number: 0 to 9 ("font%d.fon"), 100 to 110 ("font%d.aaf")
    SETTING_PICTURE,     // a PCX picture in the install database
    SETTING_FOLDER,      // a folder below a drive's root ("\GAMES\NAME")
    SETTING_INSTALLED,   // a file the file lists install, named below the destination folder
    SETTING_COMMAND,     // a program on the medium with its arguments and macros
    SETTING_MESSAGE,     // a message text of "Strings", formatted with `arguments`
    SETTING_TYPE_NAMES,  // comma-separated names of install types, each a section of its own
    SETTING_FILE_LIST,   // the name of a file list in the install database
    SETTING_SIZE_FORMAT, // a format text receiving the install type's size in MB
    SETTING_KIND_COUNT
};

// Whether a product must give the key.
enum setting_need : uint8_t {
    SETTING_OPTIONAL, // the default serves
    SETTING_WANTED,   // the installer works without it but shows something the product would
                      // not want (a placeholder, the message's key): a warning when absent
    SETTING_REQUIRED, // the installation is wrong without it: an error when absent
};

// The section name standing for each install type's own section (named in "InstallTypes").
constexpr const char* SETTINGS_TYPE_SECTION = "*";
// Whether a row's section is that stand-in. Compared by text: the same literal need not have one
// address in every file.
inline bool settings_is_type_section(const char* section) {
    return section[0] == '*' && section[1] == 0;
}

struct setting_key {
    const char* section;
    const char* key;
    setting_kind kind;
    setting_need need;
    bool entered;             // the installer enters the default before reading the file
    const char* default_text; // entered text, or null for a number or no default
    int32_t default_number;
    int32_t low, high;        // numbers and fonts: the range the installer accepts
    const char* arguments;    // messages: the argument kinds passed (message_format.h)
    const char* stage;        // the stage of the installer that reads it
    const char* meaning;      // one sentence for the reference page
};

extern const setting_key settings_keys[];
extern const int SETTINGS_KEY_COUNT;

// The row of `section` and `key` (letter case ignored; a section that is not one of the
// table's own is looked up as an install type's section), or null.
const setting_key* settings_key_find(const char* section, const char* key);
// Whether the table names `section` (letter case ignored).
bool settings_section_known(const char* section);
// A word for the kind, as the reference page and the product check say it.
const char* settings_kind_name(setting_kind kind);
// The reference page, docs/settings.md, written from the table.
std::string settings_reference_page();
