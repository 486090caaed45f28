// Work beside the caller on Linux: one thread, made at the first task and kept for the next, so
// that a task costs a wake-up rather than a thread. It takes no signals of the process: those
// stay with the thread that installed their handlers.
#include "platform/host.h"

#include <csignal>
#include <pthread.h>

namespace {

pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
bool g_started = false;
void (*g_work)(void*) = nullptr; // the task to run, until it has ended
void* g_user = nullptr;
bool g_stop = false; // the caller asked the task to end early

void* serve(void*) {
    pthread_mutex_lock(&g_lock);
    for (;;) {
        while (!g_work) pthread_cond_wait(&g_changed, &g_lock);
        void (*work)(void*) = g_work;
        void* user = g_user;
        pthread_mutex_unlock(&g_lock);
        work(user);
        pthread_mutex_lock(&g_lock);
        g_work = nullptr;
        pthread_cond_broadcast(&g_changed);
    }
    return nullptr;
}

bool start_thread() {
    // The new thread inherits the mask: every signal but those a fault of its own raises.
    sigset_t all, before;
    sigfillset(&all);
    const int faults[] = {SIGBUS, SIGSEGV, SIGFPE, SIGILL};
    for (int fault : faults) sigdelset(&all, fault);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, serve, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

} // namespace

int host_task_start(void (*work)(void* user), void* user) {
    if (!work) return -1;
    pthread_mutex_lock(&g_lock);
    while (g_work) pthread_cond_wait(&g_changed, &g_lock);
    if (!g_started) g_started = start_thread();
    if (g_started) {
        g_work = work;
        g_user = user;
        g_stop = false;
        pthread_cond_broadcast(&g_changed);
    }
    pthread_mutex_unlock(&g_lock);
    return g_started ? 0 : -1;
}

void host_task_wait() {
    pthread_mutex_lock(&g_lock);
    while (g_work) pthread_cond_wait(&g_changed, &g_lock);
    pthread_mutex_unlock(&g_lock);
}

void host_task_stop() {
    pthread_mutex_lock(&g_lock);
    g_stop = true;
    pthread_mutex_unlock(&g_lock);
}

bool host_task_stopping() {
    pthread_mutex_lock(&g_lock);
    bool stop = g_stop;
    pthread_mutex_unlock(&g_lock);
    return stop;
}
