// A registry held in memory in the shape of its REGEDIT4 text file (see registry_file.h). The
// parser reads the text line by line with every length checked; the writer produces text that
// the parser reads back to the same keys and values.
#include "platform/registry_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/text_buffer.h"

namespace {

// The first line must equal this exactly, letter case included; only its trailing blanks are
// dropped before the comparison.
const char SIGNATURE[] = "REGEDIT4";



void free_value(regfile_value* value) {
    free(value->name);
    free(value->data);
    free(value);
}

// Declared ahead because free_keys and free_key call each other.
void free_key(regfile_key* key);

// Frees a list of sibling keys with everything below them.
void free_keys(regfile_key* key) {
    while (key) {
        regfile_key* next = key->next;
        free_key(key);
        key = next;
    }
}

// Recursion is bounded by REGFILE_MAX_DEPTH, which the parser and regfile_create enforce.
void free_key(regfile_key* key) {
    free_keys(key->children);
    regfile_value* value = key->values;
    while (value) {
        regfile_value* next = value->next;
        free_value(value);
        value = next;
    }
    free(key->name);
    free(key);
}

// Returns the first sibling whose whole name matches without regard to ASCII case; walk adds a key
// only after this finds none, so the siblings it builds never share a name.
regfile_key* find_in(regfile_key* list, const char* name, size_t length) {
    for (; list; list = list->next)
        if (ascii_equal_nocase(list->name, strlen(list->name), name, length)) return list;
    return nullptr;
}

// Links the new key at the tail so that children keep the order they were added in; calloc leaves
// its children, values and next null.
regfile_key* append_key(regfile_key** list, regfile_key* parent, const char* name, size_t length) {
    regfile_key* key = static_cast<regfile_key*>(calloc(1, sizeof *key));
    if (!key) return nullptr;
    key->name = text_copy_range(name, length);
    if (!key->name) {
        free(key);
        return nullptr;
    }
    key->parent = parent;
    while (*list) list = &(*list)->next;
    *list = key;
    return key;
}

// Whether a path below a root has no empty name (so no leading, doubled or trailing
// backslash) and is not deeper than Windows allows.
bool path_well_formed(const char* path, size_t length) {
    // The empty path names the root itself. For "A\B" depth goes from 1 to 2 at the backslash; the
    // loop stops one short of the end because a trailing backslash is already refused.
    if (length == 0) return true;
    int depth = 1;
    if (path[0] == '\\' || path[length - 1] == '\\') return false;
    for (size_t i = 0; i + 1 < length; i++) {
        if (path[i] != '\\') continue;
        if (path[i + 1] == '\\' || ++depth > REGFILE_MAX_DEPTH) return false;
    }
    return true;
}

// Follows (and with `create`, builds) the keys named by a well-formed path below a root.
regfile_key* walk(regfile* file, const char* root, size_t root_length, const char* path,
                  size_t length, bool create, int* created) {
    if (created) *created = 0;
    if (root_length == 0 || !path_well_formed(path, length)) return nullptr;
    regfile_key** list = &file->roots;
    regfile_key* parent = nullptr;
    regfile_key* key = nullptr;
    const char* name = root;
    size_t name_length = root_length;
    size_t next = 0;
    // Each turn looks up one name in `list`, starting with the root name in file->roots, and
    // `next` is the index just past the name taken. For "Software\X" (10 bytes) the names are
    // "Software" (next becomes 9) and "X" (next becomes 11), and the key is returned once next
    // reaches the length. `created` reports only the last key, not ancestors made on the way.
    for (;;) {
        key = find_in(*list, name, name_length);
        bool made = false;
        if (!key) {
            if (!create) return nullptr;
            key = append_key(list, parent, name, name_length);
            if (!key) return nullptr;
            made = true;
        }
        if (next >= length) {
            if (created) *created = made;
            return key;
        }
        const char* start = path + next;
        const char* stop = static_cast<const char*>(memchr(start, '\\', length - next));
        name = start;
        name_length = stop ? size_t(stop - start) : length - next;
        next += name_length + 1;
        parent = key;
        list = &key->children;
    }
}

// Splits "ROOT\rest" at its first backslash.
void split_root(const char* text, size_t length, size_t* root_length, const char** rest,
                size_t* rest_length, bool* has_separator) {
    // For "HKEY_CURRENT_USER\Software" root_length is 17 and the rest is "Software"; for "ROOT\"
    // the rest is empty with has_separator set, which parse_header refuses.
    const char* stop = static_cast<const char*>(memchr(text, '\\', length));
    *has_separator = stop != nullptr;
    *root_length = stop ? size_t(stop - text) : length;
    *rest = stop ? stop + 1 : text + length;
    *rest_length = length - *root_length - (stop ? 1 : 0);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool starts_nocase(const char* text, size_t length, const char* prefix) {
    size_t prefix_length = strlen(prefix);
    return length >= prefix_length && ascii_equal_nocase(text, prefix_length, prefix, prefix_length);
}

// The state of one parse: `offset` is where the next line starts, `line` counts the lines read so
// far for error messages, and `current` is the key the last header chose, null before the first
// header.
struct parser {
    const char* text;
    size_t length;
    size_t offset;
    int line;
    char* error;
    size_t error_size;
    regfile* file;
    regfile_key* current;
};

int fail(parser* p, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Always returns -1 so that callers can return it directly; it writes "line N: " and then the
// message, cut to error_size, and writes nothing at all when error_size is 0.
int fail(parser* p, const char* format, ...) {
    if (p->error_size == 0) return -1;
    int used = snprintf(p->error, p->error_size, "line %d: ", p->line);
    if (used >= 0 && size_t(used) < p->error_size) {
        va_list args;
        va_start(args, format);
        vsnprintf(p->error + used, p->error_size - size_t(used), format, args);
        va_end(args);
    }
    return -1;
}

// The next line without its line end (LF or CR LF); false at the end of the text.
bool next_line(parser* p, const char** start, size_t* length) {
    if (p->offset >= p->length) return false;
    const char* begin = p->text + p->offset;
    size_t rest = p->length - p->offset;
    const char* newline = static_cast<const char*>(memchr(begin, '\n', rest));
    size_t line_length = newline ? size_t(newline - begin) : rest;
    p->offset += line_length + (newline ? 1 : 0);
    // A CR is dropped only just before the LF or at the end of the text; a CR anywhere else stays
    // in the line.
    if (line_length > 0 && begin[line_length - 1] == '\r') line_length--;
    p->line++;
    *start = begin;
    *length = line_length;
    return true;
}

// Reads the quoted text that starts at line[*position]; only \\ and \" are escapes in REGEDIT4.
int read_quoted(parser* p, const char* line, size_t length, size_t* position, text_buffer* out) {
    // An empty put first, so that the buffer is started even for an empty quoted text; parse_value
    // hands its data on as a C string.
    text_put(out, "", 0);
    // *position is at the opening quote on entry; on success it moves just past the closing one.
    for (size_t i = *position + 1; i < length; i++) {
        char c = line[i];
        if (c == '"') {
            *position = i + 1;
            return out->failed ? fail(p, "out of memory") : 0;
        }
        // An escape keeps only the character after the backslash; any other character there is an
        // error.
        if (c == '\\') {
            if (i + 1 >= length || (line[i + 1] != '\\' && line[i + 1] != '"'))
                return fail(p, "a backslash in a quoted text must be doubled");
            c = line[++i];
        }
        text_put(out, &c, 1);
    }
    return fail(p, "closing quote missing");
}

// Whether the last line of a value's text ends in a backslash, so the next line continues it.
bool continues(const text_buffer* data) {
    // Blanks after the final backslash are allowed; only the end of the data, which is the line
    // last appended, is checked.
    size_t end = data->length;
    while (end > 0 && is_blank(data->data[end - 1])) end--;
    return end > 0 && data->data[end - 1] == '\\';
}

// The text is kept verbatim, continuation backslashes and leading blanks included, with lines
// joined by a bare LF that put_value turns back into CR LF. For "hex:01,\" followed by "02" the
// data is "hex:01,\", LF, "02".
int read_raw(parser* p, const char* raw, size_t length, text_buffer* data) {
    if (length == 0) return fail(p, "value missing after '='");
    if (raw[0] == '-') return fail(p, "value deletions are not stored in the registry file");
    if (!starts_nocase(raw, length, "hex:") && !starts_nocase(raw, length, "hex(") &&
        !starts_nocase(raw, length, "dword:"))
        return fail(p, "unknown kind of value");
    text_put(data, raw, length);
    while (continues(data)) {
        const char* next;
        size_t next_length;
        if (!next_line(p, &next, &next_length))
            return fail(p, "value continues past the end of the file");
        text_put(data, "\n", 1);
        text_put(data, next, next_length);
    }
    return data->failed ? fail(p, "out of memory") : 0;
}

// Fills `name` and `data` for a line that starts with '@' or a quote; blanks are allowed around
// '=', and a value is a string exactly when its first non-blank character after '=' is a quote.
int read_value(parser* p, const char* line, size_t length, text_buffer* name, text_buffer* data,
               bool* is_string) {
    // A value line before any header has no key to go into.
    if (!p->current) return fail(p, "value outside a key");
    size_t i = 0;
    if (line[0] == '@') {
        text_put(name, "", 0);
        i = 1;
    } else if (read_quoted(p, line, length, &i, name) != 0) {
        return -1;
    }
    while (i < length && is_blank(line[i])) i++;
    if (i >= length || line[i] != '=') return fail(p, "'=' missing after the value name");
    i++;
    while (i < length && is_blank(line[i])) i++;
    *is_string = i < length && line[i] == '"';
    if (!*is_string) return read_raw(p, line + i, length - i, data);
    if (read_quoted(p, line, length, &i, data) != 0) return -1;
    while (i < length && is_blank(line[i])) i++;
    return i == length ? 0 : fail(p, "text after the closing quote");
}

// The parsed name and data are freed here because regfile_set keeps copies of them; a name
// repeated within one key replaces the earlier value.
int parse_value(parser* p, const char* line, size_t length) {
    text_buffer name = {};
    text_buffer data = {};
    bool is_string = false;
    int result = read_value(p, line, length, &name, &data, &is_string);
    if (result == 0 && (name.failed || data.failed ||
                        regfile_set(p->current, name.data, data.data, is_string) != 0))
        result = fail(p, "out of memory");
    free(name.data);
    free(data.data);
    return result;
}

// The last ']' on the line closes the name, so "[A]B]" names A]B, and `close` never drops onto the
// '[' at index 0. For "[]" close stays 2 and the empty name fails the root check.
int parse_header(parser* p, const char* line, size_t length) {
    size_t close = length;
    while (close > 1 && line[close - 1] != ']') close--;
    if (close <= 1) return fail(p, "closing bracket missing");
    for (size_t i = close; i < length; i++)
        if (!is_blank(line[i])) return fail(p, "text after the key name");
    const char* name = line + 1;
    size_t name_length = close - 2;
    if (name_length > 0 && name[0] == '-')
        return fail(p, "key deletions are not stored in the registry file");
    size_t root_length, rest_length;
    const char* rest;
    bool separator;
    split_root(name, name_length, &root_length, &rest, &rest_length, &separator);
    if (root_length == 0 || (separator && rest_length == 0) || !path_well_formed(rest, rest_length))
        return fail(p, "empty key name or key nested too deeply");
    // A header that names a key already present selects it again, so its values merge with the
    // earlier ones.
    p->current = walk(p->file, name, root_length, rest, rest_length, true, nullptr);
    return p->current ? 0 : fail(p, "out of memory");
}

// The inverse of read_quoted: each backslash and quote gets a backslash before it.
void put_quoted(text_buffer* out, const char* text) {
    text_put(out, "\"", 1);
    for (const char* c = text; *c; c++) {
        if (*c == '\\' || *c == '"') text_put(out, "\\", 1);
        text_put(out, c, 1);
    }
    text_put(out, "\"", 1);
}

// Recursion is bounded by REGFILE_MAX_DEPTH.
void put_path(text_buffer* out, const regfile_key* key) {
    // The root is written first, then each name down to `key`, joined by single backslashes.
    if (key->parent) {
        put_path(out, key->parent);
        text_put(out, "\\", 1);
    }
    text_put_string(out, key->name);
}

void put_value(text_buffer* out, const regfile_value* value) {
    // An empty name is the default value and is written as @=.
    if (value->name[0]) {
        put_quoted(out, value->name);
        text_put(out, "=", 1);
    } else {
        text_put(out, "@=", 2);
    }
    if (value->is_string) {
        put_quoted(out, value->data);
    } else {
        // Non-string data goes out as it was kept, each stored LF written as CR LF so that
        // continuation lines match the rest of the file.
        for (const char* c = value->data; *c; c++) {
            if (*c == '\n') text_put(out, "\r", 1);
            text_put(out, c, 1);
        }
    }
    text_put(out, "\r\n", 2);
}

// A root's header line is left out when its subkeys name it anyway and it holds no values.
void put_key(text_buffer* out, const regfile_key* key) {
    // A root with no values and no children still gets its header, so an empty root survives
    // writing and reading back.
    if (key->parent || key->values || !key->children) {
        // Each header follows a blank line.
        text_put(out, "\r\n[", 3);
        put_path(out, key);
        text_put(out, "]\r\n", 3);
        for (const regfile_value* value = key->values; value; value = value->next)
            put_value(out, value);
    }
    for (const regfile_key* child = key->children; child; child = child->next) put_key(out, child);
}

} // namespace

int regfile_parse(const char* text, size_t length, regfile* out, char* error, size_t error_size) {
    parser p = {text, length, 0, 0, error, error_size, out, nullptr};
    if (error_size) error[0] = 0;
    const char* zero = static_cast<const char*>(memchr(text, 0, length));
    if (zero) {
        for (const char* c = text; c < zero; c++) p.line += *c == '\n';
        p.line++;
        return fail(&p, "zero byte in the file");
    }
    const char* line;
    size_t line_length;
    if (!next_line(&p, &line, &line_length)) return fail(&p, "empty file, not a REGEDIT4 file");
    while (line_length > 0 && is_blank(line[line_length - 1])) line_length--;
    if (line_length != strlen(SIGNATURE) || memcmp(line, SIGNATURE, line_length) != 0)
        return fail(&p, "not a REGEDIT4 file");
    int result = 0;
    while (result == 0 && next_line(&p, &line, &line_length)) {
        // Leading blanks are skipped on every later line; trailing blanks are left to parse_header
        // and read_value, which allow them after a header or a quoted string.
        while (line_length > 0 && is_blank(line[0])) {
            line++;
            line_length--;
        }
        if (line_length == 0 || line[0] == ';') continue;
        if (line[0] == '[')
            result = parse_header(&p, line, line_length);
        else if (line[0] == '"' || line[0] == '@')
            result = parse_value(&p, line, line_length);
        else
            result = fail(&p, "not a key, a value or a comment");
    }
    // Everything built so far is released, which leaves nothing of the caller's only because `out`
    // had to be empty on entry.
    if (result != 0) regfile_free(out);
    return result;
}

char* regfile_write(const regfile* file, size_t* length) {
    text_buffer out = {};
    // The text is the signature line, then each key as put_key writes it, then a closing CR LF.
    text_put_string(&out, SIGNATURE);
    text_put(&out, "\r\n", 2);
    for (const regfile_key* root = file->roots; root; root = root->next) put_key(&out, root);
    text_put(&out, "\r\n", 2);
    // The buffer's `failed` flag is checked once here for every put above.
    if (out.failed) {
        free(out.data);
        return nullptr;
    }
    *length = out.length;
    return out.data;
}

void regfile_free(regfile* file) {
    free_keys(file->roots);
    file->roots = nullptr;
}

regfile_key* regfile_find(regfile* file, const char* root, const char* path) {
    // An empty `path` returns the root itself; nothing is created.
    return walk(file, root, strlen(root), path, strlen(path), false, nullptr);
}

regfile_key* regfile_create(regfile* file, const char* root, const char* path, int* created) {
    return walk(file, root, strlen(root), path, strlen(path), true, created);
}

void regfile_remove(regfile* file, regfile_key* key) {
    // A key found neither in its parent's list nor among the roots is left alone and not freed.
    regfile_key** list = key->parent ? &key->parent->children : &file->roots;
    while (*list && *list != key) list = &(*list)->next;
    if (!*list) return;
    *list = key->next;
    free_key(key);
}

regfile_value* regfile_get(regfile_key* key, const char* name) {
    size_t length = strlen(name);
    // Returns the first value whose name matches without regard to ASCII case.
    for (regfile_value* value = key->values; value; value = value->next)
        if (ascii_equal_nocase(value->name, strlen(value->name), name, length)) return value;
    return nullptr;
}

int regfile_set(regfile_key* key, const char* name, const char* data, bool is_string) {
    // The data is copied before anything changes, so a failed allocation leaves the key as it was.
    char* copy = text_copy_range(data, strlen(data));
    if (!copy) return -1;
    regfile_value* value = regfile_get(key, name);
    // A new value goes at the tail; an existing one keeps its name as first spelled, and only its
    // data and kind change.
    if (!value) {
        value = static_cast<regfile_value*>(calloc(1, sizeof *value));
        char* name_copy = text_copy_range(name, strlen(name));
        if (!value || !name_copy) {
            free(value);
            free(name_copy);
            free(copy);
            return -1;
        }
        value->name = name_copy;
        regfile_value** list = &key->values;
        while (*list) list = &(*list)->next;
        *list = value;
    }
    free(value->data);
    value->data = copy;
    value->is_string = is_string;
    return 0;
}

int regfile_unset(regfile_key* key, const char* name) {
    regfile_value* value = regfile_get(key, name);
    if (!value) return -1;
    regfile_value** list = &key->values;
    while (*list != value) list = &(*list)->next;
    *list = value->next;
    free_value(value);
    return 0;
}
