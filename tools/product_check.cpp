// The product check: the settings against the table of keys (app/settings_keys.h), the file
// lists against the medium, the pictures, fonts and colour table through the installer's own
// loaders, and the texts against the screens' layout.
#include "tools/product_check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/file_list.h"
#include "app/install_types.h"
#include "app/message_format.h"
#include "app/paths.h"
#include "app/screens.h"
#include "app/settings.h"
#include "app/settings_keys.h"
#include "app/tracked_alloc.h"
#include "app/transfer.h"
#include "db/color.h"
#include "db/file_db.h"
#include "db/font.h"
#include "platform/host.h"
#include "tools/archive_writer.h"
#include "ui/datafile.h"
#include "ui/fontmgr.h"
#include "ui/mousemgr.h"
#include "ui/pcx.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

// The source tag handed to tracked_free together with __LINE__ whenever the picture loader's
// pixels are released.
const char SOURCE[] = "check";
// The names the checks open inside the selected install database; the settings name matches
// PRODUCT_SETTINGS of the build.
const char SETTINGS_NAME[] = "setup.ini";
const char UNINSTALLER_NAME[] = "qvuninst.exe";
// The installer's screen: backgrounds must match it exactly, the progress bar pictures must not
// exceed it, and the install panel must fit within its height.
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
// The whole-word macros of a follow-up program's arguments (app/macros.cpp).
const char* const MACROS[] = {"%srcdir%",   "%destdir%",  "%instname%", "%srcdrive%", "%destdrive%",
                              "%os%",       "%instsize%", "%insttype%", "%totalmem%"};

// Lower-cases byte by byte through unsigned char, so that bytes above 127 do not reach tolower as
// negative values. Every case-blind comparison and map key in this file goes through it.
std::string lower(std::string text) {
    for (char& c : text) c = char(tolower(static_cast<unsigned char>(c)));
    return text;
}

// "%os%" replaced by WIN as the installer does in list and program names; false when the result
// does not fit `size` bytes.
bool expand_os_macro_quiet(char* out, const char* text, size_t size) {
    // Each search resumes three characters on, just past the inserted "WIN", so a match is never
    // sought inside the replacement. Example: "data%os%.lst" becomes "dataWIN.lst", and "%os%os%"
    // becomes "WINos%".
    std::string result = text;
    for (size_t at = result.find("%os%"); at != std::string::npos; at = result.find("%os%", at + 3))
        result.replace(at, 4, "WIN");
    // The terminating zero needs a byte too, so a result of exactly `size` characters is refused
    // and `out` is left untouched.
    if (result.size() >= size) return false;
    memcpy(out, result.c_str(), result.size() + 1);
    return true;
}

// Case-blind equality, used for section, key, type and file names alike.
bool same_name(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// Levenshtein distance kept in a single row. After step i, row[j] holds the cost of the first i
// characters of `a` against the first j characters of `b`, and `diagonal` carries the previous
// row's row[j-1]. Example: "colr" against "color" is 1, one insertion.
size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++) row[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            size_t above = row[j];
            // The three terms are deletion, insertion and substitution; a matching character adds
            // nothing to the diagonal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// ---- Findings ---------------------------------------------------------------------------

struct checker {
    // Not owned: it points at the caller's findings list, and every error and warning is appended
    // to it in the order found.
    std::vector<check_finding>* out;
    void error(const std::string& file, int line, const std::string& text) { out->push_back({file, line, true, text}); }
    void warning(const std::string& file, int line, const std::string& text) { out->push_back({file, line, false, text}); }
};

// Back-quotes a name or value in a message, so that an empty value or one of blanks stays visible.
std::string ticked(const std::string& text) { return "`" + text + "`"; }

// Gives an empty string when no name is close enough, so that callers can append the result
// unconditionally.
std::string suggestion(const std::string& name, const std::vector<std::string>& names) {
    std::string closest = product_check_closest(name, names);
    return closest.empty() ? "" : " (did you mean " + ticked(closest) + "?)";
}

// ---- Files on the medium ----------------------------------------------------------------

// The host path of a name written with backslashes below `folder`, each component matched
// without regard to letter case as the installer's host does; "" when a component is missing.
std::string find_below(const std::string& folder, const std::string& name) {
    // Walks the name one component at a time, with backslash and slash both separating. Empty and
    // "." components are skipped, so a leading or doubled separator changes nothing, and an empty
    // name gives the folder itself.
    fs::path path = folder;
    size_t start = 0;
    std::error_code code;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        fs::path exact = path / part;
        // An exact match is tried first without reading the folder. Only when it fails is the
        // folder scanned, and the first entry that differs only in letter case is taken, in the
        // directory iterator's order.
        if (fs::exists(exact, code)) {
            path = exact;
            continue;
        }
        bool found = false;
        // A folder that cannot be read sets `code` and ends the scan, so that component counts as
        // missing.
        for (fs::directory_iterator it(path, code), done; !code && it != done; it.increment(code)) {
            if (same_name(it->path().filename().string(), part)) {
                path = it->path();
                found = true;
                break;
            }
        }
        if (!found) return "";
    }
    // Once every component has matched, this is the path as found, with the host's own letter case
    // for each scanned component.
    return path.string();
}

