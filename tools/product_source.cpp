// Decodes a product folder's texts to Windows-1252 and expands its file lists into the plain
// lines the installer reads, summing the sizes of the files they copy in 64 bits.
#include "tools/product_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The characters of Windows-1252's bytes 0x80 to 0x9F; 0 where the byte stands for none.
const uint16_t HIGH_CONTROLS[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The installer's list lines hold at most 259 characters.
constexpr size_t LIST_LINE_LIMIT = 259;

// Decodes one UTF-8 character at `at`; its length, or 0 when the bytes there are not valid
// UTF-8 (overlong forms, surrogates and code points past U+10FFFF are not).
size_t utf8_decode(const std::string& text, size_t at, uint32_t* code_point) {
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    uint8_t first = byte(at);
    if (first < 0x80) {
        *code_point = first;
        return 1;
    }
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    if (length == 0 || first > 0xF4 || at + length > text.size()) return 0;
    uint32_t value = first & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = value << 6 | (byte(at + i) & 0x3F);
    }
    static const uint32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < SMALLEST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code_point = value;
    return length;
}

// The Windows-1252 byte of a character, or -1 when it has none. The five bytes that stand for
// no character are kept as the control characters of the same number, as Windows maps them.
int byte_1252(uint32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) return int(code_point);
    for (int i = 0; i < 32; i++)
        if (HIGH_CONTROLS[i] == code_point || (HIGH_CONTROLS[i] == 0 && code_point == uint32_t(0x80 + i)))
            return 0x80 + i;
    return -1;
}

void put_utf8(std::string& out, uint32_t code_point) {
    if (code_point < 0x80) {
        out += char(code_point);
    } else if (code_point < 0x800) {
        out += char(0xC0 | code_point >> 6);
        out += char(0x80 | (code_point & 0x3F));
    } else {
        out += char(0xE0 | code_point >> 12);
        out += char(0x80 | (code_point >> 6 & 0x3F));
        out += char(0x80 | (code_point & 0x3F));
    }
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// Matches a name against a pattern of "*" (any run) and "?" (any one character), in any
// letter case, as the Windows file functions do.
bool pattern_matches(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        char p = char(std::tolower(uint8_t(*pattern))), n = char(std::tolower(uint8_t(*name)));
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && (*pattern == '?' || p == n)) {
            pattern++;
            name++;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') pattern++;
    return *pattern == 0;
}

// A name of a file or folder as the list writes it: Windows-1252. Names on the host are taken
// as UTF-8 when they are valid UTF-8, else as they are.
bool host_name_to_1252(const fs::path& path, std::string* name) {
    std::u8string u8 = path.filename().u8string();
    std::string bytes(u8.begin(), u8.end());
    product_error ignored;
    return product_text_to_1252(bytes, "", name, &ignored);
}

// Splits a list name into its folder components; false for a name that would leave the
// product folder (absolute, a drive, "." or "..", empty components).
bool name_parts(const std::string& name, std::vector<std::string>* parts) {
    parts->clear();
    if (name.empty() || name.find(':') != std::string::npos || name.find('/') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t cut = name.find('\\', start);
        std::string part = name.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (part.empty() || part == "." || part == "..") return false;
        parts->push_back(part);
        if (cut == std::string::npos) return true;
        start = cut + 1;
    }
}

std::string join(const std::vector<std::string>& parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count && i < parts.size(); i++) out += (i ? "\\" : "") + parts[i];
    return out;
}

// The host path of a list name below the root: its bytes as they are when such a file
// exists, else its characters as UTF-8.
fs::path host_path(const std::string& root, const std::vector<std::string>& parts) {
    fs::path raw = root, converted = root;
    for (const std::string& part : parts) {
        raw /= part;
        std::string u8 = product_text_from_1252(part);
        converted /= std::u8string(u8.begin(), u8.end());
    }
    std::error_code code;
    return fs::exists(raw, code) ? raw : converted;
}

