// Desktop entries for the shortcuts of a Wine prefix (see platform/host_desktop.h), in the form
// Wine's menu builder writes: the entry file, a menu file that files it under Wine's Programs
// menu with a folder entry for each menu on the way, and the program's icon as PNG files.
// Names are UTF-8 on the host, as Wine names its files.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ascii.h"
#include "platform/desktop_entry.h"
#include "platform/pe_icon.h"
#include "platform/windows_1252.h"

namespace {

constexpr size_t TEXT_MAX = 16384;
constexpr char GENERIC_ICON[] = "application-x-executable";

// A bounded text under construction; `overflow` once something did not fit.
struct text {
    char data[TEXT_MAX];
    size_t length = 0;
    bool overflow = false;

    void add(const char* part, size_t count) {
        if (overflow || count >= sizeof data - length) {
            overflow = true;
            return;
        }
        memcpy(data + length, part, count);
        length += count;
        data[length] = 0;
    }
    void add(const char* part) { add(part, strlen(part)); }
    void add_char(char c) { add(&c, 1); }
};

// The folder below the user's home that an XDG variable names, or the default below $HOME.
int xdg_folder(const char* variable, const char* fallback, char* out, size_t size) {
    const char* value = getenv(variable);
    int length;
    if (value && value[0] == '/') {
        length = snprintf(out, size, "%s", value);
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/')
            return host_fail(HOST_ERROR_PATH_NOT_FOUND, "neither %s nor HOME names a folder", variable);
        length = snprintf(out, size, "%s/%s", home, fallback);
    }
    if (length < 0 || size_t(length) >= size) return host_fail(HOST_ERROR_TOO_LONG, "%s is too long", variable);
    while (length > 1 && out[length - 1] == '/') out[--length] = 0;
    return 0;
}

// A Windows-1252 text in UTF-8.
int utf8_of(const char* windows, char* out, size_t size) {
    return cp1252_to_utf8(windows, strlen(windows), out, size) < 0
               ? host_fail(HOST_ERROR_TOO_LONG, "%s is too long", windows)
               : 0;
}

// Where the shortcut lies below the Programs folder, without ".lnk", in UTF-8 with "/" between
// folders ("Games/Hollow"); the same with "-" for the menu's file names.
struct entry_names {
    char relative[HOST_PATH_MAX * 3];
    char dashed[HOST_PATH_MAX * 3];
    const char* name;  // the shortcut's own name, within `relative`
    char data[NATIVE_PATH_MAX];
    char config[NATIVE_PATH_MAX];
    char entry[NATIVE_PATH_MAX];
    char menu[NATIVE_PATH_MAX];
};

int name_entry(const char* programs, const char* link_path, entry_names* names) {
    desktop_entry_name name;
    if (desktop_entry_name_of(programs, link_path, &name) != 0 ||
        utf8_of(name.relative, names->relative, sizeof names->relative) != 0)
        return -1;
    for (char* c = names->relative; *c; c++)
        if (*c == '\\') *c = '/';
    snprintf(names->dashed, sizeof names->dashed, "%s", names->relative);
    for (char* c = names->dashed; *c; c++)
        if (*c == '/') *c = '-';
    const char* slash = strrchr(names->relative, '/');
    names->name = slash ? slash + 1 : names->relative;
    if (xdg_folder("XDG_DATA_HOME", ".local/share", names->data, sizeof names->data) != 0 ||
        xdg_folder("XDG_CONFIG_HOME", ".config", names->config, sizeof names->config) != 0)
        return -1;
    int entry = snprintf(names->entry, sizeof names->entry, "%s/applications/wine/Programs/%s.desktop",
                         names->data, names->relative);
    int menu = snprintf(names->menu, sizeof names->menu,
                        "%s/menus/applications-merged/wine-Programs-%s.menu", names->config,
                        names->dashed);
    if (entry < 0 || size_t(entry) >= sizeof names->entry || menu < 0 || size_t(menu) >= sizeof names->menu)
        return host_fail(HOST_ERROR_TOO_LONG, "the desktop entry of %s is too long", link_path);
    return 0;
}

// Writes a whole file, making its folders first; a file that cannot be written whole is removed.
int write_file(const char* native, const void* bytes, size_t length) {
    char folder[NATIVE_PATH_MAX];
    snprintf(folder, sizeof folder, "%s", native);
    *strrchr(folder, '/') = 0;
    struct stat info;
    if (stat(folder, &info) != 0) {
        if (host_op_begin(HOST_OP_MAKE_DIR, folder) != 0) return -1;
        if (host_make_folders(folder) != 0) return host_fail_errno(errno, folder);
    }
    if (host_op_begin(HOST_OP_CREATE, native) != 0) return -1;
    int descriptor = open(native, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return host_fail_errno(errno, native);
    int error = host_op_begin(HOST_OP_WRITE, native) != 0            ? errno
                : host_write_all(descriptor, bytes, length) != 0 ? errno
                                                                 : 0;
    if (close(descriptor) != 0 && !error) error = errno;
    if (!error) return 0;
    unlink(native);
    return host_fail_errno(error, native);
}

int remove_file(const char* native) {
    struct stat info;
    if (lstat(native, &info) != 0) return 0;
    if (host_op_begin(HOST_OP_DELETE, native) != 0) return -1;
    return unlink(native) == 0 || errno == ENOENT ? 0 : host_fail_errno(errno, native);
}

// A value of an entry: backslashes, and the control characters a name cannot hold anyway,
// escaped as the desktop-entry format asks.
void add_value(text* out, const char* value) {
    for (const char* c = value; *c; c++) {
        if (*c == '\\') out->add("\\\\");
        else if (*c == '\n') out->add("\\n");
        else if (*c == '\t') out->add("\\t");
        else if (*c == '\r') out->add("\\r");
        else out->add_char(*c);
    }
}

// One argument of the Exec line, in double quotes; within them '"', '`', '$' and '\' take a
// backslash, and each backslash is then escaped again as in any value.
void add_argument(text* out, const char* argument) {
    out->add_char('"');
    for (const char* c = argument; *c; c++) {
        if (strchr("\"`$\\", *c)) out->add("\\\\");
        if (*c == '\\') out->add("\\\\");
        else out->add_char(*c);
    }
    out->add_char('"');
}

bool valid_utf8_line(const char* value) {
    for (const char* c = value; *c; c++)
        if (*c == '\n' || *c == '\r') return false;
    return true;
}

// The icon's name for a program: a short hash of its path, then its name without the extension
// and the icon's number, as Wine names them ("8FC1_notepad.0").
void icon_name(const char* target, char* out, size_t size) {
    uint32_t hash = 0x811C9DC5u;
    for (const char* c = target; *c; c++) hash = (hash ^ uint8_t(ascii_lower(*c))) * 0x01000193u;
    const char* base = strrchr(target, '\\');
    base = base ? base + 1 : target;
    char utf8[HOST_PATH_MAX * 3];
    if (cp1252_to_utf8(base, strlen(base), utf8, sizeof utf8) < 0) utf8[0] = 0;
    if (char* dot = strrchr(utf8, '.')) *dot = 0;
    for (char* c = utf8; *c; c++)
        if (*c == '/' || *c == ' ') *c = '_';
    snprintf(out, size, "%04X_%s.0", unsigned((hash ^ hash >> 16) & 0xFFFF), utf8);
}

bool read_at(void* user, uint64_t offset, void* out, size_t size) {
    int descriptor = *static_cast<int*>(user);
    return pread(descriptor, out, size, off_t(offset)) == ssize_t(size);
}

// The images of the program's icon; 0 when it has none.
int read_icons(const char* target, pe_icon_image* images) {
    char native[NATIVE_PATH_MAX];
    if (host_from_windows_path(target, native, sizeof native) != 0) return 0;
    int descriptor = open(native, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return 0;
    struct stat info;
    int count = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)
                    ? pe_icon_extract(read_at, &descriptor, uint64_t(info.st_size), images)
                    : 0;
    close(descriptor);
    return count;
}

// Writes the icon's images into the XDG icon folders, one per size (the deepest colours win).
int write_icons(const char* data, const char* name, const pe_icon_image* images, int count) {
    for (int i = 0; i < count; i++) {
        bool best = true;
        for (int j = 0; j < count; j++)
            if (j != i && images[j].width == images[i].width && images[j].height == images[i].height &&
                (images[j].bit_count > images[i].bit_count ||
                 (images[j].bit_count == images[i].bit_count && j < i)))
                best = false;
        if (!best) continue;
        char path[NATIVE_PATH_MAX];
        int length = snprintf(path, sizeof path, "%s/icons/hicolor/%dx%d/apps/%s.png", data,
                              images[i].width, images[i].height, name);
        if (length < 0 || size_t(length) >= sizeof path)
            return host_fail(HOST_ERROR_TOO_LONG, "the icon %s is too long", name);
        if (write_file(path, images[i].png, images[i].png_size) != 0) return -1;
    }
    return 0;
}

// Removes the icons named `name` from every size folder of the XDG icon theme.
int remove_icons(const char* data, const char* name) {
    char folder[NATIVE_PATH_MAX];
    snprintf(folder, sizeof folder, "%s/icons/hicolor", data);
    DIR* sizes = opendir(folder);
    if (!sizes) return 0;
    int result = 0;
    while (const dirent* size = readdir(sizes)) {
        if (size->d_name[0] == '.') continue;
        char path[NATIVE_PATH_MAX];
        int length = snprintf(path, sizeof path, "%s/%s/apps/%s.png", folder, size->d_name, name);
        if (length > 0 && size_t(length) < sizeof path && remove_file(path) != 0) result = -1;
    }
    closedir(sizes);
    return result;
}

void add_xml(text* out, const char* value) {
    for (const char* c = value; *c; c++) {
        if (*c == '&') out->add("&amp;");
        else if (*c == '<') out->add("&lt;");
        else if (*c == '>') out->add("&gt;");
        else out->add_char(*c);
    }
}

// Writes the folder entry of the menu `menu_name` shown as `shown` unless it has one (folder
// entries are shared by every entry below them and stay).
int write_directory(const char* data, const char* menu_name, const char* shown, const char* icon) {
    char path[NATIVE_PATH_MAX];
    int length = snprintf(path, sizeof path, "%s/desktop-directories/%s.directory", data, menu_name);
    struct stat info;
    if (length < 0 || size_t(length) >= sizeof path)
        return host_fail(HOST_ERROR_TOO_LONG, "the menu %s is too long", menu_name);
    if (stat(path, &info) == 0) return 0;
    text folder;
    folder.add("[Desktop Entry]\nType=Directory\nName=");
    add_value(&folder, shown);
    folder.add("\nIcon=");
    folder.add(icon);
    folder.add("\n");
    return write_file(path, folder.data, folder.length);
}

// The menu file that files the entry under Wine's Programs menu: the menus "wine-wine",
// "wine-Programs", then one for each folder of the group ("wine-Programs-Games"), nested.
int write_menu(const entry_names& names) {
    static text menu;
    menu = text{};
    // The menu readers of the desktops take the document without a type declaration.
    menu.add("<Menu>\n  <Name>Applications</Name>\n");
    static char menu_name[HOST_PATH_MAX * 3 + 16];
    int depth = 0;
    auto open_menu = [&](const char* shown, const char* icon) {
        menu.add("  <Menu>\n    <Name>");
        add_xml(&menu, menu_name);
        menu.add("</Name>\n    <Directory>");
        add_xml(&menu, menu_name);
        menu.add(".directory</Directory>\n");
        depth++;
        return write_directory(names.data, menu_name, shown, icon);
    };
    snprintf(menu_name, sizeof menu_name, "wine-wine");
    if (open_menu("Wine", "wine") != 0) return -1;
    snprintf(menu_name, sizeof menu_name, "wine-Programs");
    if (open_menu("Programs", "folder") != 0) return -1;
    size_t used = strlen(menu_name);
    for (const char* folder = names.relative; folder < names.name;) {
        size_t length = size_t(strchr(folder, '/') - folder);
        char shown[HOST_PATH_MAX * 3];
        snprintf(shown, sizeof shown, "%.*s", int(length), folder);
        used += size_t(snprintf(menu_name + used, sizeof menu_name - used, "-%s", shown));
        if (used >= sizeof menu_name || open_menu(shown, "folder") != 0)
            return used >= sizeof menu_name ? host_fail(HOST_ERROR_TOO_LONG, "%s is too long", names.entry) : -1;
        folder += length + 1;
    }
    menu.add("    <Include>\n      <Filename>wine-Programs-");
    add_xml(&menu, names.dashed);
    menu.add(".desktop</Filename>\n    </Include>\n");
    for (; depth > 0; depth--) menu.add("  </Menu>\n");
    menu.add("</Menu>\n");
    if (menu.overflow) return host_fail(HOST_ERROR_TOO_LONG, "the menu of %s is too long", names.entry);
    return write_file(names.menu, menu.data, menu.length);
}

// Removes an empty folder; one that still holds something stays.
int remove_empty_folder(const char* native) {
    DIR* folder = opendir(native);
    if (!folder) return 0;
    bool empty = true;
    while (const dirent* item = readdir(folder))
        if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0) empty = false;
    closedir(folder);
    if (!empty) return 0;
    if (host_op_begin(HOST_OP_REMOVE_DIR, native) != 0) return -1;
    return rmdir(native) == 0 || errno == ENOENT ? 0 : host_fail_errno(errno, native);
}

// The text of an entry file, in a buffer valid until the next call; null when unreadable.
const char* read_entry(const char* native) {
    static char contents[TEXT_MAX];
    int descriptor = open(native, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    size_t length = host_read_all(descriptor, contents, sizeof contents - 1);
    close(descriptor);
    contents[length] = 0;
    return contents;
}

bool same_folder(const char* a, const char* b) {
    struct stat first, second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

int host_wine_prefix() { return host_root_is_prefix() ? 1 : 0; }

int host_desktop_entry_add(const char* programs, const char* link_path, const host_shortcut* link) {
    if (!host_root_is_prefix()) return 0;
    if (!programs || !link_path || !link || !link->target)
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "desktop entry without a shortcut");
    static entry_names names;
    if (name_entry(programs, link_path, &names) != 0) return -1;
    char target[HOST_PATH_MAX], target_utf8[HOST_PATH_MAX * 3], working[NATIVE_PATH_MAX] = "";
    char description[HOST_PATH_MAX * 3] = "";
    if (host_full_path(link->target, target, sizeof target) != 0 ||
        utf8_of(target, target_utf8, sizeof target_utf8) != 0 ||
        (link->working_folder && host_from_windows_path(link->working_folder, working, sizeof working) != 0) ||
        (link->description && utf8_of(link->description, description, sizeof description) != 0))
        return -1;
    char icon[HOST_PATH_MAX * 3];
    icon_name(target, icon, sizeof icon);
    static pe_icon_image images[PE_ICON_MAX_IMAGES];
    int icon_count = read_icons(target, images);
    bool has_icon = icon_count > 0;
    const char* root = host_root_folder();
    static text entry;
    entry = text{};
    entry.add("[Desktop Entry]\nName=");
    add_value(&entry, names.name);
    // A program Wine runs itself; a document (a read-me) Wine's "start" opens with the program
    // the prefix associates with it.
    const bool program = desktop_entry_is_program(target);
    entry.add("\nExec=env WINEPREFIX=");
    add_argument(&entry, root);
    entry.add(program ? " wine " : " wine start ");
    add_argument(&entry, target_utf8);
    entry.add("\nType=Application\nStartupNotify=true\n");
    if (description[0] && valid_utf8_line(description)) {
        entry.add("Comment=");
        add_value(&entry, description);
        entry.add("\n");
    }
    if (working[0]) {
        entry.add("Path=");
        add_value(&entry, working);
        entry.add("\n");
    }
    entry.add("Icon=");
    add_value(&entry, has_icon ? icon : GENERIC_ICON);
    entry.add("\n");
    if (program) {
        const char* base = strrchr(target_utf8, '\\');
        entry.add("StartupWMClass=");
        add_value(&entry, base ? base + 1 : target_utf8);
        entry.add("\n");
    }
    if (entry.overflow || !valid_utf8_line(names.relative) || !valid_utf8_line(root)) {
        pe_icon_free(images, icon_count);
        return host_fail(HOST_ERROR_TOO_LONG, "the desktop entry of %s is too long", link_path);
    }
    // The entry first, then what it names: an entry found again removes its icons and menu file
    // also when a run stopped before they were all written.
    int result = write_file(names.entry, entry.data, entry.length);
    if (result == 0) result = write_icons(names.data, icon, images, icon_count);
    if (result == 0) result = write_menu(names);
    pe_icon_free(images, icon_count);
    if (result != 0) {
        int error = host_last_error();
        char reason[256];
        snprintf(reason, sizeof reason, "%s", host_last_error_text());
        remove_file(names.entry);
        remove_file(names.menu);
        if (has_icon) remove_icons(names.data, icon);
        return host_fail(error, "%s", reason);
    }
    return 0;
}

int host_desktop_entry_remove(const char* programs, const char* link_path, const char* folder,
                              bool* kept) {
    if (kept) *kept = false;
    if (!host_root_is_prefix()) return 0;
    if (!programs || !link_path || !folder)
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "desktop entry without a shortcut");
    static entry_names names;
    if (name_entry(programs, link_path, &names) != 0) return -1;
    struct stat info;
    if (lstat(names.entry, &info) != 0) return 0;
    const char* text = S_ISREG(info.st_mode) ? read_entry(names.entry) : nullptr;
    char prefix[NATIVE_PATH_MAX], started[HOST_PATH_MAX], icon[HOST_PATH_MAX * 3];
    if (!text || !desktop_entry_parse(text, prefix, sizeof prefix, started) ||
        !same_folder(prefix, host_root_folder()) || !desktop_entry_starts(started, folder, link_path)) {
        if (kept) *kept = true;
        return 0;
    }
    // What the entry names goes before the entry, which a second run then still finds.
    desktop_entry_own_icon(text, icon, sizeof icon);
    if (remove_file(names.menu) != 0 || (icon[0] && remove_icons(names.data, icon) != 0) ||
        remove_file(names.entry) != 0)
        return -1;
    // The group's folder goes with its last entry.
    char group[NATIVE_PATH_MAX];
    snprintf(group, sizeof group, "%s", names.entry);
    *strrchr(group, '/') = 0;
    return names.name != names.relative ? remove_empty_folder(group) : 0;
}

int host_desktop_entry_forget(const char* link_path) {
    size_t length = strlen(link_path);
    if (!host_root_is_prefix() || length < 5 || !ascii_equal_nocase(link_path + length - 4, 4, ".lnk", 4))
        return 0;
    host_reg_key key;
    char programs[HOST_PATH_MAX], target[HOST_PATH_MAX];
    desktop_entry_name name;
    if (host_reg_open_key(HOST_REG_CURRENT_USER,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          &key) != 0 ||
        host_reg_get_string(&key, "Programs", programs, sizeof programs) != 0 ||
        desktop_entry_name_of(programs, link_path, &name) != 0 ||
        host_read_shortcut_target(link_path, target, sizeof target) != 0)
        return 0;
    return host_desktop_entry_remove(programs, link_path, target, nullptr);
}
