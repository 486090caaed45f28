// Open databases: loading an archive's directory and file tables, the path prefix and disk
// directory, the current database, member lookup, and the allocation hooks of the whole file
// database. The installer opens one database at start-up and closes all at exit.
#include <cstdlib>
#include <cstring>

#include "db/fdb_records.h"
#include "platform/host.h"

namespace {

// Each file-table record is four 32-bit big-endian words: flags, offset, size and packed size.
// read_entry refuses any other data size, and load_tables refuses a table whose value size
// differs.
constexpr int32_t ENTRY_SIZE = 16;
// This is the least room one file table takes in the archive. load_tables multiplies it by the
// directory count to refuse impossible counts before it allocates anything. For example, 3
// directories need at least 48 bytes after the directory table.
constexpr uint32_t TABLE_HEADER_SIZE = 16;

// This is the default duplicator. It uses malloc, so its copies pair with the default free. It
// returns null when malloc fails.
char* std_strdup(const char* text) {
    size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(length));
    if (copy) memcpy(copy, text, length);
    return copy;
}

// Every fdb_mem_* call goes through these hooks. g_hooks_used turns true on the first allocation
// or duplication, and from then on fdb_set_allocator ignores changes, so a block is never freed by
// a release function that did not match its allocator.
fdb_alloc_fn g_alloc = malloc;
fdb_strdup_fn g_strdup = std_strdup;
fdb_free_fn g_free = free;
bool g_hooks_used = false;

// A handle is the record's address, and it is accepted only while the record sits in one of these
// slots. g_current is the database that fdb_find_entry searches, and it is null once that database
// is closed.
fdb_database* g_open[FDB_MAX_DATABASES];
fdb_database* g_current = nullptr;

// The per-entry reader of the file tables: four big-endian words into an archive_entry.
int read_entry(void* file, void* value, int32_t data_size, void*) {
    if (data_size != ENTRY_SIZE) return -1;
    uint8_t bytes[ENTRY_SIZE];
    if (fread(bytes, 1, sizeof bytes, static_cast<FILE*>(file)) != sizeof bytes) return -1;
    archive_entry* entry = static_cast<archive_entry*>(value);
    entry->flags = fdb_get_be32(bytes);
    entry->offset = fdb_get_be32(bytes + 4);
    entry->size = fdb_get_be32(bytes + 8);
    entry->packed_size = fdb_get_be32(bytes + 12);
    return 0;
}

// read_entry is the only function given here; the other members are 0 or null.
const dict_element_functions FILE_TABLE_FUNCTIONS = {0, read_entry, nullptr, nullptr, nullptr};

// This is a linear search by address. It returns -1 for null or for any pointer not in a slot,
// which is how a stale or foreign handle is caught.
int slot_of(const fdb_database* database) {
    if (!database) return -1;
    for (int i = 0; i < FDB_MAX_DATABASES; i++)
        if (g_open[i] == database) return i;
    return -1;
}

// Both FDB_NONE and 0 are refused before the cast. Any other value counts only if slot_of finds
// it, so the handle of a closed database yields null.
fdb_database* open_database(fdb_handle handle) {
    if (handle == FDB_NONE || handle == 0) return nullptr;
    fdb_database* database = reinterpret_cast<fdb_database*>(handle);
    return slot_of(database) >= 0 ? database : nullptr;
}

// Releases everything a record holds, in the order the record was built backwards. Works on
// records that were only partly built: unloaded tables are zero-filled and skipped.
void release_database(fdb_database* database) {
    for (fdb_stream& stream : database->streams)
        if (stream.in_use) fdb_stream_release(&stream);
    if (database->archive) fclose(database->archive);
    if (database->archive_name) fdb_mem_free(database->archive_name);
    if (database->files) {
        for (int32_t i = database->directories.count - 1; i >= 0; i--)
            dict_free(&database->files[i]);
        fdb_mem_free(database->files);
    }
    dict_free(&database->directories);
    if (database->prefix) fdb_mem_free(database->prefix);
    if (database->disk_directory) fdb_mem_free(database->disk_directory);
    fdb_mem_free(database);
}

