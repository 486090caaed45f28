// Checked formatting of product-supplied formats: each conversion is matched against the kind
// of its argument, and a format that does not fit is copied as plain text instead.
#include "app/message_format.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t FORMAT_MAX = 1024;

bool suits(char conversion, char kind) {
    switch (kind) {
    case 'i': return strchr("diuxXoc", conversion) != nullptr;
    case 's': return conversion == 's';
    case 'f': return strchr("fFeEgGaA", conversion) != nullptr;
    default: return false;
    }
}

// Copies `format` into `clean` without length modifiers; false when a conversion does not
// suit its argument or the format uses something unsafe.
bool check(const char* format, const char* kinds, char* clean, size_t size) {
    size_t out = 0, used = 0, kind_count = strlen(kinds);
    auto put = [&](char c) {
        if (out + 1 >= size) return false;
        clean[out++] = c;
        return true;
    };
    for (const char* p = format; *p; p++) {
        if (!put(*p)) return false;
        if (*p != '%') continue;
        p++;
        if (*p == '%') {
            if (!put('%')) return false;
            continue;
        }
        while (*p && strchr("-+ #0", *p))
            if (!put(*p++)) return false;
        while (*p >= '0' && *p <= '9')
            if (!put(*p++)) return false;
        if (*p == '.') {
            if (!put(*p++)) return false;
            while (*p >= '0' && *p <= '9')
                if (!put(*p++)) return false;
        }
        while (*p && strchr("hlLqjzt", *p)) p++;
        if (!*p || used >= kind_count || !suits(*p, kinds[used])) return false;
        used++;
        if (!put(*p)) return false;
    }
    clean[out] = 0;
    return true;
}

} // namespace

int format_checked_v(char* out, size_t size, const char* format, const char* kinds,
                     va_list args) {
    if (!out || size == 0) return 0;
    if (!format) format = "";
    // Once every conversion suits its argument, the cleaned format reads the arguments with
    // the types the caller passed, and the standard formatter can be trusted with it.
    char clean[FORMAT_MAX];
    if (!check(format, kinds, clean, sizeof clean)) return snprintf(out, size, "%s", format);
    int length = vsnprintf(out, size, clean, args);
    return length < 0 ? snprintf(out, size, "%s", format) : length;
}

int format_checked(char* out, size_t size, const char* format, const char* kinds, ...) {
    va_list args;
    va_start(args, kinds);
    int result = format_checked_v(out, size, format, kinds, args);
    va_end(args);
    return result;
}
