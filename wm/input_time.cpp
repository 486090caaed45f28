// Idle tasks and time on the display service's clock (see input.h). On a virtual clock (the
// headless display's) every wait here simply moves it on.
#include "db/memory.h"
#include "platform/display.h"
#include "wm/input_internal.h"

namespace {

struct idle_task {
    bool removed;
    idle_task_fn routine;
    idle_task* next;
};

idle_task* g_tasks = nullptr;
uint32_t g_tick = 0;

idle_task* find(idle_task_fn routine) {
    for (idle_task* task = g_tasks; task; task = task->next)
        if (task->routine == routine) return task;
    return nullptr;
}

} // namespace

int idle_task_add(idle_task_fn routine) {
    if (!routine) return -1;
    if (idle_task* task = find(routine)) {
        task->removed = false;
        return 0;
    }
    idle_task* task = static_cast<idle_task*>(heap_alloc(sizeof(idle_task)));
    if (!task) return -1;
    *task = idle_task{false, routine, g_tasks};
    g_tasks = task;
    return 0;
}

int idle_task_remove(idle_task_fn routine) {
    idle_task* task = find(routine);
    if (!task) return -1;
    task->removed = true;
    return 0;
}

void idle_tasks_disable() { g_input.idle_suspended = true; }
void idle_tasks_enable() { g_input.idle_suspended = false; }
uint32_t idle_task_tick() { return g_tick; }

void input_run_idle_tasks() {
    g_tick = time_now();
    // Tasks may add tasks (at the head, behind this walk) or mark any task removed; only this
    // walk unlinks and frees.
    idle_task** link = &g_tasks;
    while (idle_task* task = *link) {
        if (task->removed) {
            *link = task->next;
            heap_free(task);
            continue;
        }
        // A task that does not say when it needs the next pass is given one regularly.
        g_input.wake_reported = false;
        task->routine();
        if (!g_input.wake_reported) g_input.untimed = true;
        link = &task->next;
    }
}

void input_idle_reset() {
    while (idle_task* task = g_tasks) {
        g_tasks = task->next;
        heap_free(task);
    }
    g_input.idle_suspended = false;
}

uint32_t time_now() { return display_milliseconds(); }

uint32_t time_elapsed(uint32_t start) { return time_difference(time_now(), start); }

uint32_t time_difference(uint32_t a, uint32_t b) { return a >= b ? a - b : TIME_NEVER; }

void time_wait(uint32_t milliseconds) { display_wait(milliseconds); }

void time_wait_processing(uint32_t milliseconds) {
    uint32_t start = time_now();
    while (time_elapsed(start) < milliseconds) {
        input_process();
        // A virtual clock has moved already; on a real one the thread sleeps until input comes,
        // a timed thing is due or the wait is over.
        uint32_t waited = time_elapsed(start);
        if (waited < milliseconds) input_rest(milliseconds - waited);
    }
}
