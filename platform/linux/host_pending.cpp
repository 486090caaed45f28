// Temporary bodies for host services that are being built.
#include "platform/host.h"
// Every service here answers at once with a fixed result: the file, folder, registry, spawn,
// shortcut and path calls report failure with -1, the last error is always HOST_ERROR_FAILED with
// empty text, and the lock, shell and administrator checks report success.
int host_last_error() { return HOST_ERROR_FAILED; }
const char* host_last_error_text() { return ""; }
int host_make_directory(const char*) { return -1; }
int host_remove_directory(const char*) { return -1; }
int host_delete_file(const char*) { return -1; }
int host_move_file(const char*, const char*) { return -1; }
int host_path_type(const char*) { return HOST_PATH_NONE; }
// snprintf cuts the fixed folder to fit `size`, yet success is returned whatever the size.
int host_windows_directory(char* out, size_t size) { snprintf(out, size, "C:\\WINDOWS"); return 0; }
uint64_t host_total_memory() { return 0; }
int host_drive_free_space(char, uint64_t*) { return -1; }
int host_spawn(const char*, const char*, int, int*) { return -1; }
int host_reg_open_key(int, const char*, host_reg_key*) { return -1; }
int host_reg_create_key(int, const char*, host_reg_key*, int*) { return -1; }
int host_reg_set_string(const host_reg_key*, const char*, const char*) { return -1; }
int host_reg_get_string(const host_reg_key*, const char*, char*, size_t) { return -1; }
int host_create_shortcut(const char*, const host_shortcut*) { return -1; }
int host_program_path(const char*, char*, size_t) { return -1; }
// Success is reported, though no lock file is made.
int host_lock_create(const char*) { return 0; }
int host_shell_init() { return 0; }
void host_shell_exit() {}
int host_is_administrator() { return 1; }
// Fills a fixed Windows version record: 4, 0 and 950.
void host_get_version(host_version* out) { *out = {HOST_PLATFORM_WINDOWS, 4, 0, 950}; }
int host_reg_enum_key(const host_reg_key*, int, char*, size_t) { return -1; }
int host_reg_delete_key(int, const char*) { return -1; }
int host_full_path(const char*, char*, size_t) { return -1; }
