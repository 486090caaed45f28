// Interrupts on Linux: SIGINT and SIGTERM call the installer's handler instead of ending it.
#include <csignal>

#include "platform/host.h"

namespace {

void (*g_handler)() = nullptr;

void on_signal(int) {
    if (g_handler) g_handler();
}

} // namespace

void host_on_interrupt(void (*handler)()) {
    g_handler = handler;
    struct sigaction action = {};
    action.sa_handler = handler ? on_signal : SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Reads and writes in progress go on; the installer looks at the flag between blocks.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
