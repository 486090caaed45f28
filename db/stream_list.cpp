// Listings over the current database: the files of one directory with a given extension
// (archive members and disk files in one sorted list, optionally with each file's first line)
// and the subdirectories of a directory. The window system lists its font files this way.
#include <cstring>

#include "db/fdb_records.h"
#include "platform/host.h"

namespace {

// Longer names are cut to fit, with the terminator counted in the 13 bytes.
constexpr int NAME_SLOT = 13; // names of up to 12 characters
// Passed to dict_init by both listings.
constexpr int32_t LIST_SLOTS = 16;

// ASCII only: every byte outside a to z is returned unchanged.
inline char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// Compares exactly `length` characters, ignoring case, without checking for a terminator, so both
// texts must have at least that many characters.
bool same_text(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

struct file_filter {
    sorted_dict* found;
    const char* extension; // three upper-case characters
};

// Called for each disk entry. It keeps only files with at least one character before a dot and a
// three-character extension matching in any case: "a.fnt" matches FNT, while ".fnt" and "font.fn"
// do not.
void add_disk_file(const char* name, bool is_folder, void* user) {
    const file_filter* filter = static_cast<const file_filter*>(user);
    size_t length = strlen(name);
    if (is_folder || length < 5 || name[length - 4] != '.' ||
        !same_text(name + length - 3, filter->extension, 3))
        return;
    dict_add(filter->found, name, nullptr);
}

struct dir_filter {
    sorted_dict* found;
    const char* path;
};

void add_disk_folder(const char* name, bool is_folder, void* user) {
    // Keys are built in the path\name form that fdb_list_dirs matches archive keys against. The
    // root "." adds the bare name instead.
    const dir_filter* filter = static_cast<const dir_filter*>(user);
    if (!is_folder) return;
    char key[FDB_NAME_MAX + 1];
    int written = strcmp(filter->path, ".") ? snprintf(key, sizeof key, "%s\\%s", filter->path, name)
                                            : snprintf(key, sizeof key, "%s", name);
    // A key too long for FDB_NAME_MAX is dropped rather than listed in cut form.
    if (written < int(sizeof key)) dict_add(filter->found, key, nullptr);
}

// Lists a disk folder below the database's disk directory, when it has one.
void visit_disk(const fdb_database* database, const char* path, host_dir_visit_fn visit, void* user) {
    // With no disk directory, nothing is listed from disk.
    if (!database->disk_directory) return;
    char folder[FDB_NAME_MAX + 1];
    // The two parts are joined as they stand, with no separator inserted between them. A path that
    // would overflow the buffer is not listed.
    if (snprintf(folder, sizeof folder, "%s%s", database->disk_directory, path) < int(sizeof folder))
        host_list_directory(folder, visit, user);
}

// The first line of a listed file without its last character, or an empty text.
void read_first_line(const char* directory, const char* name, char* line, int32_t capacity) {
    // The line stays empty when the full name is too long, the file cannot be opened or no line is
    // read.
    line[0] = 0;
    char full[FDB_NAME_MAX + 1];
    int written = strcmp(directory, ".") ? snprintf(full, sizeof full, "%s\\%s", directory, name)
                                         : snprintf(full, sizeof full, "%s", name);
    if (written >= int(sizeof full)) return;
    fdb_stream* stream = fdb_fopen(full, "rt");
    if (!stream) return;
    if (fdb_fgets(line, capacity, stream)) line[strlen(line) - 1] = 0;
    fdb_fclose(stream);
}

// Copies the listed names (cut to 12 characters) into one block: the pointer array, then the
// 13-byte slots. The first lines, when asked for, go into a second block of the same shape.
int hand_over(const sorted_dict* found, const char* directory, char*** names, char*** first_lines,
              int32_t line_capacity) {
    // An empty listing returns 0 and leaves *names as the caller set it.
    int32_t count = found->count;
    if (count == 0) return 0;
    size_t pointers = sizeof(char*) * size_t(count);
    // One allocation holds both parts, so the single fdb_mem_free in fdb_free_file_list releases
    // everything. Example on a 64-bit build with 3 names: 24 bytes of pointers, then 13-byte slots
    // at offsets 24, 37 and 50.
    char** list = static_cast<char**>(fdb_mem_alloc(pointers + size_t(NAME_SLOT) * size_t(count)));
    if (!list) return 0;
    char* slots = reinterpret_cast<char*>(list) + pointers;
    for (int32_t i = 0; i < count; i++) {
        list[i] = slots + i * NAME_SLOT;
        // snprintf cuts longer names at 12 characters and always writes a terminator.
        snprintf(list[i], NAME_SLOT, "%s", found->entries[i].key);
    }
    if (first_lines && line_capacity > 0) {
        // Each line slot is line_capacity bytes, the same capacity handed to read_first_line.
        char** lines = static_cast<char**>(fdb_mem_alloc(pointers + size_t(line_capacity) * size_t(count)));
        // If the lines block cannot be allocated, the names are released too, so the call delivers
        // everything asked for or nothing.
        if (!lines) {
            fdb_mem_free(list);
            return 0;
        }
        char* line_slots = reinterpret_cast<char*>(lines) + pointers;
        for (int32_t i = 0; i < count; i++) {
            lines[i] = line_slots + size_t(i) * size_t(line_capacity);
            // Each file is opened by its full dictionary key, not by the 12-character copy.
            read_first_line(directory, found->entries[i].key, lines[i], line_capacity);
        }
        *first_lines = lines;
    }
    *names = list;
    return count;
}

} // namespace

int fdb_list_files(const char* pattern, char*** names, char*** first_lines, int32_t line_capacity) {
    const fdb_database* database = fdb_current_database();
    // Both outputs are cleared first, so every early return leaves them null.
    if (names) *names = nullptr;
    if (first_lines) *first_lines = nullptr;
    if (!database || !pattern || !names) return 0;
    const char* last = strrchr(pattern, '\\');
    // The last component must be exactly "*.EXT": "FONTS\*.FNT" gives the directory "FONTS" and
    // the extension "FNT". A pattern with no backslash lists nothing.
    if (!last || strlen(last + 1) != 5 || last[1] != '*' || last[2] != '.') return 0;
    char directory[FDB_NAME_MAX + 1];
    size_t length = size_t(last - pattern);
    if (length >= sizeof directory) return 0;
    memcpy(directory, pattern, length);
    directory[length] = 0;
    // The extension is upper-cased once. Archive names are compared with it byte for byte, and
    // disk names ignoring case.
    char extension[4] = {upper(last[3]), upper(last[4]), upper(last[5]), 0};

    sorted_dict found;
    if (dict_init(&found, LIST_SLOTS, 0, nullptr) != 0) return 0;
    char key[FDB_NAME_MAX + 1];
    if (database->archive &&
        snprintf(key, sizeof key, "%s%s", database->prefix, directory) < int(sizeof key)) {
        for (char* p = key; *p; p++) *p = upper(*p);
        // The key is the database prefix followed by the directory, all upper-cased. A directory
        // the archive lacks gives a negative index and contributes no members.
        int32_t index = fdb_directory_index(database, key);
        const sorted_dict* table = index >= 0 ? &database->files[index] : nullptr;
        for (int32_t i = 0; table && i < table->count; i++) {
            const char* name = table->entries[i].key;
            size_t name_length = strlen(name);
            // A member needs at least five characters and the extension in its last three; unlike
            // disk names, no dot is checked.
            if (name_length >= 5 && !memcmp(name + name_length - 3, extension, 3))
                dict_add(&found, name, nullptr);
        }
    }
    file_filter filter = {&found, extension};
    // Disk files are added after the members into the same dictionary, so both sources end up in
    // one list.
    visit_disk(database, directory, add_disk_file, &filter);
    int count = hand_over(&found, directory, names, first_lines, line_capacity);
    // The dictionary is freed on this path because hand_over has already copied the names out.
    dict_free(&found);
    return count;
}

// Each list is one block, so a single free apiece releases the pointers and the text together.
void fdb_free_file_list(char** names, char** first_lines) {
    if (names) fdb_mem_free(names);
    if (first_lines) fdb_mem_free(first_lines);
}

int fdb_list_dirs(const char* path, char*** names) {
    const fdb_database* database = fdb_current_database();
    if (names) *names = nullptr;
    if (!database || !path || !names) return 0;
    sorted_dict found;
    if (dict_init(&found, LIST_SLOTS, 0, nullptr) != 0) return 0;
    // The root "." lists every archive directory after entry 0, at any depth. Any other path lists
    // only its direct children.
    bool root = !strcmp(path, ".");
    size_t length = strlen(path);
    // Entry 0 is the root itself and is never listed.
    for (int32_t i = 1; database->archive && i < database->directories.count; i++) {
        const char* key = database->directories.entries[i].key;
        // Example for "DATA": "DATA\SOUNDS" and "data\sounds" are listed, because the prefix
        // comparison ignores case. "DATA\SOUNDS\FX" and "DATABASE" are not listed.
        if (root || (strlen(key) > length && same_text(key, path, length) && key[length] == '\\' &&
                     !strchr(key + length + 1, '\\')))
            dict_add(&found, key, nullptr);
    }
    dir_filter filter = {&found, path};
    // Disk folders join the archive ones under the same path\name keys.
    visit_disk(database, path, add_disk_folder, &filter);

    int32_t count = found.count;
    // One extra pointer holds the null terminator that fdb_free_dir_list walks to; a count of 0
    // still allocates it.
    char** list = static_cast<char**>(fdb_mem_alloc(sizeof(char*) * size_t(count + 1)));
    int32_t copied = 0;
    // Copying stops at the first failed strdup, and `copied` then records how much of the list is
    // filled.
    while (list && copied < count && (list[copied] = fdb_mem_strdup(found.entries[copied].key)))
        copied++;
    dict_free(&found);
    if (!list) return 0;
    // Terminating at `copied` lets fdb_free_dir_list release exactly the copies that were made.
    list[copied] = nullptr;
    if (copied < count) {
        fdb_free_dir_list(list);
        return 0;
    }
    *names = list;
    // When no directories are found, the call returns 0 but still hands over the empty, terminated
    // list, which the caller frees with fdb_free_dir_list.
    return count;
}

void fdb_free_dir_list(char** names) {
    if (!names) return;
    // Requires the null terminator that fdb_list_dirs places after the last name.
    for (char** name = names; *name; name++) fdb_mem_free(*name);
    fdb_mem_free(names);
}