// This leaves the file at its start, so dict_load reads the directory table from offset 0. It
// returns -1 when a seek or ftell fails.
int64_t file_size(FILE* file) {
    if (fseek(file, 0, SEEK_END) != 0) return -1;
    long size = ftell(file);
    if (fseek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

int load_tables(fdb_database* database) {
    int64_t size = file_size(database->archive);
    if (size < 0 || dict_load(database->archive, &database->directories, nullptr) != 0) return -1;
    database->archive_size = uint64_t(size);
    int32_t count = database->directories.count;
    if (count == 0) return 0;
    // Every file table has at least its header: refuse counts the rest of the file cannot hold.
    long at = ftell(database->archive);
    // size - at is what remains after the directory table. For example, 1000 directories with 2000
    // bytes left need 16000 bytes, so the archive is refused.
    if (at < 0 || uint64_t(count) * TABLE_HEADER_SIZE > uint64_t(size - at)) return -1;
    database->files = static_cast<sorted_dict*>(fdb_mem_alloc(sizeof(sorted_dict) * size_t(count)));
    if (!database->files) return -1;
    // Zeroing lets release_database call dict_free on every table, even when the loop below stops
    // early.
    memset(database->files, 0, sizeof(sorted_dict) * size_t(count));
    for (int32_t i = 0; i < count; i++) {
        sorted_dict* table = &database->files[i];
        if (dict_init(table, 0, ENTRY_SIZE, &FILE_TABLE_FUNCTIONS) != 0) return -1;
        // An empty table of another data size would leave lookups without entry records.
        if (dict_load(database->archive, table, nullptr) != 0 || table->value_size != ENTRY_SIZE)
            return -1;
    }
    return 0;
}

// A copy of `text` that ends in a backslash; an empty text gets one only when `mark_empty`.
char* copy_with_backslash(const char* text, bool mark_empty) {
    // For example, "C:\games" becomes "C:\games\" and "C:\games\" stays as it is. An empty text
    // becomes "\" only with mark_empty. The copy is made through fdb_mem_alloc, so
    // release_database can free it.
    size_t length = strlen(text);
    bool add = length > 0 ? text[length - 1] != '\\' : mark_empty;
    char* copy = static_cast<char*>(fdb_mem_alloc(length + (add ? 2 : 1)));
    if (!copy) return nullptr;
    memcpy(copy, text, length);
    if (add) copy[length++] = '\\';
    copy[length] = 0;
    return copy;
}

// The path prefix: ".\" when none is given, else the text without one leading backslash and
// with a trailing one.
char* make_prefix(const char* prefix) {
    // For example, "\data" becomes "data\", and a lone "\" becomes "" and then "\".
    if (!prefix || !*prefix) return fdb_mem_strdup(".\\");
    return copy_with_backslash(*prefix == '\\' ? prefix + 1 : prefix, true);
}

} // namespace

void* fdb_mem_alloc(size_t size) {
    g_hooks_used = true;
    return g_alloc(size);
}

char* fdb_mem_strdup(const char* text) {
    g_hooks_used = true;
    return g_strdup(text);
}

// Freeing does not set g_hooks_used, so only an allocation or a duplication fixes the hooks.
void fdb_mem_free(void* block) { g_free(block); }

// This has no effect once anything has been allocated. Giving all three functions installs them;
// giving any null restores all three defaults.
void fdb_set_allocator(fdb_alloc_fn allocate, fdb_strdup_fn duplicate, fdb_free_fn release) {
    if (g_hooks_used) return;
    if (allocate && duplicate && release) {
        g_alloc = allocate;
        g_strdup = duplicate;
        g_free = release;
    } else {
        g_alloc = malloc;
        g_strdup = std_strdup;
        g_free = free;
    }
}

namespace {

// Builds a database on an open archive file (or none), taking it over in every case.
fdb_handle init_database(FILE* archive, const char* name, const char* prefix, const char* disk_directory) {
    // This takes the first empty slot. When all FDB_MAX_DATABASES slots are taken, no record is
    // made and the archive is closed here.
    int slot = 0;
    while (slot < FDB_MAX_DATABASES && g_open[slot]) slot++;
    fdb_database* database = slot < FDB_MAX_DATABASES
                                 ? static_cast<fdb_database*>(fdb_mem_alloc(sizeof(fdb_database)))
                                 : nullptr;
    if (!database) {
        if (archive) fclose(archive);
        return FDB_NONE;
    }
    // A zeroed record lets release_database undo a build that stopped at any point.
    memset(database, 0, sizeof *database);
    database->archive = archive;

    bool ok = true;
    if (archive) {
        // The steps run in order: name, tables, then prefix. The && stops at the first failure,
        // and release_database frees whatever was set. Without an archive, neither a name nor a
        // prefix is made.
        ok = (database->archive_name = fdb_mem_strdup(name)) != nullptr && load_tables(database) == 0 &&
             (database->prefix = make_prefix(prefix)) != nullptr;
    }
    if (ok && disk_directory)
        ok = (database->disk_directory = copy_with_backslash(disk_directory, false)) != nullptr;
    if (!ok) {
        release_database(database);
        return FDB_NONE;
    }
    // The database is registered only after every step has succeeded. The first database opened
    // while none is current becomes current.
    g_open[slot] = database;
    if (!g_current) g_current = database;
    return reinterpret_cast<fdb_handle>(database);
}

} // namespace

fdb_handle fdb_init(const char* archive, const char* prefix, const char* disk_directory) {
    // A database with no archive holds only a disk directory. fdb_lookup and fdb_directory_index
    // refuse it because its archive is null.
    if (!archive) return init_database(nullptr, nullptr, prefix, disk_directory);
    FILE* file = host_fopen(archive, "rb");
    return file ? init_database(file, archive, prefix, disk_directory) : FDB_NONE;
}

fdb_handle fdb_init_file(FILE* archive, const char* name, const char* prefix, const char* disk_directory) {
    // The archive is owned from here on, so it is closed even when the name is missing.
    if (!archive || !name) {
        if (archive) fclose(archive);
        return FDB_NONE;
    }
    return init_database(archive, name, prefix, disk_directory);
}

int fdb_select(fdb_handle handle) {
    fdb_database* database = open_database(handle);
    if (!database) return -1;
    g_current = database;
    return 0;
}

fdb_handle fdb_current() { return g_current ? reinterpret_cast<fdb_handle>(g_current) : FDB_NONE; }

fdb_database* fdb_current_database() { return g_current; }

int fdb_count() {
    int count = 0;
    for (fdb_database* database : g_open) count += database != nullptr;
    return count;
}

// The slot and g_current are cleared before the release. Closing the current database leaves no
// current one; no other open database is chosen.
int fdb_close(fdb_handle handle) {
    fdb_database* database = open_database(handle);
    if (!database) return -1;
    g_open[slot_of(database)] = nullptr;
    if (g_current == database) g_current = nullptr;
    release_database(database);
    return 0;
}

void fdb_close_all() {
    for (fdb_database* database : g_open)
        if (database) fdb_close(reinterpret_cast<fdb_handle>(database));
}

// ".\" is stripped first. "", "." and ".\" all give 0, so the root is table 0. Any other path
// gives whatever dict_find returns for the directory table.
int32_t fdb_directory_index(const fdb_database* database, const char* path) {
    if (!database || !database->archive || database->directories.count == 0 || !path) return -1;
    if (path[0] == '.' && path[1] == '\\') path += 2;
    if (!*path || !strcmp(path, ".")) return 0;
    return dict_find(&database->directories, path);
}

int fdb_lookup(const fdb_database* database, const char* path, archive_entry* out) {
    if (!database || !database->archive || !path || !out) return -1;
    // For example, ".\sound\intro.wav" becomes "sound\intro.wav", which is looked up as directory
    // key "sound" and name "intro.wav". A name with no backslash is looked up in table 0.
    if (*path == '.') {
        path++;
        if (*path == '\\') path++;
    }
    const char* last = strrchr(path, '\\');
    int32_t directory = database->directories.count > 0 ? 0 : -1;
    if (last) {
        char key[FDB_NAME_MAX + 1];
        size_t length = size_t(last - path);
        // A directory part too long for the key buffer is refused rather than cut short.
        if (length >= sizeof key) return -1;
        memcpy(key, path, length);
        key[length] = 0;
        directory = dict_find(&database->directories, key);
    }
    // This also covers an archive with no directories, where files is null.
    if (directory < 0) return -1;
    const sorted_dict* table = &database->files[directory];
    int32_t index = dict_find(table, last ? last + 1 : path);
    if (index < 0) return -1;
    // The record is copied out, so the caller holds no pointer into the table.
    memcpy(out, table->entries[index].value, sizeof *out);
    return 0;
}

int fdb_find_entry(const char* path, archive_entry* out) { return fdb_lookup(g_current, path, out); }

// Both pointers point into the record and stay valid only until fdb_close.
int fdb_archive_tables(fdb_handle handle, const sorted_dict** directories,
                       const sorted_dict** files) {
    fdb_database* database = open_database(handle);
    if (!database || !database->archive || !directories || !files) return -1;
    *directories = &database->directories;
    *files = database->files;
    return 0;
}
