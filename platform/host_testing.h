// Seams of the host layer for test builds only. The shipped programs never set them; the
// testing variants of the programs (setup-testing, qvuninst-testing) link
// platform/host_testing.cpp, which sets them from the environment.
#pragma once

#include "platform/host_fail.h"

// Sees every mutating operation before it happens: returns 0 to let it run or a HOST_ERROR_*
// number (HOST_ERROR_DISK_FULL, HOST_ERROR_IO, HOST_ERROR_ACCESS) to make it fail with that
// reason. May end the process instead, as a kill would. Null removes it.
typedef int (*host_op_hook)(host_op_kind kind, const char* what);
void host_set_op_hook(host_op_hook hook);

// Reads the test variables again: SETUP_FREE_SPACE ("C=150000000,D=0": figures that stand in
// for the drives' free space) and SETUP_FAULT ("<N>:<enospc|eio|eacces|kill>[,...]": the Nth
// mutating operation of the run fails with a full disk, an I/O error or a refusal, or the
// process ends before it with status 137 as a kill would). SETUP_FAULT_COUNT names a file that
// receives the number of mutating operations the run made when it exits normally;
// SETUP_FAULT_TRACE, when set, lists each operation on standard error as it happens. The
// testing variants read them at start; tests that set them later call this.
void host_testing_read_environment();
// The mutating operations counted since the variables were read.
long host_testing_operations();
