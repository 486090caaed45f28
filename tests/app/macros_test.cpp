// Macro replacement and the argument strings of the follow-up programs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/macros.h"
#include "platform/host.h"
#include "tests/app/install_machine.h"

namespace {

// The returned pointer lies just past the inserted text, so a caller can go on from there; for "a
// WIN" that is 2 + 3 = 5 bytes in.
TEST(Macros, ReplaceMacroReplacesTheFirstOccurrenceWhenItFits) {
    char buffer[32] = "a %os% b %os%";
    char* after = replace_macro(buffer, sizeof buffer, "%os%", "WIN");
    EXPECT_STREQ(buffer, "a WIN b %os%");
    EXPECT_EQ(after, buffer + 5);
    // When the macro is absent, the buffer comes back unchanged and the pointer is the buffer's
    // start.
    EXPECT_EQ(replace_macro(buffer, sizeof buffer, "%none%", "x"), buffer);

    char tight[10] = "x%os%";
    // When the result would not fit, nullptr is returned and the buffer is left as it was.
    EXPECT_EQ(replace_macro(tight, sizeof tight, "%os%", "LONGER TEXT"), nullptr);
    EXPECT_STREQ(tight, "x%os%");
    // "x" plus seven characters plus the terminator is exactly 9 bytes, so this fits.
    EXPECT_NE(replace_macro(tight, 9, "%os%", "1234567"), nullptr); // exactly fills 9 bytes
    EXPECT_STREQ(tight, "x1234567");
}

// Unlike replace_macro, every %os% is replaced; if the result would overflow, 0 is returned and a
// message goes to stderr.
TEST(Macros, ExpandOsMacroEverywhereOrRefuses) {
    char out[16];
    EXPECT_EQ(expand_os_macro(out, "-os=%os%\\%os%", sizeof out), 1);
    EXPECT_STREQ(out, "-os=WIN\\WIN");
    EXPECT_EQ(expand_os_macro(out, "plain", sizeof out), 1);
    EXPECT_STREQ(out, "plain");
    testing::internal::CaptureStderr();
    // The input is 25 characters, more than the 15 that out can hold besides the terminator.
    EXPECT_EQ(expand_os_macro(out, "this text is far too long", sizeof out), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Buffer too small, expanding macro"),
              std::string::npos);
}

// "-path " (6) plus the quoted value (13) uses 19 bytes; "\tD:" brings it to 22; a quoted "x y"
// would add 5 more, past the 23 usable bytes, so it is refused and nothing is changed.
TEST(Macros, AppendArgumentQuotesOnlyValuesWithSpaces) {
    char arguments[24] = "-path ";
    EXPECT_EQ(append_argument(arguments, sizeof arguments, "C:\\My Games"), 1);
    EXPECT_STREQ(arguments, "-path \"C:\\My Games\"");
    EXPECT_EQ(append_argument(arguments, sizeof arguments, "\tD:"), 1); // tabs do not quote
    EXPECT_STREQ(arguments, "-path \"C:\\My Games\"\tD:");
    EXPECT_EQ(append_argument(arguments, sizeof arguments, "x y"), 0);  // would not fit
    EXPECT_STREQ(arguments, "-path \"C:\\My Games\"\tD:");
}

// Follow-up programs: a real script on the medium that writes down where it ran and what it got.
struct EndCommands : InstallMachine {
    // The script records its working folder and then each argument in brackets; it needs execute
    // permission to be started, and the destination holds a space.
    void SetUp() override {
        InstallMachine::SetUp();
        add_drive('C', 1000000);
        medium_file("tools/note.sh", "#!/bin/sh\npwd > args.txt\nfor a in \"$@\"; do echo \"[$a]\" >> args.txt; done\n");
        std::filesystem::permissions(medium + "/tools/note.sh", std::filesystem::perms::owner_all);
        snprintf(session.destination, sizeof session.destination, "C:\\My Games");
    }
};

// Runs of spaces and tabs separate tokens; %destdir% is replaced only as a whole token, so
// "-dir=%destdir%" stays as written, while %os% is replaced inside tokens too.
TEST_F(EndCommands, WholeTokenMacrosAreReplacedAndTheProgramRunsInItsFolder) {
    load("[Install]\nInstallTypes=One\n[End]\n"
         "Run=tools\\note.sh  -path %destdir%\t%os% -dir=%destdir% -os=%os% %destdrive% %insttype%\n");
    char before[HOST_PATH_MAX], after[HOST_PATH_MAX];
    host_get_cwd(before, sizeof before);
    EXPECT_EQ(run_end_command(&session, "Run", 1), 1);
    host_get_cwd(after, sizeof after);
    // The program runs in its own folder, but the caller's working folder is restored afterwards.
    EXPECT_STREQ(after, before);
    std::vector<std::string> lines = lines_of(dir.read("medium/tools/args.txt"));
    // The working folder plus seven arguments; the destination, despite its space, arrives as one
    // argument.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], medium + "/tools");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"[-path]", "[C:\\My Games]", "[WIN]", "[-dir=%destdir%]",
                                        "[-os=WIN]", "[C:]", "[One]"}));
}

