// The Windows host layer's shell links, programs, named locks and platform facts.
#include <windows.h>

#include <string>

#include "host_win32_fixture.h"

TEST_F(WinHost, ShortcutsAreMadeByTheShellAndTheirTargetsReadBack) {
    ASSERT_EQ(host_shell_init(), 0) << host_last_error_text();
    write_file(path("game.exe"), "MZ");
    host_shortcut link = {};
    std::string target = path("game.exe");
    std::string working = folder;
    link.target = target.c_str();
    link.working_folder = working.c_str();
    link.description = "The game";
    link.show_command = HOST_SHOW_MAXIMIZED;
    std::string file = path("Game.lnk");
    ASSERT_EQ(host_create_shortcut(file.c_str(), &link), 0) << host_last_error_text();
    char read[HOST_PATH_MAX];
    ASSERT_EQ(host_read_shortcut_target(file.c_str(), read, sizeof read), 0)
        << host_last_error_text();
    EXPECT_STRCASEEQ(read, target.c_str());
    EXPECT_EQ(host_read_shortcut_target(file.c_str(), read, 4), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_BUFFER_TOO_SMALL);
    // A read-only shortcut is not replaced; a file that is no shortcut is not read as one.
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(host_create_shortcut(file.c_str(), &link), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    EXPECT_EQ(host_read_shortcut_target(target.c_str(), read, sizeof read), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(host_read_shortcut_target(path("none.lnk").c_str(), read, sizeof read), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    host_shell_exit();
}

TEST_F(WinHost, ProgramsStartWithTheirArgumentsAndTheirExitStatusComesBack) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    std::string shell = std::string(system) + "\\cmd.exe";
    int status = -1;
    ASSERT_EQ(host_spawn(shell.c_str(), "/c exit 7", 1, &status), 0) << host_last_error_text();
    EXPECT_EQ(status, 7);
    // The arguments reach the program as one command line; it runs in the current folder.
    ASSERT_EQ(host_set_cwd(folder.c_str()), 0);
    ASSERT_EQ(host_spawn(shell.c_str(), "/c echo \"two words\"> out.txt", 1, &status), 0);
    EXPECT_EQ(read_file(path("out.txt")), "\"two words\"\r\n");
    EXPECT_EQ(host_spawn(shell.c_str(), "/c exit 0", 0, nullptr), 0);
    EXPECT_EQ(host_spawn(path("none.exe").c_str(), "", 1, &status), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    write_file(path("text.exe"), "not a program");
    EXPECT_EQ(host_spawn(path("text.exe").c_str(), "", 1, &status), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_BAD_EXE);
    EXPECT_EQ(host_spawn(folder.c_str(), "", 1, &status), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
}

TEST_F(WinHost, ANamedLockIsHeldOnceAndCaseMatters) {
    std::string name = "SetupTestLock-" + std::to_string(GetCurrentProcessId());
    int lock = host_lock_create(name.c_str());
    ASSERT_GE(lock, 0) << host_last_error_text();
    EXPECT_EQ(host_lock_create(name.c_str()), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_EXISTS);
    std::string lower = name;
    lower[0] = 's';
    int other = host_lock_create(lower.c_str());
    EXPECT_GE(other, 0);
    host_lock_release(other);
    host_lock_release(lock);
    lock = host_lock_create(name.c_str());
    EXPECT_GE(lock, 0);
    host_lock_release(lock);
}

TEST_F(WinHost, PlatformFactsComeFromTheSystem) {
    char windows[HOST_PATH_MAX], expected[MAX_PATH];
    ASSERT_EQ(host_windows_directory(windows, sizeof windows), 0);
    GetWindowsDirectoryA(expected, sizeof expected);
    EXPECT_STREQ(windows, expected);
    EXPECT_EQ(host_windows_directory(windows, 3), -1);
    host_version version;
    host_get_version(&version);
    EXPECT_EQ(version.platform, HOST_PLATFORM_NT);
    EXPECT_GE(version.major, 6); // Windows 7 or later
    // The administrator check agrees with the system's own test of the token.
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                         &administrators));
    BOOL member = FALSE;
    ASSERT_TRUE(CheckTokenMembership(nullptr, administrators, &member));
    FreeSid(administrators);
    EXPECT_EQ(host_is_administrator(), member ? 1 : 0);
    EXPECT_GT(host_total_memory(), uint64_t(16) << 20);
}

TEST_F(WinHost, AnInterruptIsPendingUntilCleared) {
    static volatile int calls = 0;
    host_on_interrupt([] { calls = calls + 1; });
    EXPECT_EQ(host_interrupt_pending(), 0);
    // Ctrl+C reaches every process of a console, so the test takes a console of its own (under
    // Wine without a terminal, the one it has delivers no events). The standard handles are
    // kept: the test's output goes where it went before.
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE), errors = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    for (int i = 0; i < 200 && !host_interrupt_pending(); i++)
        Sleep(10);
    EXPECT_EQ(host_interrupt_pending(), 1);
    EXPECT_EQ(calls, 1);
    host_interrupt_clear();
    EXPECT_EQ(host_interrupt_pending(), 0);
    host_on_interrupt(nullptr);
    FreeConsole();
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    SetStdHandle(STD_ERROR_HANDLE, errors);
}
