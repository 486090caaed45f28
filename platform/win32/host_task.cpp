// Work beside the caller on Windows: a thread for each task.
#include "platform/win32/host_internal.h"

namespace {

HANDLE g_thread = nullptr;
// Set by host_task_stop and only read by the work through host_task_stopping; each start clears
// it.
volatile LONG g_stop = 0;

struct task {
    void (*work)(void*);
    void* user;
};
task g_task;

DWORD WINAPI serve(void* argument) {
    task* run = static_cast<task*>(argument);
    run->work(run->user);
    return 0;
}

} // namespace

int host_task_start(void (*work)(void* user), void* user) {
    if (!work) return -1;
    // Any earlier thread is joined first, because g_task, which that thread reads, is overwritten
    // next.
    host_task_wait();
    g_task = {work, user};
    InterlockedExchange(&g_stop, 0);
    g_thread = CreateThread(nullptr, 0, serve, &g_task, 0, nullptr);
    return g_thread ? 0 : -1;
}

void host_task_wait() {
    if (!g_thread) return;
    WaitForSingleObject(g_thread, INFINITE);
    CloseHandle(g_thread);
    g_thread = nullptr;
}

void host_task_stop() { InterlockedExchange(&g_stop, 1); }

// A compare-exchange of 0 with 0 reads the flag atomically without changing it.
bool host_task_stopping() { return InterlockedCompareExchange(&g_stop, 0, 0) != 0; }