// Reads the whole file into `data` with its bytes unchanged; false only when the file cannot be
// opened.
bool read_host_file(const std::string& path, std::vector<uint8_t>* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// ---- The settings file with its lines ---------------------------------------------------

struct settings_entry {
    // The section as its header wrote it (or "Unknown" before any header), the key and value
    // trimmed of blanks, and the file's 1-based line.
    std::string section, key, value;
    int line;
};

struct settings_file {
    std::string label;
    std::vector<settings_entry> entries;
    // Keyed by lower-case name, so a repeated header keeps the line and the spelling of its first
    // appearance.
    std::map<std::string, int> sections; // lower-case name: the line of its first header
    std::map<std::string, std::string> section_names; // lower-case name: as first written
    // Counts every line read, comments and blank lines included, so entry lines match what an
    // editor shows.
    int lines = 0;
};

// Reads the settings through the file database with the parser's rules (settings.cpp): a ';'
// starts a comment, '[' ... ']' a header, the first '=' parts key and value.
bool read_settings(const std::string& label, settings_file* file) {
    // Reads from whichever install database is selected, so product_check_findings must select the
    // product's database before calling it.
    fdb_stream* in = fdb_fopen(SETTINGS_NAME, "rt");
    if (!in) return false;
    file->label = label;
    // Keys before any header land in the pseudo-section "Unknown", which check_keys reports as
    // standing before any section.
    std::string section = "Unknown";
    char buffer[SETTINGS_TEXT_SIZE];
    while (fdb_fgets(buffer, sizeof buffer, in)) {
        file->lines++;
        std::string line = buffer;
        // The comment is cut away first, so a ';' inside a value ends the value, and a header
        // written after a ';' is not seen.
        size_t comment = line.find(';');
        if (comment != std::string::npos) line.resize(comment);
        auto trim = [](std::string text) {
            size_t first = text.find_first_not_of(" \t\r\n\v\f");
            if (first == std::string::npos) return std::string();
            size_t last = text.find_last_not_of(" \t\r\n\v\f");
            return text.substr(first, last - first + 1);
        };
        size_t open = line.find('[');
        // A header needs a ']' after its '['. Text after the ']' is dropped, and a '[' with no ']'
        // leaves the line to be read as a key if it holds an '='.
        size_t close = open == std::string::npos ? open : line.find(']', open);
        if (close != std::string::npos) {
            section = trim(line.substr(open + 1, close - open - 1));
            std::string key = lower(section);
            if (!file->sections.count(key)) {
                file->sections[key] = file->lines;
                file->section_names[key] = section;
            }
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Only the first '=' splits, so a value may hold further '=' signs; a line without any '='
        // is skipped silently.
        file->entries.push_back({section, trim(line.substr(0, equals)), trim(line.substr(equals + 1)), file->lines});
    }
    fdb_fclose(in);
    return true;
}

// The last entry of a key (the one the installer keeps), or null.
const settings_entry* entry_of(const settings_file& file, const std::string& section, const std::string& key) {
    // Scans all entries and keeps overwriting `found`, so duplicates resolve to the one lowest in
    // the file. Section and key compare without regard to case.
    const settings_entry* found = nullptr;
    for (const settings_entry& entry : file.entries)
        if (same_name(entry.section, section) && same_name(entry.key, key)) found = &entry;
    return found;
}

// The value the installer works with: the file's, else the entered default, else "".
std::string value_of(const settings_file& file, const std::string& section, const std::string& key,
                     bool* given = nullptr) {
    // Falls back to the table of keys only when the key's row is marked entered. The default text
    // wins over the default number, which is turned into decimal text.
    const settings_entry* entry = entry_of(file, section, key);
    if (given) *given = entry != nullptr;
    if (entry) return entry->value;
    const setting_key* row = settings_key_find(section.c_str(), key.c_str());
    if (row && row->entered) {
        if (row->default_text) return row->default_text;
        return std::to_string(row->default_number);
    }
    return "";
}

// The line to tie a finding about a key to: its own, else its section's header, else 1.
int line_of(const settings_file& file, const std::string& section, const std::string& key) {
    if (const settings_entry* entry = entry_of(file, section, key)) return entry->line;
    auto found = file.sections.find(lower(section));
    return found != file.sections.end() ? found->second : 1;
}

// Splits at every comma and trims leading blanks and tabs only. Empty pieces are kept so that
// check_types can number them. Example: "Full, Minimal," gives "Full", "Minimal" and ""; an empty
// value gives one empty piece.
std::vector<std::string> split_types(const std::string& value) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        std::string piece = value.substr(start, end - start);
        size_t first = piece.find_first_not_of(" \t");
        names.push_back(first == std::string::npos ? "" : piece.substr(first));
        start = end + 1;
    }
    return names;
}

// ---- The product being checked ----------------------------------------------------------

struct product {
    // Null when the check runs on its own. When given, its built file lists replace the lists read
    // from the database, and its member origins rename the findings on a medium.
    const check_origins* origins = nullptr;
    std::string folder;   // host path
    // Set by open_database when install.dat is found; it decides how member_label names files and
    // whether name_origins runs.
    bool medium = false;  // install.dat beside the files
    std::string database; // how findings name the database's files
    settings_file settings;
    // The non-empty pieces of InstallTypes in order; check_lists keeps its summaries index for
    // index with this list.
    std::vector<std::string> types; // the install type names, as the installer lists them
    // False only when RegisterProduct parses as exactly 0; it turns the registry checks off.
    bool registers = true;
};

// On a medium a member is named "<database>(<member>)", the form name_origins rewrites. In a
// folder it is the host file found case-blind, or the folder joined with the name when the file is
// absent.
std::string member_label(const product& p, const std::string& name) {
    if (p.medium) return p.database + "(" + name + ")";
    std::string found = find_below(p.folder, name);
    return found.empty() ? (fs::path(p.folder) / name).string() : found;
}

// Looks the name up in the selected database only; nothing on the host is consulted.
bool member_exists(const char* name) {
    fdb_stream* stream = fdb_fopen(name, "rb");
    if (!stream) return false;
    fdb_fclose(stream);
    return true;
}

// ---- Settings checks --------------------------------------------------------------------

std::vector<std::string> known_sections() {
    // The distinct section names of the table, in table order, leaving out the install-type
    // section, which stands for each type's own name. Used only to suggest corrections.
    std::vector<std::string> names;
    for (int i = 0; i < SETTINGS_KEY_COUNT; i++)
        if (!settings_is_type_section(settings_keys[i].section) &&
            std::find(names.begin(), names.end(), settings_keys[i].section) == names.end())
            names.push_back(settings_keys[i].section);
    return names;
}

// Every key the table lists for a section, compared with dict_compare; these are the suggestions
// for an unknown key.
std::vector<std::string> keys_of(const char* section) {
    std::vector<std::string> names;
    for (int i = 0; i < SETTINGS_KEY_COUNT; i++)
        if (dict_compare(settings_keys[i].section, section) == 0) names.push_back(settings_keys[i].key);
    return names;
}

bool is_type(const product& p, const std::string& section) {
    for (const std::string& type : p.types)
        if (same_name(type, section)) return true;
    return false;
}

// A message or size format: the conversions must suit what the installer passes.
bool format_suits(const std::string& format, const char* kinds) {
    // Formats the text with sample arguments of the kinds the installer passes: integers for "i",
    // a string for "s", a floating value for "f". The buffer is twice a settings text, so a long
    // expansion still fits.
    char out[SETTINGS_TEXT_SIZE * 2];
    if (!strcmp(kinds, "i"))
        format_checked(out, sizeof out, format.c_str(), kinds, 67);
    else if (!strcmp(kinds, "ii"))
        format_checked(out, sizeof out, format.c_str(), kinds, 67, 640);
    else if (!strcmp(kinds, "s"))
        format_checked(out, sizeof out, format.c_str(), kinds, "x");
    else if (!strcmp(kinds, "is"))
        format_checked(out, sizeof out, format.c_str(), kinds, 5, "x");
    else if (!strcmp(kinds, "f"))
        format_checked(out, sizeof out, format.c_str(), kinds, 1.5);
    else
        format_checked(out, sizeof out, format.c_str(), kinds);
    // A refused format comes back as itself; one without any conversion does too, harmlessly.
    if (format != out) return true;
    // Reaching here means the output equals the input, which is harmless only if every '%' is
    // doubled. Example: "100%% done" passes, while "%d files" tried with no arguments comes back
    // unchanged and fails at its lone '%'.
    for (size_t i = 0; i < format.size(); i++) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            i++;
            continue;
        }
        return false;
    }
    return true;
}

// The font files a font number needs: "font%d.fon" for 0 to 9, "font%d.aaf" for 100 to 110.
std::string font_file(int32_t number) {
    // A number below BITMAP_FONT_SLOTS names a bitmap font file directly. A number n in the AAF
    // range names font<n minus AAF_FIRST_NUMBER>.aaf. Any other number gives "", which check_value
    // reports.
    if (number >= 0 && number < BITMAP_FONT_SLOTS) return "font" + std::to_string(number) + ".fon";
    if (number >= AAF_FIRST_NUMBER && number <= AAF_LAST_NUMBER)
        return "font" + std::to_string(number - AAF_FIRST_NUMBER) + ".aaf";
    return "";
}

