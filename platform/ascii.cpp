// Letter-case rules shared by the host layer (see ascii.h).
#include "platform/ascii.h"

bool ascii_equal_nocase(const char* a, size_t a_length, const char* b, size_t b_length) {
    if (a_length != b_length) return false;
    for (size_t i = 0; i < a_length; i++)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}
