// Starting programs and named locks: Windows command-line splitting, waiting and not waiting,
// programs the host cannot start, and locks held across processes.
#include "host_fixture.h"

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/command_line.h"

namespace {

std::vector<std::string> split(const std::string& text) {
    std::vector<char> buffer(text.size() + 1);
    std::vector<char*> arguments(text.size() / 2 + 1);
    int count = command_line_split(text.c_str(), buffer.data(), buffer.size(), arguments.data(),
                                   int(arguments.size()));
    EXPECT_GE(count, 0) << text;
    return std::vector<std::string>(arguments.begin(), arguments.begin() + (count > 0 ? count : 0));
}

using strings = std::vector<std::string>;

TEST(CommandLine, FollowsTheWindowsRuntimeRules) {
    EXPECT_EQ(split("\"abc\" d e"), (strings{"abc", "d", "e"}));
    EXPECT_EQ(split("a\\\\b d\"e f\"g h"), (strings{"a\\\\b", "de fg", "h"}));
    EXPECT_EQ(split("a\\\\\\\"b c d"), (strings{"a\\\"b", "c", "d"}));
    EXPECT_EQ(split("a\\\\\\\\\"b c\" d e"), (strings{"a\\\\b c", "d", "e"}));
    EXPECT_EQ(split("a\"b\"\" c d"), (strings{"ab\" c d"}));
    EXPECT_EQ(split("-path \"C:\\My Games\" WIN"), (strings{"-path", "C:\\My Games", "WIN"}));
    EXPECT_EQ(split("  \t "), strings{});
    EXPECT_EQ(split("\"\" x \"\""), (strings{"", "x", ""}));
    EXPECT_EQ(split("trailing\\"), (strings{"trailing\\"}));
    EXPECT_EQ(split("\"open quote"), (strings{"open quote"}));
}

TEST(CommandLine, RefusesTooSmallBuffers) {
    char buffer[4];
    char* arguments[1];
    EXPECT_EQ(command_line_split("a b", buffer, sizeof buffer, arguments, 1), -1);
    EXPECT_EQ(command_line_split("abcd", buffer, sizeof buffer, arguments, 1), -1);
    EXPECT_EQ(command_line_split("abc", buffer, sizeof buffer, arguments, 1), 1);
}

class HostProcess : public HostFixture {};

TEST_F(HostProcess, WaitsAndPassesTheArgumentsApart) {
    ASSERT_EQ(host_set_cwd("C:\\"), 0);
    int status = -1;
    ASSERT_EQ(host_spawn("Z:\\bin\\sh",
                         "-c \"for a; do printf '[%s]\\n' \\\"$a\\\"; done > args.txt; exit 7\" sh "
                         "\"two words\" back\\\\slash q\\\"uote",
                         1, &status),
              0)
        << host_last_error_text();
    EXPECT_EQ(status, 7);
    // The program ran in the current folder.
    EXPECT_EQ(read_file(drive_c + "/args.txt"), "[two words]\n[back\\\\slash]\n[q\"uote]\n");
    ASSERT_EQ(host_spawn("Z:\\bin\\sh", "-c \"kill -9 $$\"", 1, &status), 0);
    EXPECT_EQ(status, 128 + SIGKILL);
}

// A shell that waits (up to ten seconds) for the file "go" in the current folder, then writes
// what it saw to "done.txt".
const char WAIT_FOR_GO[] = "-c \"i=0; while [ ! -e go ] && [ $i -lt 1000 ]; do sleep 0.01; "
                           "i=$((i+1)); done; if [ -e go ]; then echo go; else echo timeout; fi "
                           "> done.txt\"";

// Lets the shell above go on and returns what it wrote.
std::string release_shell(const std::string& drive_c) {
    HostFixture::write_file(drive_c + "/go", "");
    std::string done;
    for (int i = 0; i < 1000 && (done = HostFixture::read_file(drive_c + "/done.txt")).empty(); i++)
        usleep(10000);
    return done;
}

TEST_F(HostProcess, StartsWithoutWaiting) {
    ASSERT_EQ(host_set_cwd("C:\\"), 0);
    ASSERT_EQ(host_spawn("Z:\\bin\\sh", WAIT_FOR_GO, 0, nullptr), 0);
    // Had the call waited, the shell would have given up before the file appeared.
    EXPECT_EQ(release_shell(drive_c), "go\n");
}

TEST_F(HostProcess, ProgramsTheHostCannotStartFailCleanly) {
    write_file(drive_c + "/game.exe", "MZ\x90\0\3\0\0\0 not a host program");
    chmod((drive_c + "/game.exe").c_str(), 0755);
    EXPECT_EQ(host_spawn("C:\\GAME.EXE", "", 1, nullptr), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_BAD_EXE) << host_last_error_text();
    EXPECT_EQ(host_spawn("C:\\missing.exe", "", 1, nullptr), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    EXPECT_EQ(host_spawn("C:\\WINDOWS", "", 1, nullptr), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    write_file(drive_c + "/plain.txt", "#!/bin/sh\n");
    EXPECT_EQ(host_spawn("C:\\plain.txt", "", 1, nullptr), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    EXPECT_EQ(host_spawn("C:\\bad|name.exe", "", 1, nullptr), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_NAME);
}

class HostLock : public HostFixture {};

TEST_F(HostLock, ANameIsHeldOnceAndCaseMatters) {
    int lock = host_lock_create("TYV95MUTEX");
    ASSERT_GE(lock, 0) << host_last_error_text();
    EXPECT_EQ(host_lock_create("TYV95MUTEX"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_EXISTS);
    int other = host_lock_create("tyv95mutex");
    EXPECT_GE(other, 0);
    // Any bytes make a name, and long names that share their beginning stay apart.
    std::string odd_name = "Game: \"Deluxe\" / 2 \\ " + std::string(300, 'x');
    int odd = host_lock_create(odd_name.c_str());
    EXPECT_GE(odd, 0) << host_last_error_text();
    int longer = host_lock_create((odd_name + "y").c_str());
    EXPECT_GE(longer, 0) << host_last_error_text();
    host_lock_release(longer);
    host_lock_release(lock);
    int again = host_lock_create("TYV95MUTEX");
    EXPECT_GE(again, 0);
    host_lock_release(again);
    host_lock_release(other);
    host_lock_release(odd);
    host_lock_release(odd);  // a second release does nothing
    EXPECT_EQ(host_lock_create(""), -1);
}

TEST_F(HostLock, HeldAcrossProcessesUntilTheHolderDies) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        int lock = host_lock_create("Setup Game");
        char reply = lock >= 0 ? 'y' : 'n';
        if (write(ready[1], &reply, 1) != 1) _exit(1);
        pause();  // until killed: the lock must go with the process
        _exit(0);
    }
    char reply = 0;
    ASSERT_EQ(read(ready[0], &reply, 1), 1);
    EXPECT_EQ(reply, 'y');
    EXPECT_EQ(host_lock_create("Setup Game"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_EXISTS);
    kill(holder, SIGKILL);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
    int lock = host_lock_create("Setup Game");
    EXPECT_GE(lock, 0);
    host_lock_release(lock);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(HostLock, ProgramsStartedLaterDoNotKeepTheLock) {
    int lock = host_lock_create("Setup Game");
    ASSERT_GE(lock, 0);
    ASSERT_EQ(host_set_cwd("C:\\"), 0);
    ASSERT_EQ(host_spawn("Z:\\bin\\sh", WAIT_FOR_GO, 0, nullptr), 0);
    host_lock_release(lock);
    // The started program's copy of the descriptor closes as it starts: the system lets the
    // caller go on a moment before that, so the lock is free shortly after, not at once.
    int again = -1;
    for (int i = 0; i < 200 && again < 0; i++) {
        again = host_lock_create("Setup Game");
        if (again < 0) usleep(10000);
    }
    EXPECT_GE(again, 0) << host_last_error_text();
    host_lock_release(again);
    EXPECT_EQ(release_shell(drive_c), "go\n");
}

} // namespace