// Reads the text as decimal through strtol, and the whole text must be consumed, so "12 " and
// "12x" fail. On failure strtol has still stored the leading part in *number, so a caller's
// default survives only for empty text.
bool parse_number(const std::string& text, long* number) {
    if (text.empty()) return false;
    char* end = nullptr;
    *number = strtol(text.c_str(), &end, 10);
    return *end == 0;
}

void check_value(const product& p, const settings_entry& entry, const setting_key& row, checker* c) {
    const std::string& file = p.settings.label;
    long number = 0;
    // Only the kinds handled here are judged; others pass. Each finding names the entry's own
    // line, so earlier duplicates of a key are reported where they stand.
    switch (row.kind) {
    case SETTING_NUMBER:
        if (!parse_number(entry.value, &number))
            c->error(file, entry.line, ticked(entry.key) + " must be a number, not " + ticked(entry.value));
        else if (number < row.low || number > row.high)
            c->error(file, entry.line, ticked(entry.key) + " is " + entry.value + "; it must be " +
                                           std::to_string(row.low) + " to " + std::to_string(row.high));
        break;
    case SETTING_COLOUR:
        // Suggestions for a misspelt colour come from the whole named_colors table.
        if (!find_named_color(entry.value.c_str())) {
            std::vector<std::string> names;
            for (const named_color& colour : named_colors) names.push_back(colour.name);
            c->error(file, entry.line, ticked(entry.value) + " is not a colour name" + suggestion(entry.value, names));
        }
        break;
    case SETTING_FONT: {
        std::string name;
        // A value that is not a number and a number outside both font ranges get the same finding;
        // a valid number then needs its file in the database.
        if (!parse_number(entry.value, &number) || (name = font_file(int32_t(number))).empty())
            c->error(file, entry.line, ticked(entry.value) + " is not a font number (0 to 9, or 100 to 110)");
        else if (!member_exists(name.c_str()))
            c->error(file, entry.line, "font " + entry.value + " needs " + name + ", which is not there");
        break;
    }
    case SETTING_FOLDER: {
        char full[SETUP_PATH_SIZE];
        // The value must begin with a separator. Prefixing "C:" then makes it a full path, so
        // host_full_path judges its characters and length; the message carries the host's last
        // error text.
        if (entry.value.empty() || (entry.value[0] != '\\' && entry.value[0] != '/'))
            c->error(file, entry.line, ticked(entry.key) + " must start at the drive's root, as \\GAMES\\NAME");
        else if (host_full_path(("C:" + entry.value).c_str(), full, sizeof full) != 0)
            c->error(file, entry.line, ticked(entry.value) + " is refused by the system: " + host_last_error_text());
        break;
    }
    case SETTING_MESSAGE:
        // The message's row lists the argument kinds it is formatted with. An empty list means the
        // text is shown as it is, so any lone '%' is refused.
        if (!format_suits(entry.value, row.arguments))
            c->error(file, entry.line, ticked(entry.key) + " has a conversion that does not suit its " +
                                           (row.arguments[0] ? std::string("arguments (") + row.arguments + ")"
                                                             : std::string("text (it has no arguments; write %% for %)")));
        break;
    case SETTING_SIZE_FORMAT:
        // Size formats are tried with a single floating-point argument.
        if (!format_suits(entry.value, "f"))
            c->error(file, entry.line, ticked(entry.key) + " may use one number conversion only (as %.2f)");
        break;
    default:
        break;
    }
}

void check_keys(product& p, checker* c) {
    const settings_file& s = p.settings;
    // Suggestions for an unknown section draw on both the table's sections and this product's
    // install type names.
    std::vector<std::string> sections = known_sections();
    std::vector<std::string> section_choices = sections;
    section_choices.insert(section_choices.end(), p.types.begin(), p.types.end());
    // Holds the lower-case names of unknown sections already reported. Each is reported once, at
    // its header's line, however many keys it holds.
    std::set<std::string> reported_sections;
    for (const settings_entry& entry : s.entries) {
        bool type_section = is_type(p, entry.section);
        if (!type_section && !settings_section_known(entry.section.c_str())) {
            if (reported_sections.insert(lower(entry.section)).second) {
                auto header = s.sections.find(lower(entry.section));
                int line = header != s.sections.end() ? header->second : entry.line;
                // Entries before the first header carry the section "Unknown". They are reported
                // as standing outside any section only when no real [Unknown] header exists.
                if (entry.section == "Unknown" && header == s.sections.end())
                    c->error(s.label, line, ticked(entry.key) + " stands before any [section]");
                else
                    c->error(s.label, line, "unknown section [" + entry.section + "]" +
                                                suggestion(entry.section, section_choices));
            }
            continue;
        }
        // A type's own section is looked up under the table's install-type section, so every
        // install type shares one set of keys.
        const char* section = type_section ? SETTINGS_TYPE_SECTION : entry.section.c_str();
        const setting_key* row = nullptr;
        for (int i = 0; i < SETTINGS_KEY_COUNT && !row; i++)
            if (dict_compare(settings_keys[i].section, section) == 0 &&
                dict_compare(settings_keys[i].key, entry.key.c_str()) == 0)
                row = &settings_keys[i];
        if (!row) {
            std::string text = "unknown key " + ticked(entry.key) + " in [" + entry.section + "]" +
                               suggestion(entry.key, keys_of(section));
            // Messages the installer never shows do no harm; keys elsewhere are silently lost.
            if (same_name(entry.section, "Strings"))
                c->warning(s.label, entry.line, text);
            else
                c->error(s.label, entry.line, text);
            continue;
        }
        // Only the last line of a key counts; earlier ones are checked too, being mistakes of
        // their own the maker will want to see.
        check_value(p, entry, *row, c);
    }

    // Keys the product must give, in the sections that exist or must.
    for (int i = 0; i < SETTINGS_KEY_COUNT; i++) {
        // A second pass, over the table rather than the file: each key that is not optional must
        // appear in its section.
        const setting_key& row = settings_keys[i];
        if (row.need == SETTING_OPTIONAL || settings_is_type_section(row.section)) continue;
        if (!p.registers && dict_compare(row.section, "Registry Settings") == 0) continue;
        // When registration is on but the whole section is absent, the single finding after this
        // loop takes the place of one finding per key.
        if (dict_compare(row.section, "Registry Settings") == 0 && !s.sections.count("registry settings"))
            continue; // reported once for the whole section below
        if (entry_of(s, row.section, row.key)) continue;
        int line = line_of(s, row.section, row.key);
        std::string where = ticked(row.key) + " is missing from [" + row.section + "]";
        // A missing message only warns, since the installer shows the key's name instead. A
        // missing required key is an error, quoting the default only when that default is
        // non-empty. Any other need is a warning, quoting the default when the row has one.
        if (row.kind == SETTING_MESSAGE)
            c->warning(s.label, line, where + ": the installer would show " + ticked(row.key) + " instead of a text");
        else if (row.need == SETTING_REQUIRED)
            c->error(s.label, line, where + (row.entered && row.default_text && row.default_text[0]
                                                 ? ": the installer would use " + ticked(row.default_text)
                                                 : std::string()));
        else
            c->warning(s.label, line, where + (row.entered && row.default_text
                                                   ? ": the installer would use " + ticked(row.default_text)
                                                   : std::string()));
    }
    // Tied to RegisterProduct's line, or else to the [Install] header, so the maker sees where
    // registration can be turned off.
    if (p.registers && !s.sections.count("registry settings"))
        c->error(s.label, line_of(s, "Install", "RegisterProduct"),
                 "[Registry Settings] is missing: no uninstall entry would be registered (write "
                 "RegisterProduct=0 in [Install] if the product registers nothing on purpose)");
}

