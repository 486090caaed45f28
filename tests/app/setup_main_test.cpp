// The installer's entry: options, usage text, start-up failures and the chain of screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/setup_main.h"
#include "platform/host.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string SETUP = std::string(SETUP_BIN_DIR) + "/setup";

// Runs a copy of the installer in `dir`, where it looks for its install database, with a
// system root of its own there: copies running at the same time in other tests would
// otherwise hold its start-up lock.
ProgramResult run_setup(const TempDir& dir, const std::string& options) {
    // copy_file with default options fails when the target exists, so the copy is made only on a
    // folder's first run.
    if (!std::filesystem::exists(dir.file("setup")))
        std::filesystem::copy_file(SETUP, dir.file("setup"));
    // The options are appended unquoted, so the shell splits them into separate arguments.
    return run_program("cd '" + dir.path.string() + "' && SETUP_ROOT='" + dir.file("root") +
                       "' ./setup " + options);
}

TEST(SetupMain, HelpShowsTheProgramFileNameAndOpensNothing) {
    TempDir dir; // no install database here, so an attempt to open one would be reported
    // Each of the four spellings must exit with 0 and print only the usage line.
    for (const char* option : {"-h", "/h", "-?", "/?"}) {
        ProgramResult result = run_setup(dir, option);
        EXPECT_EQ(result.status, 0) << option;
        EXPECT_EQ(result.output, "Run setup to install.\n") << option;
    }
}

TEST(SetupMain, UsageTakesTheNameAfterTheLastBackslash) {
    // show_usage writes to standard error. "C:\\CD\\SETUP.EXE" yields "SETUP.EXE", and "plain",
    // with no backslash, is kept whole.
    testing::internal::CaptureStderr();
    show_usage("C:\\CD\\SETUP.EXE");
    show_usage("plain");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Run SETUP.EXE to install.\nRun plain to install.\n");
}

TEST(SetupMain, OptionLettersAreCaseSensitiveAndOtherArgumentsIgnored) {
    TempDir dir;
    // Upper-case -H and -C are not the help and settings options, and neither bare "-d" nor
    // "-dmissing" names a database. The run therefore tries the default install.dat, which this
    // empty folder lacks.
    ProgramResult result = run_setup(dir, "-H -C=x.ini stray /x -d -dmissing");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Could not open database file 'install.dat'!\n");
}

TEST(SetupMain, MissingDatabaseIsReportedWithItsName) {
    TempDir dir;
    // Both prefixes are accepted, and the later option wins: other.dat, not first.dat, is
    // reported.
    ProgramResult result = run_setup(dir, "-d=first.dat /d=other.dat");
    EXPECT_EQ(result.status, 1) << "a run that could not start";
    EXPECT_EQ(result.output, "Could not open database file 'other.dat'!\n");
}

