// Abnormal termination: a routine that runs when the program crashes (abort, illegal
// instruction, invalid memory access), so that the window system can give the display back
// before the process ends. The application shell installs it.
#pragma once

// Calls `handler` once when SIGABRT, SIGILL or SIGSEGV (or their host equivalents) arrives,
// then lets the signal end the process as it would have. Null removes it.
void host_on_fault(void (*handler)());