// The install types: each named, each with its section and list.
void check_types(product& p, checker* c) {
    const settings_file& s = p.settings;
    // Only the last InstallTypes line is checked, being the one the installer keeps.
    const settings_entry* types = entry_of(s, "Install", "InstallTypes");
    if (!types) return; // missing: reported as a required key
    std::vector<std::string> pieces = split_types(types->value);
    int count = 0;
    for (size_t i = 0; i < pieces.size(); i++) {
        if (pieces[i].empty()) {
            c->error(s.label, types->line, "install type " + std::to_string(i + 1) + " of " +
                                               std::to_string(pieces.size()) + " in `InstallTypes` has no name");
            continue;
        }
        count++;
        // Type names are limited to 63 characters, so 64 or more is refused.
        if (pieces[i].size() >= 64)
            c->error(s.label, types->line, "the install type name " + ticked(pieces[i]) + " is longer than 63 characters");
        // When a type has no section, suggestions come from the file's sections that the table
        // does not know, as written, since a misspelt type section would be among them.
        if (!s.sections.count(lower(pieces[i]))) {
            std::vector<std::string> unknown;
            for (const auto& section : s.section_names)
                if (!settings_section_known(section.second.c_str())) unknown.push_back(section.second);
            c->error(s.label, types->line, "install type " + ticked(pieces[i]) + " has no section [" + pieces[i] + "]" +
                                               suggestion(pieces[i], unknown));
        } else if (!entry_of(s, pieces[i], "List")) {
            c->error(s.label, line_of(s, pieces[i], "List"), "install type " + ticked(pieces[i]) +
                                                                 " has no `List`: it would install nothing");
        } else if (!entry_of(s, pieces[i], "FullName")) {
            c->warning(s.label, line_of(s, pieces[i], "FullName"),
                       "install type " + ticked(pieces[i]) + " has no `FullName`: the panel shows its name");
        }
    }
    // Only named types count toward INSTALL_TYPE_SLOTS; empty pieces are reported above and are
    // not counted.
    if (count >= INSTALL_TYPE_SLOTS)
        c->error(s.label, types->line, "at most 15 install types are allowed");
    // An empty InstallTypes gives one empty piece, so both that piece's finding and this one are
    // made. With several pieces that are all empty, only the per-piece findings appear.
    if (count == 0 && pieces.size() <= 1)
        c->error(s.label, types->line, "`InstallTypes` names no install type");
}

// ---- Pictures, fonts and the colour table -------------------------------------------------

struct picture {
    // The palette as loaded, 8 bits per component; has_palette tells whether the file gave any
    // non-zero palette byte.
    std::string name;
    int32_t width = 0, height = 0;
    uint8_t palette[COLOR_PALETTE_BYTES];
    bool has_palette = false;
};

// Loads a picture setting through the installer's loader; false (after the finding) when it
// is missing or damaged.
bool load_setting_picture(const product& p, const char* section, const char* key, picture* out, checker* c) {
    const settings_file& s = p.settings;
    // The value the installer would use, default included. An empty value means no picture, which
    // is not a finding here.
    out->name = value_of(s, section, key);
    if (out->name.empty()) return false;
    int line = line_of(s, section, key);
    std::string lower_name = lower(out->name);
    // A case-blind test of the last four characters: "x.PCX" passes, while "x.bmp" and names
    // shorter than four characters fail.
    if (lower_name.size() < 4 || lower_name.compare(lower_name.size() - 4, 4, ".pcx") != 0) {
        c->error(s.label, line, out->name + " is not a PCX picture (the installer shows .pcx files only)");
        return false;
    }
    char fault[PCX_FAULT_SIZE];
    // Zeroed before loading, so has_palette below is true only when the loader wrote some non-zero
    // colour.
    memset(out->palette, 0, sizeof out->palette);
    uint8_t* pixels = pcx_load_checked(out->name.c_str(), &out->width, &out->height, out->palette, fault, sizeof fault);
    if (!pixels) {
        c->error(s.label, line, out->name + " " + fault);
        return false;
    }
    for (uint8_t byte : out->palette) out->has_palette = out->has_palette || byte != 0;
    // Only the Startup entry of PICTURES, Mouse, goes through the cursor check, while its pixels
    // are still held.
    if (!strcmp(section, "Startup") &&
        !cursor_picture_usable(pixels, out->width, out->height, fault, sizeof fault))
        c->error(s.label, line, out->name + " " + fault);
    // Reached on every path after a successful load; the earlier returns have nothing to free.
    tracked_free(pixels, SOURCE, __LINE__);
    return true;
}

// The colour table's palette (6-bit components) from "color.pal"; false when it cannot be
// used, after the finding.
bool load_colour_table(const product& p, uint8_t* palette, checker* c) {
    const char* fault = nullptr;
    // colortable_check gives 0 for an absent table and a negative value with `fault` set for a
    // table it refuses; any other result lets the table be read.
    int status = colortable_check("color.pal", &fault);
    if (status == 0) {
        c->error(p.settings.label, 1, "color.pal, the colour table, is not there");
        return false;
    }
    if (status < 0) {
        c->error(member_label(p, "color.pal"), 1, std::string("color.pal ") + fault);
        return false;
    }
    fdb_stream* in = fdb_fopen("color.pal", "rb");
    // A short read returns false without a finding, and check_pictures then skips the palette
    // comparison.
    bool read = in && fdb_fread(palette, 1, COLOR_PALETTE_BYTES, in) == COLOR_PALETTE_BYTES;
    if (in) fdb_fclose(in);
    return read;
}

// A picture is on the colour table when every colour of its palette is the table's colour of
// the same index (the table keeps 6 bits of each component).
bool on_colour_table(const picture& shown, const uint8_t* table) {
    // Components are compared after dropping the picture's two low bits, so 252 in the picture
    // matches 63 in the table. Table bytes above COLOR_MAX_COMPONENT are not compared, so those
    // entries accept any colour.
    for (int i = 0; i < COLOR_PALETTE_BYTES; i++)
        if (table[i] <= COLOR_MAX_COMPONENT && (shown.palette[i] >> 2) != table[i]) return false;
    return true;
}

