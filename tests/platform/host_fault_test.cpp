// The crash handler: it runs once when the program aborts or touches invalid memory, and the
// signal still ends the process as it would have.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/host_fault.h"

namespace {

void say_given_back() {
    static const char TEXT[] = "display given back\n";
    (void)!write(2, TEXT, sizeof TEXT - 1);
}

} // namespace

TEST(HostFault, AbortRunsTheHandlerAndStillEndsTheProcess) {
    EXPECT_EXIT(
        {
            host_on_fault(say_given_back);
            abort();
        },
        testing::KilledBySignal(SIGABRT), "display given back");
}

TEST(HostFault, InvalidMemoryRunsTheHandlerOnce) {
    EXPECT_EXIT(
        {
            // A handler that itself crashes must not loop.
            host_on_fault([] {
                say_given_back();
                raise(SIGSEGV);
            });
            raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "display given back");
}
