// Interrupts and abnormal ends on Windows: Ctrl+C, Ctrl+Break and closing the console call the
// installer's handler instead of ending it; an abort, an illegal instruction or an access
// violation runs the fault handler once before the process ends as it would have.
#include "platform/host_fault.h"
#include "platform/win32/host_internal.h"

#include <csignal>

namespace {

void (*g_handler)() = nullptr;
volatile LONG g_pending = 0;

void (*g_fault_handler)() = nullptr;
volatile LONG g_in_fault = 0;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        InterlockedExchange(&g_pending, 1);
        if (g_handler) g_handler();
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // The system ends the process a few seconds after this returns; until then the
        // roll-back that answers the interrupt runs on the main thread.
        InterlockedExchange(&g_pending, 1);
        if (g_handler) g_handler();
        Sleep(4500);
        return TRUE;
    default:
        return FALSE;
    }
}

void run_fault_handler() {
    if (g_fault_handler && InterlockedExchange(&g_in_fault, 1) == 0) g_fault_handler();
}

LONG WINAPI on_exception(EXCEPTION_POINTERS* exception) {
    DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_ILLEGAL_INSTRUCTION ||
        code == EXCEPTION_PRIV_INSTRUCTION || code == EXCEPTION_STACK_OVERFLOW ||
        code == EXCEPTION_IN_PAGE_ERROR)
        run_fault_handler();
    return g_previous_filter ? g_previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int) {
    run_fault_handler();
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
}

} // namespace

int host_interrupt_pending() {
    return g_pending ? 1 : 0;
}

void host_interrupt_clear() {
    InterlockedExchange(&g_pending, 0);
}

void host_on_interrupt(void (*handler)()) {
    g_handler = handler;
    InterlockedExchange(&g_pending, 0);
    SetConsoleCtrlHandler(on_console_event, handler ? TRUE : FALSE);
}

void host_on_fault(void (*handler)()) {
    g_fault_handler = handler;
    if (handler) {
        LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(on_exception);
        if (previous != on_exception) g_previous_filter = previous;
        signal(SIGABRT, on_abort);
    } else {
        SetUnhandledExceptionFilter(g_previous_filter);
        signal(SIGABRT, SIG_DFL);
    }
}
