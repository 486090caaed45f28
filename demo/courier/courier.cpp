// The demo product's program, a 32-bit Windows program: it shows the read-me beside it and,
// given "/check", checks that its installation is whole (its registry entries and its files)
// and exits 0 only then, listing what is missing otherwise. Built with MinGW-w64 by
// demo/courier/build.sh; the product folder carries the result as files/courier.exe.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

const char PRODUCT_KEY[] = "SOFTWARE\\Lantern Games\\Star Courier\\1.0";
const char APP_PATH_KEY[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\courier.exe";
const char UNINSTALL_KEY[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Star Courier";
const char* const FILES[] = {"readme.txt", "uninst.log", "data\\levels\\level1.dat"};

char g_folder[MAX_PATH];  // the program's folder, without a closing backslash
char g_program[MAX_PATH];

// A string value of a key of HKEY_LOCAL_MACHINE ("" for the key's default value); the
// machine-wide keys of App Paths and Uninstall lie in the 64-bit view where there is one.
bool read_value(const char* key, const char* name, REGSAM view, char* out, DWORD size) {
    HKEY handle;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | view, &handle) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    LONG result = RegQueryValueExA(handle, name[0] ? name : nullptr, nullptr, &type,
                                   reinterpret_cast<BYTE*>(out), &size);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS && type == REG_SZ && size > 0 && (out[size - 1] = 0, true);
}

bool key_exists(const char* key, REGSAM view) {
    HKEY handle;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | view, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

int missing(const char* what) {
    printf("missing: %s\n", what);
    return 1;
}

int check() {
    int problems = 0;
    char value[1024];
    if (!key_exists(PRODUCT_KEY, 0)) problems += missing(PRODUCT_KEY);
    if (!read_value(APP_PATH_KEY, "", KEY_WOW64_64KEY, value, sizeof value) ||
        lstrcmpiA(value, g_program) != 0)
        problems += missing("its App Paths entry naming this program");
    char log[MAX_PATH + 8];
    snprintf(log, sizeof log, "-f%s\\uninst.log", g_folder);
    if (!read_value(UNINSTALL_KEY, "UninstallString", KEY_WOW64_64KEY, value, sizeof value) ||
        !strstr(CharLowerA(value), CharLowerA(log)))
        problems += missing("its uninstall entry naming its log");
    for (const char* file : FILES) {
        char path[MAX_PATH * 2];
        snprintf(path, sizeof path, "%s\\%s", g_folder, file);
        DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            problems += missing(path);
    }
    printf(problems ? "Star Courier is not installed whole.\n" : "Star Courier is installed whole.\n");
    return problems ? 1 : 0;
}

int show_readme() {
    char path[MAX_PATH * 2];
    snprintf(path, sizeof path, "%s\\readme.txt", g_folder);
    static char text[8192];
    FILE* file = fopen(path, "rb");
    size_t length = file ? fread(text, 1, sizeof text - 1, file) : 0;
    if (file) fclose(file);
    text[length] = 0;
    if (!file) snprintf(text, sizeof text, "The read-me %s is missing.", path);
    MessageBoxA(nullptr, text, "Star Courier", MB_OK | (file ? MB_ICONINFORMATION : MB_ICONWARNING));
    return file ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    DWORD length = GetModuleFileNameA(nullptr, g_program, sizeof g_program);
    if (length == 0 || length >= sizeof g_program) return 2;
    strcpy(g_folder, g_program);
    if (char* slash = strrchr(g_folder, '\\')) *slash = 0;
    if (argc > 1 && lstrcmpiA(argv[1], "/check") == 0) return check();
    return show_readme();
}