// A name as an "f=" line writes it: in quotes when it holds a space.
std::string quoted(const std::string& name) {
    return name.find_first_of(" \t") == std::string::npos ? name : "\"" + name + "\"";
}

// The folder a folder or pattern line copies into, without trailing backslashes; "." and a
// lone backslash name the destination folder itself.
std::string target_folder(std::string folder) {
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder == "." ? "" : folder;
}

struct expander {
    std::string root, file;
    list_expansion* out;
    std::vector<product_error>* errors;
    std::set<std::string> folders_made; // lower case
    std::set<std::string> sources_taken;
    int line = 0;

    void error(const std::string& message) { errors->push_back({file, line, 0, message}); }

    void emit(const std::string& text) {
        if (text.size() > LIST_LINE_LIMIT)
            error("the line '" + text.substr(0, 40) + "...' is " + std::to_string(text.size()) +
                  " characters long; the installer reads at most " + std::to_string(LIST_LINE_LIMIT));
        out->lines.push_back({text, file, line});
    }

    // Makes the folder and the folders above it with "d=" lines, unless the list has.
    void make_folder(const std::string& folder) {
        std::vector<std::string> parts;
        if (folder.empty() || !name_parts(folder, &parts)) return;
        for (size_t i = 1; i <= parts.size(); i++) {
            std::string prefix = join(parts, i);
            if (folders_made.insert(lower(prefix)).second) emit("d=" + prefix);
        }
    }

    void copy(const fs::path& path, const std::string& source, const std::string& destination) {
        if (source.find('"') != std::string::npos || destination.find('"') != std::string::npos) {
            error("'" + source + "' has a double quote in its name, which a list cannot hold");
            return;
        }
        std::error_code code;
        uint64_t size = fs::file_size(path, code);
        if (code) {
            error("cannot read the size of '" + source + "': " + code.message());
            return;
        }
        emit("f=" + quoted(source) + " " + quoted(destination));
        out->size += size;
        if (sources_taken.insert(source).second) out->sources.push_back({path.string(), source, size});
    }

    // The folder's files and subfolders in name order: any letter case first, then bytes.
    bool entries(const fs::path& folder, std::vector<std::pair<std::string, fs::directory_entry>>* found) {
        std::error_code code;
        fs::directory_iterator walk(folder, code), end;
        for (; !code && walk != end; walk.increment(code)) {
            std::string name;
            if (!host_name_to_1252(walk->path(), &name)) {
                error("the name of '" + walk->path().string() + "' has a character Windows-1252 cannot hold");
                continue;
            }
            found->push_back({name, *walk});
        }
        if (code) {
            error("cannot read the folder '" + folder.string() + "': " + code.message());
            return false;
        }
        std::sort(found->begin(), found->end(), [](const auto& a, const auto& b) {
            std::string la = lower(a.first), lb = lower(b.first);
            return la != lb ? la < lb : a.first < b.first;
        });
        return true;
    }

    void folder(const fs::path& path, const std::string& source, const std::string& destination) {
        make_folder(destination);
        std::vector<std::pair<std::string, fs::directory_entry>> found;
        if (!entries(path, &found)) return;
        const auto below = [](const std::string& base, const std::string& name) {
            return base.empty() ? name : base + "\\" + name;
        };
        std::error_code code;
        for (const auto& [name, entry] : found)
            if (entry.is_regular_file(code)) copy(entry.path(), below(source, name), below(destination, name));
        // Folders reached through links are left out: they could lead back up the tree.
        for (const auto& [name, entry] : found)
            if (entry.is_directory(code) && !entry.is_symlink(code))
                folder(entry.path(), below(source, name), below(destination, name));
    }

