// The last-error record of the host layer: every failing host_ call of any implementation
// stores its reason here (a Windows error number and a sentence).
#include "platform/host.h"
#include "platform/host_fail.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Each thread has its own record, as each has its own errno.
thread_local int g_error = HOST_ERROR_NONE;
thread_local char g_text[512] = "";

} // namespace

int host_last_error() {
    return g_error;
}
const char* host_last_error_text() {
    return g_text;
}

int host_fail(int error, const char* format, ...) {
    g_error = error;
    va_list args;
    va_start(args, format);
    vsnprintf(g_text, sizeof g_text, format, args);
    va_end(args);
    return -1;
}
