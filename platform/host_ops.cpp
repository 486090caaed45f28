// The one place every mutating operation of the host layer passes before it happens. The
// shipped programs set no hook, so each operation only counts itself and tests a null pointer
// here.
#include "platform/host.h"
#include "platform/host_testing.h"

#include <cerrno>

namespace {

host_op_hook g_hook = nullptr;
// Counted per thread: what a thread learned of the files it compares with its own changes.
thread_local unsigned long g_begun = 0;

int errno_for(int error) {
    switch (error) {
    case HOST_ERROR_DISK_FULL: return ENOSPC;
    case HOST_ERROR_ACCESS: return EACCES;
    default: return EIO;
    }
}

} // namespace

void host_set_op_hook(host_op_hook hook) { g_hook = hook; }

bool host_ops_watched() { return g_hook != nullptr; }

unsigned long host_ops_begun() { return g_begun; }

int host_op_begin(host_op_kind kind, const char* what) {
    g_begun++;
    if (!g_hook) return 0;
    int error = g_hook(kind, what);
    if (error == HOST_ERROR_NONE) return 0;
    host_fail(error, "%s: the operation failed (error %d)", what ? what : "", error);
    errno = errno_for(error);
    return -1;
}