    void pattern(const std::vector<std::string>& parts, const std::string& destination, bool has_destination) {
        std::vector<std::string> folder_parts(parts.begin(), parts.end() - 1);
        std::string source_folder = join(folder_parts, folder_parts.size());
        std::string target = target_folder(has_destination ? destination : source_folder);
        fs::path path = folder_parts.empty() ? fs::path(root) : host_path(root, folder_parts);
        std::error_code code;
        if (!fs::is_directory(path, code)) {
            error("no folder '" + source_folder + "' in the product folder");
            return;
        }
        make_folder(target);
        std::vector<std::pair<std::string, fs::directory_entry>> found;
        if (!entries(path, &found)) return;
        const auto below = [](const std::string& base, const std::string& name) {
            return base.empty() ? name : base + "\\" + name;
        };
        size_t matched = 0;
        for (const auto& [name, entry] : found) {
            if (!entry.is_regular_file(code) || !pattern_matches(parts.back().c_str(), name.c_str())) continue;
            copy(entry.path(), below(source_folder, name), below(target, name));
            matched++;
        }
        if (matched == 0) error("no file matches '" + join(parts, parts.size()) + "'");
    }

    void handle(const std::string& text) {
        if (text.empty() || text[0] == ';') return;
        if (text.size() < 2 || text[1] != '=' || (text[0] != 's' && text[0] != 'd' && text[0] != 'f' && text[0] != 'r')) {
            emit(text);
            return;
        }
        const std::string value = text.substr(2);
        if (text[0] == 's') return;
        if (text[0] == 'd') {
            std::vector<std::string> parts;
            if (name_parts(value, &parts)) {
                for (size_t i = 1; i <= parts.size(); i++) folders_made.insert(lower(join(parts, i)));
            }
            emit(text);
            return;
        }
        std::string source, destination, why;
        bool has_destination = false;
        if (!product_split_names(value, &source, &destination, &has_destination, &why)) {
            error(why);
            return;
        }
        std::vector<std::string> parts;
        if (!name_parts(source, &parts)) {
            error("'" + source + "' is not a name inside the product folder");
            return;
        }
        std::error_code code;
        if (text[0] == 'r') {
            fs::path path = host_path(root, parts);
            if (!fs::is_directory(path, code)) {
                error("no folder '" + source + "' in the product folder");
                return;
            }
            std::string target = target_folder(has_destination ? destination : source);
            folder(path, source, target);
            return;
        }
        if (parts.back().find_first_of("*?") != std::string::npos) {
            pattern(parts, destination, has_destination);
            return;
        }
        fs::path path = host_path(root, parts);
        if (fs::is_directory(path, code)) {
            error("'" + source + "' is a folder; take every file below it with \"r=" + source + "\"");
            return;
        }
        if (!fs::is_regular_file(path, code)) {
            error("no file '" + source + "' in the product folder");
            return;
        }
        uint64_t size = fs::file_size(path, code);
        if (code) {
            error("cannot read the size of '" + source + "': " + code.message());
            return;
        }
        // The installer copies into folders that exist: the destination's folder is made first.
        const std::string& target = has_destination ? destination : source;
        if (size_t cut = target.rfind('\\'); cut != std::string::npos) make_folder(target.substr(0, cut));
        emit(text);
        out->size += size;
        if (sources_taken.insert(source).second) out->sources.push_back({path.string(), source, size});
    }
};

} // namespace

std::string product_error_text(const product_error& error, const char* kind) {
    std::string place = error.file.empty() ? "instdb" : error.file;
    if (!error.file.empty() && error.line > 0) place += ":" + std::to_string(error.line);
    if (!error.file.empty() && error.line > 0 && error.column > 0) place += ":" + std::to_string(error.column);
    return place + ": " + kind + ": " + error.message;
}

bool product_text_is_utf8(const std::string& bytes) {
    bool high = false;
    for (size_t at = 0; at < bytes.size();) {
        uint32_t code_point;
        size_t length = utf8_decode(bytes, at, &code_point);
        if (length == 0) return false;
        high |= length > 1;
        at += length;
    }
    return high;
}

