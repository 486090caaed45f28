// Platform facts on Linux: the Windows directory, memory, clocks, the version the installer
// checks, the component system for shortcuts and the message box before a display exists.
// Start-up, the install log and the follow-up programs call these.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

const char WINDOWS_DIRECTORY[] = "C:\\WINDOWS";
// A Wine prefix's Windows directory, named as Wine names it.
const char WINE_WINDOWS_DIRECTORY[] = "C:\\windows";

} // namespace

int host_windows_directory(char* out, size_t size) {
    if (!out || size < sizeof WINDOWS_DIRECTORY)
        return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "buffer too small for the Windows directory");
    // The system root creates the folder on first use.
    if (!host_root_folder()) return -1;
    memcpy(out, host_root_is_prefix() ? WINE_WINDOWS_DIRECTORY : WINDOWS_DIRECTORY,
           sizeof WINDOWS_DIRECTORY);
    return 0;
}

uint64_t host_total_memory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    return pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : 0;
}

void host_local_time(host_time* out) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->weekday = local.tm_wday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    out->millisecond = int(now.tv_nsec / 1000000);
}

uint32_t host_milliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

void host_get_version(host_version* out) {
    out->platform = HOST_PLATFORM_WINDOWS;
    out->major = 4;
    out->minor = 0;
    out->build = 950;
}

int host_is_administrator() { return 1; }

int host_check_machine() { return host_root_is_prefix() ? host_wine_server_check() : 0; }

int host_shell_init() { return 0; }

void host_shell_exit() {}

void host_message_box(const char* caption, const char* text) {
    if (caption && *caption) fprintf(stderr, "%s: ", caption);
    fprintf(stderr, "%s\n", text ? text : "");
}

void host_error_box(const char* text) { host_message_box("", text); }
