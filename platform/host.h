// The host layer: the one interface through which the installer and its libraries reach the
// operating system. Everything above it speaks in Windows-form paths ("C:\GAMES\game.exe",
// backslashes, drive letters); each implementation translates at this boundary. Only the
// implementations under platform/<host>/ include system headers.
//
// Conventions: functions return 0 on success and -1 on failure unless stated; a failure leaves
// its reason in host_last_error() (Windows error numbers, so that a Windows implementation can
// hand over GetLastError() unchanged) and a sentence in host_last_error_text(). The layer is
// meant for the installer's single thread.
//
// On Linux the installer's "machine" lives below one folder, the system root (docs/host-layer.md
// describes it): SETUP_ROOT/drives/<letter> is drive <letter>:, Z: is the host's "/" unless
// drives/z exists, and the registry is the text file SETUP_ROOT/registry.reg.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Paths and texts handed across this interface fit the installer's 260-byte path buffers:
// longer paths are refused, never cut.
constexpr size_t HOST_PATH_MAX = 260;

// ---- Errors ---------------------------------------------------------------------------------

// Reasons of the last failure. The values are the Windows error numbers of the same meaning.
constexpr int HOST_ERROR_NONE = 0;
constexpr int HOST_ERROR_NOT_FOUND = 2;         // file, key or value missing
constexpr int HOST_ERROR_PATH_NOT_FOUND = 3;    // a folder on the way is missing
constexpr int HOST_ERROR_ACCESS = 5;            // access refused (also: a folder named as a file)
constexpr int HOST_ERROR_NO_MEMORY = 8;
constexpr int HOST_ERROR_INVALID_DRIVE = 15;    // the drive letter names no drive
constexpr int HOST_ERROR_FAILED = 31;           // anything not listed here
constexpr int HOST_ERROR_NOT_SUPPORTED = 50;    // e.g. a registry value that is not a string
constexpr int HOST_ERROR_INVALID_ARGUMENT = 87;
constexpr int HOST_ERROR_DISK_FULL = 112;
constexpr int HOST_ERROR_BUFFER_TOO_SMALL = 122;
constexpr int HOST_ERROR_INVALID_NAME = 123;    // reserved characters, "..", network paths
constexpr int HOST_ERROR_NOT_EMPTY = 145;       // folder not empty, registry key has subkeys
constexpr int HOST_ERROR_EXISTS = 183;
constexpr int HOST_ERROR_BAD_EXE = 193;         // not a program this host can start
constexpr int HOST_ERROR_TOO_LONG = 206;        // longer than HOST_PATH_MAX - 1 characters
constexpr int HOST_ERROR_TIMEOUT = 1460;        // nothing arrived in the time given
constexpr int HOST_ERROR_DIRECTORY = 267;       // a file named where a folder is needed
constexpr int HOST_ERROR_BAD_REGISTRY = 1009;   // registry file damaged or in a foreign format
constexpr int HOST_ERROR_CANCELLED = 1223;      // a wait given up because of an interrupt
constexpr int HOST_ERROR_BUSY = 170;            // a Wine server holds the prefix at the system root
constexpr int HOST_ERROR_IO = 1117;             // the device failed to read or write

// The reason of the most recent failure of any host_ call (successful calls leave it alone).
int host_last_error();
// A sentence describing that failure, e.g. "registry.reg line 7: value outside a key".
const char* host_last_error_text();

// ---- Paths ----------------------------------------------------------------------------------

// Writes the full Windows form of `path` (absolute, or relative to the current folder; "\x"
// is taken on the current folder's drive; "C:x" from C:'s root): drive letter in upper case,
// separators as backslashes, "." and ".." folded. Refuses (-1) network paths, ".." above the
// drive's root, reserved characters (< > : " | ? * and control characters), names ending in a
// space or a dot, device names (CON, NUL, COM1, ...) and results longer than the buffer or
// HOST_PATH_MAX - 1. Letter case is kept as given; nothing on disk is looked at.
int host_full_path(const char* path, char* out, size_t size);

