// Shortcut files on Linux: the link bytes come from the portable Shell Link writer, filled
// with the target's facts from the host file system, and are written to the link's path.
// The installer's program-group shortcuts call this.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shell_link.h"

namespace {

// Links the layer writes are a few hundred bytes; anything far larger is no link of ours.
constexpr size_t MAX_LINK_BYTES = 1 << 20;

// Seconds between 1601-01-01, where Windows file times start, and 1970-01-01.
constexpr uint64_t EPOCH_DIFFERENCE = 11644473600ull;

// Turns a Unix time into Windows file-time ticks of 100 nanoseconds since 1601: tv_sec 0 and
// tv_nsec 500 give 11644473600 × 10000000 + 5. Times before 1970 become 0.
uint64_t file_time(const timespec& time) {
    if (time.tv_sec < 0) return 0;
    return (uint64_t(time.tv_sec) + EPOCH_DIFFERENCE) * 10000000ull + uint64_t(time.tv_nsec) / 100;
}

// Fills the target's attributes, size and times when it exists, and the drive's serial number.
void describe_target(const char* target, shell_link_fields* fields) {
    char native[NATIVE_PATH_MAX];
    struct stat info;
    // Attributes, size and times are set only when the target maps to an existing host file;
    // otherwise they keep the zeroes the caller's initializer gave them. The size is cut to 32
    // bits.
    if (host_from_windows_path(target, native, sizeof native) == 0 && stat(native, &info) == 0) {
        fields->file_attributes = S_ISDIR(info.st_mode) ? SHELL_LINK_ATTRIBUTE_DIRECTORY
                                                        : SHELL_LINK_ATTRIBUTE_ARCHIVE;
        fields->file_size = uint32_t(info.st_size);
        fields->creation_time = file_time(info.st_mtim);  // Linux keeps no creation time
        fields->access_time = file_time(info.st_atim);
        fields->write_time = file_time(info.st_mtim);
    }
    char folder[NATIVE_PATH_MAX];
    // The target is a full Windows path by now, so its first character is the drive letter. The
    // serial is the drive folder's device number cut to 32 bits, and stays 0 when the drive is
    // unknown.
    if (host_drive_folder(target[0], folder, sizeof folder) == 0 && stat(folder, &info) == 0)
        fields->drive_serial = uint32_t(info.st_dev);
}

// A show value of 0 counts as normal. Any value not listed gives -1, which host_create_shortcut
// rejects.
int show_command(int show) {
    switch (show) {
    case 0:
    case HOST_SHOW_NORMAL: return SHELL_LINK_SHOW_NORMAL;
    case HOST_SHOW_MINIMIZED: return SHELL_LINK_SHOW_MIN_NO_ACTIVE;
    case HOST_SHOW_MAXIMIZED: return SHELL_LINK_SHOW_MAXIMIZED;
    default: return -1;
    }
}

} // namespace

int host_create_shortcut(const char* link_path, const host_shortcut* link) {
    if (!link_path || !link || !link->target)
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "shortcut without a path or a target");
    char target[HOST_PATH_MAX], working[HOST_PATH_MAX], icon[HOST_PATH_MAX];
    // The working folder and the icon are made full only when given, so a null field stays null in
    // the link.
    if (host_full_path(link->target, target, sizeof target) != 0 ||
        (link->working_folder && host_full_path(link->working_folder, working, sizeof working) != 0) ||
        (link->icon_file && host_full_path(link->icon_file, icon, sizeof icon) != 0))
        return -1;
    int show = show_command(link->show_command);
    if (show < 0) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "unknown show command %d",
                                   link->show_command);
    shell_link_fields fields = {};
    fields.target = target;
    fields.working_folder = link->working_folder ? working : nullptr;
    fields.description = link->description;
    fields.icon_file = link->icon_file ? icon : nullptr;
    fields.icon_index = link->icon_index;
    fields.show_command = uint32_t(show);
    describe_target(target, &fields);

    // Two passes: the first, with no buffer, gives the needed length, and the second fills the
    // buffer. A positive length followed by a failed allocation or a different second result is
    // reported as lack of memory; a length of zero or less means the fields themselves were
    // refused.
    long length = shell_link_build(&fields, nullptr, 0);
    uint8_t* bytes = length > 0 ? static_cast<uint8_t*>(malloc(size_t(length))) : nullptr;
    if (!bytes || shell_link_build(&fields, bytes, size_t(length)) != length) {
        free(bytes);
        return host_fail(length > 0 ? HOST_ERROR_NO_MEMORY : HOST_ERROR_INVALID_ARGUMENT,
                         "cannot build the shortcut %s", link_path);
    }
    char native[NATIVE_PATH_MAX];
    // Each step runs only while result is 0, so result keeps the first failure, and the operation
    // is begun before the file is opened.
    int result = host_from_windows_path(link_path, native, sizeof native);
    if (result == 0) result = host_refuse_read_only(native, link_path);
    if (result == 0) result = host_op_begin(HOST_OP_SHORTCUT, link_path);
    int descriptor = result == 0 ? open(native, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (result == 0 && descriptor < 0) result = host_fail_errno(errno, link_path);
    if (descriptor >= 0) {
        // A write error takes precedence over a close error. After either, the partly written file
        // is unlinked, so no truncated link is left behind.
        int error = host_write_all(descriptor, bytes, size_t(length)) == 0 ? 0 : errno;
        if (close(descriptor) != 0 && !error) error = errno;
        if (error) {
            unlink(native);
            result = host_fail_errno(error, link_path);
        }
    }
    free(bytes);
    return result;
}

int host_read_shortcut_target(const char* link_path, char* out, size_t size) {
    if (!link_path || !out || size == 0) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no link");
    char native[NATIVE_PATH_MAX];
    if (host_from_windows_path(link_path, native, sizeof native) != 0) return -1;
    // O_NONBLOCK keeps a FIFO or device at that path from blocking the open. The fstat check then
    // refuses anything that is not a regular file or is over MAX_LINK_BYTES (1 MiB).
    int descriptor = open(native, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return host_fail_errno(errno, link_path);
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        size_t(info.st_size) > MAX_LINK_BYTES) {
        close(descriptor);
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "%s is no shortcut", link_path);
    }
    size_t length = size_t(info.st_size);
    // An empty file still gets one byte, so a null pointer means only a failed allocation. The
    // parser sees only the bytes actually read.
    uint8_t* bytes = static_cast<uint8_t*>(malloc(length ? length : 1));
    size_t used = bytes ? host_read_all(descriptor, bytes, length) : 0;
    close(descriptor);
    char target[HOST_PATH_MAX];
    int result = bytes && shell_link_read_target(bytes, used, target, sizeof target) == 0 ? 0 : -1;
    free(bytes);
    if (result != 0) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "%s is no shortcut", link_path);
    // The target needs room for its terminator: a 9-character target needs a size of at least 10.
    if (strlen(target) >= size)
        return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "target of %s too long", link_path);
    strcpy(out, target);
    return 0;
}
