// Work beside the caller: a task runs while the caller goes on, the wait returns after its end,
// and a task that is asked to stop sees it.
#include "platform/host.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct counter {
    volatile int rounds = 0;
    volatile bool saw_stop = false;
};

void count_to_a_million(void* user) {
    counter* c = static_cast<counter*>(user);
    for (int i = 0; i < 1000000; i++) c->rounds = c->rounds + 1;
}

void run_until_stopped(void* user) {
    counter* c = static_cast<counter*>(user);
    while (!host_task_stopping()) usleep(1000);
    c->saw_stop = true;
}

TEST(HostTask, RunsBesideTheCallerAndStopsWhenAsked) {
    // Each task runs once and has ended when the wait returns; the next start starts anew.
    for (int round = 0; round < 3; round++) {
        counter c;
        ASSERT_EQ(host_task_start(count_to_a_million, &c), 0);
        host_task_wait();
        EXPECT_EQ(c.rounds, 1000000);
    }
    // A task that runs until it is asked to stop ends after the ask, and the flag is new for
    // the next task.
    counter endless;
    ASSERT_EQ(host_task_start(run_until_stopped, &endless), 0);
    usleep(20000);
    EXPECT_FALSE(endless.saw_stop);
    host_task_stop();
    host_task_wait();
    EXPECT_TRUE(endless.saw_stop);
    counter next;
    ASSERT_EQ(host_task_start(count_to_a_million, &next), 0);
    EXPECT_FALSE(host_task_stopping());
    host_task_wait();
    // Waiting without a task returns at once.
    host_task_wait();
    EXPECT_EQ(host_task_start(nullptr, nullptr), -1);
}

} // namespace
