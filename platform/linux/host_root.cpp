// The system root on Linux and its drives: where SETUP_ROOT or WINEPREFIX points (or the
// default below the user's data folder), whether it is a Wine prefix or a root of the older
// layout with drives/ and registry.reg, which host folder each drive letter stands for, and
// each drive's free space. The path translation and the installer's drive list call these.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const char ROOT_VARIABLE[] = "SETUP_ROOT";
const char PREFIX_VARIABLE[] = "WINEPREFIX";
// "drives" makes a new root in the older layout (the tests ask for it); anything else, a prefix.
const char LAYOUT_VARIABLE[] = "SETUP_ROOT_LAYOUT";
const char WINDOWS_FOLDERS[] = "C:\\WINDOWS\\Start Menu\\Programs";
constexpr int DRIVE_COUNT = 26;

// The root is made once per distinct SETUP_ROOT text, so that tests can switch roots.
char g_root_source[NATIVE_PATH_MAX];
char g_root[NATIVE_PATH_MAX];
bool g_root_ready = false;
bool g_root_prefix = false;

int format_path(char* out, size_t size, const char* first, const char* second) {
    int length = snprintf(out, size, "%s/%s", first, second);
    if (length < 0 || size_t(length) >= size)
        return host_fail(HOST_ERROR_TOO_LONG, "path too long: %s/%s", first, second);
    return 0;
}

// $XDG_DATA_HOME/setup/root, or ~/.local/share/setup/root.
int default_root(char* out, size_t size) {
    const char* data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return format_path(out, size, data, "setup/root");
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home) return host_fail(HOST_ERROR_FAILED, "no home folder for the system root; set %s",
                                ROOT_VARIABLE);
    return format_path(out, size, home, ".local/share/setup/root");
}

int letter_index(char letter) {
    int lower = tolower(static_cast<unsigned char>(letter));
    return lower >= 'a' && lower <= 'z' ? lower - 'a' : -1;
}

bool entry_exists(const char* root, const char* name) {
    char path[NATIVE_PATH_MAX];
    struct stat info;
    return format_path(path, sizeof path, root, name) == 0 && lstat(path, &info) == 0;
}

bool wine_prefix_present(const char* root) {
    return entry_exists(root, "system.reg") || entry_exists(root, "dosdevices");
}

bool older_layout_present(const char* root) {
    return entry_exists(root, "drives") || entry_exists(root, "registry.reg");
}

// Links a drive of a prefix (dosdevices/<letter>:) to `target` unless it exists in any form.
void link_drive(const char* root, char letter, const char* target) {
    char link[NATIVE_PATH_MAX];
    int length = snprintf(link, sizeof link, "%s/dosdevices/%c:", root, letter);
    struct stat info;
    if (length > 0 && size_t(length) < sizeof link && lstat(link, &info) != 0 && errno == ENOENT)
        symlink(target, link);
}

// Fills a prefix in as Wine makes one, as far as the installer needs it: drive C on
// drive_c, Z: on the host's root (as Wine links it; it is never offered to install to), the
// Windows directory and the user's Programs folder. Wine itself completes the prefix when it
// first starts in it (no .update-timestamp yet) and keeps what is there.
void make_prefix(const char* root) {
    char folder[NATIVE_PATH_MAX];
    if (format_path(folder, sizeof folder, root, "drive_c/windows") == 0) host_make_folders(folder);
    link_drive(root, 'c', "../drive_c");
    link_drive(root, 'z', "/");
    char programs[HOST_PATH_MAX];
    if (host_wine_programs_folder(programs, sizeof programs) == 0 &&
        host_from_windows_path(programs, folder, sizeof folder) == 0)
        host_make_folders(folder);
}

} // namespace

