// A registry file of a Wine prefix held in memory (see wine_registry.h). The parser reads the
// text line by line with every length checked; keys are kept as the text they were read from
// until they change, so that what other programs wrote goes back unchanged.
#include "platform/wine_registry.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_buffer.h"
#include "platform/windows_1252.h"

namespace {

const char SIGNATURE[] = "WINE REGISTRY Version 2";
const char ARCH_64[] = "#arch=win64";
// Seconds from 1601, where Windows file times start, to 1970.
constexpr int64_t FILETIME_TO_UNIX = 11644473600LL;


void put_format(text_buffer* b, const char* format, ...) {
    char text[64];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length > 0) text_put(b, text, size_t(length) < sizeof text ? size_t(length) : sizeof text - 1);
}

// Takes the text out of a buffer: the caller owns it; null when it failed.
char* take(text_buffer* b) {
    if (b->failed) {
        free(b->data);
        return nullptr;
    }
    if (!b->data) text_put(b, "", 0);
    if (b->failed) return nullptr;
    return b->data;
}


// Appends a code point as UTF-8. Lone surrogates, which UTF-16 text may hold, get their
// three-byte form so that they survive the way back.
void put_code(text_buffer* b, uint32_t code) {
    char bytes[4];
    size_t count;
    if (code < 0x80) {
        bytes[0] = char(code);
        count = 1;
    } else if (code < 0x800) {
        bytes[0] = char(0xC0 | code >> 6);
        bytes[1] = char(0x80 | (code & 0x3F));
        count = 2;
    } else if (code < 0x10000) {
        bytes[0] = char(0xE0 | code >> 12);
        bytes[1] = char(0x80 | (code >> 6 & 0x3F));
        bytes[2] = char(0x80 | (code & 0x3F));
        count = 3;
    } else {
        bytes[0] = char(0xF0 | code >> 18);
        bytes[1] = char(0x80 | (code >> 12 & 0x3F));
        bytes[2] = char(0x80 | (code >> 6 & 0x3F));
        bytes[3] = char(0x80 | (code & 0x3F));
        count = 4;
    }
    text_put(b, bytes, count);
}

// Reads one code point of the UTF-8 kept here, lone surrogates included; a byte that starts
// no sequence stands for itself. Advances `*at`.
uint32_t next_code(const char** at, const char* end) {
    uint32_t code;
    size_t taken = utf8_decode(*at, size_t(end - *at), &code);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(*at);
    if (taken == 0 && end - *at >= 3 && bytes[0] == 0xED && (bytes[1] & 0xE0) == 0xA0 &&
        (bytes[2] & 0xC0) == 0x80) {
        code = uint32_t(0xD000 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F));
        taken = 3;
    }
    if (taken == 0) {
        code = bytes[0];
        taken = 1;
    }
    *at += taken;
    return code;
}

char* fold_text(const char* text) {
    text_buffer b = {};
    const char* end = text + strlen(text);
    while (text < end) put_code(&b, cp1252_fold(next_code(&text, end)));
    return take(&b);
}

