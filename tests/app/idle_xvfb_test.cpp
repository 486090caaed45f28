// The installer at rest on a real X display (Xvfb, where it and xdotool are installed): the
// install panel of the demo medium in a window uses almost no processor time while nobody
// touches it, holds little memory (no emulated GPU behind one 640 x 480 picture), and still
// answers a key at once. Processor time is read from /proc in clock ticks, not timed on the
// wall clock, and the bound is generous (10 % of a core where a polling loop takes all of it).
// The figures themselves are measured by scripts/measure-idle.sh (docs/benchmarks.md).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/app/medium.h"

namespace {

namespace fs = std::filesystem;
using medium_test::wait_for_exit;

bool have_program(const char* name) {
    return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// An X server of its own on a free display number (Xvfb reports the number it took on a pipe,
// which stays open until the server ends).
struct VirtualScreen {
    pid_t pid = -1;
    int channel = -1;
    std::string name;

    bool start() {
        int ends[2];
        if (pipe(ends) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(ends[0]);
            std::string fd = std::to_string(ends[1]);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        channel = ends[0];
        std::string number;
        char c;
        while (read(channel, &c, 1) == 1 && c != '\n') number += c;
        if (number.empty()) return false;
        name = ":" + number;
        return true;
    }
    ~VirtualScreen() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (channel >= 0) close(channel);
    }
};

// User plus system time of a process, in clock ticks (fields 14 and 15 of /proc/PID/stat).
long cpu_ticks(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t close_paren = text.rfind(')');
    if (close_paren == std::string::npos) return -1;
    std::istringstream fields(text.substr(close_paren + 2));
    std::string field;
    long utime = 0, stime = 0;
    // After the name: state is field 3, utime 14, stime 15.
    for (int number = 3; number <= 15 && fields >> field; number++) {
        if (number == 14) utime = atol(field.c_str());
        if (number == 15) stime = atol(field.c_str());
    }
    return utime + stime;
}

// A line of /proc/PID/status in kB (VmRSS, VmHWM), or -1.
long status_kb(pid_t pid, const std::string& key) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0) return atol(line.c_str() + key.size() + 1);
    return -1;
}

} // namespace

TEST(IdleOnXvfb, ThePanelAtRestTakesAlmostNoProcessorAndLittleMemoryAndAnswersAKey) {
    if (!have_program("Xvfb") || !have_program("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    TempDir dir;
    VirtualScreen screen;
    ASSERT_TRUE(screen.start()) << "Xvfb did not start";
    std::string medium = dir.file("medium");
    fs::copy(DEMO_MEDIUM_DIR, medium, fs::copy_options::recursive);

    std::string setup = medium + "/setup";
    std::string display_env = "DISPLAY=" + screen.name;
    std::string root_env = "SETUP_ROOT=" + dir.file("root");
    std::string home_env = "HOME=" + dir.path.string();
    char* argv[] = {setup.data(), const_cast<char*>("/window"), nullptr};
    // The X and D-Bus client libraries keep caches they never free: no leak check for this run.
    char* envp[] = {display_env.data(), root_env.data(), home_env.data(), const_cast<char*>("SDL_VIDEODRIVER=x11"),
                    const_cast<char*>("ASAN_OPTIONS=detect_leaks=0"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = dir.file("setup.txt");
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, setup.c_str(), &actions, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&actions);

    std::string x = "DISPLAY=" + screen.name + " ";
    ProgramResult window = run_program(x + "timeout 60 xdotool search --sync --onlyvisible --name 'Star Courier Setup'");
    std::string id = window.output.substr(0, window.output.find('\n'));
    if (window.status != 0 || id.empty()) {
        kill(child, SIGKILL);
        wait_for_exit(child, 10);
        FAIL() << "no installer window: " << window.output << medium_test::read_file(log);
    }

    // At rest: over some 2-second interval once the panel is up (start-up work may take the
    // first ones on a slow or busy machine), less than 10 % of a core. A loop that polls takes
    // the whole interval, every interval.
    long ticks_per_second = sysconf(_SC_CLK_TCK);
    long interval = 2 * ticks_per_second, least = -1;
    for (int round = 0; round < 10; round++) {
        long before = cpu_ticks(child);
        sleep(2);
        long used = cpu_ticks(child) - before;
        if (least < 0 || used < least) least = used;
        if (used * 10 < interval) break;
    }
    EXPECT_GE(least, 0);
    EXPECT_LT(least * 10, interval) << "ticks used over 2 s at rest: " << least << " of " << interval;
    long resident = status_kb(child, "VmRSS");
#if !defined(__SANITIZE_ADDRESS__)
    // One 640 x 480 picture in a window: no GL driver emulating a GPU behind it.
    EXPECT_GT(resident, 0);
    EXPECT_LT(resident, 40 * 1024) << "kB resident";
#else
    (void)resident;
#endif

    // Still answering: a key typed into the window reaches the sleeping panel (Escape: Exit).
    ProgramResult keys = run_program(x + "xdotool mousemove --window " + id + " 300 300 sleep 0.2 key Escape");
    EXPECT_EQ(keys.status, 0) << keys.output;
    EXPECT_EQ(wait_for_exit(child, 30), 0) << medium_test::read_file(log);
}
