// Starting programs and the named locks on Windows: CreateProcessA with one command line,
// waiting for the program or not, and named mutexes, which the system releases when the
// process ends in any way. The follow-up programs, the application shell and the window
// manager use these.
#include "platform/win32/host_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_LOCKS = 8;
HANDLE g_locks[MAX_LOCKS];

} // namespace

int host_spawn(const char* program, const char* arguments, int wait, int* exit_status) {
    if (!program) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no program");
    if (!arguments) arguments = "";
    char full[HOST_PATH_MAX];
    if (host_checked_path(program, full) != 0) return -1;
    DWORD attributes = GetFileAttributesA(full);
    if (attributes == INVALID_FILE_ATTRIBUTES) return host_fail_last(program);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return host_fail(HOST_ERROR_ACCESS, "%s is not a file", program);
    // The program's name comes first on its command line, quoted, as the runtime splits it.
    size_t length = strlen(full) + strlen(arguments) + 4;
    char* command = static_cast<char*>(malloc(length));
    if (!command) return host_fail(HOST_ERROR_NO_MEMORY, "no memory to start %s", program);
    snprintf(command, length, "\"%s\"%s%s", full, *arguments ? " " : "", arguments);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // Handles are not inherited, so that a started program does not keep our locks.
    BOOL started = CreateProcessA(full, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process);
    DWORD error = GetLastError();
    free(command);
    if (!started) return host_fail_system(error, program);
    CloseHandle(process.hThread);
    int result = 0;
    if (wait) {
        DWORD code = 0;
        if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process.hProcess, &code))
            result = host_fail_last("waiting for a program");
        else if (exit_status)
            *exit_status = int(code);
    }
    CloseHandle(process.hProcess);
    return result;
}

int host_lock_create(const char* name) {
    if (!name || !*name) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "lock without a name");
    int slot = 0;
    while (slot < MAX_LOCKS && g_locks[slot])
        slot++;
    if (slot == MAX_LOCKS) return host_fail(HOST_ERROR_FAILED, "too many locks held");
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    DWORD error = GetLastError();
    // A mutex of that name exists already: this process or another holds the lock (one of
    // another user's session may only be refused to us).
    if (error == ERROR_ALREADY_EXISTS || (!mutex && error == ERROR_ACCESS_DENIED)) {
        if (mutex) CloseHandle(mutex);
        return host_fail(HOST_ERROR_EXISTS, "lock %s is held", name);
    }
    if (!mutex) return host_fail_system(error, name);
    g_locks[slot] = mutex;
    return slot;
}

void host_lock_release(int handle) {
    if (handle < 0 || handle >= MAX_LOCKS || !g_locks[handle]) return;
    ReleaseMutex(g_locks[handle]);
    CloseHandle(g_locks[handle]);
    g_locks[handle] = nullptr;
}