// Writes the host path that a Windows-form path stands for: the drive's folder, then each
// component matched without regard to letter case against what exists (components that do not
// exist keep the case given). Refuses what host_full_path refuses and unknown drives. Installer
// code never needs host paths; tests and tools do.
int host_from_windows_path(const char* path, char* out, size_t size);

// Writes the Windows form of a host path (relative paths are taken from the current folder):
// the drive whose folder holds it (the longest match wins; Z: is "/" unless drives/z exists).
// -1 when no drive holds it, a name cannot be represented (a backslash or a reserved character
// in a name) or the result does not fit.
int host_to_windows_path(const char* host_path, char* out, size_t size);

// The Windows form of the running program, for argument 0 of setup_main: `argv0` as the
// process received it, looked up on PATH when it holds no slash, /proc/self/exe as the last
// resort. The file name stays as invoked (a symbolic link is not followed to its target).
int host_program_path(const char* argv0, char* out, size_t size);

// ---- Files and folders (Windows-form paths) -------------------------------------------------

// Files keep the Windows read-only attribute (on Linux: no write permission for the owner),
// and it binds every user, the super-user included: a read-only file cannot be opened for
// writing, replaced or deleted (HOST_ERROR_ACCESS); it can be read and moved.

// Opens a file with a standard-library mode string ("rb", "wb", "rt", "wt", "r", "a+", ...).
// Modes without "b" are text mode on every host: "\n" is written as CR LF and CR LF reads as
// "\n" (a lone CR is kept). Text streams have no file descriptor, and their positions are raw
// file offsets, meaningful for seeking to the start or the end only. Null on failure.
FILE* host_fopen(const char* path, const char* mode);

// Creates one folder (its parent must exist). On failure host_last_error() tells
// HOST_ERROR_EXISTS (the name exists, as a folder or a file), HOST_ERROR_ACCESS (refused) and
// HOST_ERROR_PATH_NOT_FOUND (the parent is missing) apart from other failures.
int host_make_directory(const char* path);
// Removes an empty folder.
int host_remove_directory(const char* path);
// Deletes a file (not a folder).
int host_delete_file(const char* path);
// Moves a file, replacing a file of the target name unless that one is read-only; works across
// drives (copy, then delete). On failure the source is kept.
int host_move_file(const char* from, const char* to);

// Makes a file's contents and its name in its folder durable: what was written to it survives
// a power cut from now on (a file that was moved survives under its new name).
int host_sync_file(const char* path);

// Lets the host start the file as a program. Windows starts any ".exe"; on Linux the file
// gets the run permission wherever it has the read permission.
int host_mark_executable(const char* path);

constexpr int HOST_PATH_NONE = 0;
constexpr int HOST_PATH_FILE = 1;
constexpr int HOST_PATH_FOLDER = 2;
constexpr int HOST_PATH_OTHER = 3;  // a device, a pipe or a socket: not a file to keep
// HOST_PATH_FOLDER, HOST_PATH_FILE (a regular file), HOST_PATH_OTHER, or HOST_PATH_NONE for a
// missing or invalid path.
int host_path_type(const char* path);

// The current folder in Windows form; -1 when it does not fit `size` bytes or lies outside
// every drive.
int host_get_cwd(char* out, size_t size);
// Changes the current folder.
int host_set_cwd(const char* path);

// Calls `visit` once for every entry of a folder ("" is the current folder) other than "."
// and "..", with the entry's name and whether it is a folder.
typedef void (*host_dir_visit_fn)(const char* name, bool is_folder, void* user);
int host_list_directory(const char* path, host_dir_visit_fn visit, void* user);

// ---- Reading the installation medium -------------------------------------------------------

