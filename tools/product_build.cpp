// Builds a medium from a product folder: decodes the settings and lists, expands the lists,
// converts PNG pictures and TrueType fonts, packs the install database with the uninstaller,
// and writes it with the installer programs and the product's files into a folder beside the
// medium that replaces the medium only once it is complete.
#include "tools/product_build.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "platform/sha256.h"
#include "platform/xxh128.h"
#include "tools/archive_writer.h"
#include "tools/product_assets.h"

namespace fs = std::filesystem;

namespace {

// The folder of a product folder whose contents go onto the medium as they are (follow-up
// programs, a readme), beside what the lists name.
constexpr char MEDIUM_EXTRAS[] = "medium";
// A product-folder file with this name is refused; the build adds this member itself from the
// uninstaller option.
constexpr char UNINSTALLER_MEMBER[] = "qvuninst.exe";
// A color.pal in the folder is both copied as a member and used as the PNG pictures' table;
// without one the build makes it.
constexpr char PALETTE_MEMBER[] = "color.pal";

// Only ASCII letters are folded; bytes above 127 keep their case, so two Windows-1252 names
// differing in accented letters stay distinct.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// Carriage returns are stripped so CRLF texts parse like LF ones; a line of only blanks gives an
// empty string.
std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The whole file is read in binary mode; false when it cannot be opened or a read error sets
// badbit.
bool read_file(const fs::path& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The stream state is checked after close, so a failure while flushing the last bytes also yields
// false.
bool write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

// One "key=value" line of an INI text with its section and line number.
struct ini_entry {
    std::string section, key, value;
    // Counted from 1 over every physical line, blank and comment lines included, so errors point
    // at the line an editor shows.
    int line;
};

// Every entry is kept, duplicates included; ini_find decides which one wins. Section and key are
// lowered, the value keeps its case: "[Install]" then " InstallTypes = Full, Min\r" gives
// {"install", "installtypes", "Full, Min", 2}. Lines without '=' are skipped.
std::vector<ini_entry> ini_entries(const std::string& text) {
    std::vector<ini_entry> entries;
    std::string section;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        std::string line = trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
        number++;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // The name is the text between '[' and the first ']': "[Fonts]" has ']' at 6, so 5
            // characters, "Fonts"; without ']' the rest of the line after '[' is taken.
            section = line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        entries.push_back({lower(section), lower(trim(line.substr(0, equals))), trim(line.substr(equals + 1)), number});
    }
    return entries;
}

// The last matching entry is returned, so a later duplicate key overrides an earlier one; null
// when the key is absent.
const ini_entry* ini_find(const std::vector<ini_entry>& entries, const std::string& section, const std::string& key) {
    const ini_entry* found = nullptr;
    for (const ini_entry& entry : entries)
        if (entry.section == lower(section) && entry.key == lower(key)) found = &entry;
    return found;
}

// Items are trimmed and empty ones dropped: "a, ,b," gives {"a", "b"}, and an empty text gives no
// items.
std::vector<std::string> comma_list(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string item = trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) items.push_back(item);
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

// The file-list names the settings give their install types, lower case, with "%os%" as the
// installer expands it; the line of each.
std::map<std::string, int> list_names(const std::vector<ini_entry>& settings) {
    // Keyed by lower-case list name; emplace keeps the line of the first install type naming a
    // list when several share it.
    std::map<std::string, int> names;
    const ini_entry* types = ini_find(settings, "Install", "InstallTypes");
    if (!types) return names;
    for (const std::string& type : comma_list(types->value)) {
        const ini_entry* list = ini_find(settings, type, "List");
        if (!list) continue;
        std::string name = lower(list->value);
        // Every occurrence is replaced after lowering: "Files_%OS%.lst" becomes "files_win.lst".
        for (size_t at; (at = name.find("%os%")) != std::string::npos;) name.replace(at, 4, "win");
        names.emplace(name, list->line);
    }
    return names;
}

// `member` is the lower-case key from [Fonts], `font` the font path joined to the product folder,
// `size` already range-checked, `line` the entry's line for errors.
struct font_job {
    std::string member, font;
    int32_t size;
    int line;
};

// The build settings: "[Fonts]" NAME=FONT-FILE,PIXELS (NAME a .fon or .aaf member, FONT-FILE
// relative to the product folder), "[Palette]" Keep=RRGGBB,..., Shade=PERCENT, Dither=yes|no.
void read_build_settings(const fs::path& root, const std::string& file, const std::string& text,
                         std::vector<font_job>* fonts, product_palette_options* palette,
                         std::vector<product_error>* errors) {
    // Each bad entry adds an error and the loop goes on, so one build reports every mistake in the
    // file.
    for (const ini_entry& entry : ini_entries(text)) {
        const auto error = [&](const std::string& message) { errors->push_back({file, entry.line, 0, message}); };
        if (entry.section == "fonts") {
            std::vector<std::string> parts = comma_list(entry.value);
            char* end = nullptr;
            // `end` stays null unless there are two parts; the condition below tests the part
            // count before dereferencing it.
            long size = parts.size() == 2 ? strtol(parts[1].c_str(), &end, 10) : 0;
            // Only the extension is tested, taken from the lowered key, so "Font3.AAF" counts as
            // ".aaf".
            std::string extension = fs::path(entry.key).extension().string();
            if (extension != ".fon" && extension != ".aaf")
                error("a font is named font0.fon to font15.fon or font0.aaf to font15.aaf, not '" + entry.key + "'");
            else if (parts.size() != 2 || *end || size < PRODUCT_FONT_MIN_SIZE || size > PRODUCT_FONT_MAX_SIZE)
                error("give the font file and its size in pixels, 4 to 200: " + entry.key + "=FONT.ttf,12");
            else
                fonts->push_back({entry.key, (root / parts[0]).string(), int32_t(size), entry.line});
        } else if (entry.section == "palette" && entry.key == "keep") {
            for (const std::string& colour : comma_list(entry.value)) {
                if (colour.size() != 6 || colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                    error("a colour to keep is six hexadecimal digits (RRGGBB), not '" + colour + "'");
                    continue;
                }
                // The six hex digits were checked above, so strtoul cannot stop early: "FFFF5C"
                // gives 0xFFFF5C, the colour {255, 255, 92}.
                unsigned long value = strtoul(colour.c_str(), nullptr, 16);
                palette->keep.push_back({uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
            }
        } else if (entry.section == "palette" && entry.key == "shade") {
            char* end = nullptr;
            long percent = strtol(entry.value.c_str(), &end, 10);
            // An empty value leaves `end` at the terminator with percent 0, refused by the range;
            // "50%" is refused because `end` points at '%'.
            if (*end || percent < 1 || percent > 99)
                error("Shade is a brightness in per cent, 1 to 99");
            else
                palette->shade = int32_t(percent);
        } else if (entry.section == "palette" && entry.key == "dither") {
            // Dithering goes off only for "no" in any case or "0"; any other value, empty
            // included, leaves it on.
            palette->dither = lower(entry.value) != "no" && entry.value != "0";
        } else {
            // This also catches Keep, Shade or Dither written outside [Palette].
            error("unknown entry '" + entry.key + "' in [" + entry.section +
                  "]: the build settings have [Fonts] and [Palette] (Keep, Shade, Dither)");
        }
    }
}

// Everything the medium will hold, made before anything is written.
struct medium_plan {
    // Database members in the order they are added; write_medium appends the checksum members
    // after them.
    std::vector<archive_file> members;
    // Copied into the medium's top folder by write_medium, with execute bits added.
    std::vector<std::pair<fs::path, std::string>> programs; // host program, name on the medium
    // Unique by lower-case medium name: the first list naming a file decides its source.
    std::vector<list_source> product_files;
    fs::path extras; // empty when the product folder has none
    // Passed to the check callback so problems it finds can be traced to a file and line.
    check_origins origins;
};

// Adds a member made from `file` (at `line` of it, when the member comes from one line).
void add_member(medium_plan* plan, const std::string& name, std::vector<uint8_t> bytes, const std::string& file,
                int line = 0) {
    // Both members stay in the list when a name repeats, but the origin map, keyed in lower case,
    // keeps only the later one.
    plan->members.push_back({name, std::move(bytes)});
    plan->origins.members[lower(name)] = {file, line};
}

std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Reads and converts the product folder into the plan; false with the errors in `result`.
bool plan_medium(const product_build_options& options, medium_plan* plan, product_build_result* result) {
    std::vector<product_error>& errors = result->errors;
    const fs::path root = options.source;
    const auto shown = [&](const std::string& name) { return (root / name).string(); };
    // The database's own origin is the product folder.
    plan->origins.database = options.source;
    std::error_code code;
    // The error_code overloads throw nothing; a missing folder is reported just like a file in its
    // place.
    if (!fs::is_directory(root, code)) {
        errors.push_back({"", 0, 0, "'" + options.source + "' is not a folder"});
        return false;
    }

    // The top level's files in name order, so that the database does not depend on the host's
    // folder order.
    std::vector<fs::path> files;
    // Only top-level regular files are taken; of subfolders only "medium", matched without case,
    // is kept, and the loop stops at the first error, checked below.
    for (fs::directory_iterator walk(root, code), end; !code && walk != end; walk.increment(code)) {
        if (walk->is_regular_file(code)) files.push_back(walk->path());
        else if (walk->is_directory(code) && lower(walk->path().filename().string()) == MEDIUM_EXTRAS)
            plan->extras = walk->path();
    }
    if (code) {
        errors.push_back({"", 0, 0, "cannot read '" + options.source + "': " + code.message()});
        return false;
    }
    // The files share one parent folder, so sorting paths orders them by file name; this decides
    // which source wins duplicates below.
    std::sort(files.begin(), files.end());
    std::map<std::string, fs::path> by_name;
    // Case-insensitive lookup; of two names differing only in case, the later one in sorted order
    // wins.
    for (const fs::path& path : files) by_name[lower(path.filename().string())] = path;

    std::string raw, settings;
    product_error decode_error;
    if (!by_name.count(PRODUCT_SETTINGS)) {
        errors.push_back({shown(PRODUCT_SETTINGS), 0, 0, "the product folder has no settings file"});
        return false;
    }
    if (!read_file(by_name[PRODUCT_SETTINGS], &raw)) {
        errors.push_back({shown(PRODUCT_SETTINGS), 0, 0, "cannot be read"});
        return false;
    }
    // The decoded text, not the raw bytes, becomes the settings member below.
    if (!product_text_to_1252(raw, by_name[PRODUCT_SETTINGS].string(), &settings, &decode_error)) {
        errors.push_back(decode_error);
        return false;
    }
    // A missing list is recorded but planning continues so later errors are found in the same run.
    std::map<std::string, int> lists = list_names(ini_entries(settings));
    for (const auto& [name, line] : lists)
        if (!by_name.count(name))
            errors.push_back({by_name[PRODUCT_SETTINGS].string(), line, 0,
                              "the file list '" + name + "' is not in the product folder"});

    std::vector<font_job> fonts;
    product_palette_options palette;
    // The build settings file is optional; `raw` is reused as the read buffer.
    if (by_name.count(PRODUCT_BUILD_SETTINGS)) {
        const fs::path& path = by_name[PRODUCT_BUILD_SETTINGS];
        std::string text;
        if (!read_file(path, &raw) || !product_text_to_1252(raw, path.string(), &text, &decode_error))
            errors.push_back(decode_error.message.empty() ? product_error{path.string(), 0, 0, "cannot be read"}
                                                          : decode_error);
        else
            read_build_settings(root, path.string(), text, &fonts, &palette, &errors);
    }

    // Parallel vectors: picture_names[i] is the PCX member made from pngs[i].
    std::vector<std::string> pngs, picture_names;
    std::set<std::string> members_taken;
    std::set<std::string> sources_taken;
    for (const fs::path& path : files) {
        std::string name = path.filename().string(), key = lower(name);
        std::string extension = lower(path.extension().string());
        // Build settings and font sources are inputs to conversions and never become members.
        if (key == PRODUCT_BUILD_SETTINGS || extension == ".ttf" || extension == ".otf" || extension == ".ttc") continue;
        // write_medium makes these checksum members itself, so a copy in the folder would clash.
        if (key == PRODUCT_CHECKSUMS_MEMBER || key == PRODUCT_MEMBER_CHECKSUMS) {
            errors.push_back({path.string(), 0, 0, "the build makes this member itself, from the product files"});
            continue;
        }
        if (key == UNINSTALLER_MEMBER) {
            errors.push_back({path.string(), 0, 0,
                              "the build puts the uninstaller into the database (give it with --uninstaller)"});
            continue;
        }
        // "back.png" beside "BACK.PCX" is refused because both would give a member named back.pcx;
        // the PNG is still queued so its own faults are reported too.
        if (extension == ".png") {
            std::string pcx = path.stem().string() + ".pcx";
            if (by_name.count(lower(pcx)))
                errors.push_back({path.string(), 0, 0, "both it and " + pcx + " would become " + pcx});
            pngs.push_back(path.string());
            picture_names.push_back(pcx);
            continue;
        }
        if (!read_file(path, &raw)) {
            errors.push_back({path.string(), 0, 0, "cannot be read"});
            continue;
        }
        // Lower-case names of files taken as members; fonts whose member names are listed here are
        // refused below.
        members_taken.insert(key);
        if (key == PRODUCT_SETTINGS) {
            add_member(plan, name, bytes_of(settings), path.string());
            continue;
        }
        // Files neither ending in .lst nor named as a list by the settings are copied byte for
        // byte.
        if (extension != ".lst" && !lists.count(key)) {
            add_member(plan, name, bytes_of(raw), path.string());
            continue;
        }
        std::string text;
        if (!product_text_to_1252(raw, path.string(), &text, &decode_error)) {
            errors.push_back(decode_error);
            continue;
        }
        list_expansion expansion;
        // product_expand_list reports its errors into `errors` itself; on failure this list is
        // merely skipped.
        if (!product_expand_list(options.source, path.string(), text, &expansion, &errors)) continue;
        result->warnings.insert(result->warnings.end(), expansion.warnings.begin(), expansion.warnings.end());
        add_member(plan, name, bytes_of(product_list_text(expansion.lines)), path.string());
        plan->origins.lists[key] = expansion.lines;
        // Medium names compare without case, so a file named by several lists is copied once.
        for (const list_source& source : expansion.sources)
            if (sources_taken.insert(lower(source.medium_name)).second) plan->product_files.push_back(source);
    }

    // An empty table lets product_convert_pictures quantise one palette from all PNGs; it is added
    // as color.pal only when the folder gave none, since a given one is a member already.
    if (!pngs.empty()) {
        std::vector<uint8_t> table;
        bool given_table = by_name.count(PALETTE_MEMBER) > 0;
        if (given_table && read_file(by_name[PALETTE_MEMBER], &raw)) table.assign(raw.begin(), raw.end());
        std::vector<std::vector<uint8_t>> pictures;
        std::string why;
        if (!product_convert_pictures(pngs, palette, &table, &pictures, &why)) {
            errors.push_back({"", 0, 0, why});
        } else {
            for (size_t i = 0; i < pictures.size(); i++) add_member(plan, picture_names[i], pictures[i], pngs[i]);
            if (!given_table) add_member(plan, PALETTE_MEMBER, table, options.source);
        }
    }
    // Fonts run after the loop so members_taken is complete; the anti-aliased format follows from
    // the member's extension.
    for (const font_job& font : fonts) {
        if (members_taken.count(font.member)) {
            errors.push_back({shown(PRODUCT_BUILD_SETTINGS), font.line, 0,
                              font.member + " is in the product folder already"});
            continue;
        }
        std::vector<uint8_t> bytes;
        std::string why;
        if (!product_render_font(font.font, font.size, fs::path(font.member).extension() == ".aaf", &bytes, &why))
            errors.push_back({shown(PRODUCT_BUILD_SETTINGS), font.line, 0, why});
        else
            add_member(plan, font.member, bytes, shown(PRODUCT_BUILD_SETTINGS), font.line);
    }

    // The uninstaller: the Windows one when the medium carries the Windows installer, so that
    // the registered uninstall command runs where Windows programs run.
    const std::string& uninstaller = options.windows_setup.empty() ? options.uninstaller : options.windows_uninstaller;
    // An empty uninstaller file is refused like a missing one.
    if (!read_file(uninstaller, &raw) || raw.empty())
        errors.push_back({"", 0, 0, "cannot read the uninstaller '" + uninstaller + "'"});
    else
        add_member(plan, UNINSTALLER_MEMBER, bytes_of(raw), uninstaller);
    // The medium name keeps the host program's extension: "setup.exe" stays "setup.exe", a program
    // without extension becomes "setup".
    if (!fs::is_regular_file(options.setup, code))
        errors.push_back({"", 0, 0, "no installer program '" + options.setup + "' (give it with --setup)"});
    else
        plan->programs.push_back({options.setup, "setup" + fs::path(options.setup).extension().string()});
    // The Windows installer is skipped when the main installer already takes "setup.exe", so two
    // programs never share that name.
    if (!options.windows_setup.empty()) {
        if (!fs::is_regular_file(options.windows_setup, code))
            errors.push_back({"", 0, 0, "no Windows installer program '" + options.windows_setup + "'"});
        else if (plan->programs.empty() || plan->programs[0].second != "setup.exe")
            plan->programs.push_back({options.windows_setup, "setup.exe"});
    }
    // Every check runs before this, so one build lists all errors at once.
    return errors.empty();
}

// A medium name (backslashes) as a path below `folder`.
fs::path below(const fs::path& folder, std::string name) {
    // Medium names use backslashes; they become '/' so the path works on every host.
    std::replace(name.begin(), name.end(), '\\', '/');
    return folder / name;
}

} // namespace

// Reads in 64 KiB blocks, feeding SHA-256 always and xxh128 only when `fast` is non-null; `size`
// is the count of bytes read.
bool product_hash_file(const std::string& path, std::string* hex, uint64_t* size, std::string* fast) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    sha256_state state;
    sha256_start(&state);
    xxh128_state fast_state;
    xxh128_start(&fast_state);
    std::vector<char> block(1 << 16);
    *size = 0;
    // The last, short read sets eof, but gcount still reports its bytes, so they are hashed before
    // the loop ends.
    while (in) {
        in.read(block.data(), std::streamsize(block.size()));
        sha256_add(&state, block.data(), size_t(in.gcount()));
        if (fast) xxh128_add(&fast_state, block.data(), size_t(in.gcount()));
        *size += uint64_t(in.gcount());
    }
    // Only badbit means a read error; failbit and eofbit are set by the normal end of the file.
    if (in.bad()) return false;
    unsigned char digest[SHA256_DIGEST_BYTES];
    sha256_finish(&state, digest);
    char text[SHA256_HEX_SIZE];
    sha256_hex(digest, text);
    *hex = text;
    if (fast) {
        char fast_text[XXH128_HEX_SIZE];
        xxh128_finish_hex(&fast_state, fast_text);
        *fast = fast_text;
    }
    return true;
}

namespace {

// A line of a checksum member for `bytes` under `name`.
std::string checksum_line(const std::vector<uint8_t>& bytes, const std::string& name) {
    sha256_state state;
    sha256_start(&state);
    sha256_add(&state, bytes.data(), bytes.size());
    unsigned char digest[SHA256_DIGEST_BYTES];
    sha256_finish(&state, digest);
    char hex[SHA256_HEX_SIZE];
    sha256_hex(digest, hex);
    return std::string(hex) + "  " + std::to_string(bytes.size()) + "  " + name + "\n";
}

// Writes the planned medium into `folder` (new and empty); false with the error. The product
// files come first, so that the database can record the checksums of the copies on the medium.
bool write_medium(const medium_plan& plan, const product_build_options& options, const fs::path& folder,
                  product_error* error) {
    std::error_code code;
    // File by file: the Windows runtime refuses to copy a folder into one that exists.
    if (!plan.extras.empty()) {
        // The extras are copied first, so programs and product files of the same name overwrite
        // them; the walk stops at the first error.
        for (fs::recursive_directory_iterator walk(plan.extras, code), end; !code && walk != end;
             walk.increment(code)) {
            fs::path target = folder / walk->path().lexically_relative(plan.extras);
            if (walk->is_directory(code))
                fs::create_directories(target, code);
            else
                fs::copy_file(walk->path(), target, fs::copy_options::overwrite_existing, code);
        }
        if (code) {
            *error = {"", 0, 0, "cannot copy '" + plan.extras.string() + "': " + code.message()};
            return false;
        }
    }
    for (const auto& [program, name] : plan.programs) {
        if (!fs::copy_file(program, folder / name, fs::copy_options::overwrite_existing, code)) {
            *error = {"", 0, 0, "cannot copy '" + program.string() + "': " + code.message()};
            return false;
        }
        // Failure to add execute permission is ignored: `code` is not examined afterwards.
        fs::permissions(folder / name, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, code);
    }
    std::string member_sums, medium_sums, fast_sums;
    for (const list_source& file : plan.product_files) {
        fs::path target = below(folder, file.medium_name);
        // Errors from making the folder and removing an old target are cleared, so only the link
        // or copy decides success.
        fs::create_directories(target.parent_path(), code);
        // The target must be absent: neither create_hard_link nor copy_file without overwrite
        // replaces an existing file.
        fs::remove(target, code);
        code.clear();
        // A failed hard link, for example across file systems, falls back to an ordinary copy.
        if (options.link_files) fs::create_hard_link(file.host_path, target, code);
        if ((!options.link_files || code) && !fs::copy_file(file.host_path, target, code)) {
            *error = {"", 0, 0, "cannot copy '" + file.host_path + "' to the medium: " + code.message()};
            return false;
        }
        // A file that changed while the build ran would not match its list's "s=".
        std::string hex, fast;
        uint64_t size = 0;
        // The copy on the medium is hashed, not the host file, so the sums describe exactly what
        // was written.
        if (!product_hash_file(target.string(), &hex, &size, &fast)) {
            *error = {"", 0, 0, "cannot read '" + target.string() + "' back from the medium"};
            return false;
        }
        // Both the size on disk and the bytes hashed must equal the size the list expansion
        // recorded.
        if (fs::file_size(target, code) != file.size || size != file.size) {
            *error = {"", 0, 0, "'" + file.host_path + "' changed while the medium was built"};
            return false;
        }
        std::string slashed = file.medium_name;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        // The database's sums keep backslashed names and sizes; medium_sums uses slashes and no
        // sizes so sha256sum -c can read it.
        member_sums += hex + "  " + std::to_string(size) + "  " + file.medium_name + "\n";
        fast_sums += fast + "  " + std::to_string(size) + "  " + file.medium_name + "\n";
        medium_sums += hex + "  " + slashed + "\n";
    }
    // The medium's list for sha256sum -c, beside the database's own with the sizes. A build
    // that cannot hash writes neither: lists of wrong checksums would refuse every file.
    const bool hashing = sha256_available();
    // Checked after the product files are written, so a product file with this name is caught
    // here.
    if (fs::exists(folder / PRODUCT_CHECKSUMS_FILE, code)) {
        *error = {"", 0, 0, std::string("the medium's ") + PRODUCT_CHECKSUMS_FILE +
                                " is made by the build; take it out of the product's files"};
        return false;
    }
    if (hashing && !write_file(folder / PRODUCT_CHECKSUMS_FILE, medium_sums)) {
        *error = {"", 0, 0, "cannot write " + (folder / PRODUCT_CHECKSUMS_FILE).string()};
        return false;
    }
    // A copy, so the plan is untouched; the member-sums list covers every member before it,
    // including both checksum lists, but not itself.
    std::vector<archive_file> members = plan.members;
    if (hashing) {
        members.push_back({PRODUCT_CHECKSUMS_MEMBER, bytes_of(member_sums)});
        if (xxh128_available()) members.push_back({PRODUCT_FAST_CHECKSUMS_MEMBER, bytes_of(fast_sums)});
        std::string sums_of_members;
        for (const archive_file& member : members) sums_of_members += checksum_line(member.data, member.name);
        members.push_back({PRODUCT_MEMBER_CHECKSUMS, bytes_of(sums_of_members)});
    }
    std::vector<uint8_t> image;
    std::string why;
    // The member list is handed over in the order built above.
    if (!archive_build(members, {}, archive_method::automatic, image, why)) {
        *error = {"", 0, 0, "the install database cannot be made: " + why};
        return false;
    }
    if (!write_file(folder / "install.dat", std::string(image.begin(), image.end()))) {
        *error = {"", 0, 0, "cannot write " + (folder / "install.dat").string()};
        return false;
    }
    return true;
}

} // namespace

// Plans everything, writes into a staging folder, runs the optional check, and only then swaps the
// staging folder into the medium's place.
bool product_build(const product_build_options& options, product_build_result* result) {
    medium_plan plan;
    if (!plan_medium(options, &plan, result)) return false;
    result->members = plan.members.size();
    // Must agree with write_medium: checksums plus member checksums, and the fast list when xxh128
    // is available.
    if (sha256_available())
        result->members += xxh128_available() ? 3 : 2; // the lists of checksums
    else
        result->warnings.push_back({"", 0, 0, "this instdb cannot hash: the medium gets no checksums of its files"});
    result->product_files = plan.product_files.size();

    std::error_code code;
    // "out/cd/" normalises to a path with an empty file name, so its parent ".../out/cd" is used.
    fs::path medium = fs::absolute(options.medium, code).lexically_normal();
    if (medium.filename().empty()) medium = medium.parent_path();
    const fs::path parent = medium.parent_path();
    const std::string name = medium.filename().string();
    // Staging and the set-aside copy sit in the same parent as the medium, so the renames stay
    // within one folder.
    const fs::path staging = parent / ("." + name + ".building"), old = parent / ("." + name + ".old");
    // Every failure from here on removes the staging folder; errors of that removal are ignored.
    const auto fail = [&](const product_error& error) {
        result->errors.push_back(error);
        fs::remove_all(staging, code);
        return false;
    };
    if (fs::exists(medium, code) && !fs::is_directory(medium, code))
        return fail({"", 0, 0, "'" + medium.string() + "' is a file, not a medium's folder"});
    fs::create_directories(parent, code);
    // Clears staging left by an earlier run that stopped part way.
    fs::remove_all(staging, code);
    if (!fs::create_directory(staging, code))
        return fail({"", 0, 0, "cannot make '" + staging.string() + "': " + code.message()});
    product_error error;
    if (!write_medium(plan, options, staging, &error)) return fail(error);
    // A failed check adds no error message of its own; check_failed tells the caller why the build
    // stopped.
    if (options.check && options.check(staging.string(), plan.origins) != 0) {
        result->check_failed = true;
        fs::remove_all(staging, code);
        return false;
    }

    // The old medium is set aside only now, and put back if the new one cannot take its place.
    fs::remove_all(old, code);
    bool had_medium = fs::exists(medium, code);
    if (had_medium) {
        // If the old medium cannot be moved aside it stays where it is and only staging is
        // removed.
        fs::rename(medium, old, code);
        if (code) return fail({"", 0, 0, "cannot replace '" + medium.string() + "': " + code.message()});
    }
    fs::rename(staging, medium, code);
    if (code) {
        std::string why = code.message();
        // The old medium is moved back so a failed swap leaves the previous medium in place.
        if (had_medium) fs::rename(old, medium, code);
        return fail({"", 0, 0, "cannot move the new medium to '" + medium.string() + "': " + why});
    }
    // The old medium is removed only once the new one is in its place.
    if (had_medium) fs::remove_all(old, code);
    return true;
}
