// Temporary bodies for host services that are being built.
#include "platform/host.h"
int host_make_folder(const char*) { return HOST_FAILED; }
int host_remove_folder(const char*) { return -1; }
int host_remove_file(const char*) { return -1; }
bool host_path_exists(const char*) { return false; }
int host_windows_directory(char* out, size_t size) { snprintf(out, size, "C:\\WINDOWS"); return 0; }
uint64_t host_total_memory() { return 0; }
int host_drive_free_space(char, uint64_t*) { return -1; }
int host_run_program(const char*, const char*, bool, int*) { return -1; }
int host_reg_open(host_reg_root, const char*, host_reg_key**) { return -1; }
int host_reg_create(host_reg_root, const char*, host_reg_key**, bool*) { return -1; }
int host_reg_set_string(host_reg_key*, const char*, const char*) { return -1; }
int host_reg_get_string(host_reg_key*, const char*, char*, size_t) { return -1; }
void host_reg_close(host_reg_key*) {}
int host_create_link(const char*, const host_link*) { return -1; }