int host_make_folders(const char* native_path) {
    char path[NATIVE_PATH_MAX];
    size_t length = strlen(native_path);
    if (length >= sizeof path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(path, native_path, length + 1);
    for (size_t i = 1; i <= length; i++) {
        if (path[i] != '/' && path[i] != 0) continue;
        char saved = path[i];
        path[i] = 0;
        if (mkdir(path, 0755) != 0 && errno != EEXIST) return -1;
        path[i] = saved;
    }
    struct stat info;
    if (stat(path, &info) != 0) return -1;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    return 0;
}

const char* host_root_folder() {
    char wanted[NATIVE_PATH_MAX];
    const char* source = getenv(ROOT_VARIABLE);
    if (!source || !*source) source = getenv(PREFIX_VARIABLE);
    if (source && *source) {
        if (strlen(source) >= sizeof wanted) {
            host_fail(HOST_ERROR_TOO_LONG, "%s is too long", ROOT_VARIABLE);
            return nullptr;
        }
        strcpy(wanted, source);
    } else if (default_root(wanted, sizeof wanted) != 0) {
        return nullptr;
    }
    if (g_root_ready && strcmp(wanted, g_root_source) == 0) return g_root;

    // A relative root is taken from the folder current at first use.
    char absolute[NATIVE_PATH_MAX];
    char current[NATIVE_PATH_MAX];
    if (wanted[0] == '/') {
        strcpy(absolute, wanted);
    } else if (!getcwd(current, sizeof current) ||
               format_path(absolute, sizeof absolute, current, wanted) != 0) {
        host_fail(HOST_ERROR_TOO_LONG, "cannot place the system root %s", wanted);
        return nullptr;
    }
    // A root that holds a Wine prefix's registry or drive links is a prefix; one with the
    // older layout stays in it; a new one is made as a prefix unless the tests ask otherwise.
    bool prefix = wine_prefix_present(absolute);
    if (!prefix && !older_layout_present(absolute)) {
        const char* layout = getenv(LAYOUT_VARIABLE);
        prefix = !layout || strcmp(layout, "drives") != 0;
    }
    char made[NATIVE_PATH_MAX];
    if (format_path(made, sizeof made, absolute, prefix ? "dosdevices" : "drives") != 0)
        return nullptr;
    char resolved[PATH_MAX];
    if (host_make_folders(made) != 0 || !realpath(absolute, resolved) ||
        strlen(resolved) + sizeof "/dosdevices/c:" > sizeof g_root) {
        host_fail_errno(errno, absolute);
        return nullptr;
    }
    strcpy(g_root, resolved);
    strcpy(g_root_source, wanted);
    g_root_ready = true;
    g_root_prefix = prefix;

    // Drive C and the Windows folders exist from the start, as on any Windows machine. A
    // drive C that is a link to an unwritable folder only makes these steps fail.
    // These steps leave the caller's last error as it was.
    int saved_error = host_last_error();
    char saved_text[512];
    snprintf(saved_text, sizeof saved_text, "%s", host_last_error_text());
    if (prefix) {
        // A prefix Wine has written its registry to is complete and left as it is (its owner
        // may have removed a drive); one the layer started is completed, also after a crash.
        if (!entry_exists(g_root, "system.reg")) make_prefix(g_root);
    } else {
        char drive_c[NATIVE_PATH_MAX];
        struct stat info;
        if (format_path(drive_c, sizeof drive_c, g_root, "drives/c") == 0 &&
            lstat(drive_c, &info) != 0 && errno == ENOENT)
            mkdir(drive_c, 0755);
        char windows[NATIVE_PATH_MAX];
        if (host_from_windows_path(WINDOWS_FOLDERS, windows, sizeof windows) == 0)
            host_make_folders(windows);
    }
    host_fail(saved_error, "%s", saved_text);
    return g_root;
}

bool host_root_is_prefix() { return host_root_folder() && g_root_prefix; }

int host_root_file(const char* name, char* out, size_t size) {
    const char* root = host_root_folder();
    return root ? format_path(out, size, root, name) : -1;
}

namespace {

// The drive folders as last resolved, with what they were resolved from: the root and the
// state of its drives folder. Adding, removing or replacing a drive (a folder or a link in
// drives/) changes that folder's modification time, so one look tells whether the table still
// holds; path translation asks for it on every call.
struct drive_table {
    char root[NATIVE_PATH_MAX];
    struct timespec modified;
    ino_t inode;
    unsigned generation;
    bool present[DRIVE_COUNT];
    bool host_root[DRIVE_COUNT];  // Z: standing for the host's "/", not a drive of the root
    char folder[DRIVE_COUNT][NATIVE_PATH_MAX];
};
drive_table g_drives;

void resolve_drive(const char* root, int index) {
    char link[NATIVE_PATH_MAX];
    if (g_root_prefix)
        snprintf(link, sizeof link, "%s/dosdevices/%c:", root, 'a' + index);
    else
        snprintf(link, sizeof link, "%s/drives/%c", root, 'a' + index);
    struct stat info;
    char resolved[PATH_MAX];
    g_drives.present[index] = false;
    g_drives.host_root[index] = false;
    if (stat(link, &info) == 0 && S_ISDIR(info.st_mode) && realpath(link, resolved)) {
        if (strlen(resolved) >= NATIVE_PATH_MAX) return;
        strcpy(g_drives.folder[index], resolved);
        g_drives.present[index] = true;
        // A prefix links Z: to the host's root: a way to reach host files, no drive to fill.
        g_drives.host_root[index] = g_root_prefix && strcmp(resolved, "/") == 0;
    } else if (!g_root_prefix && index == 'z' - 'a' && lstat(link, &info) != 0 && errno == ENOENT) {
        // Z: is the host's root unless drives/z exists in any form (even as a broken link).
        strcpy(g_drives.folder[index], "/");
        g_drives.present[index] = true;
        g_drives.host_root[index] = true;
    }
}

// The drives folder of the root named in `g_looked_root`, kept open, so that the look on every
// translation need not walk its path.
int g_drives_descriptor = -1;
char g_looked_root[NATIVE_PATH_MAX];

// What stat tells of the root's drives folder: through the kept descriptor while it is this
// root's and its folder still exists, else by path (and kept for the next look).
bool look_at_drives(const char* root, struct stat* info) {
    if (g_drives_descriptor >= 0 && strcmp(g_looked_root, root) == 0 && fstat(g_drives_descriptor, info) == 0 &&
        info->st_nlink > 0)
        return true;
    if (g_drives_descriptor >= 0) close(g_drives_descriptor);
    char path[NATIVE_PATH_MAX];
    g_drives_descriptor = format_path(path, sizeof path, root, g_root_prefix ? "dosdevices" : "drives") == 0
                              ? open(path, O_PATH | O_DIRECTORY | O_CLOEXEC)
                              : -1;
    strcpy(g_looked_root, root);
    return g_drives_descriptor >= 0 && fstat(g_drives_descriptor, info) == 0;
}

const drive_table* current_drives() {
    const char* root = host_root_folder();
    if (!root) return nullptr;
    struct stat info;
    if (!look_at_drives(root, &info)) return nullptr;
    if (g_drives.generation != 0 && strcmp(g_drives.root, root) == 0 &&
        g_drives.inode == info.st_ino && g_drives.modified.tv_sec == info.st_mtim.tv_sec &&
        g_drives.modified.tv_nsec == info.st_mtim.tv_nsec)
        return &g_drives;
    strcpy(g_drives.root, root);
    g_drives.inode = info.st_ino;
    g_drives.modified = info.st_mtim;
    g_drives.generation++;
    if (g_drives.generation == 0) g_drives.generation = 1;
    for (int index = 0; index < DRIVE_COUNT; index++) resolve_drive(root, index);
    return &g_drives;
}

} // namespace

int host_drive_folder(char letter, char* out, size_t size) {
    int index = letter_index(letter);
    const drive_table* table = index < 0 ? nullptr : current_drives();
    if (!table || !table->present[index] || strlen(table->folder[index]) >= size) return -1;
    strcpy(out, table->folder[index]);
    return 0;
}

unsigned host_drive_folders(const char* folders[26]) {
    const drive_table* table = current_drives();
    for (int index = 0; index < DRIVE_COUNT; index++)
        folders[index] = table && table->present[index] ? table->folder[index] : nullptr;
    return table ? table->generation : 0;
}

int host_drive_exists(char letter) {
    char folder[NATIVE_PATH_MAX];
    return host_drive_folder(letter, folder, sizeof folder) == 0 ? 1 : 0;
}

int host_drive_offered(char letter) {
    int index = letter_index(letter);
    const drive_table* table = index < 0 ? nullptr : current_drives();
    return table && table->present[index] && !table->host_root[index] ? 1 : 0;
}

int host_drive_free_space(char letter, uint64_t* bytes) {
    if (!bytes) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no place for the free space");
    *bytes = 0;
    char folder[NATIVE_PATH_MAX];
    if (host_drive_folder(letter, folder, sizeof folder) != 0)
        return host_fail(HOST_ERROR_INVALID_DRIVE, "drive %c: does not exist", letter);
    if (host_free_space_figure(letter, bytes)) return 0;
    struct statvfs info;
    if (statvfs(folder, &info) != 0) return host_fail_errno(errno, folder);
    *bytes = uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
    return 0;
}
