// The whole install sequence on the screen: the demo medium installed by scripted input on the
// headless display (and once on SDL's offscreen driver), each run checked on the installed
// files, the installation log, the registry, the follow-up program's output, the exit status
// and the screens of tests/data/screens.manifest.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <string>

#include "tests/app/medium.h"
#include "tests/wm/screen_manifest.h"

namespace {

namespace fs = std::filesystem;
using medium_test::read_file;
using medium_test::wait_for_exit;
using medium_test::wait_for_file;

const std::string DEMO_SCRIPT = std::string(DEMO_SOURCE_DIR) + "/install.script";
// A line of the demo's read-me, which its follow-up program prints.
const char README_LINE[] = "This is the demo product of the installer.";

// The demo medium copied into a folder of its own, with a system root of its own.
struct DemoMedium : ::testing::Test {
    TempDir dir;
    std::string medium, root;

    void SetUp() override {
        medium = dir.file("medium");
        root = dir.file("root");
        fs::copy(DEMO_MEDIUM_DIR, medium, fs::copy_options::recursive);
        // The testing variant of the installer, which takes the free space from SETUP_FREE_SPACE.
        fs::copy_file(std::string(SETUP_BIN_DIR) + "/setup-testing", medium + "/setup",
                      fs::copy_options::overwrite_existing);
        // The system root exists before the run, so that a snapshot can compare with it.
        ProgramResult list = run_program("SETUP_ROOT='" + root + "' '" + SETUP_BIN_DIR + "/qvuninst' -l");
        ASSERT_EQ(list.status, 0) << list.output;
    }
    std::string c(const std::string& path) const { return root + "/drives/c/" + path; }
    std::string product(const std::string& path = "") const { return c("GAMES/COURIER/" + path); }