// A file read in a way that never holds the caller for long: opening never waits (a pipe
// without a writer opens at once), and a read waits at most the time it is given, so that a
// slow source (a pipe, a network or optical drive) cannot keep the installer from noticing a
// cancel between reads.
struct host_source;
// Opens a file for reading. Folders, devices and sockets are refused (HOST_ERROR_ACCESS);
// pipes are read like files. Null on failure.
host_source* host_source_open(const char* path);
// Reads up to `size` bytes, waiting at most `timeout_ms` milliseconds for the first of them.
// Returns the count, 0 at the end of the file, or -1: HOST_ERROR_TIMEOUT when nothing arrived
// in time (read again), another reason when reading failed or a file ended before the size it
// had when it was opened (it was cut short meanwhile).
long host_source_read(host_source* source, void* buffer, size_t size, int timeout_ms);
// The size a file had when it was opened; 0 for a pipe.
uint64_t host_source_size(const host_source* source);
// Copies the next bytes of a source, at most `size`, to the end of `out` (a stream host_fopen
// opened for writing, with nothing waiting in its buffer) inside the system, without passing
// them through the program. Returns the count copied, 0 at the end of the source; -1 when
// reading failed (as host_source_read, a file cut short included), or with
// HOST_ERROR_NOT_SUPPORTED when the host cannot copy this pair so (a pipe, a text stream, file
// systems that cannot, a file that grew since it was opened): copy the rest through
// host_source_read and the stream; -2 when writing failed, errno telling why as after a failed
// fwrite (ENOSPC for a full drive). With `size` 0 nothing is copied: 0 when the host can copy
// the pair so, -1 with HOST_ERROR_NOT_SUPPORTED when it cannot.
long host_source_copy(host_source* source, FILE* out, size_t size);
void host_source_close(host_source* source);

// ---- Work beside the caller ------------------------------------------------------------------

// Starts `work(user)` on a thread of its own, so that it runs on another processor while the
// caller goes on; host_task_wait returns once it has ended. One task at a time: a start waits
// for the task before. -1 when no thread can be had (the caller then does the work itself).
// A task may read files and sources but changes nothing: the changes of the machine are made
// in order by the caller.
int host_task_start(void (*work)(void* user), void* user);
void host_task_wait();
// Asks the running task to end early; the task sees it through host_task_stopping (until the
// next start).
void host_task_stop();
bool host_task_stopping();

// ---- Drives ---------------------------------------------------------------------------------

// 1 when the drive (a letter 'A' to 'Z', either case) exists, else 0.
int host_drive_exists(char letter);
// 1 when the drive is one to offer for an installation: on Linux a drive the system root maps
// itself (SETUP_ROOT/drives/<letter>), never the host's own "/" that Z: stands for when the root
// does not map Z: (a destination typed on it is still accepted); on Windows every drive that
// exists.
int host_drive_offered(char letter);
// Free bytes of the drive's file system, in 64 bits (a 32-bit figure wraps on today's disks).
int host_drive_free_space(char letter, uint64_t* bytes);
// Test hook: reports `bytes` as the free space of an existing drive from now on; a negative
// figure removes the override (the testing variants of the programs set it from the variable
// SETUP_FREE_SPACE, platform/host_testing.h). Files opened with host_fopen for writing to such
// a drive use the figure up, and a write that no longer fits fails as on a full disk (errno
// ENOSPC): a full file system for tests that cannot mount a small one.
int host_set_free_space_override(char letter, int64_t bytes);

// ---- Programs -------------------------------------------------------------------------------

// Starts a program (a Windows-form path, resolved like any other) in the current folder with
// one argument string, split into arguments by the Windows command-line rules: white space
// separates arguments outside quotes; 2n backslashes before a quote give n backslashes and the
// quote opens or closes a quoted part, 2n + 1 give n backslashes and a literal quote; "" inside
// a quoted part is a literal quote; other backslashes are literal. With `wait` the call returns
// after the program ended and stores its exit status (128 + signal number when a signal ended
// it) in `exit_status` when that is not null. On failure host_last_error() is the error number
// to report: HOST_ERROR_NOT_FOUND, HOST_ERROR_ACCESS, HOST_ERROR_BAD_EXE (not a host program).
int host_spawn(const char* program, const char* arguments, int wait, int* exit_status);

