// A growing block of text, for the writers of the registry files: appended to piece by piece,
// and after a failed allocation it stays failed (keeping its old text), so that a writer checks
// once at the end. Used only inside platform/.
#pragma once

#include <cstdlib>
#include <cstring>

struct text_buffer {
    char* data;
    size_t length;
    size_t capacity;
    bool failed;
};

inline void text_put(text_buffer* buffer, const char* text, size_t length) {
    if (buffer->failed) return;
    if (buffer->length + length + 1 > buffer->capacity) {
        size_t capacity = buffer->capacity ? buffer->capacity : 256;
        while (capacity < buffer->length + length + 1) capacity *= 2;
        char* grown = static_cast<char*>(realloc(buffer->data, capacity));
        if (!grown) {
            buffer->failed = true;
            return;
        }
        buffer->data = grown;
        buffer->capacity = capacity;
    }
    memcpy(buffer->data + buffer->length, text, length);
    buffer->length += length;
    buffer->data[buffer->length] = 0;
}

inline void text_put_string(text_buffer* buffer, const char* text) { text_put(buffer, text, strlen(text)); }

// A zero-terminated copy of `length` bytes of `text`; null without memory.
inline char* text_copy_range(const char* text, size_t length) {
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy) return nullptr;
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}