    // Plays `script` (the demo's own when empty) with setup on the display given; the dumps
    // land in the test's folder.
    ProgramResult play(const std::string& script = "", const std::string& display = "/video=headless",
                       const std::string& environment = "") {
        std::string path = DEMO_SCRIPT;
        if (!script.empty()) path = dir.write("play.script", script);
        // Fixed free space, so that the drive list reads the same on every machine.
        return run_program("cd '" + dir.path.string() + "' && " + environment + " SETUP_FREE_SPACE=C=2000000000,Z=1000000000" +
                           " SETUP_ROOT='" + root + "' '" + medium + "/setup' " + display + " /play='" + path + "'");
    }
    // What the installer wrote down beside the picture `name` that the script dumped.
    std::string state(const std::string& name) const {
        std::string text = read_file(dir.file(name + ".state"));
        std::erase(text, '\r');
        return text;
    }
    void expect_screen(const std::string& name) {
        std::string problem = screen_manifest_check(name, dir.file(name + ".bmp"));
        EXPECT_TRUE(problem.empty()) << problem;
    }
    // Packs the demo's database again with its settings changed by `edit`.
    void repack(const std::function<void(std::string&)>& edit) {
        std::string database = dir.file("database");
        fs::copy(DEMO_DATABASE_DIR, database, fs::copy_options::recursive);
        std::string settings = read_file(database + "/setup.ini");
        edit(settings);
        std::ofstream(database + "/setup.ini", std::ios::binary) << settings;
        ProgramResult pack = run_program(std::string(SETUP_BIN_DIR) + "/instdb pack '" + medium +
                                         "/install.dat' '" + database + "' --method stored");
        ASSERT_EQ(pack.status, 0) << pack.output;
    }
    // The installed Typical type: files, log, registry and shortcuts.
    void expect_installed() {
        for (const char* file : {"courier.exe", "readme.txt", "data/levels/level1.dat", "data/levels/level2.dat",
                                 "data/levels/level3.dat", "uninst.log"})
            EXPECT_TRUE(fs::is_regular_file(product(file))) << file;
        EXPECT_EQ(fs::file_size(product("data/levels/level3.dat")), 262144u);
        EXPECT_FALSE(fs::exists(product("data/music"))) << "the Full type's music is not part of Typical";
        std::string log = read_file(product("uninst.log"));
        EXPECT_NE(log.find("Copied C:\\GAMES\\COURIER\\data\\levels\\level3.dat"), std::string::npos) << log;
        EXPECT_NE(log.find("MadeDir C:\\GAMES\\COURIER\\data\\levels"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(c("WINDOWS/qvuninst.exe")));
        EXPECT_TRUE(fs::exists(c("WINDOWS/Start Menu/Programs/Lantern Games")));
    }
    std::string registry() const { return read_file(root + "/registry.reg"); }
};

TEST_F(DemoMedium, TheDemoScriptInstallsThroughTheThreeScreens) {
    ProgramResult run = play();
    EXPECT_EQ(run.status, 0) << run.output;
    expect_installed();
    EXPECT_NE(registry().find("Lantern Games\\Star Courier\\1.0"), std::string::npos) << registry();
    EXPECT_NE(registry().find("App Paths\\courier.exe"), std::string::npos);
    // OK on the completion screen starts the follow-up program after the screen is gone.
    EXPECT_NE(run.output.find(README_LINE), std::string::npos) << run.output;
    for (const char* screen : {"demo_panel", "demo_installing", "demo_done"}) expect_screen(screen);
    EXPECT_TRUE(fs::exists(dir.file("demo_done.png")));
    // What the person sees at each step: the panel with the first type on the first drive and
    // the default folder, the focus on the type list; no choice and no focus while the copy
    // runs; the focus on OK when it is done.
    EXPECT_TRUE(std::regex_match(state("demo_panel"), std::regex("type: Typical \\([0-9.]+ MB\\)\n"
                                                                 "drive: C:  2000 MB free\n"
                                                                 "folder: \\\\GAMES\\\\COURIER\n"
                                                                 "focus: TypeList\n")))
        << state("demo_panel");
    EXPECT_EQ(state("demo_installing"), "");
    EXPECT_EQ(state("demo_done"), "focus: OK\n");
}

// A repair on the screen: the installing screen's bar while the damaged files are copied back,
// then the outcome in a message; the activity log keeps what it did.
TEST_F(DemoMedium, RepairOnTheScreenCopiesBackTheDamagedFilesOnly) {
    ASSERT_EQ(play().status, 0);
    fs::remove_all(product("data/levels"));
    std::ofstream(product("readme.txt"), std::ios::binary) << "edited";
    std::ofstream(product("save.dat"), std::ios::binary) << "saved game";
    std::string log = dir.file("repair.log");
    ProgramResult run = play("wait 3000\ndump demo_repair.png\nkey Enter\n", "/video=headless /repair '/log=" + log + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    expect_installed();
    EXPECT_NE(read_file(product("readme.txt")), "edited");
    EXPECT_EQ(read_file(product("save.dat")), "saved game");
    EXPECT_TRUE(fs::exists(dir.file("demo_repair.png")));
    std::string text = read_file(log);
    for (const char* entry : {"MadeDir C:\\GAMES\\COURIER\\data\\levels",
                              "Repaired C:\\GAMES\\COURIER\\data\\levels\\level3.dat",
                              "Repaired C:\\GAMES\\COURIER\\readme.txt",
                              "Message: Missing or changed files copied back from the installation medium: 4."})
        EXPECT_NE(text.find(entry), std::string::npos) << entry << "\n" << text;
    EXPECT_EQ(text.find("save.dat"), std::string::npos) << text;
}

TEST_F(DemoMedium, TheHeadlessDisplayWithoutAScriptStopsAtOnce) {
    // Nothing could answer the screens: the installer says how to go on instead of waiting.
    ProgramResult run = run_program("cd '" + dir.path.string() + "' && SETUP_ROOT='" + root + "' '" + medium +
                                    "/setup' /video=headless 2>&1");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("/play=FILE"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("/silent"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(product()));
}

// The screen's library (SDL, with the fifty libraries it depends on) is loaded only for a
// screen: an unattended installation and the headless display never load it.
TEST_F(DemoMedium, OnlyAScreenLoadsTheScreensLibrary) {
    for (const char* options : {"/silent /type=Typical", "/video=headless"}) {
        ProgramResult run = run_program("cd '" + dir.path.string() + "' && LD_DEBUG=libs SETUP_FREE_SPACE=C=2000000000 "
                                        "SETUP_ROOT='" + root + "' '" + medium + "/setup' " + options + " 2>&1");
        EXPECT_NE(run.output.find("calling init"), std::string::npos) << "no loader's report: " << run.output;
        EXPECT_EQ(run.output.find("libSDL2"), std::string::npos) << options << ": " << run.output;
    }
    EXPECT_TRUE(fs::exists(product("uninst.log")));
}

TEST_F(DemoMedium, EscapeOnTheCompletionScreenActsAsOk) {
    ProgramResult run = play("wait 500\nkey Tab\nkey Tab\nkey Enter\nwait 5000\nkey Escape\n");
    EXPECT_EQ(run.status, 0) << run.output;
    expect_installed();
    EXPECT_NE(run.output.find(README_LINE), std::string::npos) << run.output;
}

TEST_F(DemoMedium, ACancelAnsweredYesRollsTheCopyBack) {
    auto before = machine_snapshot(root);
    ProgramResult run = play("wait 500\nkey Tab\nkey Tab\nkey Enter\nwait 30\nkey Escape\nwait 5\n"
                             "dump demo_cancel.bmp\nkey Enter\n");
    // The user's own cancel ends the run as the panel's Exit does: nothing installed, status 0,
    // no follow-up program.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find(README_LINE), std::string::npos) << run.output;
    expect_screen("demo_cancel");
    expect_machine_restored(machine_snapshot(root), before, {"Star Courier", "courier.exe"});
}

TEST_F(DemoMedium, ACancelAnsweredNoLetsTheCopyGoOn) {
    ProgramResult run = play("wait 500\nkey Tab\nkey Tab\nkey Enter\nwait 30\nkey Escape\nwait 5\ntype n\n"
                             "wait 5000\nkey Enter\n");
    EXPECT_EQ(run.status, 0) << run.output;
    expect_installed();
    EXPECT_NE(run.output.find(README_LINE), std::string::npos);
}

TEST_F(DemoMedium, MissingRegistrySettingsAreToldAndTheInstallationCompletes) {
    repack([](std::string& settings) {
        size_t start = settings.find("[Registry Settings]");
        size_t end = settings.find("[AllDone]");
        ASSERT_NE(start, std::string::npos);
        settings.erase(start, end - start);
    });
    // The message waits in its window over the installing screen until Escape closes it.
    ProgramResult run = play("wait 500\nkey Tab\nkey Tab\nkey Enter\nwait 5000\ndump demo_no_registry.bmp\n"
                             "key Escape\nwait 100\nkey Enter\n");
    EXPECT_EQ(run.status, 0) << run.output;
    expect_screen("demo_no_registry");
    expect_installed();
    EXPECT_EQ(registry().find("Star Courier"), std::string::npos) << "no product entries without their settings";
    EXPECT_NE(run.output.find(README_LINE), std::string::npos);
}

TEST_F(DemoMedium, AProductFileMissingFromTheMediumAsksAndCancelRollsEverythingBack) {
    fs::remove(medium + "/files/data/levels/level2.dat");
    auto before = machine_snapshot(root);
    // Tab moves the focus from Retry to Cancel (outlined in the dump), Enter presses it.
    ProgramResult run = play("wait 500\nkey Tab\nkey Tab\nkey Enter\nwait 3000\nkey Tab\nwait 5\n"
                             "dump demo_read_failed.bmp\nkey Enter\n");
    EXPECT_EQ(run.status, 0) << run.output; // the user's own cancel, as Escape and yes
    EXPECT_EQ(run.output.find(README_LINE), std::string::npos) << run.output;
    expect_screen("demo_read_failed");
    expect_machine_restored(machine_snapshot(root), before, {"Star Courier", "courier.exe"});
}

TEST_F(DemoMedium, AScriptThatRunsOutDuringTheCopyRollsBackWithStatusSix) {
    auto before = machine_snapshot(root);
    ProgramResult run = play("wait 500\nkey Tab\nkey Tab\nkey Enter\nwait 20\n");
    EXPECT_EQ(run.status, 6) << run.output;
    expect_machine_restored(machine_snapshot(root), before, {"Star Courier", "courier.exe"});
}

TEST_F(DemoMedium, SigtermDuringTheCopyRollsBackWithStatusFive) {
    // The third file of the type is a pipe that nobody writes to: the copy waits on it.
    std::string pipe = medium + "/files/data/levels/level1.dat";
    fs::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto before = machine_snapshot(root);
    std::string script = dir.write("play.script", "wait 500\nkey Tab\nkey Tab\nkey Enter\nwait 86400000\n");
    for (int signal : {SIGTERM, SIGINT}) {
        std::string setup = medium + "/setup", play_option = "/play=" + script;
        std::string root_env = "SETUP_ROOT=" + root;
        char* argv[] = {setup.data(), const_cast<char*>("/video=headless"), play_option.data(), nullptr};
        char* envp[] = {root_env.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = -1;
        ASSERT_EQ(posix_spawn(&child, setup.c_str(), &actions, nullptr, argv, envp), 0);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_TRUE(wait_for_file(product("readme.txt"))) << signal;
        kill(child, signal);
        EXPECT_EQ(wait_for_exit(child, 60), 5) << signal;
        expect_machine_restored(machine_snapshot(root), before, {"Star Courier", "courier.exe"},
                                std::to_string(signal));
    }
}

TEST_F(DemoMedium, TheSameScriptRunsOnTheSdlOffscreenDriver) {
    // Time is real on SDL: the script's waits are milliseconds of the clock, and the screens
    // are not compared (the copy's picture depends on how far it got). SDL's video libraries
    // keep caches they never free, so the leak checker of a sanitizer build is off for this run
    // (the headless runs keep it).
    ProgramResult run = play("", "/video=sdl", "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0");
    EXPECT_EQ(run.status, 0) << run.output;
    expect_installed();
    EXPECT_NE(run.output.find(README_LINE), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(dir.file("demo_done.png")));
}

} // namespace

// Over an installed product the panel tells where it is and proposes that folder; another
// folder is refused, and No leaves the installer with nothing changed.
TEST_F(DemoMedium, OverAnInstallationThePanelProposesItsFolderAndNoToAnotherFolderLeaves) {
    ProgramResult first =
        run_program("cd '" + medium + "' && SETUP_ROOT='" + root + "' ./setup /silent");
    ASSERT_EQ(first.status, 0) << first.output;
    auto installed = machine_snapshot(root);
    ProgramResult run =
        play("wait 500\ndump told.bmp\nkey Enter\nwait 300\ndump proposed.bmp\nkey Tab\nkey Tab\n"
             "type \\OTHER\nkey Enter\nwait 300\ndump asked.bmp\nkey Tab\nkey Enter\nwait 300\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(state("proposed").find("folder: C:\\GAMES\\COURIER\n"), std::string::npos)
        << state("proposed");
    EXPECT_NE(state("asked").find("folder: C:\\GAMES\\COURIER\\OTHER\n"), std::string::npos)
        << state("asked");
    EXPECT_EQ(machine_snapshot(root), installed);
}

// The same version installed: Next asks whether to repair; No installs it again, and the log
// keeps every entry once.
TEST_F(DemoMedium, OverTheSameVersionNoToTheRepairReinstalls) {
    ProgramResult first =
        run_program("cd '" + medium + "' && SETUP_ROOT='" + root + "' ./setup /silent");
    ASSERT_EQ(first.status, 0) << first.output;
    std::string log = read_file(product("uninst.log"));
    ProgramResult run =
        play("wait 500\nkey Enter\nwait 300\nkey Tab\nkey Tab\nkey Enter\nwait 300\nkey Tab\n"
             "key Enter\nwait 5000\nkey Enter\n");
    EXPECT_EQ(run.status, 0) << run.output;
    expect_installed();
    std::string again = read_file(product("uninst.log"));
    for (const char* entry : {"MadeDir C:\\GAMES\\COURIER\\data\\levels\r\n",
                              "Copied C:\\GAMES\\COURIER\\readme.txt\r\n"}) {
        EXPECT_NE(again.find(entry), std::string::npos) << again;
        EXPECT_EQ(again.find(entry), again.rfind(entry)) << again;
    }
    // Installed again, not repaired: the earlier log was kept aside for the time of it.
    EXPECT_EQ(log.find("Replaced C:\\GAMES\\COURIER\\uninst.log|"), std::string::npos) << log;
    EXPECT_NE(again.find("Replaced C:\\GAMES\\COURIER\\uninst.log|"), std::string::npos) << again;
}

// Yes to the repair hands the installation to the repair instead of installing it again: no
// log of a new installation is written.
TEST_F(DemoMedium, OverTheSameVersionYesToTheRepairDoesNotInstallAgain) {
    ProgramResult first =
        run_program("cd '" + medium + "' && SETUP_ROOT='" + root + "' ./setup /silent");
    ASSERT_EQ(first.status, 0) << first.output;
    std::string log = read_file(product("uninst.log"));
    auto written = fs::last_write_time(product("courier.exe"));
    play("wait 500\nkey Enter\nwait 300\nkey Tab\nkey Tab\nkey Enter\nwait 300\nkey Enter\nwait "
         "5000\nkey Enter\n");
    EXPECT_EQ(read_file(product("uninst.log")), log);
    EXPECT_EQ(fs::last_write_time(product("courier.exe")), written);
    EXPECT_FALSE(fs::exists(c("uninst.log")));
}