void check_pictures(const product& p, checker* c) {
    const settings_file& s = p.settings;
    uint8_t table[COLOR_PALETTE_BYTES];
    // Without a usable table only the colour comparison is skipped; the pictures are still loaded
    // and measured.
    bool have_table = load_colour_table(p, table, c);
    struct setting {
        const char* section;
        const char* key;
    };
    // The order matters to the size checks below: indexes 0 to 2 are backgrounds, 3 and 4 the
    // empty and full progress bars, and 5 the mouse pointer.
    const setting PICTURES[] = {{"Install", "Background"},      {"Installing", "Background"},
                                {"AllDone", "Background"},      {"Installing", "ProgressEmpty"},
                                {"Installing", "ProgressFull"}, {"Startup", "Mouse"}};
    picture shown[6];
    bool loaded[6];
    for (int i = 0; i < 6; i++) {
        loaded[i] = load_setting_picture(p, PICTURES[i].section, PICTURES[i].key, &shown[i], c);
        if (!loaded[i]) continue;
        int line = line_of(s, PICTURES[i].section, PICTURES[i].key);
        if (i < 3 && (shown[i].width != SCREEN_WIDTH || shown[i].height != SCREEN_HEIGHT))
            c->error(s.label, line, shown[i].name + " is " + std::to_string(shown[i].width) + " x " +
                                        std::to_string(shown[i].height) + "; a background must be 640 x 480");
        if (i >= 3 && i < 5 && (shown[i].width > SCREEN_WIDTH || shown[i].height > SCREEN_HEIGHT))
            c->error(s.label, line, shown[i].name + " is larger than the 640 x 480 screen");
        if (have_table && shown[i].has_palette && !on_colour_table(shown[i], table))
            c->error(s.label, line, shown[i].name + " is not on the colour table (color.pal): its colours would be wrong");
    }
    // Both progress pictures must share one size; the finding is placed at ProgressFull's line.
    if (loaded[3] && loaded[4] && (shown[3].width != shown[4].width || shown[3].height != shown[4].height))
        c->error(s.label, line_of(s, "Installing", "ProgressFull"),
                 "the progress bar pictures differ in size: " + shown[3].name + " is " + std::to_string(shown[3].width) +
                     " x " + std::to_string(shown[3].height) + ", " + shown[4].name + " is " +
                     std::to_string(shown[4].width) + " x " + std::to_string(shown[4].height));
    // Applies when exactly one of the two names is given and only one load succeeded; the warning
    // points at the key that was not given.
    if (loaded[3] != loaded[4] && (!shown[3].name.empty() || !shown[4].name.empty()) &&
        (shown[3].name.empty() || shown[4].name.empty()))
        c->warning(s.label, line_of(s, "Installing", loaded[3] ? "ProgressFull" : "ProgressEmpty"),
                   "the progress bar needs both pictures; the installer would show `ErrProgress`");
}

// Every font file there must be sound; the text and title fonts must leave a panel that fits
// the screen and a closing message that fits the completion panel.
void check_fonts(const product& p, checker* c) {
    const settings_file& s = p.settings;
    const char* fault = nullptr;
    // Every font slot is checked, whether the settings use it or not. Only negative results are
    // findings, so an absent file is not reported here.
    for (int32_t n = 0; n < BITMAP_FONT_SLOTS; n++)
        if (bitmap_font_check(n, &fault) < 0) {
            std::string name = "font" + std::to_string(n) + ".fon";
            c->error(member_label(p, name), 1, name + " " + fault);
        }
    for (int32_t k = 0; k < AAF_FONT_FILES; k++)
        if (aaf_check(k, &fault) < 0) {
            std::string name = "font" + std::to_string(k) + ".aaf";
            c->error(member_label(p, name), 1, name + " " + fault);
        }

    // At least one bitmap font must load. Without one the layout checks cannot run, so the
    // function ends before starting the anti-aliased fonts.
    if (bitmap_fonts_init() != 0) {
        c->error(s.label, 1, "no bitmap font (font0.fon to font9.fon) is there: the installer cannot start");
        return;
    }
    // Anti-aliased fonts are optional; their manager is removed at the end only if it was added
    // here.
    bool added_aaf = aaf_init() == 0 && font_add_manager(&aaf_font_manager) == 0;
    // Defaults apply only when a value is empty: font 0 for both fonts and three rows of install
    // types. A non-numeric value leaves strtol's partial result in place.
    long text_font = 0, title_font = 0, rows = 3;
    parse_number(value_of(s, "Startup", "Font"), &text_font);
    parse_number(value_of(s, "Install", "TitleFont"), &title_font);
    parse_number(value_of(s, "Install", "InstallTypesDisplay"), &rows);
    // The title font is selected first, and its height is kept only if the selection took effect.
    // Otherwise the text font's height stands in for it.
    font_select(int32_t(title_font));
    int32_t title_height = font_current() == title_font ? font_line_height() : 0;
    font_select(int32_t(text_font));
    if (font_current() == text_font && font_line_height() > 0) {
        int32_t height = font_line_height();
        if (title_height <= 0) title_height = height;
        // Button widths are measured on the installer's labels, or on the key names it shows when
        // the strings are missing.
        std::string next = value_of(s, "Strings", "ButtonNext"), exit_label = value_of(s, "Strings", "ButtonExit");
        if (next.empty()) next = "ButtonNext";
        if (exit_label.empty()) exit_label = "ButtonExit";
        panel_layout layout = panel_layout_for(height, title_height, int32_t(rows), int32_t(p.types.size()),
                                               font_text_width(next.c_str()), font_text_width(exit_label.c_str()));
        if (layout.y < 0 || layout.y + layout.height > SCREEN_HEIGHT)
            c->error(s.label, line_of(s, "Install", "TitleFont"),
                     "the install panel would be " + std::to_string(layout.height) +
                         " pixels high with these fonts, more than the 480 of the screen: choose smaller fonts");

        std::string message = value_of(s, "AllDone", "Message");
        int line = line_of(s, "AllDone", "Message");
        // A message of 1023 or more characters is reported, and it is still wrapped below.
        if (message.size() >= 1023)
            c->error(s.label, line, "the closing message has " + std::to_string(message.size()) +
                                        " characters; the completion panel takes 1023");
        // A zero-terminated copy goes through expand_newlines and is then wrapped to the
        // completion panel's width.
        std::vector<char> text(message.begin(), message.end());
        text.push_back(0);
        expand_newlines(text.data(), int32_t(text.size() - 1));
        // The first line needs one font height and each further line another. Were the area 100
        // pixels high with a 16-pixel font, (100 - 16) / 16 + 1 gives 6 lines. A font taller than
        // the area gives 0.
        int32_t room = DONE_MESSAGE_HEIGHT >= height ? (DONE_MESSAGE_HEIGHT - height) / height + 1 : 0;
        int32_t count = 0, total = 0;
        char** lines = wrap_text_box(text.data(), DONE_MESSAGE_WIDTH, room, &count, &total);
        // Only the total line count is needed, so the wrapped lines are freed at once.
        free_wrapped_text(lines, count);
        if (total > room)
            c->error(s.label, line, "the closing message takes " + std::to_string(total) + " lines; the completion panel shows " +
                                        std::to_string(room) + " with this font");
    }
    // Teardown in reverse order: back to font 0, the AAF manager removed only if it was added,
    // then both font systems shut.
    font_select(0);
    if (added_aaf) font_remove_manager(AAF_FIRST_NUMBER);
    aaf_exit();
    bitmap_fonts_exit();
}

// ---- File lists -------------------------------------------------------------------------