TEST(SetupMain, ADatabaseWithHugeTableHeadersIsReportedAsUnopenable) {
    // About 100 KB: 6000 directories, each with an empty file table that claims tens of
    // thousands of entries, the last one damaged.
    const uint32_t directories = 6000;
    std::string image;
    // Each word is written most significant byte first.
    auto put = [&image](uint32_t word) {
        for (int shift = 24; shift >= 0; shift -= 8) image.push_back(char(word >> shift));
    };
    // The image is 16 bytes of header, 6000 zero bytes and 6000 records of 16 bytes: 102016 bytes
    // in all.
    put(directories), put(directories), put(0), put(0);
    image.append(directories, '\0');
    // The condition stops one short, so 5999 records are alike and the distinct last one is
    // appended at 653.
    for (uint32_t i = 0; i + 1 < directories; i++) put(0), put(40000), put(16), put(0);
    put(1), put(0), put(16), put(0);
    TempDir dir;
    dir.write("install.dat", image);
    ProgramResult result = run_setup(dir, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Could not open database file 'install.dat'!\n");
}

// A bitmap font of one glyph, enough for the window system to start.
std::string one_glyph_font() {
    std::string font;
    // Unlike put above, each of the seven values is written least significant byte first: 28
    // bytes, followed by 8 bytes of 0xFF, 36 bytes in all.
    for (uint32_t value : {1u, 8u, 1u, 0u, 0u, 8u, 0u})
        for (int i = 0; i < 4; i++) font += char(value >> (8 * i));
    return font + std::string(8, char(0xFF));
}

// A medium whose install database holds `settings` as "setup.ini" (none when empty) with the
// section and file list of a type "One", the uninstaller and, with `fonts`, a bitmap font.
void make_medium(const TempDir& dir, const std::string& settings, bool fonts = true) {
    dir.write("db/readme.txt", "not the settings");
    dir.write("db/one.lst", "s=0\r\n");
    dir.write("db/qvuninst.exe", "the uninstaller");
    // Every settings file given gets section One appended; with empty settings no setup.ini is
    // packed, which is what the test at 682 relies on.
    if (!settings.empty()) dir.write("db/setup.ini", settings + "[One]\nList=one.lst\n");
    if (fonts) dir.write("db/font0.fon", one_glyph_font());
    ProgramResult pack = run_program(std::string(SETUP_BIN_DIR) + "/instdb pack '" +
                                     dir.file("install.dat") + "' '" + dir.file("db") + "'");
    ASSERT_EQ(pack.status, 0) << pack.output;
}

TEST(SetupMain, SettingsFileMissingFromTheDatabaseIsReportedWithItsName) {
    TempDir dir;
    make_medium(dir, "");
    // An empty name after "-c=" is still taken as the settings name and reported as ''.
    ProgramResult result = run_setup(dir, "-c=");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Could not open settings file ''!\n");
    result = run_setup(dir, "/c=missing.ini");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Could not open settings file 'missing.ini'!\n");
}

TEST(SetupMain, NoInstallTypesEndsTheRunAfterItsMessageAsOneThatCouldNotStart) {
    // No types, a misspelt section, an empty file: on the screen and unattended alike.
    for (const char* settings : {"[Install]\nTitle=Nothing\n", "[Instal]\nInstallTypes=One\n", "\n"}) {
        // A fresh folder for each settings text, run in both modes: six runs that must each fail
        // with status 1 and the same message.
        TempDir dir;
        make_medium(dir, settings);
        for (const char* options : {"/video=headless", "/silent"}) {
            ProgramResult result = run_setup(dir, options);
            EXPECT_EQ(result.status, 1) << settings << options;
            EXPECT_EQ(result.output, "No installation information found in script file!\n") << settings << options;
        }
    }
}

TEST(SetupMain, AnotherCopyHoldingTheTitleLockEndsTheRunWithItsMessage) {
    TempDir dir;
    make_medium(dir, "[Install]\nInstallTypes=One\n[Strings]\nProgramName=Twice Setup\n"
                     "ErrInitTwice=Another installation is already running.\n");
    // The lock as the other copy holds it: by the title, below the same system root.
    setenv("SETUP_ROOT", dir.file("root").c_str(), 1);
    int lock = host_lock_create("Twice Setup");
    ASSERT_GE(lock, 0);
    for (const char* options : {"/video=headless", "/silent"}) {
        ProgramResult result = run_setup(dir, options);
        EXPECT_EQ(result.status, 1) << options;
        EXPECT_EQ(result.output, "Another installation is already running.\n") << options;
    }
    host_lock_release(lock);
}

TEST(SetupMain, WithoutADisplayTheInstallerPointsToTheUnattendedMode) {
    TempDir dir;
    make_medium(dir, "[Install]\nInstallTypes=One\n");
    // DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are emptied and no /video option is given.
    ProgramResult result = run_program("cd '" + dir.path.string() + "' && cp '" + SETUP + "' . && SETUP_ROOT='" +
                                       dir.file("root") + "' DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= ./setup");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "No display could be opened here; to install without a screen, use /silent.\n");
    // The product's own text for it, when its settings have one.
    TempDir worded;
    make_medium(worded, "[Install]\nInstallTypes=One\n[Strings]\nErrInitVideo=No %d x %d screen here.\n");
    result = run_program("cd '" + worded.path.string() + "' && cp '" + SETUP + "' . && SETUP_ROOT='" +
                         worded.file("root") + "' DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= ./setup");
    EXPECT_EQ(result.status, 1);
    // The product's text is formatted with 640 and 480 for its two %d, unlike the font message at
    // 746, which is printed as written.
    EXPECT_EQ(result.output, "No 640 x 480 screen here.\n");
    result = run_setup(dir, "/video=vga");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Unknown display: use /video=sdl or /video=headless.\n");
}

TEST(SetupMain, WindowSystemStartFailuresShowTheirMessages) {
    TempDir dir;
    // The false argument leaves out font0.fon.
    make_medium(dir, "[Install]\nInstallTypes=One\n[Strings]\nErrInitFont=No fonts (%d)!\n", false);
    ProgramResult result = run_setup(dir, "/video=headless");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "No fonts (%d)!\n") << "shown as written, not formatted";
}

