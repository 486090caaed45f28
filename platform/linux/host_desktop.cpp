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

bool below_folder(const char* path, const char* folder) {
    size_t length = strlen(folder);
    if (length > 0 && folder[length - 1] == '\\') length--;
    return strlen(path) > length + 1 && path[length] == '\\' &&
           ascii_equal_nocase(path, length, folder, length);
}

int name_entry(const char* programs, const char* link_path, entry_names* names) {
    char full_programs[HOST_PATH_MAX], full_link[HOST_PATH_MAX];
    if (host_full_path(programs, full_programs, sizeof full_programs) != 0 ||
        host_full_path(link_path, full_link, sizeof full_link) != 0)
        return -1;
    size_t length = strlen(full_link);
    if (!below_folder(full_link, full_programs) || length < 5 ||
        !ascii_equal_nocase(full_link + length - 4, 4, ".lnk", 4))
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "%s is no shortcut in %s", link_path, programs);
    full_link[length - 4] = 0;
    const char* relative = full_link + strlen(full_programs) + (full_programs[strlen(full_programs) - 1] == '\\' ? 0 : 1);
    if (utf8_of(relative, names->relative, sizeof names->relative) != 0) return -1;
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
    menu.add("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
             "\"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
             "<Menu>\n  <Name>Applications</Name>\n");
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

// Undoes the escapes of a value.
void unescape_value(const char* value, char* out, size_t size) {
    size_t used = 0;
    for (const char* c = value; *c && used + 1 < size; c++) {
        if (*c == '\\' && c[1]) {
            c++;
            out[used++] = *c == 'n' ? '\n' : *c == 't' ? '\t' : *c == 'r' ? '\r' : *c == 's' ? ' ' : *c;
        } else {
            out[used++] = *c;
        }
    }
    out[used] = 0;
}

// Splits an Exec command line into its arguments (double quotes, and backslashes that escape
// the next character inside and outside them). Returns how many there are, at most `max`.
int split_command(const char* line, char arguments[][HOST_PATH_MAX * 3], int max) {
    int count = 0;
    const char* c = line;
    while (count < max) {
        while (*c == ' ') c++;
        if (!*c) break;
        size_t used = 0;
        bool quoted = false;
        char* out = arguments[count];
        for (; *c && (quoted || *c != ' '); c++) {
            if (*c == '"') {
                quoted = !quoted;
                continue;
            }
            if (*c == '\\' && c[1]) c++;
            if (used + 1 < HOST_PATH_MAX * 3) out[used++] = *c;
        }
        out[used] = 0;
        count++;
    }
    return count;
}

// What the entry file `native` starts in which prefix: the program, in full Windows form.
bool read_entry_target(const char* native, char* prefix, size_t prefix_size, char* target) {
    int descriptor = open(native, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    static char contents[TEXT_MAX];
    size_t length = host_read_all(descriptor, contents, sizeof contents - 1);
    close(descriptor);
    contents[length] = 0;
    const char* exec = strstr(contents, "\nExec=");
    if (!exec) return false;
    exec += 6;
    static char line[TEXT_MAX];
    size_t line_length = strcspn(exec, "\n");
    char raw[TEXT_MAX];
    snprintf(raw, sizeof raw, "%.*s", int(line_length), exec);
    unescape_value(raw, line, sizeof line);
    static char arguments[4][HOST_PATH_MAX * 3];
    if (split_command(line, arguments, 4) < 4 || strcmp(arguments[0], "env") != 0 ||
        strncmp(arguments[1], "WINEPREFIX=", 11) != 0)
        return false;
    snprintf(prefix, prefix_size, "%s", arguments[1] + 11);
    char windows[HOST_PATH_MAX];
    return cp1252_from_utf8(arguments[3], strlen(arguments[3]), windows, sizeof windows) >= 0 &&
           host_full_path(windows, target, HOST_PATH_MAX) == 0;
}

bool same_folder(const char* a, const char* b) {
    struct stat first, second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The value of `key` in the entry file (unescaped), or "".
void entry_value(const char* native, const char* key, char* out, size_t size) {
    out[0] = 0;
    int descriptor = open(native, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return;
    static char contents[TEXT_MAX];
    size_t length = host_read_all(descriptor, contents, sizeof contents - 1);
    close(descriptor);
    contents[length] = 0;
    char wanted[64];
    snprintf(wanted, sizeof wanted, "\n%s=", key);
    const char* at = strstr(contents, wanted);
    if (!at) return;
    at += strlen(wanted);
    char raw[TEXT_MAX];
    snprintf(raw, sizeof raw, "%.*s", int(strcspn(at, "\n")), at);
    unescape_value(raw, out, size);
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
    entry.add("\nExec=env WINEPREFIX=");
    add_argument(&entry, root);
    entry.add(" wine ");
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
    entry.add("\nStartupWMClass=");
    const char* base = strrchr(target_utf8, '\\');
    add_value(&entry, base ? base + 1 : target_utf8);
    entry.add("\n");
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
    char prefix[NATIVE_PATH_MAX], target[HOST_PATH_MAX], full_folder[HOST_PATH_MAX],
        full_link[HOST_PATH_MAX];
    bool ours = S_ISREG(info.st_mode) && read_entry_target(names.entry, prefix, sizeof prefix, target) &&
                same_folder(prefix, host_root_folder()) &&
                host_full_path(folder, full_folder, sizeof full_folder) == 0 &&
                host_full_path(link_path, full_link, sizeof full_link) == 0 &&
                (below_folder(target, full_folder) ||
                 ascii_equal_nocase(target, strlen(target), full_folder, strlen(full_folder)) ||
                 ascii_equal_nocase(target, strlen(target), full_link, strlen(full_link)));
    if (!ours) {
        if (kept) *kept = true;
        return 0;
    }
    char icon[HOST_PATH_MAX * 3];
    entry_value(names.entry, "Icon", icon, sizeof icon);
    if (remove_file(names.entry) != 0 || remove_file(names.menu) != 0) return -1;
    // The icon is the program's own when its name has the form the entries are given.
    if (icon[0] && !strchr(icon, '/') && strlen(icon) > 5 && icon[4] == '_' &&
        remove_icons(names.data, icon) != 0)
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
    char programs[HOST_PATH_MAX], target[HOST_PATH_MAX], full_link[HOST_PATH_MAX], full_programs[HOST_PATH_MAX];
    if (host_reg_open_key(HOST_REG_CURRENT_USER,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          &key) != 0 ||
        host_reg_get_string(&key, "Programs", programs, sizeof programs) != 0 ||
        host_full_path(programs, full_programs, sizeof full_programs) != 0 ||
        host_full_path(link_path, full_link, sizeof full_link) != 0 ||
        !below_folder(full_link, full_programs) ||
        host_read_shortcut_target(full_link, target, sizeof target) != 0)
        return 0;
    return host_desktop_entry_remove(full_programs, full_link, target, nullptr);
}
