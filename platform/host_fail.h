// What every host-layer implementation shares: the last-error record behind host_last_error(),
// the Windows path rules (full paths, names that can exist), the rules for registry key paths,
// and the free-space figures that tests put in place of a drive's own. Used only inside
// platform/.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__MINGW32__)
#define HOST_PRINTF_FORMAT(a, b) __attribute__((format(gnu_printf, a, b)))
#else
#define HOST_PRINTF_FORMAT(a, b) __attribute__((format(printf, a, b)))
#endif

// Records a failure (a HOST_ERROR_* number and a printf-style sentence) and returns -1.
int host_fail(int error, const char* format, ...) HOST_PRINTF_FORMAT(2, 3);

// ---- Windows path rules (platform/full_path.cpp) --------------------------------------------

// Whether a file name of `length` bytes can exist on Windows: no reserved or control
// characters, no separators, not ending in a space or a dot, not a device name (CON, COM1,
// ...), at most 255 characters. 0, or -1 with the reason recorded.
int host_check_name(const char* name, size_t length);
// Appends `text` of `length` bytes to `out` (holding `*used` bytes) within `limit` bytes,
// keeping it zero-terminated; false when it does not fit.
bool host_path_append(char* out, size_t* used, size_t limit, const char* text, size_t length);

// ---- Registry key paths (platform/registry_names.cpp) ---------------------------------------

// Checks a root and a key path ("SOFTWARE\Maker\Game", one trailing backslash ignored; names of
// at most 255 characters, no empty names or line breaks) and copies the path without the
// trailing backslash into `out` (HOST_PATH_MAX bytes). 0, or -1 with the reason recorded.
int host_reg_check_path(int root, const char* subkey, char* out);
// Checks a value name or value text: present and without line breaks. `what` names it.
int host_reg_check_text(const char* text, const char* what);

// ---- Free-space figures (platform/free_space_figure.cpp) ------------------------------------

// The figure that stands in for drive `letter`'s free space (host_set_free_space_override), less
// what was written against it since it was set. False when the drive has its own figure.
bool host_free_space_figure(char letter, uint64_t* bytes);
// Whether a free-space figure stands in for the drive's own.
bool host_free_space_limited(char letter);
// Counts `bytes` about to be written to the drive: 0, or -1 when they do not fit the figure.
int host_free_space_take(char letter, size_t bytes);

// ---- Mutating operations (platform/host_ops.cpp) --------------------------------------------

// The kinds of operation that change the machine. Every backend function that changes a file,
// a folder, the registry or a shortcut calls host_op_begin first, so that one place sees them
// all (the tests' fault injection counts them there and fails the one it is told to).
enum host_op_kind {
    HOST_OP_CREATE,      // a file opened for writing
    HOST_OP_WRITE,       // bytes handed to a file, or its attributes changed
    HOST_OP_FLUSH,       // a file or folder made durable
    HOST_OP_RENAME,
    HOST_OP_DELETE,
    HOST_OP_MAKE_DIR,
    HOST_OP_REMOVE_DIR,
    HOST_OP_REGISTRY,    // a change of the registry saved
    HOST_OP_SHORTCUT,    // a shortcut file written
};
// 0 to go on; -1 when the operation is to fail, with the reason recorded (`what` names its
// object) and errno set to match, which the operation then reports as its own failure.
int host_op_begin(host_op_kind kind, const char* what);
// Whether a hook watches the operations: streams opened for writing are then wrapped, so that
// each write reaches host_op_begin.
bool host_ops_watched();
// How many operations have begun on this thread so far: what the thread learned of the files
// before stays true while the count stays (as far as its own changes go).
unsigned long host_ops_begun();
