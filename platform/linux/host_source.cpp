// Reading the installation medium on Linux: files opened without waiting and read with a time
// limit, so that a pipe without a writer or a slow drive never keeps the installer from
// noticing a cancel. The file transfer reads every product file this way, or has the system copy
// a large one without passing its bytes through the program.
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
    // Made at the first small read: the transfer reads whole chunks or has the system copy,
    // and a buffer made and freed with every file would only grow and shrink the heap.
    char* buffer;
};

namespace {

// The end of a file: 0, or a failure when the file ended before the size it had when it was
// opened (it was cut short meanwhile). A pipe has no size to reach.
long end_of_file(const host_source* source) {
    if (source->pipe || source->offset >= source->size) return 0;
    return host_fail(HOST_ERROR_FAILED, "the file ended after %llu of its %llu bytes",
                     static_cast<unsigned long long>(source->offset), static_cast<unsigned long long>(source->size));
}

} // namespace

host_source* host_source_open(const char* path) {
    char native[NATIVE_PATH_MAX];
    native_lookup lookup;
    if (host_native_path(path, native, sizeof native, &lookup) != 0) return nullptr;
    // Looked at before opening, so that no device is ever opened (opening some has effects).
    struct stat info;
    if (!host_stat_of(native, lookup, &info)) {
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
    source->buffer = nullptr;
    return source;
}

namespace {

// Reads at most `wanted` bytes into `into`, waiting as host_source_read says: the count, 0 at
// the end, -1 on failure.
long read_system(host_source* source, char* into, size_t wanted, int timeout_ms) {
    if (source->pipe) {
        // A pipe whose writer has not come yet reports nothing here, not the end.
        pollfd readable = {source->descriptor, POLLIN, 0};
        int ready = poll(&readable, 1, timeout_ms < 0 ? 0 : timeout_ms);
        if (ready == 0 || (ready < 0 && errno == EINTR)) return host_fail(HOST_ERROR_TIMEOUT, "nothing to read yet");
        if (ready < 0) return host_fail_errno(errno, "reading a pipe");
    }
    ssize_t count;
    do {
        // A file is read at its offset: a copy inside the system does not move the descriptor.
        count = source->pipe ? read(source->descriptor, into, wanted)
                             : pread(source->descriptor, into, wanted, off_t(source->offset));
    } while (count < 0 && errno == EINTR && !source->pipe);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return host_fail(HOST_ERROR_TIMEOUT, "nothing to read yet");
    if (count < 0) return host_fail_errno(errno, "reading a file");
    source->offset += uint64_t(count);
    return count > 0 ? long(count) : end_of_file(source);
}

} // namespace

long host_source_read(host_source* source, void* buffer, size_t size, int timeout_ms) {
    if (!source || !buffer) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "nothing to read");
    // A caller that reads at least a buffer's worth at a time gets the bytes straight from the
    // system, without passing through the buffer.
    if (source->start == source->end && size >= SOURCE_BUFFER)
        return read_system(source, static_cast<char*>(buffer), size, timeout_ms);
    if (source->start == source->end) {
        if (!source->buffer) source->buffer = static_cast<char*>(malloc(SOURCE_BUFFER));
        if (!source->buffer) return host_fail(HOST_ERROR_NO_MEMORY, "no memory to read a file");
        long count = read_system(source, source->buffer, SOURCE_BUFFER, timeout_ms);
        if (count <= 0) return count;
        source->start = 0;
        source->end = size_t(count);
    }
    size_t available = source->end - source->start;
    size_t taken = size < available ? size : available;
    memcpy(buffer, source->buffer + source->start, taken);
    source->start += taken;
    return long(taken);
}

uint64_t host_source_size(const host_source* source) { return source && !source->pipe ? source->size : 0; }

namespace {

// Whether a failed copy_file_range says that the system cannot copy this pair, rather than
// that reading or writing failed.
bool copy_unsupported(int error) {
    return error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS || error == EBADF ||
           error == ETXTBSY;
}

} // namespace

long host_source_copy(host_source* source, FILE* out, size_t size) {
    if (!source || !out) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "nothing to copy");
    char letter;
    int target = host_stream_descriptor(out, &letter);
    if (source->pipe || source->start != source->end || target < 0)
        return host_fail(HOST_ERROR_NOT_SUPPORTED, "not a pair of files to copy inside the system");
    if (size == 0) {
        // Asking copies nothing: the system tells whether it can copy between the two.
        off64_t from = off64_t(source->offset);
        if (copy_file_range(source->descriptor, &from, target, nullptr, 0, 0) < 0 && copy_unsupported(errno))
            return host_fail(HOST_ERROR_NOT_SUPPORTED, "the system cannot copy between these files");
        return 0;
    }
    if (source->offset >= source->size) {
        // The end, as the size at opening puts it; a file that grew since is read on.
        char byte;
        ssize_t count = pread(source->descriptor, &byte, 1, off_t(source->offset));
        if (count < 0) return host_fail_errno(errno, "reading a file");
        return count == 0 ? 0 : host_fail(HOST_ERROR_NOT_SUPPORTED, "the file grew while it was read");
    }
    const uint64_t left = source->size - source->offset;
    const size_t wanted = size < left ? size : size_t(left);
    if (fflush(out) != 0 || host_op_begin(HOST_OP_WRITE, "a file") != 0) return -2;
    // A drive with a figure for its free space takes the bytes as a write through the stream would.
    if (letter && host_free_space_take(letter, wanted) != 0) {
        errno = ENOSPC;
        return -2;
    }
    off64_t from = off64_t(source->offset);
    ssize_t count;
    do {
        count = copy_file_range(source->descriptor, &from, target, nullptr, wanted, 0);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        int error = errno;
        if (copy_unsupported(error))
            return host_fail(HOST_ERROR_NOT_SUPPORTED, "the system cannot copy between these files");
        if (error == EIO) {
            // Either side may have failed: the source is asked directly.
            char byte;
            if (pread(source->descriptor, &byte, 1, off_t(source->offset)) < 0) return host_fail_errno(errno, "reading a file");
        }
        errno = error;
        return -2;
    }
    if (count == 0) return end_of_file(source);
    source->offset += uint64_t(count);
    return long(count);
}

void host_source_close(host_source* source) {
    if (!source) return;
    close(source->descriptor);
    free(source->buffer);
    free(source);
}
