// Shortcut files on Windows: written by the shell's link object (IShellLinkA, saved through
// IPersistFile), read back from the file's bytes by the portable Shell Link reader. The
// installer's program-group shortcuts and the uninstaller call these.
#include "platform/win32/host_internal.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>

#include "platform/shell_link.h"

namespace {

// Links the layer reads are a few kilobytes; anything far larger is no link.
constexpr DWORD MAX_LINK_BYTES = 1 << 20;

// A failure the system reported as a Win32 error is unwrapped to that error number, so it is
// recorded like any other system call's; other results are printed in hexadecimal.
int fail_result(HRESULT result, const char* what) {
    if (HRESULT_FACILITY(result) == FACILITY_WIN32)
        return host_fail_system(DWORD(HRESULT_CODE(result)), what);
    // CoCreateInstance returns this when the calling thread has not started COM.
    if (result == CO_E_NOTINITIALIZED)
        return host_fail(HOST_ERROR_FAILED, "%s: the component system is not started", what);
    return host_fail(HOST_ERROR_FAILED, "%s: error 0x%08lx", what,
                     static_cast<unsigned long>(result));
}

// 0 counts as normal, so a zero-filled host_shortcut opens its program normally; an unknown value
// gives -1, which host_create_shortcut refuses before it touches any file.
int show_command(int show) {
    switch (show) {
    case 0:
    case HOST_SHOW_NORMAL:
        return SW_SHOWNORMAL;
    case HOST_SHOW_MINIMIZED:
        return SW_SHOWMINNOACTIVE;
    case HOST_SHOW_MAXIMIZED:
        return SW_SHOWMAXIMIZED;
    default:
        return -1;
    }
}

// Fills the link object from the caller's description (paths already in full form).
HRESULT describe(IShellLinkA* link, const char* target, const char* working,
                 const host_shortcut* from, const char* icon, int show) {
    // Each setter runs only after the previous one succeeded, and the first failing result is the
    // one returned; a null working folder, icon or description is left unset.
    HRESULT result = link->SetPath(target);
    if (SUCCEEDED(result) && working) result = link->SetWorkingDirectory(working);
    if (SUCCEEDED(result) && from->description) result = link->SetDescription(from->description);
    if (SUCCEEDED(result) && icon) result = link->SetIconLocation(icon, from->icon_index);
    if (SUCCEEDED(result)) result = link->SetShowCmd(show);
    return result;
}

} // namespace

int host_create_shortcut(const char* link_path, const host_shortcut* link) {
    if (!link_path || !link || !link->target)
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "shortcut without a path or a target");
    char file[HOST_PATH_MAX], target[HOST_PATH_MAX], working[HOST_PATH_MAX], icon[HOST_PATH_MAX];
    // Only the link file's own drive is checked; the target, working folder and icon are only put
    // into full form.
    if (host_checked_path(link_path, file) != 0 ||
        host_full_path(link->target, target, sizeof target) != 0 ||
        (link->working_folder &&
         host_full_path(link->working_folder, working, sizeof working) != 0) ||
        (link->icon_file && host_full_path(link->icon_file, icon, sizeof icon) != 0))
        return -1;
    int show = show_command(link->show_command);
    if (show < 0)
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "unknown show command %d",
                         link->show_command);
    // The link object would replace a read-only file as readily as any other.
    DWORD attributes = GetFileAttributesA(file);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return host_fail(HOST_ERROR_ACCESS, "%s is read-only", link_path);
    if (host_op_begin(HOST_OP_SHORTCUT, link_path) != 0) return -1;
    // IPersistFile::Save takes a wide path, converted from the ANSI code page; a path that does
    // not fit makes the conversion fail with the system's error.
    WCHAR wide[HOST_PATH_MAX];
    if (!MultiByteToWideChar(CP_ACP, 0, file, -1, wide, HOST_PATH_MAX))
        return host_fail_last(link_path);

    IShellLinkA* shell_link = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkA, reinterpret_cast<void**>(&shell_link));
    if (FAILED(result)) return fail_result(result, link_path);
    // The full forms are passed, or null where the caller gave no working folder or icon.
    result = describe(shell_link, target, link->working_folder ? working : nullptr, link,
                      link->icon_file ? icon : nullptr, show);
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(result))
        result = shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    if (SUCCEEDED(result)) {
        result = persist->Save(wide, TRUE);
        persist->Release();
    }
    // The link object is released on every path after it was created, whether the description, the
    // interface query or the save failed.
    shell_link->Release();
    return SUCCEEDED(result) ? 0 : fail_result(result, link_path);
}

// The shortcut is read from the file's bytes by shell_link_read_target, with no COM object
// involved.
int host_read_shortcut_target(const char* link_path, char* out, size_t size) {
    if (!link_path || !out || size == 0) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no link");
    char file[HOST_PATH_MAX];
    if (host_checked_path(link_path, file) != 0) return -1;
    HANDLE handle = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return host_fail_last(link_path);
    LARGE_INTEGER length;
    // Only a disk file of at most MAX_LINK_BYTES is read; a pipe, a device or a larger file is
    // taken for no shortcut.
    bool plausible = GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &length) &&
                     length.QuadPart <= MAX_LINK_BYTES;
    DWORD wanted = plausible ? DWORD(length.QuadPart) : 0;
    // An empty file still gets a 1-byte buffer, so the read succeeds and the link reader decides
    // on zero bytes.
    uint8_t* bytes = plausible ? static_cast<uint8_t*>(malloc(wanted ? wanted : 1)) : nullptr;
    DWORD used = 0;
    bool read = bytes && ReadFile(handle, bytes, wanted, &used, nullptr);
    CloseHandle(handle);
    char target[HOST_PATH_MAX];
    // Any failure here, whether the file is implausible, memory is short, the read fails or the
    // bytes are no link, is recorded below as HOST_ERROR_INVALID_ARGUMENT.
    int result = read && shell_link_read_target(bytes, used, target, sizeof target) == 0 ? 0 : -1;
    free(bytes);
    if (result != 0) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "%s is no shortcut", link_path);
    // `out` has to hold the target and its closing zero.
    if (strlen(target) >= size)
        return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "target of %s too long", link_path);
    strcpy(out, target);
    return 0;
}
