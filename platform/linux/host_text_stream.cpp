// Streams that host_fopen wraps around the system's: text mode, whose files keep their Windows
// form, CR LF line ends, on this host too; and streams whose writes count against a drive's
// free-space figure (the test hook for a full disk) and reach the tests' operation hook.
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>

namespace {

// Reads into `buffer`, turning CR LF into LF. A CR at the end of the file stays a CR.
ssize_t text_read(void* cookie, char* buffer, size_t size) {
    FILE* raw = static_cast<FILE*>(cookie);
    size_t used = 0;
    while (used < size) {
        int c = getc(raw);
        if (c == EOF) break;
        if (c == '\r') {
            int next = getc(raw);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, raw);
        }
        buffer[used++] = char(c);
    }
    if (used == 0 && ferror(raw)) return -1;
    return ssize_t(used);
}

// Writes `buffer`, turning LF into CR LF, and passes it on at once so that a flush of the text
// stream reaches the file. Returns 0 on a failed write, which marks the text stream failed.
ssize_t text_write(void* cookie, const char* buffer, size_t size) {
    FILE* raw = static_cast<FILE*>(cookie);
    for (size_t i = 0; i < size; i++) {
        if (buffer[i] == '\n' && putc('\r', raw) == EOF) return 0;
        if (putc(buffer[i], raw) == EOF) return 0;
    }
    return fflush(raw) == 0 ? ssize_t(size) : 0;
}

int text_seek(void* cookie, off64_t* position, int whence) {
    FILE* raw = static_cast<FILE*>(cookie);
    if (fseeko(raw, *position, whence) != 0) return -1;
    *position = ftello(raw);
    return 0;
}

int text_close(void* cookie) { return fclose(static_cast<FILE*>(cookie)) == 0 ? 0 : -1; }

struct limited {
    FILE* raw;
    char letter;
};

ssize_t limited_read(void* cookie, char* buffer, size_t size) {
    FILE* raw = static_cast<limited*>(cookie)->raw;
    size_t count = fread(buffer, 1, size, raw);
    return count == 0 && ferror(raw) ? -1 : ssize_t(count);
}

// Writes all or nothing: a write the figure cannot take fails as a full disk would, and one
// the operation hook refuses fails with the hook's reason. A failure returns 0, which marks the
// stream failed (a negative count is not one the C library expects here).
ssize_t limited_write(void* cookie, const char* buffer, size_t size) {
    limited* stream = static_cast<limited*>(cookie);
    if (host_op_begin(HOST_OP_WRITE, "a file") != 0) return 0;
    if (host_free_space_take(stream->letter, size) != 0) {
        errno = ENOSPC;
        return 0;
    }
    if (fwrite(buffer, 1, size, stream->raw) != size || fflush(stream->raw) != 0) return 0;
    return ssize_t(size);
}

int limited_seek(void* cookie, off64_t* position, int whence) {
    return text_seek(static_cast<limited*>(cookie)->raw, position, whence);
}

// The open limited streams, so that a copy inside the system can find the file under one.
struct limited_entry {
    FILE* wrapped;
    limited* stream;
};
limited_entry g_open_limited[8];

int limited_close(void* cookie) {
    limited* stream = static_cast<limited*>(cookie);
    for (limited_entry& entry : g_open_limited)
        if (entry.stream == stream) entry = {nullptr, nullptr};
    int result = fclose(stream->raw) == 0 ? 0 : -1;
    free(stream);
    return result;
}

} // namespace

FILE* host_text_stream(FILE* raw, const char* mode) {
    cookie_io_functions_t functions = {text_read, text_write, text_seek, text_close};
    return fopencookie(raw, mode, functions);
}

FILE* host_limited_stream(FILE* raw, char letter, const char* mode) {
    limited* stream = static_cast<limited*>(malloc(sizeof(limited)));
    if (!stream) return nullptr;
    stream->raw = raw;
    stream->letter = letter;
    cookie_io_functions_t functions = {limited_read, limited_write, limited_seek, limited_close};
    FILE* wrapped = fopencookie(stream, mode, functions);
    if (!wrapped) {
        free(stream);
        return nullptr;
    }
    for (limited_entry& entry : g_open_limited)
        if (!entry.wrapped) {
            entry = {wrapped, stream};
            break;
        }
    return wrapped;
}

int host_stream_descriptor(FILE* stream, char* letter) {
    *letter = 0;
    for (const limited_entry& entry : g_open_limited)
        if (entry.wrapped && entry.wrapped == stream) {
            *letter = entry.stream->letter;
            return fileno(entry.stream->raw);
        }
    return fileno(stream);
}