// Writes text in the file's escaped form: characters outside printable ASCII as "\x" with the
// UTF-16 unit in hexadecimal (four digits when a hexadecimal digit follows, so that it is not
// taken in), the usual control escapes, and a backslash before "\" and the two characters of
// `quotes`.
void put_escaped(text_buffer* b, const char* text, const char* quotes) {
    static const char CONTROLS[] = "0......abtnvfr.............e....";
    const char* end = text + strlen(text);
    uint16_t units[2];
    while (text < end) {
        uint32_t code = next_code(&text, end);
        size_t count = 1;
        units[0] = uint16_t(code);
        if (code >= 0x10000) {
            units[0] = uint16_t(0xD800 + ((code - 0x10000) >> 10));
            units[1] = uint16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
            count = 2;
        }
        for (size_t i = 0; i < count; i++) {
            uint32_t unit = units[i];
            if (unit >= 32 && unit < 127) {
                if (unit == '\\' || unit == uint32_t(quotes[0]) || unit == uint32_t(quotes[1]))
                    text_put(b, "\\", 1);
                char c = char(unit);
                text_put(b, &c, 1);
            } else if (unit < 32 && CONTROLS[unit] != '.') {
                char escape[2] = {'\\', CONTROLS[unit]};
                text_put(b, escape, 2);
            } else {
                bool digit_follows = i + 1 == count && text < end &&
                                     ((*text >= '0' && *text <= '9') ||
                                      (*text >= 'a' && *text <= 'f') ||
                                      (*text >= 'A' && *text <= 'F'));
                put_format(b, digit_follows ? "\\x%04x" : "\\x%x", unit);
            }
        }
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads escaped text up to the unescaped `terminator` into `out` as UTF-8; `*at` ends after
// the terminator. False when the line ends first or holds bytes that are not UTF-8.
bool parse_escaped(const char** at, const char* end, char terminator, text_buffer* out) {
    const char* c = *at;
    uint32_t high = 0;  // a high surrogate waiting for its partner
    auto emit = [&](uint32_t unit) {
        if (high && unit >= 0xDC00 && unit < 0xE000) {
            put_code(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            high = 0;
            return;
        }
        if (high) put_code(out, high);
        high = 0;
        if (unit >= 0xD800 && unit < 0xDC00)
            high = unit;
        else
            put_code(out, unit);
    };
    while (c < end && *c != terminator) {
        if (*c == '\n') return false;
        if (*c != '\\') {
            uint32_t code;
            size_t taken = utf8_decode(c, size_t(end - c), &code);
            if (taken == 0) return false;
            emit(code);
            c += taken;
            continue;
        }
        if (++c == end) return false;
        char e = *c++;
        uint32_t unit;
        switch (e) {
        case 'a': unit = 7; break;
        case 'b': unit = 8; break;
        case 'e': unit = 27; break;
        case 'f': unit = 12; break;
        case 'n': unit = 10; break;
        case 'r': unit = 13; break;
        case 't': unit = 9; break;
        case 'v': unit = 11; break;
        case 'x':
            unit = 0;
            if (c == end || hex_digit(*c) < 0) {
                unit = 'x';
                break;
            }
            for (int i = 0; i < 4 && c < end && hex_digit(*c) >= 0; i++) unit = unit * 16 + uint32_t(hex_digit(*c++));
            break;
        default:
            if (e >= '0' && e <= '7') {
                unit = uint32_t(e - '0');
                for (int i = 0; i < 2 && c < end && *c >= '0' && *c <= '7'; i++) unit = unit * 8 + uint32_t(*c++ - '0');
            } else if (e == '\n') {
                return false;
            } else {
                uint32_t code;
                size_t taken = utf8_decode(c - 1, size_t(end - c + 1), &code);
                if (taken == 0) return false;
                c += taken - 1;
                unit = code;
            }
        }
        emit(unit);
    }
    if (c == end) return false;
    if (high) put_code(out, high);
    *at = c + 1;
    return !out->failed;
}

void free_values(winereg_value* value) {
    while (value) {
        winereg_value* next = value->next;
        free(value->name);
        free(value->text);
        free(value);
        value = next;
    }
}

void free_key(winereg_key* key) {
    free_values(key->values);
    free(key->path);
    free(key->folded);
    free(key->text);
    free(key->extra);
    free(key);
}

// Builds a key entry for `path`; null when memory runs out.
winereg_key* new_key(const char* path) {
    winereg_key* key = static_cast<winereg_key*>(calloc(1, sizeof(winereg_key)));
    if (!key) return nullptr;
    key->path = text_copy_range(path, strlen(path));
    key->folded = key->path ? fold_text(path) : nullptr;
    if (!key->folded) {
        free_key(key);
        return nullptr;
    }
    return key;
}

bool valid_path(const char* path) {
    if (!*path) return false;
    int depth = 1;
    for (const char* c = path; *c; c++) {
        if (*c != '\\') continue;
        if (c == path || c[1] == '\\' || c[1] == 0) return false;
        if (++depth > WINEREG_MAX_DEPTH) return false;
    }
    return true;
}

struct parser {
    const char* text;
    const char* end;
    const char* line;       // start of the current line
    const char* line_end;   // its "\n" or the end of the text
    int number;
    char* error;
    size_t error_size;
};

int fail(parser* p, const char* format, ...) {
    char reason[120];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(reason, sizeof reason, format, arguments);
    va_end(arguments);
    snprintf(p->error, p->error_size, "line %d: %s", p->number, reason);
    return -1;
}

// Moves to the next line; false at the end of the text.
bool next_line(parser* p) {
    if (p->line_end >= p->end) return false;
    p->line = p->line_end + 1;
    if (p->line >= p->end) return false;
    const char* newline = static_cast<const char*>(memchr(p->line, '\n', size_t(p->end - p->line)));
    p->line_end = newline ? newline : p->end;
    p->number++;
    return true;
}

// Checks the data of a value (after "="): a string, a number or bytes, the bytes possibly
// continued on further lines ending in "\". Leaves the parser on the value's last line.
// Whether the text from `at` to `end` starts with `word`.
bool starts(const char* at, const char* end, const char* word) {
    size_t length = strlen(word);
    return size_t(end - at) >= length && memcmp(at, word, length) == 0;
}

int check_data(parser* p, const char* data) {
    const char* end = p->line_end;
    if (data == end) return fail(p, "value without data");
    if (*data == '"' || starts(data, end, "str(")) {
        if (*data == 's') {
            const char* close = static_cast<const char*>(memchr(data, ')', size_t(end - data)));
            if (!close || close + 2 > end || close[1] != ':') return fail(p, "bad string kind");
            data = close + 2;
        }
        if (data == end || *data != '"') return fail(p, "string without quotes");
        data++;
        text_buffer ignored = {};
        bool ok = parse_escaped(&data, end, '"', &ignored);
        free(ignored.data);
        if (!ok) return fail(p, "unterminated or malformed string");
        if (data != end) return fail(p, "text after a string");
        return 0;
    }
    if (starts(data, end, "dword:")) {
        data += 6;
        if (end - data != 8) return fail(p, "dword is not eight hexadecimal digits");
        for (; data < end; data++)
            if (hex_digit(*data) < 0) return fail(p, "dword is not eight hexadecimal digits");
        return 0;
    }
    if (!starts(data, end, "hex")) return fail(p, "unknown value kind");
    data += 3;
    if (data < end && *data == '(') {
        const char* c = data + 1;
        while (c < end && hex_digit(*c) >= 0) c++;
        if (c == data + 1 || c == end || *c != ')') return fail(p, "bad value kind");
        data = c + 1;
    }
    if (data == end || *data != ':') return fail(p, "bad binary value");
    data++;
    for (;;) {
        while (data < end && (*data == ' ' || *data == '\t')) data++;
        if (data == end) return 0;
        if (*data == '\\' && data + 1 == end) {
            // A continued line goes on with bytes: an empty one would take in whatever line
            // is written after the value.
            if (!next_line(p)) return fail(p, "binary value cut off");
            data = p->line;
            end = p->line_end;
            while (data < end && (*data == ' ' || *data == '\t')) data++;
            if (data == end) return fail(p, "binary value continued on an empty line");
            continue;
        }
        if (end - data < 2 || hex_digit(data[0]) < 0 || hex_digit(data[1]) < 0)
            return fail(p, "bad byte in binary value");
        data += 2;
        if (data < end && *data == ',') data++;
    }
}

// Reads one key (its line and the lines up to the next key) into a new entry.
int parse_key(parser* p, winereg_key** out) {
    const char* c = p->line + 1;
    text_buffer path = {};
    if (!parse_escaped(&c, p->line_end, ']', &path)) {
        free(path.data);
        return fail(p, path.failed ? "out of memory" : "malformed key name");
    }
    char* name = take(&path);
    if (!name) return fail(p, "out of memory");
    bool valid = valid_path(name);
    winereg_key* key = valid ? new_key(name) : nullptr;
    free(name);
    if (!valid) return fail(p, "malformed key path");
    if (!key) return fail(p, "out of memory");
    while (c < p->line_end && (*c == ' ' || *c == '\t' || (*c >= '0' && *c <= '9'))) c++;
    if (c != p->line_end) {
        free_key(key);
        return fail(p, "text after the key name");
    }
    const char* start = p->line;
    text_buffer extra = {};
    winereg_value** tail = &key->values;
    while (p->line_end < p->end && p->line_end + 1 < p->end && p->line_end[1] != '[') {
        next_line(p);
        const char* line = p->line;
        if (line == p->line_end) continue;
        if (*line == '#') {
            if (starts(line, p->line_end, "#time=")) continue;
            if (size_t(p->line_end - line) == 5 && starts(line, p->line_end, "#link")) key->link = true;
            text_put(&extra, line, size_t(p->line_end - line));
            text_put(&extra, "\n", 1);
            continue;
        }
        if (*line != '"' && *line != '@') {
            free(extra.data);
            free_key(key);
            return fail(p, "neither a value nor a key");
        }
        text_buffer value_name = {};
        const char* data = line + 1;
        if (*line == '"' && !parse_escaped(&data, p->line_end, '"', &value_name)) {
            free(value_name.data);
            free(extra.data);
            free_key(key);
            return fail(p, "malformed value name");
        }
        char* value_text = take(&value_name);
        int checked = value_text && data < p->line_end && *data == '=' ? check_data(p, data + 1)
                                                                      : fail(p, "value without =");
        winereg_value* value = checked == 0 && value_text
                                   ? static_cast<winereg_value*>(calloc(1, sizeof(winereg_value)))
                                   : nullptr;
        if (value) {
            value->name = value_text;
            // With its line end even at the end of the file, for a key rebuilt around it.
            size_t length = size_t(p->line_end - line);
            value->text = static_cast<char*>(malloc(length + 2));
            if (value->text) {
                memcpy(value->text, line, length);
                memcpy(value->text + length, "\n", 2);
            }
        }
        if (!value || !value->text) {
            if (value) free_values(value); else free(value_text);
            free(extra.data);
            free_key(key);
            return checked == 0 ? fail(p, "out of memory") : -1;
        }
        *tail = value;
        tail = &value->next;
    }
    size_t length = size_t(p->line_end - start) + (p->line_end < p->end ? 1 : 0);
    key->text = text_copy_range(start, length);
    key->extra = extra.length ? take(&extra) : (free(extra.data), nullptr);
    if (!key->text) {
        free_key(key);
        return fail(p, "out of memory");
    }
    *out = key;
    return 0;
}

// Compares two folded paths in the order Wine writes keys: name by name, a parent before its
// children.
int compare_paths(const char* a, const char* b) {
    for (;; a++, b++) {
        unsigned char x = *a == '\\' ? 1 : static_cast<unsigned char>(*a);
        unsigned char y = *b == '\\' ? 1 : static_cast<unsigned char>(*b);
        if (x != y || !x) return int(x) - int(y);
    }
}

// Whether folded `path` lies below folded `parent` ("" holds everything).
bool is_below(const char* path, const char* parent, size_t parent_length) {
    if (parent_length == 0) return true;
    return strncmp(path, parent, parent_length) == 0 && path[parent_length] == '\\';
}

winereg_key* find_folded(winereg* file, const char* folded) {
    for (winereg_key* key = file->keys; key; key = key->next)
        if (strcmp(key->folded, folded) == 0) return key;
    return nullptr;
}

bool exists_folded(winereg* file, const char* folded) {
    size_t length = strlen(folded);
    if (length == 0) return true;
    for (winereg_key* key = file->keys; key; key = key->next)
        if (strcmp(key->folded, folded) == 0 || is_below(key->folded, folded, length)) return true;
    return false;
}

// Marks a key as changed: from now on it is written from its parts.
void touch(winereg_key* key) {
    free(key->text);
    key->text = nullptr;
}

// Writes the value's line: "name"=data with the name escaped ("@" for the default value).
char* value_line(const char* name, const char* data_prefix, const char* data, const char* tail) {
    text_buffer b = {};
    if (*name) {
        text_put(&b, "\"", 1);
        put_escaped(&b, name, "\"\"");
        text_put(&b, "\"=", 2);
    } else {
        text_put(&b, "@=", 2);
    }
    text_put_string(&b, data_prefix);
    put_escaped(&b, data, "\"\"");
    text_put_string(&b, tail);
    return take(&b);
}

} // namespace

int winereg_parse(const char* text, size_t length, winereg* out, char* error, size_t error_size) {
    out->header = nullptr;
    out->keys = nullptr;
    if (error_size) error[0] = 0;
    parser p = {text, text + length, text, text, 1, error, error_size};
    // The kept lines are written back as C strings: a NUL byte (which Wine never writes) would
    // cut them.
    if (const char* nul = static_cast<const char*>(memchr(text, 0, length))) {
        for (const char* c = text; c < nul; c++) p.number += *c == '\n';
        return fail(&p, "NUL byte");
    }
    const char* newline = static_cast<const char*>(memchr(text, '\n', length));
    p.line_end = newline ? newline : p.end;
    size_t signature = sizeof SIGNATURE - 1;
    if (size_t(p.line_end - text) < signature || memcmp(text, SIGNATURE, signature) != 0)
        return fail(&p, "not a Wine registry file");
    while (p.line_end + 1 < p.end && p.line_end[1] != '[') next_line(&p);
    size_t header_length = p.line_end < p.end ? size_t(p.line_end + 1 - text) : length;
    out->header = text_copy_range(text, header_length);
    if (!out->header) return fail(&p, "out of memory");
    winereg_key** tail = &out->keys;
    while (next_line(&p)) {
        winereg_key* key = nullptr;
        if (parse_key(&p, &key) != 0) {
            winereg_free(out);
            return -1;
        }
        *tail = key;
        tail = &key->next;
    }
    return 0;
}

int winereg_new(winereg* out, const char* relative_to, bool win64) {
    out->keys = nullptr;
    text_buffer b = {};
    text_put_string(&b, SIGNATURE);
    text_put_string(&b, "\n;; All keys relative to ");
    put_escaped(&b, relative_to, "\0\0");
    text_put_string(&b, "\n\n");
    if (win64) {
        text_put_string(&b, ARCH_64);
        text_put_string(&b, "\n");
    }
    out->header = take(&b);
    return out->header ? 0 : -1;
}

char* winereg_write(const winereg* file, int64_t unix_seconds, long nanoseconds, size_t* length) {
    text_buffer b = {};
    text_put_string(&b, file->header ? file->header : "");
    uint64_t filetime = uint64_t(unix_seconds + FILETIME_TO_UNIX) * 10000000u +
                        uint64_t(nanoseconds / 100);
    for (const winereg_key* key = file->keys; key; key = key->next) {
        // Keys are separated by one empty line.
        if (b.length && b.data[b.length - 1] != '\n') text_put(&b, "\n", 1);
        if (b.length > 1 && b.data[b.length - 2] != '\n') text_put(&b, "\n", 1);
        if (key->text) {
            text_put_string(&b, key->text);
            continue;
        }
        text_put(&b, "[", 1);
        put_escaped(&b, key->path, "[]");
        put_format(&b, "] %lld\n#time=%llx\n", static_cast<long long>(unix_seconds),
                   static_cast<unsigned long long>(filetime));
        if (key->extra) text_put_string(&b, key->extra);
        for (const winereg_value* value = key->values; value; value = value->next)
            text_put_string(&b, value->text);
    }
    // The file ends with its last value's line, as Wine writes it, whichever key came last in
    // the file that was read: a key that was followed by others keeps its empty line.
    while (b.length > 1 && b.data[b.length - 1] == '\n' && b.data[b.length - 2] == '\n' &&
           b.length > strlen(file->header ? file->header : ""))
        b.data[--b.length] = 0;
    char* text = take(&b);
    if (text) *length = b.length;
    return text;
}

void winereg_free(winereg* file) {
    winereg_key* key = file->keys;
    while (key) {
        winereg_key* next = key->next;
        free_key(key);
        key = next;
    }
    free(file->header);
    file->header = nullptr;
    file->keys = nullptr;
}

bool winereg_is_win64(const winereg* file) {
    const char* found = file->header ? strstr(file->header, ARCH_64) : nullptr;
    return found && (found == file->header || found[-1] == '\n') &&
           (found[sizeof ARCH_64 - 1] == '\n' || found[sizeof ARCH_64 - 1] == 0);
}

winereg_key* winereg_find(winereg* file, const char* path) {
    char* folded = fold_text(path);
    winereg_key* key = folded ? find_folded(file, folded) : nullptr;
    free(folded);
    return key;
}

bool winereg_exists(winereg* file, const char* path) {
    char* folded = fold_text(path);
    bool exists = folded && exists_folded(file, folded);
    free(folded);
    return exists;
}

winereg_key* winereg_create(winereg* file, const char* path, int* created) {
    if (!valid_path(path)) return nullptr;
    char* folded = fold_text(path);
    if (!folded) return nullptr;
    winereg_key* key = find_folded(file, folded);
    bool existed = key || exists_folded(file, folded);
    free(folded);
    if (!key) {
        key = new_key(path);
        if (!key) return nullptr;
        touch(key);
        winereg_key** place = &file->keys;
        while (*place && compare_paths((*place)->folded, key->folded) < 0) place = &(*place)->next;
        key->next = *place;
        *place = key;
    }
    if (created) *created = existed ? 0 : 1;
    return key;
}

int winereg_remove(winereg* file, winereg_key* key) {
    // The parent stays a key: it gets an entry of its own when nothing else holds it up.
    const char* slash = strrchr(key->path, '\\');
    char* parent = slash ? text_copy_range(key->path, size_t(slash - key->path)) : nullptr;
    if (slash && !parent) return -1;
    winereg_key** place = &file->keys;
    while (*place != key) place = &(*place)->next;
    *place = key->next;
    int result = 0;
    if (parent && !winereg_exists(file, parent) && !winereg_create(file, parent, nullptr)) {
        key->next = *place;
        *place = key;
        result = -1;
    }
    free(parent);
    if (result == 0) free_key(key);
    return result;
}

int winereg_subkey(winereg* file, const char* path, int index, char* out, size_t size) {
    char* folded = fold_text(path);
    if (!folded) return -1;
    size_t length = strlen(folded);
    size_t skip = length ? length + 1 : 0;
    int seen = 0;
    int result = -1;
    for (winereg_key* key = file->keys; key && result == -1; key = key->next) {
        if (!is_below(key->folded, folded, length)) continue;
        // The first entry that names this child (the entries of one subtree need not be
        // together, so earlier entries are checked for the same name).
        const char* child = key->folded + skip;
        size_t child_length = strcspn(child, "\\");
        bool repeated = false;
        for (winereg_key* earlier = file->keys; earlier != key && !repeated; earlier = earlier->next)
            repeated = is_below(earlier->folded, folded, length) &&
                       strncmp(earlier->folded + skip, child, child_length) == 0 &&
                       (earlier->folded[skip + child_length] == 0 ||
                        earlier->folded[skip + child_length] == '\\');
        if (repeated || seen++ != index) continue;
        // The name with its own letter case: the original path has the same structure.
        const char* original = key->path;
        for (const char* c = folded; length && *c; c++)
            if (*c == '\\') original = strchr(original, '\\') + 1;
        if (length) original = strchr(original, '\\') + 1;
        size_t original_length = strcspn(original, "\\");
        if (original_length >= size) {
            result = -2;
            break;
        }
        memcpy(out, original, original_length);
        out[original_length] = 0;
        result = 0;
    }
    free(folded);
    return result;
}

int winereg_resolve(winereg* file, const char* path, char* out, size_t size) {
    char current[1024];
    if (strlen(path) >= sizeof current) return -1;
    strcpy(current, path);
    // Each link shortens nothing, so a loop of links is cut off after a few turns.
    for (int turn = 0; turn < 16; turn++) {
        winereg_key* link = nullptr;
        size_t link_length = 0;
        for (size_t i = 0; current[i] && !link; i++) {
            if (current[i + 1] != '\\' && current[i + 1] != 0) continue;
            char saved = current[i + 1];
            current[i + 1] = 0;
            winereg_key* key = winereg_find(file, current);
            current[i + 1] = saved;
            if (key && key->link) {
                link = key;
                link_length = i + 1;
            }
        }
        if (!link) break;
        // The target is REG_LINK data: UTF-16 "\Registry\Machine\<path>".
        winereg_value* value = winereg_get(link, "SymbolicLinkValue");
        const char* data = value ? strchr(value->text, ':') : nullptr;
        if (!data) return -1;
        text_buffer target = {};
        int low = -1;
        for (const char* c = data + 1; *c; c++) {
            if (hex_digit(c[0]) < 0 || hex_digit(c[1]) < 0) continue;
            int byte = hex_digit(c[0]) * 16 + hex_digit(c[1]);
            c++;
            if (low < 0) {
                low = byte;
                continue;
            }
            put_code(&target, uint32_t(byte << 8 | low));
            low = -1;
        }
        char* text = take(&target);
        if (!text) return -1;
        const char* prefix = "\\registry\\machine\\";
        char* folded = fold_text(text);
        bool ok = folded && strncmp(folded, prefix, strlen(prefix)) == 0;
        free(folded);
        char next[sizeof current];
        int written = ok ? snprintf(next, sizeof next, "%s%s", text + strlen(prefix),
                                    current + link_length)
                         : -1;
        free(text);
        if (written < 0 || size_t(written) >= sizeof next) return -1;
        strcpy(current, next);
    }
    if (strlen(current) >= size) return -1;
    strcpy(out, current);
    return 0;
}

winereg_value* winereg_get(winereg_key* key, const char* name) {
    char* folded = fold_text(name);
    winereg_value* found = nullptr;
    for (winereg_value* value = key->values; value && folded && !found; value = value->next) {
        char* other = fold_text(value->name);
        if (other && strcmp(other, folded) == 0) found = value;
        free(other);
    }
    free(folded);
    return found;
}

int winereg_string(const winereg_value* value, int* kind, char** out) {
    // The data follows the name's closing quote (or "@") and "=".
    const char* data = value->text;
    if (*data == '"') {
        data++;
        text_buffer ignored = {};
        parse_escaped(&data, data + strlen(data), '"', &ignored);
        free(ignored.data);
    } else {
        data++;
    }
    data++;
    *kind = WINEREG_SZ;
    if (strncmp(data, "str(", 4) == 0) {
        *kind = int(strtol(data + 4, nullptr, 16));
        data = strchr(data, ':') + 1;
    }
    if (*data != '"') return -1;
    data++;
    text_buffer text = {};
    bool ok = parse_escaped(&data, data + strlen(data), '"', &text);
    if (!ok) {
        free(text.data);
        return -1;
    }
    *out = take(&text);
    return *out ? 0 : -2;
}

int winereg_set_string(winereg_key* key, const char* name, const char* data) {
    char* text = value_line(name, "\"", data, "\"\n");
    char* name_copy = text ? text_copy_range(name, strlen(name)) : nullptr;
    if (!name_copy) {
        free(text);
        return -1;
    }
    touch(key);
    winereg_value* value = winereg_get(key, name);
    if (value) {
        free(value->text);
        free(value->name);
    } else {
        value = static_cast<winereg_value*>(calloc(1, sizeof(winereg_value)));
        if (!value) {
            free(text);
            free(name_copy);
            return -1;
        }
        // Wine keeps values sorted by name; a new one goes to its place.
        char* folded = fold_text(name);
        winereg_value** place = &key->values;
        while (folded && *place) {
            char* other = fold_text((*place)->name);
            bool before = other && strcmp(other, folded) < 0;
            free(other);
            if (!before) break;
            place = &(*place)->next;
        }
        free(folded);
        value->next = *place;
        *place = value;
    }
    value->name = name_copy;
    value->text = text;
    return 0;
}

int winereg_unset(winereg_key* key, const char* name) {
    winereg_value* value = winereg_get(key, name);
    if (!value) return -1;
    touch(key);
    winereg_value** place = &key->values;
    while (*place != value) place = &(*place)->next;
    *place = value->next;
    value->next = nullptr;
    free_values(value);
    return 0;
}