TEST(SetupMain, TheWorkingFolderIsRestoredOnEveryPath) {
    TempDir dir;
    make_medium(dir, "[Install]\nInstallTypes=One\n");
    setenv("SETUP_ROOT", dir.file("root").c_str(), 1);
    dir.write("elsewhere/.keep", "");
    // The program buffer first holds the Windows form of "elsewhere" for host_set_cwd, then is
    // overwritten with the form of "setup" to serve as argv[0].
    char start[HOST_PATH_MAX], program[HOST_PATH_MAX], after[HOST_PATH_MAX];
    ASSERT_EQ(host_get_cwd(start, sizeof start), 0);
    ASSERT_EQ(host_to_windows_path(dir.file("elsewhere").c_str(), program, sizeof program), 0);
    ASSERT_EQ(host_set_cwd(program), 0);
    ASSERT_EQ(host_to_windows_path(dir.file("setup").c_str(), program, sizeof program), 0);
    char elsewhere[HOST_PATH_MAX];
    // The expected folder is read back through host_get_cwd so the comparison uses the form that
    // call returns.
    host_get_cwd(elsewhere, sizeof elsewhere);
    for (const char* option : {"-d=absent.dat", "-c=absent.ini", "-x"}) {
        char* argv[] = {program, const_cast<char*>(option), nullptr};
        testing::internal::CaptureStderr();
        // setup_main runs in this process. Its error text is captured and discarded, and each
        // failing option must leave the working folder as it found it.
        EXPECT_EQ(setup_main(2, argv), SETUP_START_FAILED) << option;
        testing::internal::GetCapturedStderr();
        host_get_cwd(after, sizeof after);
        EXPECT_STREQ(after, elsewhere) << option;
    }
    host_set_cwd(start);
}

// Screens that record their calls and return what the test asks of them.
int g_results[SETUP_STAGE_COUNT];
std::string g_calls;
// Each call appends its stage digit to g_calls and sets the session status to the result the test
// asked for.
int stage(install_session* session, int index) {
    g_calls += char('0' + index);
    session->status = g_results[index];
    return session->status;
}
int stage0(install_session* session) { return stage(session, 0); }
int stage1(install_session* session) { return stage(session, 1); }
int stage2(install_session* session) { return stage(session, 2); }
const setup_stage_fn recorded_stages[SETUP_STAGE_COUNT] = {stage0, stage1, stage2};

struct Stages : testing::Test {
    install_session session;
    void SetUp() override {
        // g_calls is cleared once per test, not per run, so a second run in the same test appends
        // to the first.
        install_session_init(&session, nullptr);
        g_calls.clear();
    }
    void run(int a, int b, int c) {
        g_results[0] = a;
        g_results[1] = b;
        g_results[2] = c;
        // The flag is reset before each chain so that it reflects only this run.
        session.run_after_install = false;
        run_install_stages(&session, recorded_stages);
    }
};

TEST_F(Stages, AllThreeAdvancingSetsRunAfterInstall) {
    run(SCREEN_ADVANCE, SCREEN_ADVANCE, SCREEN_ADVANCE);
    EXPECT_EQ(g_calls, "012");
    EXPECT_TRUE(session.run_after_install);
}

TEST_F(Stages, AQuitStopsTheChainAtOnce) {
    run(SCREEN_ADVANCE, SCREEN_QUIT, SCREEN_ADVANCE);
    EXPECT_EQ(g_calls, "01");
    EXPECT_FALSE(session.run_after_install);
    // The first run leaves "01"; this one stops after stage 0 and appends "0", giving "010".
    run(SCREEN_QUIT, SCREEN_ADVANCE, SCREEN_ADVANCE);
    EXPECT_EQ(g_calls, "010");
}

TEST_F(Stages, ACompletionScreenWithoutWindowRunsNothingAfterwards) {
    // Running all three stages is not enough: the third returning SCREEN_RUNNING leaves the flag
    // false.
    run(SCREEN_ADVANCE, SCREEN_ADVANCE, SCREEN_RUNNING);
    EXPECT_EQ(g_calls, "012");
    EXPECT_FALSE(session.run_after_install);
    // The panel's "no window" result of 2 does not stop the chain.
    run(2, SCREEN_ADVANCE, SCREEN_ADVANCE);
    EXPECT_TRUE(session.run_after_install);
}

} // namespace

TEST(SetupMain, AnInputScriptWithAMistakeStopsTheRunBeforeAnything) {
    TempDir dir;
    make_medium(dir, "[Install]\nInstallTypes=One\n");
    dir.write("play.txt", "wait 10\nkey Shift+Nothing\n");
    ProgramResult result = run_setup(dir, "/video=headless /play=play.txt");
    EXPECT_EQ(result.status, 1);
    // rfind with position 0 equals 0 only when the output starts with the given text: a prefix
    // check on the message.
    EXPECT_EQ(result.output.rfind("play.txt line 2: ", 0), 0u) << result.output;
    result = run_setup(dir, "/video=headless /play=missing.txt");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output.rfind("missing.txt: cannot open the script", 0), 0u) << result.output;
}
