// Platform facts on Windows: drives and their free space, the Windows directory, memory,
// clocks, the version and administrator checks of start-up, the component system for shortcuts
// and the message box before the screen exists. Start-up, the drive list, the install log and
// the follow-up programs call these.
#include "platform/win32/host_internal.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int host_drive_exists(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    return (GetLogicalDrives() >> (letter - 'A')) & 1 ? 1 : 0;
}

int host_drive_offered(char letter) { return host_drive_exists(letter); }

int host_drive_free_space(char letter, uint64_t* bytes) {
    if (!bytes) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no place for the free space");
    *bytes = 0;
    if (!host_drive_exists(letter))
        return host_fail(HOST_ERROR_INVALID_DRIVE, "drive %c: does not exist", letter);
    if (host_free_space_figure(letter, bytes)) return 0;
    char root[] = "?:\\";
    root[0] = letter;
    ULARGE_INTEGER available;
    // The space this user may fill (quotas included), in 64 bits.
    if (!GetDiskFreeSpaceExA(root, &available, nullptr, nullptr)) return host_fail_last(root);
    *bytes = available.QuadPart;
    return 0;
}

int host_windows_directory(char* out, size_t size) {
    if (!out) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no buffer");
    char folder[MAX_PATH + 1];
    UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    if (length == 0) return host_fail_last("Windows directory");
    if (length >= sizeof folder || length >= size)
        return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "buffer too small for the Windows directory");
    memcpy(out, folder, length + 1);
    return 0;
}

uint64_t host_total_memory() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

void host_local_time(host_time* out) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    out->year = now.wYear;
    out->month = now.wMonth;
    out->day = now.wDay;
    out->weekday = now.wDayOfWeek;
    out->hour = now.wHour;
    out->minute = now.wMinute;
    out->second = now.wSecond;
    out->millisecond = now.wMilliseconds;
}

uint32_t host_milliseconds() {
    return GetTickCount();
}

void host_get_version(host_version* out) {
    OSVERSIONINFOA info;
    memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    BOOL known = GetVersionExA(&info);
#pragma GCC diagnostic pop
    if (!known) {
        // A system that cannot say is taken as new enough.
        *out = {HOST_PLATFORM_NT, 4, 0, 0};
        return;
    }
    out->platform = int(info.dwPlatformId);
    out->major = int(info.dwMajorVersion);
    out->minor = int(info.dwMinorVersion);
    out->build = int(info.dwBuildNumber & 0xFFFF);
}

int host_is_administrator() {
    host_version version;
    host_get_version(&version);
    if (version.platform != HOST_PLATFORM_NT) return 1;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token)) return 0;
    // The group list is asked for at its own size: a user of many groups (a domain account)
    // has more than a fixed buffer holds, and is no less an administrator for it.
    DWORD needed = 0;
    GetTokenInformation(token, TokenGroups, nullptr, 0, &needed);
    TOKEN_GROUPS* groups = needed ? static_cast<TOKEN_GROUPS*>(malloc(needed)) : nullptr;
    bool read = groups && GetTokenInformation(token, TokenGroups, groups, needed, &needed);
    CloseHandle(token);
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    int result = 0;
    if (read &&
        AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                 DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators)) {
        for (DWORD i = 0; i < groups->GroupCount && !result; i++) {
            // Under user account control an administrator's ordinary token carries the group
            // for denying only; such a process cannot change the machine until elevated.
            DWORD attributes = groups->Groups[i].Attributes;
            if (EqualSid(groups->Groups[i].Sid, administrators) &&
                (attributes & SE_GROUP_ENABLED) && !(attributes & SE_GROUP_USE_FOR_DENY_ONLY))
                result = 1;
        }
        FreeSid(administrators);
    }
    free(groups);
    return result;
}

namespace {

// The installer finds the Programs folder under the user's "Shell Folders" key, which today's
// systems keep for older programs but do not always fill in (Wine leaves it empty): the
// shell's own answer is written there when the value is missing.
void note_programs_folder() {
    char programs[MAX_PATH];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROGRAMS | CSIDL_FLAG_CREATE, nullptr,
                                SHGFP_TYPE_CURRENT, programs)))
        return;
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER,
                        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                        nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    if (RegQueryValueExA(key, "Programs", nullptr, nullptr, nullptr, nullptr) ==
        ERROR_FILE_NOT_FOUND)
        RegSetValueExA(key, "Programs", 0, REG_SZ, reinterpret_cast<const BYTE*>(programs),
                       DWORD(strlen(programs) + 1));
    RegCloseKey(key);
}

} // namespace

int host_shell_init() {
    InitCommonControls();
    HRESULT result = CoInitialize(nullptr);
    if (FAILED(result))
        return host_fail(HOST_ERROR_FAILED, "component system: 0x%08lx", long(result));
    note_programs_folder();
    return 0;
}

void host_shell_exit() {
    CoUninitialize();
}

namespace {

// Whether standard error goes to a file or a pipe that a script reads.
bool error_output_redirected() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

void show_box(const char* caption, const char* text, UINT icon) {
    if (!text) text = "";
    if (caption && *caption) fprintf(stderr, "%s: ", caption);
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
    // A run whose standard error is read by a script (an unattended installation) must not
    // wait for a click nobody makes; anyone else gets the system's message box.
    if (error_output_redirected()) return;
    // The box goes above the full-screen window, which stays topmost otherwise.
    HWND top = GetTopWindow(nullptr);
    if (top) SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    MessageBoxA(nullptr, text, caption ? caption : "", MB_OK | icon);
    if (top) SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

} // namespace

void host_message_box(const char* caption, const char* text) {
    show_box(caption, text, caption && *caption ? MB_ICONERROR : 0);
}

void host_error_box(const char* text) { show_box("", text, MB_ICONERROR); }

// Windows keeps no root of the installer's own: there is nothing to redirect.
int host_use_scratch_root() { return 0; }

// Windows itself keeps the registry: nothing else holds the machine.
int host_check_machine() { return 0; }