// With waiting off, the args file is polled for up to 200 × 10 ms until the argument line appears.
TEST_F(EndCommands, WithoutWaitingTheCallReturnsAtOnce) {
    load("[Install]\nInstallTypes=One\n[End]\nRun2=tools\\note.sh later\n");
    EXPECT_EQ(run_end_command(&session, "Run2", 0), 1);
    for (int i = 0; i < 200 && lines_of(dir.read("medium/tools/args.txt")).size() < 2; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(lines_of(dir.read("medium/tools/args.txt")).back(), "[later]");
}

TEST_F(EndCommands, MissingKeysAndFailedStarts) {
    load("[Install]\nInstallTypes=One\n[End]\nRun= \t \nRun2=tools\\absent.exe x\n"
         "[Strings]\nErrSpawn=Error %d starting %s.\\n\n");
    // ConfigExe is absent from the settings and defaults to empty, which gives 0, as do a value of
    // only blanks and a missing key.
    EXPECT_EQ(run_end_command(&session, "ConfigExe", 1), 0); // the default: empty
    EXPECT_EQ(run_end_command(&session, "Run", 1), 0);
    EXPECT_EQ(run_end_command(&session, "Missing", 1), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_end_command(&session, "Run2", 1), 0);
    // The ErrSpawn text is printed with the error number and the program as written in the
    // settings, and its \n escape becomes a newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error 2 starting tools\\absent.exe.\n");
}

TEST_F(EndCommands, OverlongCommandsAreRefusedNotCut) {
    load("[Install]\nInstallTypes=One\n");
    // Longer than a settings line could carry, so set directly.
    std::string command = "tools\\note.sh " + std::string(250, 'a') + " %destdir%";
    settings_set_string(setup_settings(), "End", "Run", command.c_str());
    EXPECT_EQ(run_end_command(&session, "Run", 1), 0);
    EXPECT_FALSE(std::filesystem::exists(medium + "/tools/args.txt"));
}

// The total memory as the kernel reports it to everyone, in kilobytes.
unsigned long long meminfo_total_kb() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    unsigned long long value = 0;
    // Reads "key value" pairs; ignore skips the rest of each line, such as the " kB" unit.
    while (in >> key >> value) {
        if (key == "MemTotal:") return value;
        in.ignore(64, '\n');
    }
    // 0 when no MemTotal line is found; the test below treats that as a failure.
    return 0;
}

// Size 123456 from the list shows as 0.1 through the "%.1f MB" FullName format, %totalmem% equals
// the kernel's MemTotal in kilobytes, and an unknown macro like %none% is passed through as is.
TEST_F(EndCommands, EveryMacroOfAWholeTokenIsReplaced) {
    medium_file("full.lst", "s=123456\r\n");
    load("[Install]\nInstallTypes=Full\n[Full]\nList=full.lst\nFullName=Full Install (%.1f MB)\n"
         "[End]\nRun=tools\\note.sh %srcdir% %srcdrive% %destdir% %destdrive% %instname% %os% "
         "%instsize% %insttype% %totalmem% %none%\n");
    snprintf(session.source, sizeof session.source, "D:\\My Setup");
    snprintf(session.destination, sizeof session.destination, "E:\\GAMES\\X");
    EXPECT_EQ(run_end_command(&session, "Run", 1), 1);
    std::vector<std::string> lines = lines_of(dir.read("medium/tools/args.txt"));
    // The working folder plus ten arguments.
    ASSERT_EQ(lines.size(), 11u);
    unsigned long long total = meminfo_total_kb();
    ASSERT_GT(total, 0u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"[D:\\My Setup]", "[D:]", "[E:\\GAMES\\X]", "[E:]",
                                        "[Full Install (0.1 MB)]", "[WIN]", "[123456]", "[Full]",
                                        "[" + std::to_string(total) + "]", "[%none%]"}));
}

} // namespace
