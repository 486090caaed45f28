// Abnormal termination on Linux: SIGABRT, SIGILL and SIGSEGV run the installer's handler once
// and then end the process with the same signal (so a core dump and the exit status stay as
// they would have been).
#include <csignal>

#include "platform/host_fault.h"

namespace {

void (*g_fault_handler)() = nullptr;
volatile sig_atomic_t g_in_fault = 0;

const int FAULT_SIGNALS[] = {SIGABRT, SIGILL, SIGSEGV};

void on_fault(int signal_number) {
    if (!g_in_fault && g_fault_handler) {
        g_in_fault = 1;
        g_fault_handler();
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);
}

} // namespace

void host_on_fault(void (*handler)()) {
    g_fault_handler = handler;
    struct sigaction action = {};
    action.sa_handler = handler ? on_fault : SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The handler itself may fault while tearing down; SA_NODEFER lets that second signal in,
    // where the guard above sends it straight on to the default action.
    action.sa_flags = SA_NODEFER;
    for (int signal_number : FAULT_SIGNALS) sigaction(signal_number, &action, nullptr);
}
