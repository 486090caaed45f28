// Reading the installation medium on Linux: files opened without waiting and read with a time
// limit, so that a pipe without a writer or a slow drive never keeps the installer from
// noticing a cancel. The file transfer reads every product file this way.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Small reads are served from a buffer that the system fills many of them at a time.
constexpr size_t SOURCE_BUFFER = 256 * 1024;

bool readable_kind(mode_t mode) { return S_ISREG(mode) || S_ISFIFO(mode); }

} // namespace

struct host_source {
    int descriptor;
    bool pipe;
    uint64_t size;   // of a file when it was opened
    uint64_t offset; // bytes read from the file so far
    size_t start;  // unread bytes of `buffer` lie in [start, end)
    size_t end;
    char buffer[SOURCE_BUFFER];
};

host_source* host_source_open(const char* path) {
    char native[NATIVE_PATH_MAX];
    if (host_from_windows_path(path, native, sizeof native) != 0) return nullptr;
    // Looked at before opening, so that no device is ever opened (opening some has effects).
    struct stat info;
    if (stat(native, &info) != 0) {
        host_fail_errno(errno, path);
        return nullptr;
    }
    if (!readable_kind(info.st_mode)) {
        host_fail(HOST_ERROR_ACCESS, "%s is %s, not a file", path,
                  S_ISDIR(info.st_mode) ? "a folder" : "a device");
        return nullptr;
    }
    int descriptor = open(native, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        host_fail_errno(errno, path);
        return nullptr;
    }
    // The name may have been replaced between the look and the open.
    if (fstat(descriptor, &info) != 0 || !readable_kind(info.st_mode)) {
        close(descriptor);
        host_fail(HOST_ERROR_ACCESS, "%s is not a file", path);
        return nullptr;
    }
    host_source* source = static_cast<host_source*>(malloc(sizeof(host_source)));
    if (!source) {
        close(descriptor);
        host_fail(HOST_ERROR_NO_MEMORY, "no memory to read %s", path);
        return nullptr;
    }
    source->descriptor = descriptor;
    source->pipe = S_ISFIFO(info.st_mode);
    source->size = source->pipe ? 0 : uint64_t(info.st_size);
    source->offset = 0;
    source->start = source->end = 0;
    return source;
}

long host_source_read(host_source* source, void* buffer, size_t size, int timeout_ms) {
    if (!source || !buffer) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "nothing to read");
    // A caller that reads at least a buffer's worth at a time gets the bytes straight from the
    // system, without passing through the buffer.
    const bool direct = source->start == source->end && size >= sizeof source->buffer;
    char* into = direct ? static_cast<char*>(buffer) : source->buffer;
    const size_t wanted = direct ? size : sizeof source->buffer;
    if (source->start == source->end) {
        if (source->pipe) {
            // A pipe whose writer has not come yet reports nothing here, not the end.
            pollfd wanted = {source->descriptor, POLLIN, 0};
            int ready = poll(&wanted, 1, timeout_ms < 0 ? 0 : timeout_ms);
            if (ready == 0 || (ready < 0 && errno == EINTR))
                return host_fail(HOST_ERROR_TIMEOUT, "nothing to read yet");
            if (ready < 0) return host_fail_errno(errno, "reading a pipe");
        }
        ssize_t count;
        do {
            count = read(source->descriptor, into, wanted);
        } while (count < 0 && errno == EINTR && !source->pipe);
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return host_fail(HOST_ERROR_TIMEOUT, "nothing to read yet");
        if (count < 0) return host_fail_errno(errno, "reading a file");
        source->start = 0;
        source->end = direct ? 0 : size_t(count);
        source->offset += uint64_t(count);
        // A file that ends before the size it had when it was opened was cut short meanwhile.
        if (count == 0 && !source->pipe && source->offset < source->size)
            return host_fail(HOST_ERROR_FAILED, "the file ended after %llu of its %llu bytes",
                             static_cast<unsigned long long>(source->offset),
                             static_cast<unsigned long long>(source->size));
        if (count == 0 || direct) return long(count);
    }
    size_t available = source->end - source->start;
    size_t taken = size < available ? size : available;
    memcpy(buffer, source->buffer + source->start, taken);
    source->start += taken;
    return long(taken);
}

void host_source_close(host_source* source) {
    if (!source) return;
    close(source->descriptor);
    free(source);
}
