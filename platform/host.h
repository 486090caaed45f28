// The host layer: the one interface through which the installer and its libraries reach the
// operating system. Everything above it speaks in Windows-form paths ("C:\GAMES\game.exe",
// backslashes, drive letters); each implementation translates at this boundary. Only the
// implementations under platform/<host>/ include system headers.
#pragma once

#include <cstddef>
#include <cstdio>

// Paths and texts handed across this interface fit the installer's 260-byte path buffers.
constexpr size_t HOST_PATH_MAX = 260;

// Opens a file by Windows-form path (absolute, or relative to the current folder) with a
// standard-library mode string. Null on failure.
FILE* host_fopen(const char* path, const char* mode);

// The current folder in Windows form; 0, or -1 when it does not fit `size` bytes.
int host_get_cwd(char* out, size_t size);
// Changes the current folder to a Windows-form path; 0 or -1.
int host_set_cwd(const char* path);

// Writes the Windows form of a host path (as the process received it, e.g. its argument 0)
// into `out`; 0, or -1 when it cannot be represented or does not fit.
int host_to_windows_path(const char* host_path, char* out, size_t size);

// Shows a message to the user and waits for it to be acknowledged where the host can. Until
// a display exists it writes the text to standard error.
void host_message_box(const char* caption, const char* text);

// Calls `visit` once for every entry of a folder (Windows-form path) other than "." and "..",
// with the entry's name and whether it is a folder. Returns 0, or -1 when the folder cannot be
// read.
typedef void (*host_dir_visit_fn)(const char* name, bool is_folder, void* user);
int host_list_directory(const char* path, host_dir_visit_fn visit, void* user);

// ---- Services being built; declarations the installer codes against. ----
#include <cstdint>
enum host_result { HOST_OK = 0, HOST_EXISTS = 1, HOST_ACCESS_DENIED = 2, HOST_FAILED = 3 };
int host_make_folder(const char* path);
int host_remove_folder(const char* path);
int host_remove_file(const char* path);
bool host_path_exists(const char* path);
int host_windows_directory(char* out, size_t size);
uint64_t host_total_memory();
int host_drive_free_space(char letter, uint64_t* bytes);
int host_run_program(const char* program, const char* arguments, bool wait, int* error);
enum host_reg_root { HOST_REG_LOCAL_MACHINE, HOST_REG_CURRENT_USER };
struct host_reg_key;
int host_reg_open(host_reg_root root, const char* path, host_reg_key** key);
int host_reg_create(host_reg_root root, const char* path, host_reg_key** key, bool* created);
int host_reg_set_string(host_reg_key* key, const char* name, const char* value);
int host_reg_get_string(host_reg_key* key, const char* name, char* out, size_t size);
void host_reg_close(host_reg_key* key);
enum host_show { HOST_SHOW_NORMAL = 1, HOST_SHOW_MAXIMIZED = 3, HOST_SHOW_MINIMIZED = 7 };
struct host_link {
    const char* target;
    const char* working_folder;
    const char* description;
    const char* icon_file;
    int icon_index;
    int show_command;
};
int host_create_link(const char* path, const host_link* link);
