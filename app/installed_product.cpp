// Finding an earlier installation of the product through its uninstall entry.
#include "app/installed_product.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/install_scope.h"
#include "app/settings.h"
#include "platform/host.h"

namespace {

// The version from the product's key "SOFTWARE\Company\Title\Version", in either registry
// view: the last subkey, as an installation writes one version key.
void version_from_product_key(const sorted_dict* settings, const char* title, char* out, size_t size) {
    const char* company = nullptr;
    if (!settings_get_string(settings, "Registry Settings", "Company", &company) || !*company) return;
    const char* const views[] = {"SOFTWARE", "SOFTWARE\\Wow6432Node"};
    for (const char* view : views) {
        char path[SETUP_PATH_SIZE];
        host_reg_key key;
        snprintf(path, sizeof path, "%s\\%s\\%s", view, company, title);
        if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, path, &key) != 0) continue;
        char name[INSTALLED_VERSION_SIZE];
        for (int i = 0; host_reg_enum_key(&key, i, name, sizeof name) == 0; i++)
            snprintf(out, size, "%s", name);
        if (*out) return;
    }
}

} // namespace

int find_installed_product(const sorted_dict* settings, installed_product* out) {
    memset(out, 0, sizeof *out);
    const char* title = nullptr;
    if (!settings_get_string(settings, "Registry Settings", "Title", &title) || !*title) return 0;
    char path[SETUP_PATH_SIZE];
    char command[SETUP_PATH_SIZE * 2];
    host_reg_key key;
    snprintf(path, sizeof path, "%s\\%s", SCOPE_UNINSTALL_KEY, title);
    if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, path, &key) != 0 ||
        host_reg_get_string(&key, "UninstallString", command, sizeof command) != 0)
        return 0;
    // The command is "<windows>\qvuninst.exe -f<log>"; the log lies in the installation's folder.
    const char* log = strstr(command, " -f");
    if (!log || !log[3] || snprintf(out->log_path, sizeof out->log_path, "%s", log + 3) >=
                               int(sizeof out->log_path))
        return 0;
    char host_log[SETUP_PATH_SIZE];
    if (host_from_windows_path(out->log_path, host_log, sizeof host_log) != 0 ||
        host_path_type(host_log) != HOST_PATH_FILE)
        return 0;
    snprintf(out->folder, sizeof out->folder, "%s", out->log_path);
    char* slash = strrchr(out->folder, '\\');
    if (!slash) return 0;
    // "C:\uninst.log" lies in the drive's root folder: keep its backslash.
    if (slash > out->folder && slash[-1] == ':') slash[1] = 0;
    else *slash = 0;
    if (host_reg_get_string(&key, "DisplayVersion", out->version, sizeof out->version) != 0)
        out->version[0] = 0;
    if (!out->version[0]) version_from_product_key(settings, title, out->version, sizeof out->version);
    return 1;
}

int compare_versions(const char* a, const char* b) {
    while (*a || *b) {
        if (isdigit((unsigned char)*a) && isdigit((unsigned char)*b)) {
            while (*a == '0') a++;
            while (*b == '0') b++;
            size_t da = 0, db = 0;
            while (isdigit((unsigned char)a[da])) da++;
            while (isdigit((unsigned char)b[db])) db++;
            if (da != db) return da < db ? -1 : 1;
            int order = strncmp(a, b, da);
            if (order) return order;
            a += da;
            b += db;
            continue;
        }
        int ca = tolower((unsigned char)*a), cb = tolower((unsigned char)*b);
        // A version that ends where the other goes on ("1.2" against "1.2.1") is the older.
        if (ca != cb) return ca < cb ? -1 : 1;
        a++;
        b++;
    }
    return 0;
}