// ---- Named locks (the two named mutexes of the window system) -------------------------------

// Takes the lock called `name` (case matters) for this process and returns its handle (0 and
// up). The lock is held until host_lock_release or the end of the process, also when it
// crashes. -1 with HOST_ERROR_EXISTS when a live process (this one included) holds it.
int host_lock_create(const char* name);
void host_lock_release(int handle);

// ---- A throw-away machine ---------------------------------------------------------------------

// For runs that must leave the machine as it was (the installer's preview of its screens): on
// Linux, points SETUP_ROOT at a new empty folder of its own below the temporary folder, so
// that everything the host layer makes as a matter of course (the root's drive folders, the
// start-up lock) lands there and never in the real root, which is not made when missing; the
// folder is removed when the process exits. On Windows nothing is made and nothing changes.
// 0, or -1 when the folder cannot be made.
int host_use_scratch_root();

// ---- Platform facts -------------------------------------------------------------------------

// The Windows directory, "C:\WINDOWS" (created when missing).
int host_windows_directory(char* out, size_t size);

// Total physical memory in bytes.
uint64_t host_total_memory();

struct host_time {
    int year;        // e.g. 1997
    int month;       // 1 to 12
    int day;         // 1 to 31
    int weekday;     // 0 = Sunday
    int hour;        // 0 to 23
    int minute;
    int second;
    int millisecond;
};
// The local time.
void host_local_time(host_time* out);
// Milliseconds from a steady clock with an arbitrary start; wraps after 49 days.
uint32_t host_milliseconds();

constexpr int HOST_PLATFORM_WIN32S = 0;
constexpr int HOST_PLATFORM_WINDOWS = 1;  // the Windows 95 family
constexpr int HOST_PLATFORM_NT = 2;
struct host_version {
    int platform;  // HOST_PLATFORM_*
    int major;
    int minor;
    int build;
};
// The system's version. Linux reports the Windows 95 family (4.0.950): a platform on which
// the installer's administrator check does not apply.
void host_get_version(host_version* out);
// 1 when the user may change the machine (on Windows NT: member of Administrators).
int host_is_administrator();
// 0 when the machine may be changed now; -1 with HOST_ERROR_BUSY and a sentence that says
// what to do when another program holds it: on Linux, a Wine server running for the prefix
// that is the system root (it would write its own registry over every change). Call before
// making anything.
int host_check_machine();

// Starts and stops the component system that shell links need; 0 or -1. Call once before the
// first host_create_shortcut. On Linux there is nothing to start.
int host_shell_init();
void host_shell_exit();

// Shows a message to the user and waits for it to be acknowledged where the host can. Until
// a display exists it writes the text to standard error, after "caption: " when the caption
// is not empty.
void host_message_box(const char* caption, const char* text);
// The same for an error that stops the program: no caption, and the system's stop icon where
// the host shows boxes.
void host_error_box(const char* text);


// ---- Interrupts -----------------------------------------------------------------------------

// Calls `handler` when the user interrupts the program (Ctrl+C, SIGINT, SIGTERM) instead of
// ending it; null restores the default. The handler runs in signal context: it may only set a
// flag of the type below. Setting a handler clears a pending interrupt.
void host_on_interrupt(void (*handler)());
// The kind of flag an interrupt handler may set.
typedef volatile std::sig_atomic_t host_interrupt_flag;
// 1 while an interrupt that reached the handler is pending. Waits of the host layer that could
// last (for the registry's lock) give up with HOST_ERROR_CANCELLED then, so that an interrupt
// is never held up by another program.
int host_interrupt_pending();
// Forgets a pending interrupt, so that the work that answers it (a roll-back) may wait again.
void host_interrupt_clear();

#include "platform/host_registry.h"
#include "platform/host_shortcut.h"
#include "platform/host_desktop.h"
