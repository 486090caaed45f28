// Interrupts on Linux: SIGINT and SIGTERM call the installer's handler instead of ending it,
// and leave a pending mark that the host layer's long waits look at.
#include <csignal>

#include "platform/host.h"

namespace {

void (*g_handler)() = nullptr;
volatile std::sig_atomic_t g_pending = 0;

void on_signal(int) {
    g_pending = 1;
    if (g_handler) g_handler();
}

} // namespace

int host_interrupt_pending() { return g_pending ? 1 : 0; }

void host_interrupt_clear() { g_pending = 0; }

void host_on_interrupt(void (*handler)()) {
    g_handler = handler;
    g_pending = 0;
    struct sigaction action = {};
    action.sa_handler = handler ? on_signal : SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Reads and writes in progress go on; the installer looks at the flag between blocks.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