bool product_text_to_1252(const std::string& bytes, const std::string& file, std::string* text,
                          product_error* error) {
    if (!product_text_is_utf8(bytes)) {
        *text = bytes;
        return true;
    }
    text->clear();
    size_t at = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    int line = 1, column = 1;
    while (at < bytes.size()) {
        uint32_t code_point = 0;
        size_t length = utf8_decode(bytes, at, &code_point);
        int byte = byte_1252(code_point);
        if (byte < 0) {
            char name[16];
            snprintf(name, sizeof name, "U+%04X", unsigned(code_point));
            *error = {file, line, column,
                      std::string("the character ") + bytes.substr(at, length) + " (" + name +
                          ") cannot be written in Windows-1252, the installer's character set"};
            return false;
        }
        *text += char(byte);
        at += length;
        if (code_point == '\n') {
            line++;
            column = 1;
        } else {
            column++;
        }
    }
    return true;
}

std::string product_text_from_1252(const std::string& text) {
    std::string out;
    for (char c : text) {
        uint8_t byte = uint8_t(c);
        if (byte >= 0x80 && byte < 0xA0 && HIGH_CONTROLS[byte - 0x80])
            put_utf8(out, HIGH_CONTROLS[byte - 0x80]);
        else
            put_utf8(out, byte);
    }
    return out;
}

bool product_split_names(const std::string& text, std::string* source, std::string* destination,
                         bool* has_destination, std::string* error) {
    size_t p = text.find_first_not_of(" \t");
    *has_destination = false;
    source->clear();
    destination->clear();
    if (p == std::string::npos) {
        *error = "no file named";
        return false;
    }
    if (text[p] == '"') {
        size_t close = text.find('"', p + 1);
        if (close == std::string::npos) {
            *error = "the quote before '" + text.substr(p + 1) + "' is not closed";
            return false;
        }
        *source = text.substr(p + 1, close - p - 1);
        p = close + 1;
    } else {
        size_t space = text.find(' ', p);
        *source = text.substr(p, space == std::string::npos ? std::string::npos : space - p);
        p = space == std::string::npos ? text.size() : space;
    }
    if (source->empty()) {
        *error = "no file named";
        return false;
    }
    p = text.find_first_not_of(" \t", p);
    if (p == std::string::npos) return true;
    *has_destination = true;
    if (text[p] != '"') {
        *destination = text.substr(p);
        return true;
    }
    size_t close = text.find('"', p + 1);
    if (close == std::string::npos) {
        *error = "the quote before '" + text.substr(p + 1) + "' is not closed";
        return false;
    }
    *destination = text.substr(p + 1, close - p - 1);
    return true;
}

bool product_expand_list(const std::string& root, const std::string& file, const std::string& text,
                         list_expansion* out, std::vector<product_error>* errors) {
    size_t errors_before = errors->size();
    expander e{root, file, out, errors, {}, {}, 0};
    out->lines.clear();
    out->lines.push_back({"", file, 0});
    std::string given_size;
    int given_line = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        e.line++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A NUL byte would cut a name where the file system reads it, so that a folder line
        // names another folder than the list shows (and a walk of it may never end).
        if (line.find('\0') != std::string::npos) {
            errors->push_back({file, e.line, int(line.find('\0')) + 1, "the line holds a NUL byte"});
            continue;
        }
        if (line.rfind("s=", 0) == 0) {
            given_size = line.substr(2);
            given_line = e.line;
        }
        e.handle(line);
    }
    out->lines[0] = {"s=" + std::to_string(out->size), file, given_line};
    // A size written by hand that differs from the files' is replaced, and said so: it is the
    // mistake that fills a disk halfway through the copy.
    if (given_line && strtoull(given_size.c_str(), nullptr, 10) != out->size)
        out->warnings.push_back({file, given_line, 0,
                                 "s=" + given_size + " replaced by the files' real size, " +
                                     std::to_string(out->size) + " bytes"});
    return errors->size() == errors_before;
}

std::string product_list_text(const std::vector<list_line>& lines) {
    std::string text;
    for (const list_line& line : lines) text += line.text + "\r\n";
    return text;
}