std::vector<list_line> read_list(const product& p, const std::string& name) {
    // Lists the build made come first, keyed by lower-case name and carrying their own file and
    // line labels; otherwise the list is read from the database.
    if (p.origins) {
        auto built = p.origins->lists.find(lower(name));
        if (built != p.origins->lists.end()) return built->second;
    }
    std::vector<list_line> lines;
    fdb_stream* in = fdb_fopen(name.c_str(), "rt");
    if (!in) return lines;
    std::string label = member_label(p, name);
    char text[FILE_LIST_LINE_SIZE];
    bool whole = true;
    int number = 0;
    // Lines are numbered from 1 in the order file_list_next returns them; `whole` false means the
    // line was cut.
    while (file_list_next(in, text, &whole)) {
        number++;
        // A line that did not fit is marked so that the list check reports it.
        lines.push_back({whole ? std::string(text) : std::string("\x01") + text, label, number});
    }
    fdb_fclose(in);
    return lines;
}

// Whether the system takes `name` below the default folder; `why` says what it refuses.
bool destination_usable(const std::string& folder, const std::string& name, std::string* why) {
    // Three tests in order, each giving its own reason: the name stays below the folder, the whole
    // path on drive C: has room, and the host accepts it.
    if (!path_stays_below(name.c_str())) {
        *why = "it must stay below the destination folder (no drive, no leading \\, no ..)";
        return false;
    }
    std::string whole = "C:" + folder + "\\" + name;
    // Example: a 250-character default folder and a 20-character name make 2 + 250 + 1 + 20 = 273
    // characters, refused once that reaches SETUP_PATH_SIZE.
    if (whole.size() >= size_t(SETUP_PATH_SIZE)) {
        *why = "with the default folder it is " + std::to_string(whole.size()) + " characters long; paths hold " +
               std::to_string(SETUP_PATH_SIZE - 1);
        return false;
    }
    char full[SETUP_PATH_SIZE * 2];
    if (host_full_path(whole.c_str(), full, sizeof full) != 0) {
        *why = std::string("the system refuses it: ") + host_last_error_text();
        return false;
    }
    return true;
}

void check_sources_and_commands(const product& p, const std::vector<list_summary>& lists, checker* c);

} // namespace

// Checks one file list line by line and fills `summary` with the declared size, the size of the
// files named and every destination. Findings name each line's own file and number. `summary`
// should arrive fresh, since real_size and destinations only grow.
void product_check_list(const std::vector<list_line>& lines, const list_context& context, list_summary* summary,
                        std::vector<check_finding>* out) {
    checker c{out};
    // Maps a lower-case destination to the first line sending a file there; a later, different
    // source sent to it is an error.
    std::map<std::string, const list_line*> sources_to;     // lower-case destination: its line
    std::set<std::string> pairs;                             // lower-case "source|destination"
    int size_lines = 0;
    for (const list_line& line : lines) {
        const std::string& text = line.text;
        // This is the mark read_list puts on a cut line; the line is reported and nothing else of
        // it is read.
        if (!text.empty() && text[0] == '\x01') {
            c.error(line.file, line.line, "the line is longer than 259 characters or holds a zero byte");
            continue;
        }
        // Blank lines, including lines of only spaces, tabs and carriage returns, are skipped.
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        // Each line is one letter out of s, d, f and r followed by '='. An "r" line is accepted
        // but only warned about.
        if (text.size() < 2 || text[1] != '=' || !strchr("sdfr", text[0])) {
            c.error(line.file, line.line, "unknown kind of line " + ticked(text) + " (lines are s=, d= or f=)");
            continue;
        }
        std::string rest = text.substr(2);
        std::string why;
        if (text[0] == 'r') {
            c.warning(line.file, line.line, "a folder line is not expanded: run instdb build");
        } else if (text[0] == 's') {
            char* end = nullptr;
            unsigned long long size = strtoull(rest.c_str(), &end, 10);
            // strtoull accepts a minus sign and wraps the value, so any '-' is refused, as are an
            // empty rest and trailing characters. Example: "s=1200" gives 1200, while "s=12kb" is
            // refused.
            if (rest.empty() || *end || rest.find('-') != std::string::npos) {
                c.error(line.file, line.line, "s= must give the size in bytes, not " + ticked(rest));
                continue;
            }
            // Every later s= line overwrites the size, so the last one counts.
            if (++size_lines > 1) c.warning(line.file, line.line, "a second s= line: only the last one counts");
            summary->has_size = true;
            summary->size = size;
        } else if (text[0] == 'd') {
            if (!destination_usable(context.default_folder, rest, &why))
                c.error(line.file, line.line, "folder " + ticked(rest) + ": " + why);
        } else {
            char source[FILE_LIST_LINE_SIZE], destination[FILE_LIST_LINE_SIZE];
            // Source and destination are separated by split_file_names; it fails only on an
            // unclosed quote.
            if (!split_file_names(rest.c_str(), source, destination)) {
                c.error(line.file, line.line, "a quote is not closed");
                continue;
            }
            std::string from = source, to = destination;
            if (from.find_first_of("*?") != std::string::npos) {
                c.warning(line.file, line.line, "the pattern " + ticked(from) + " is not expanded: run instdb build");
                continue;
            }
            // The same pair listed twice only warns and skips the rest of that line's checks, so
            // it adds nothing to real_size or to the destinations.
            if (!pairs.insert(lower(from) + "|" + lower(to)).second) {
                c.warning(line.file, line.line, ticked(from) + " is listed twice");
                continue;
            }
            // A destination already taken by another source is an error at the later line. The
            // first line keeps the place, yet the later line's destination is still recorded.
            auto earlier = sources_to.find(lower(to));
            if (earlier != sources_to.end())
                c.error(line.file, line.line, "two files go to " + ticked(to) + ": this one and the one of line " +
                                                  std::to_string(earlier->second->line));
            else
                sources_to[lower(to)] = &line;
            summary->destinations.push_back(to);
            if (!destination_usable(context.default_folder, to, &why))
                c.error(line.file, line.line, "destination " + ticked(to) + ": " + why);
            // A source is looked for on the medium only when it stays below it; the size added is
            // that of the host file.
            std::string found = path_stays_below(from.c_str()) ? find_below(context.medium, from) : "";
            std::error_code code;
            if (found.empty())
                c.error(line.file, line.line, ticked(from) + " is not on the medium");
            else if (fs::is_directory(found, code))
                c.error(line.file, line.line, ticked(from) + " is a folder, not a file");
            else
                summary->real_size += fs::file_size(found, code);
        }
    }
    if (!lines.empty() && !summary->has_size)
        c.warning(lines.front().file, 1, "no s= line: the install type's size is 0 and no free space is checked");
    else if (summary->has_size && summary->size < summary->real_size)
        c.error(lines.front().file, 1, "s= says " + std::to_string(summary->size) + " bytes, but the files take " +
                                           std::to_string(summary->real_size) + ": the disk could fill during the copy");
}

