// Reading the installation medium on Windows: files read with overlapped requests, so that a
// read from a slow drive (a network share, an optical drive spinning up) waits at most the time
// given and stays in flight for the next call. The file transfer reads every product file so.
#include "platform/win32/host_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

// The transfer asks for 8192-byte blocks; reading many of them at once saves system calls.
constexpr DWORD SOURCE_BUFFER = 256 * 1024;

} // namespace

struct host_source {
    HANDLE file;
    OVERLAPPED request; // its event tells when a read is done
    bool pending;       // a read was started and has not been collected
    bool at_end;
    uint64_t offset; // where the next read starts
    uint64_t size;   // of the file when it was opened
    DWORD start;     // unread bytes of `buffer` lie in [start, end)
    DWORD end;
    char buffer[SOURCE_BUFFER];
};

// The end of the file: 0, or a failure when the file ended before the size it had when it
// was opened (it was cut short meanwhile).
static long end_of_file(host_source* source) {
    source->at_end = true;
    if (source->offset < source->size)
        return host_fail(HOST_ERROR_FAILED, "the file ended after %llu of its %llu bytes",
                         static_cast<unsigned long long>(source->offset),
                         static_cast<unsigned long long>(source->size));
    return 0;
}

host_source* host_source_open(const char* path) {
    char full[HOST_PATH_MAX];
    if (host_checked_path(path, full) != 0) return nullptr;
    DWORD attributes = GetFileAttributesA(full);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        host_fail(HOST_ERROR_ACCESS, "%s is a folder, not a file", path);
        return nullptr;
    }
    HANDLE file =
        CreateFileA(full, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OVERLAPPED | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        host_fail_last(path);
        return nullptr;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        host_fail(HOST_ERROR_ACCESS, "%s is a device, not a file", path);
        return nullptr;
    }
    host_source* source = static_cast<host_source*>(malloc(sizeof(host_source)));
    HANDLE event = source ? CreateEventA(nullptr, TRUE, FALSE, nullptr) : nullptr;
    if (!event) {
        free(source);
        CloseHandle(file);
        host_fail(HOST_ERROR_NO_MEMORY, "no memory to read %s", path);
        return nullptr;
    }
    source->file = file;
    memset(&source->request, 0, sizeof source->request);
    source->request.hEvent = event;
    source->pending = false;
    source->at_end = false;
    source->offset = 0;
    LARGE_INTEGER size;
    source->size = GetFileSizeEx(file, &size) ? uint64_t(size.QuadPart) : 0;
    source->start = source->end = 0;
    return source;
}

long host_source_read(host_source* source, void* buffer, size_t size, int timeout_ms) {
    if (!source || !buffer) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "nothing to read");
    if (source->start == source->end) {
        if (source->at_end) return 0;
        if (!source->pending) {
            source->request.Offset = DWORD(source->offset);
            source->request.OffsetHigh = DWORD(source->offset >> 32);
            ResetEvent(source->request.hEvent);
            if (!ReadFile(source->file, source->buffer, SOURCE_BUFFER, nullptr, &source->request)) {
                DWORD error = GetLastError();
                if (error == ERROR_HANDLE_EOF) return end_of_file(source);
                if (error != ERROR_IO_PENDING) return host_fail_system(error, "reading a file");
            }
            source->pending = true;
        }
        DWORD waited =
            WaitForSingleObject(source->request.hEvent, DWORD(timeout_ms < 0 ? 0 : timeout_ms));
        if (waited == WAIT_TIMEOUT) return host_fail(HOST_ERROR_TIMEOUT, "nothing to read yet");
        DWORD count = 0;
        source->pending = false;
        if (!GetOverlappedResult(source->file, &source->request, &count, FALSE)) {
            DWORD error = GetLastError();
            if (error != ERROR_HANDLE_EOF) return host_fail_system(error, "reading a file");
            count = 0;
        }
        source->offset += count;
        source->start = 0;
        source->end = count;
        if (count == 0) return end_of_file(source);
    }
    DWORD available = source->end - source->start;
    DWORD taken = size < available ? DWORD(size) : available;
    memcpy(buffer, source->buffer + source->start, taken);
    source->start += taken;
    return long(taken);
}

uint64_t host_source_size(const host_source* source) { return source ? source->size : 0; }

// Every byte passes through the buffer here: the transfer writes it through the stream.
long host_source_copy(host_source*, FILE*, size_t) {
    return host_fail(HOST_ERROR_NOT_SUPPORTED, "sources are copied through the stream");
}

void host_source_close(host_source* source) {
    if (!source) return;
    // A read still in flight writes into the buffer: it is cancelled and waited for first.
    if (source->pending) {
        CancelIo(source->file);
        DWORD count;
        GetOverlappedResult(source->file, &source->request, &count, TRUE);
    }
    CloseHandle(source->request.hEvent);
    CloseHandle(source->file);
    free(source);
}
