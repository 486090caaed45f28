// The names of the folder searched last, kept so that finding (or not finding) a name without
// regard to letter case does not read the whole folder each time: an installation that makes
// a thousand files in one folder would otherwise read it a thousand times. The listing holds
// while the folder is the same one with the same modification time; the file services tell it
// of each name they add themselves (host_listing_added), so that their own changes do not
// make it read the folder again.
#include "platform/linux/host_internal.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/windows_1252.h"

namespace {

struct listing {
    char folder[NATIVE_PATH_MAX];  // "" when nothing is kept
    dev_t device;
    ino_t inode;
    timespec modified;
    char* names;      // the names, each followed by a NUL
    size_t used, capacity;
    uint32_t* slots;  // open addressing: offset of a name + 1, 0 for a free slot
    uint32_t slot_count, count;
    // The folder as read, kept open: its time after a name was added is looked up through it,
    // without walking its path. (Should the path lead elsewhere by then, the next search sees
    // another folder there and reads that one.)
    int descriptor = -1;
};

listing g_listing;

// A hash of a name with its letters folded as the comparison folds them.
uint32_t folded_hash(const char* name, size_t length) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length;) {
        uint32_t code;
        i += host_name_decode(name + i, length - i, &code);
        hash = (hash ^ cp1252_fold(code)) * 16777619u;
    }
    return hash;
}

void forget() {
    free(g_listing.names);
    free(g_listing.slots);
    if (g_listing.descriptor >= 0) close(g_listing.descriptor);
    g_listing = {};
}

bool insert_slot(uint32_t offset) {
    const char* name = g_listing.names + offset;
    uint32_t mask = g_listing.slot_count - 1;
    for (uint32_t i = folded_hash(name, strlen(name)) & mask;; i = (i + 1) & mask)
        if (!g_listing.slots[i]) {
            g_listing.slots[i] = offset + 1;
            return true;
        }
}

// Adds a name; false when memory ran out (the listing is then forgotten).
bool add(const char* name, size_t length) {
    if (g_listing.used + length + 1 > g_listing.capacity) {
        size_t capacity = g_listing.capacity ? g_listing.capacity * 2 : 16384;
        while (capacity < g_listing.used + length + 1) capacity *= 2;
        char* names = static_cast<char*>(realloc(g_listing.names, capacity));
        if (!names || capacity > UINT32_MAX) {
            free(names);
            g_listing.names = nullptr;
            forget();
            return false;
        }
        g_listing.names = names;
        g_listing.capacity = capacity;
    }
    // Kept at most half full, so that a search ends soon.
    if (2 * (g_listing.count + 1) > g_listing.slot_count) {
        uint32_t slot_count = g_listing.slot_count ? 2 * g_listing.slot_count : 1024;
        uint32_t* slots = static_cast<uint32_t*>(calloc(slot_count, sizeof(uint32_t)));
        if (!slots) {
            forget();
            return false;
        }
        free(g_listing.slots);
        g_listing.slots = slots;
        g_listing.slot_count = slot_count;
        for (size_t at = 0; at < g_listing.used; at += strlen(g_listing.names + at) + 1)
            insert_slot(uint32_t(at));
    }
    uint32_t offset = uint32_t(g_listing.used);
    memcpy(g_listing.names + offset, name, length);
    g_listing.names[offset + length] = 0;
    g_listing.used += length + 1;
    g_listing.count++;
    return insert_slot(offset);
}

bool same_folder(const struct stat& info) {
    return info.st_dev == g_listing.device && info.st_ino == g_listing.inode &&
           info.st_mtim.tv_sec == g_listing.modified.tv_sec && info.st_mtim.tv_nsec == g_listing.modified.tv_nsec;
}

// Reads `folder` into the listing; false when it cannot be read.
bool read_folder(const char* folder, const struct stat& before) {
    forget();
    DIR* dir = opendir(folder);
    if (!dir) return false;
    bool whole = true;
    while (const dirent* entry = readdir(dir))
        if (!add(entry->d_name, strlen(entry->d_name))) {
            whole = false;
            break;
        }
    closedir(dir);
    // A folder that changed while it was read is read again next time.
    struct stat after;
    if (!whole || strlen(folder) >= sizeof g_listing.folder || stat(folder, &after) != 0 ||
        after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
        forget();
        return whole;
    }
    strcpy(g_listing.folder, folder);
    g_listing.descriptor = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    g_listing.device = after.st_dev;
    g_listing.inode = after.st_ino;
    g_listing.modified = after.st_mtim;
    return true;
}

// Whether two names are equal without regard to letter case.
bool names_equal(const char* a, size_t a_length, const char* b, size_t b_length) {
    size_t i = 0, j = 0;
    while (i < a_length && j < b_length) {
        uint32_t x, y;
        i += host_name_decode(a + i, a_length - i, &x);
        j += host_name_decode(b + j, b_length - j, &y);
        if (cp1252_fold(x) != cp1252_fold(y)) return false;
    }
    return i == a_length && j == b_length;
}

} // namespace

bool host_listing_find(const char* folder, const struct stat* folder_info, const char* name, size_t length,
                       char* found) {
    struct stat info;
    if (folder_info) info = *folder_info;
    else if (stat(folder, &info) != 0) return false;
    if (strcmp(folder, g_listing.folder) != 0 || !same_folder(info)) {
        if (!read_folder(folder, info)) return false;
    }
    bool matched = false;
    // A listing that could not be kept (memory ran out, or the folder changed while it was
    // read) has nothing to search: the folder is read directly.
    if (!g_listing.folder[0]) {
        DIR* dir = opendir(folder);
        if (!dir) return false;
        while (const dirent* entry = readdir(dir)) {
            size_t entry_length = strlen(entry->d_name);
            if (entry_length > HOST_NAME_BYTES || !names_equal(entry->d_name, entry_length, name, length)) continue;
            if (!matched || strcmp(entry->d_name, found) < 0) memcpy(found, entry->d_name, entry_length + 1);
            matched = true;
        }
        closedir(dir);
        return matched;
    }
    uint32_t mask = g_listing.slot_count - 1;
    for (uint32_t i = folded_hash(name, length) & mask; g_listing.slots[i]; i = (i + 1) & mask) {
        const char* entry = g_listing.names + g_listing.slots[i] - 1;
        size_t entry_length = strlen(entry);
        if (entry_length > HOST_NAME_BYTES || !names_equal(entry, entry_length, name, length)) continue;
        if (!matched || strcmp(entry, found) < 0) memcpy(found, entry, entry_length + 1);
        matched = true;
    }
    return matched;
}

const char* host_listing_folder() { return g_listing.folder; }

void host_listing_added(const char* native_path) {
    const char* slash = strrchr(native_path, '/');
    if (!slash || !g_listing.folder[0]) return;
    size_t folder_length = slash == native_path ? 1 : size_t(slash - native_path);
    if (strlen(g_listing.folder) != folder_length || strncmp(g_listing.folder, native_path, folder_length) != 0)
        return;
    // The listing takes the name and the folder's new time. A name that another program adds
    // to the same folder in the same moment goes unseen until the folder changes again; the
    // folders an installation fills are its own.
    struct stat info;
    int looked = g_listing.descriptor >= 0 ? fstat(g_listing.descriptor, &info) : stat(g_listing.folder, &info);
    if (looked != 0 || info.st_ino != g_listing.inode) {
        forget();
        return;
    }
    if (!add(slash + 1, strlen(slash + 1))) return;
    g_listing.modified = info.st_mtim;
}