namespace {

// Pushes one summary per install type even when the type has no List or its list is not read, so
// the summaries stay index for index with p.types.
void check_lists(const product& p, std::vector<list_summary>* summaries, checker* c) {
    const settings_file& s = p.settings;
    list_context context;
    context.medium = p.folder;
    // Every destination is judged against the default folder the settings give.
    context.default_folder = value_of(s, "Install", "DefaultDirectory");
    for (const std::string& type : p.types) {
        list_summary summary;
        const settings_entry* list = entry_of(s, type, "List");
        if (list) {
            char expanded[FILE_LIST_LINE_SIZE];
            std::string name = list->value;
            // %os% is expanded as the installer does. If the expansion does not fit, the name
            // stays as written and its '%' is reported.
            if (expand_os_macro_quiet(expanded, name.c_str(), sizeof expanded)) name = expanded;
            if (name.find('%') != std::string::npos)
                c->error(s.label, list->line, ticked(list->value) + ": only %os% is replaced in a list's name");
            else if (!member_exists(name.c_str()))
                c->error(s.label, list->line, "the file list " + ticked(name) + " of " + ticked(type) +
                                                  " is not in the install database");
            else
                product_check_list(read_list(p, name), context, &summary, c->out);
        }
        summaries->push_back(summary);
    }
}

// Installed-file settings must name something every install type installs.
void check_installed(const product& p, const std::vector<list_summary>& lists, const char* section,
                     const char* title_key, const char* key, checker* c) {
    // `lists` must line up with p.types. When a title key is given, it must have a value for the
    // target to matter.
    const settings_file& s = p.settings;
    if (!p.registers && !strcmp(section, "Registry Settings")) return;
    // Example: with ProductTitle empty, ProductExe need not be installed by any list.
    if (title_key && value_of(s, section, title_key).empty()) return;
    std::string target = value_of(s, section, key);
    if (target.empty() || lists.empty()) return;
    std::vector<std::string> missing;
    for (size_t t = 0; t < lists.size(); t++) {
        bool found = false;
        // The target is compared case-blind with every destination of the type's list.
        for (const std::string& destination : lists[t].destinations) found = found || same_name(destination, target);
        if (!found) missing.push_back(p.types[t]);
    }
    int line = line_of(s, section, key);
    // A target the settings name themselves is a mistake; one that is only the installer's
    // default (the readme's "readme.txt") merely gives no shortcut.
    if (missing.size() == lists.size() && entry_of(s, section, key))
        c->error(s.label, line, ticked(target) + " (" + key + ") is installed by no file list");
    else if (missing.size() == lists.size())
        c->warning(s.label, line, ticked(target) + " (" + key + ", the default) is installed by no file list");
    else
        for (const std::string& type : missing)
            c->warning(s.label, line, ticked(target) + " (" + key + ") is not installed by " + ticked(type));
}

// Checks a follow-up program line of [End]: its macros word by word, then that the program, the
// first word, is a file on the medium.
void check_command(const product& p, const char* key, checker* c) {
    const settings_file& s = p.settings;
    const settings_entry* entry = entry_of(s, "End", key);
    if (!entry || entry->value.empty()) return;
    std::vector<std::string> words;
    size_t start = 0;
    // Words are runs between blanks and tabs; the loop ends when only blanks remain.
    while ((start = entry->value.find_first_not_of(" \t", start)) != std::string::npos) {
        size_t end = entry->value.find_first_of(" \t", start);
        words.push_back(entry->value.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end;
    }
    std::vector<std::string> macros(std::begin(MACROS), std::end(MACROS));
    for (size_t w = 0; w < words.size(); w++) {
        const std::string& word = words[w];
        // Only the first %...% of each word is judged; an unclosed one runs to the word's end.
        size_t open = word.find('%');
        if (open == std::string::npos) continue;
        size_t close = word.find('%', open + 1);
        std::string macro = close == std::string::npos ? word.substr(open) : word.substr(open, close - open + 1);
        // Both lookups must succeed, so a macro counts only when written in lower case exactly as
        // MACROS lists it, and "%OS%" is unknown.
        bool known = std::find(macros.begin(), macros.end(), lower(macro)) != macros.end() &&
                     std::find(macros.begin(), macros.end(), macro) != macros.end();
        if (!known)
            c->error(s.label, entry->line, "unknown macro " + ticked(macro) + suggestion(macro, macros));
        else if (w == 0 && macro != "%os%")
            c->error(s.label, entry->line, ticked(macro) + " is not replaced in the program's name, only %os% is");
        else if (w > 0 && word != macro)
            c->warning(s.label, entry->line, ticked(word) + " is passed as it is: a macro is replaced only as a word of its own");
    }
    char program[FILE_LIST_LINE_SIZE];
    // A name that becomes too long after expansion is not looked up.
    if (words.empty() || !expand_os_macro_quiet(program, words[0].c_str(), sizeof program)) return;
    // A name still holding a '%' has already been reported above.
    if (strchr(program, '%')) return;
    std::string found = path_stays_below(program) ? find_below(p.folder, program) : "";
    std::error_code code;
    if (found.empty() || fs::is_directory(found, code))
        c->error(s.label, entry->line, ticked(program) + " (" + key + ") is not on the medium; follow-up programs run from it");
}

void check_sources_and_commands(const product& p, const std::vector<list_summary>& lists, checker* c) {
    // Each installed-file setting is paired with the key that must be set for it to matter; the
    // registry's Executable has no such key.
    check_installed(p, lists, "Shortcuts", "ProductTitle", "ProductExe", c);
    check_installed(p, lists, "Shortcuts", "Readme", "ReadmeFile", c);
    check_installed(p, lists, "Shortcuts", "Ereg", "EregExe", c);
    check_installed(p, lists, "Registry Settings", nullptr, "Executable", c);
    // Each [End] program line is checked on its own.
    for (const char* key : {"ConfigExe", "Run", "Run2"}) check_command(p, key, c);
}

// Opens the product's database as the current one: the medium's install.dat, or for a folder
// an archive made in memory of the files the installer would read from it.
fdb_handle open_database(product* p, std::string* problem) {
    // A medium is recognised by an install.dat found case-blind in the folder, and it is then
    // checked as it is.
    std::string archive = find_below(p->folder, "install.dat");
    if (!archive.empty()) {
        p->medium = true;
        p->database = archive;
        FILE* file = fopen(archive.c_str(), "rb");
        // A failed fopen gives FDB_NONE in the same way as a file the database cannot read.
        fdb_handle handle = file ? fdb_init_file(file, archive.c_str(), nullptr, nullptr) : FDB_NONE;
        if (handle == FDB_NONE) *problem = "cannot be read as an install database";
        return handle;
    }
    std::string settings = find_below(p->folder, SETTINGS_NAME);
    if (settings.empty()) {
        *problem = "holds neither install.dat nor setup.ini";
        return FDB_NONE;
    }
    // A plain folder: member_label names its files by their host paths.
    p->database = p->folder;
    // The names the installer opens: the settings, the colour table, the fonts, the uninstaller,
    // the pictures and the lists the settings name.
    std::vector<std::string> names = {SETTINGS_NAME, "color.pal", UNINSTALLER_NAME};
    for (int n = 0; n < BITMAP_FONT_SLOTS; n++) names.push_back("font" + std::to_string(n) + ".fon");
    for (int n = 0; n < AAF_FONT_FILES; n++) names.push_back("font" + std::to_string(n) + ".aaf");
    // The settings are parsed with the installer's own loader to learn which pictures and lists it
    // would open.
    sorted_dict table;
    settings_create(&table, SETTINGS_SECTION_SLOTS);
    settings_load(&table, settings.c_str(), 0);
    for (int32_t si = 0; si < table.count; si++) {
        const sorted_dict* keys = static_cast<const sorted_dict*>(table.entries[si].value);
        for (int32_t k = 0; keys && k < keys->count; k++) {
            const setting_key* row = settings_key_find(table.entries[si].key, keys->entries[k].key);
            const char* const* text = static_cast<const char* const*>(keys->entries[k].value);
            // Only picture and file-list values that hold text are gathered, with %os% expanded
            // when the result fits.
            if (row && (row->kind == SETTING_PICTURE || row->kind == SETTING_FILE_LIST) && text && **text) {
                char expanded[FILE_LIST_LINE_SIZE];
                names.push_back(expand_os_macro_quiet(expanded, *text, sizeof expanded) ? expanded : *text);
            }
        }
    }
    settings_free(&table);
    std::vector<archive_file> files;
    std::set<std::string> taken;
    for (const std::string& name : names) {
        std::string found = path_stays_below(name.c_str()) ? find_below(p->folder, name) : "";
        std::error_code code;
        // Folders, absent names and case-blind repeats are skipped; the first spelling of a name
        // is kept.
        if (found.empty() || fs::is_directory(found, code) || !taken.insert(lower(name)).second) continue;
        archive_file file;
        file.name = name;
        // A file that cannot be read is left out silently, and the later checks report it as not
        // in the database.
        if (read_host_file(found, &file.data)) files.push_back(std::move(file));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    // The archive is stored, not compressed, and built in memory; its bytes then go to a rewound
    // temporary file that the file database reads as "product".
    if (!archive_build(files, {}, archive_method::stored, bytes, error)) {
        *problem = "cannot be gathered: " + error;
        return FDB_NONE;
    }
    FILE* file = tmpfile();
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fseek(file, 0, SEEK_SET) != 0) {
        if (file) fclose(file);
        *problem = "cannot be gathered: no room for a temporary file";
        return FDB_NONE;
    }
    return fdb_init_file(file, "product", nullptr, nullptr);
}

} // namespace

// Keeps the candidate with the smallest case-blind edit distance, the first one on ties. It is
// returned only when it differs and lies within max(2, length / 3). Example: "Backgroud" (9
// letters) is 1 from "Background", within 3, so it is suggested; an exact match in another case
// gives "".
std::string product_check_closest(const std::string& name, const std::vector<std::string>& names) {
    std::string best;
    size_t best_distance = 0;
    for (const std::string& candidate : names) {
        size_t distance = edit_distance(lower(name), lower(candidate));
        if (best.empty() || distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    size_t limit = std::max<size_t>(2, name.size() / 3);
    return !best.empty() && best_distance > 0 && best_distance <= limit ? best : "";
}

namespace {

// Names the files the database's members were made from in place of the members.
void name_origins(const product& p, std::vector<check_finding>* findings) {
    // A finding on the database itself takes the name origins gives it. A finding on
    // "<database>(<member>)" takes the member's source file and, when known, its line.
    const std::string prefix = p.database + "(";
    for (check_finding& finding : *findings) {
        if (finding.file == p.database) finding.file = p.origins->database;
        // Labels of any other form are left as they are.
        if (finding.file.rfind(prefix, 0) != 0 || finding.file.back() != ')') continue;
        std::string member = finding.file.substr(prefix.size(), finding.file.size() - prefix.size() - 1);
        // Origins are keyed by lower-case member name.
        auto origin = p.origins->members.find(lower(member));
        if (origin == p.origins->members.end()) continue;
        finding.file = origin->second.file;
        if (origin->second.line) finding.line = origin->second.line;
    }
}

} // namespace

// Runs every check on a medium or a product folder and returns the findings sorted. The database
// selected before the call is selected again afterwards.
std::vector<check_finding> product_check_findings(const std::string& folder, const check_origins* origins) {
    std::vector<check_finding> findings;
    checker c{&findings};
    product p;
    p.origins = origins;
    p.folder = folder;
    std::error_code code;
    if (!fs::is_directory(folder, code)) {
        c.error(folder, 0, "not a folder");
        return findings;
    }
    std::string problem;
    // Remembered so that the caller's database can be selected again once the product's database
    // is closed.
    fdb_handle previous = fdb_current();
    fdb_handle handle = open_database(&p, &problem);
    if (handle == FDB_NONE) {
        c.error(folder, 0, problem);
        return findings;
    }
    fdb_select(handle);
    // Labelled before reading, since read_settings keeps this label for every finding about the
    // settings.
    p.settings.label = member_label(p, SETTINGS_NAME);
    if (!read_settings(p.settings.label, &p.settings)) {
        c.error(p.database, 0, "setup.ini is not in the install database");
    } else {
        // The types are gathered before check_keys, which uses them to tell type sections from
        // unknown ones.
        for (const std::string& name : split_types(value_of(p.settings, "Install", "InstallTypes")))
            if (!name.empty()) p.types.push_back(name);
        long registers = 1;
        // Registration stays on unless RegisterProduct reads exactly as 0. "00" also counts as 0,
        // while "no" keeps registration on.
        p.registers = !(parse_number(value_of(p.settings, "Install", "RegisterProduct"), &registers) && registers == 0);
        check_keys(p, &c);
        check_types(p, &c);
        // Checked by name in the database only, like every other member.
        if (!member_exists(UNINSTALLER_NAME))
            c.error(p.settings.label, 1, "qvuninst.exe, the uninstaller, is not in the install database: "
                                         "the installation would stop when it copies it");
        // The pictures' loader keeps the last palette it read; the check leaves it as it was.
        uint8_t saved_palette[COLOR_PALETTE_BYTES];
        memcpy(saved_palette, picture_palette(), sizeof saved_palette);
        check_pictures(p, &c);
        memcpy(picture_palette(), saved_palette, sizeof saved_palette);
        check_fonts(p, &c);
        std::vector<list_summary> lists;
        // check_lists must run before check_sources_and_commands, which reads the summaries it
        // fills.
        check_lists(p, &lists, &c);
        check_sources_and_commands(p, lists, &c);
    }
    // Closed before the findings are renamed, since name_origins only reads their labels.
    fdb_close(handle);
    if (previous != FDB_NONE) fdb_select(previous);
    // Origins apply only to a medium, whose labels have the member form name_origins understands.
    if (origins && p.medium) name_origins(p, &findings);
    // Reported file by file, each in line order, as a maker works through them.
    std::stable_sort(findings.begin(), findings.end(), [](const check_finding& a, const check_finding& b) {
        // stable_sort keeps the findings of one line in the order the checks made them.
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return findings;
}

int product_check(const std::string& folder, FILE* out, const check_origins* origins) {
    int status = 0;
    for (const check_finding& finding : product_check_findings(folder, origins)) {
        // Each finding is printed as "file:line: error: text" or "file:line: warning: text", one
        // per line.
        fprintf(out, "%s:%d: %s: %s\n", finding.file.c_str(), finding.line, finding.error ? "error" : "warning",
                finding.text.c_str());
        // The status is 1 when there is any error; warnings alone give 0.
        if (finding.error) status = 1;
    }
    return status;
}
