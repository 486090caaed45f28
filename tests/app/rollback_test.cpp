// Failures and cancels of an installation: what a roll-back removes and puts back, what it
// leaves and says, a full disk that stops the copy until room is made or the user cancels.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/install_log.h"
#include "app/installation.h"
#include "app/transfer.h"
#include "tests/app/install_machine.h"
#include "tests/support/machine_snapshot.h"
#include "tests/support/privileges.h"

namespace fs = std::filesystem;

namespace {

const char SETTINGS[] = R"([Install]
Title=Roll Back
InstallTypes=Main
[Main]
List=main.lst
[Registry Settings]
Title=Roll Back
Company=Lantern Games
Executable=game.exe
Version=1.0
[Shortcuts]
Folder=Lantern Games
ProductTitle=Roll Back
ProductExe=game.exe
[Strings]
ErrWriteFile=error %d writing %s
ErrOpenWriteFile=cannot write %s
ErrMovingUninst=log not moved to %s
ErrFindUninstLog=no log at %s
ErrDeinstall=not everything removed
ErrUninstWrite=uninstaller not copied
ErrCreateRegKey=key %s not written
ErrProgress=no progress bar
InstallCancelStr=Cancel?
)";

const char LIST[] = "s=30000\r\nd=data\r\nf=files\\game.exe game.exe\r\n"
                    "f=files\\level.dat data\\level.dat\r\n";

struct RollBack : InstallMachine {
    void SetUp() override {
        InstallMachine::SetUp();
        add_drive('C', 1000000000);
        medium_file("main.lst", LIST);
        medium_file("files/game.exe", "game");
        medium_file("files/level.dat", std::string(3 * TRANSFER_BLOCK_SIZE, 'l'));
        medium_file("qvuninst.exe", "uninstaller");
    }
    // Accepts C:\GAMES\RB and runs the installation.
    int install(const std::string& folder = "\\GAMES\\RB") {
        accept(0, 0, folder);
        EXPECT_EQ(session.status, SCREEN_ADVANCE);
        return perform_installation(&session);
    }
    bool shown(const std::string& text) const {
        return std::find(g_recording.messages.begin(), g_recording.messages.end(), text) !=
               g_recording.messages.end();
    }
    std::string registry() const { return dir.read("root/registry.reg"); }
    std::string uninstall_string() {
        host_reg_key key;
        char value[512];
        if (host_reg_open_key(HOST_REG_LOCAL_MACHINE,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Roll Back",
                              &key) != 0 ||
            host_reg_get_string(&key, "UninstallString", value, sizeof value) != 0)
            return "";
        return value;
    }
};

TEST_F(RollBack, ACancelAtAnyBlockOfTheCopyRemovesEverythingMadeSoFar) {
    load(SETTINGS);
    ASSERT_EQ(host_windows_directory(nullptr, 0), -1); // the system root exists from here on
    const auto before = snapshot();
    // One poll per block copied: game.exe, then the three blocks of level.dat.
    for (int poll : {1, 2, 3, 4}) {
        g_recording = RecordingUi();
        g_recording.escape_at_poll = poll;
        EXPECT_EQ(install(), SCREEN_QUIT) << poll;
        EXPECT_EQ(session.items_left, 0) << poll;
        expect_machine_restored(snapshot(), before, {"Lantern", "Roll Back"}, std::to_string(poll));
    }
}

TEST_F(RollBack, AfterTheCopyTheKeyboardIsLeftAloneAndTheInstallationRunsToItsEnd) {
    load(SETTINGS);
    g_recording.escape_at_poll = 5; // the first look after the copy, if there were one
    EXPECT_EQ(install(), SCREEN_ADVANCE);
    EXPECT_EQ(g_recording.polls, 4); // the registry, shortcut and uninstaller steps read no key
    EXPECT_EQ(g_recording.questions, std::vector<std::string>{});
    EXPECT_NE(registry().find("Roll Back"), std::string::npos);
    EXPECT_TRUE(fs::exists(c("WINDOWS/qvuninst.exe")));
}

TEST_F(RollBack, AFileThatWasReplacedIsPutBackAndDroppedOnlyWhenTheInstallationCompletes) {
    fs::create_directories(c("GAMES/RB/data"));
    dir.write("root/drives/c/GAMES/RB/data/level.dat", "the user's own");
    load(SETTINGS);
    g_recording.escape_at_poll = 4; // within level.dat
    EXPECT_EQ(install(), SCREEN_QUIT);
    EXPECT_EQ(dir.read("root/drives/c/GAMES/RB/data/level.dat"), "the user's own");
    EXPECT_FALSE(fs::exists(c("GAMES/RB/game.exe")));
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(c("GAMES/RB/data"))) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"level.dat"});

    g_recording = RecordingUi();
    EXPECT_EQ(install(), SCREEN_ADVANCE);
    EXPECT_EQ(dir.read("root/drives/c/GAMES/RB/data/level.dat"), std::string(3 * TRANSFER_BLOCK_SIZE, 'l'));
    names.clear();
    for (auto& entry : fs::directory_iterator(c("GAMES/RB/data"))) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"level.dat"}); // nothing kept aside any more
}

TEST_F(RollBack, AReadOnlyFileIsNotReplaced) {
    fs::create_directories(c("GAMES/RB"));
    dir.write("root/drives/c/GAMES/RB/game.exe", "mine");
    ASSERT_EQ(chmod(c("GAMES/RB/game.exe").c_str(), 0444), 0);
    load(SETTINGS);
    EXPECT_EQ(install(), SCREEN_ADVANCE);
    EXPECT_EQ(dir.read("root/drives/c/GAMES/RB/game.exe"), "mine");
    EXPECT_TRUE(shown("cannot write C:\\GAMES\\RB\\game.exe"));
    EXPECT_EQ(dir.read("root/drives/c/GAMES/RB/uninst.log").find("Copied C:\\GAMES\\RB\\game.exe"),
              std::string::npos);
}

TEST_F(RollBack, ARollBackThatCannotFinishSaysWhatIsLeftAndKeepsItInTheLog) {
    load(SETTINGS);
    g_recording.escape_at_poll = 3;
    g_recording.at_poll = [&](int poll) {
        if (poll == 3) chmod(c("GAMES/RB/game.exe").c_str(), 0444); // cannot be deleted now
    };
    EXPECT_EQ(install(), SCREEN_QUIT);
    EXPECT_TRUE(shown("not everything removed"));
    // The file and the folder that holds it (and the log) are left; everything else is gone.
    EXPECT_EQ(session.items_left, 3);
    EXPECT_TRUE(fs::exists(c("GAMES/RB/game.exe")));
    EXPECT_FALSE(fs::exists(c("GAMES/RB/data")));
    std::vector<std::string> lines = lines_of(dir.read("root/drives/c/GAMES/RB/uninst.log"));
    std::vector<std::string> entries(std::find(lines.begin(), lines.end(), "-- Log Begin --") + 1, lines.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"MadeDir C:\\GAMES", "MadeDir C:\\GAMES\\RB",
                                                 "Copied C:\\GAMES\\RB\\game.exe", "-- Log End--"}));
}

TEST_F(RollBack, ARollBackWithoutItsLogSaysSo) {
    load(SETTINGS);
    g_recording.escape_at_poll = 3;
    g_recording.at_poll = [&](int poll) {
        if (poll == 3) fs::remove(c("uninst.log"));
    };
    EXPECT_EQ(install(), SCREEN_QUIT);
    EXPECT_EQ(session.items_left, -1);
    // The roll-back works from the temporary log: a cancelled installation never moves it.
    EXPECT_FALSE(shown("log not moved to C:\\GAMES\\RB\\uninst.log"));
    EXPECT_TRUE(shown("no log at C:\\uninst.log"));
}

TEST_F(RollBack, ALogThatCannotBeMovedStaysWhereTheUninstallEntryFindsIt) {
    load(SETTINGS);
    g_recording.at_poll = [&](int poll) {
        if (poll == 1) fs::create_directories(c("GAMES/RB/uninst.log")); // a folder in the way
    };
    EXPECT_EQ(install(), SCREEN_ADVANCE);
    EXPECT_TRUE(shown("log not moved to C:\\GAMES\\RB\\uninst.log"));
    EXPECT_STREQ(session.log.location, "C:\\uninst1.log");
    EXPECT_FALSE(fs::exists(c("uninst.log"))); // free for the next installation
    std::string log = dir.read("root/drives/c/uninst1.log");
    EXPECT_NE(log.find("Destination: C:\\GAMES\\RB\r\n"), std::string::npos);
    EXPECT_NE(log.find("Copied C:\\GAMES\\RB\\game.exe"), std::string::npos);
    EXPECT_EQ(uninstall_string(), "C:\\WINDOWS\\qvuninst.exe -fC:\\uninst1.log");
}

TEST_F(RollBack, RegistryWritesThatFailAreReportedAndARegistryFileThatIsReadOnlyStaysSo) {
    load(SETTINGS);
    host_reg_key key;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Other", &key, nullptr), 0);
    ASSERT_EQ(chmod((root + "/registry.reg").c_str(), 0444), 0);
    const std::string before = registry();
    EXPECT_EQ(install(), SCREEN_ADVANCE);
    EXPECT_TRUE(shown("key SOFTWARE\\Lantern Games\\Roll Back\\1.0 not written"));
    EXPECT_TRUE(shown("key Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Roll Back not written"));
    EXPECT_EQ(registry(), before);
    struct stat info;
    ASSERT_EQ(stat((root + "/registry.reg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
}

TEST_F(RollBack, TheUninstallerIsCopiedAsAProgramOrReported) {
    load(SETTINGS);
    EXPECT_EQ(install_uninstaller(), 1);
    struct stat info;
    ASSERT_EQ(stat(c("WINDOWS/qvuninst.exe").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0111u);
    ASSERT_EQ(chmod(c("WINDOWS/qvuninst.exe").c_str(), 0444), 0); // read-only: not replaced
    EXPECT_EQ(install_uninstaller(), 0);
    EXPECT_TRUE(shown("uninstaller not copied"));
}

TEST_F(RollBack, AMissingProgressBarIsReportedAndTheInstallationGoesOn) {
    load(SETTINGS);
    g_recording.progress_fails = true;
    EXPECT_EQ(install(), SCREEN_ADVANCE);
    EXPECT_EQ(g_recording.messages.front(), "no progress bar");
    EXPECT_TRUE(fs::exists(c("GAMES/RB/data/level.dat")));
}

// A drive D: that fills up: a small memory file system in the test's own mount namespace, or a
// faked free-space figure that the host layer uses up like a disk.
struct FullDisk : RollBack, testing::WithParamInterface<bool> {
    std::string mounted;
    void SetUp() override {
        RollBack::SetUp();
        std::string folder = root + "/drives/d";
        fs::create_directories(folder);
        if (GetParam()) {
            std::string why = mount_memory_file_system(folder, "64k");
            if (!why.empty()) GTEST_SKIP() << why;
            mounted = folder;
        } else {
            ASSERT_EQ(host_set_free_space_override('D', 64 * 1024), 0);
        }
        load_type();
    }
    void TearDown() override {
        RollBack::TearDown();
        if (!mounted.empty()) umount(mounted.c_str());
    }
    // The user makes room on D: (more than the whole installation needs).
    void make_room() {
        if (mounted.empty())
            ASSERT_EQ(host_set_free_space_override('D', 4 * 1024 * 1024), 0);
        else
            ASSERT_EQ(mount("setup-test", mounted.c_str(), "tmpfs", MS_REMOUNT, "size=4m"), 0);
    }
    // An installation larger than D: holds, smaller than the type's size says.
    void load_type() {
        medium_file("main.lst", "s=1000\r\nf=files\\game.exe game.exe\r\nf=files\\huge.dat huge.dat\r\n"
                                "f=files\\level.dat level.dat\r\n");
        medium_file("files/huge.dat", std::string(200 * 1024, 'h'));
        load(std::string(SETTINGS) + "ErrFreeSpace=drive %c: is full\n");
    }
};

TEST_P(FullDisk, TheCopyStopsAtTheFirstFailedWriteAndCancelRemovesEverything) {
    const auto before = snapshot();
    EXPECT_EQ(install("D:\\GAMES"), SCREEN_QUIT);
    // The drive is named in the settings' words, with the room needed (the settings leave that
    // text out: its built-in words, never the key, and never the host's error number).
    ASSERT_EQ(g_recording.failures.size(), 1u) << testing::PrintToString(g_recording.messages);
    EXPECT_EQ(g_recording.failures[0], "drive D: is full\nThe rest of the installation needs 0.2 MB. Make "
                                       "room and choose Retry, or Cancel to remove what was installed.");
    EXPECT_EQ(g_recording.messages, std::vector<std::string>{});
    EXPECT_EQ(session.items_left, 0);
    EXPECT_EQ(snapshot(), before); // not even the folders are left
}

TEST_P(FullDisk, RetryAfterRoomWasMadeCopiesTheFileAgainAndCompletes) {
    g_recording.retries = 1;
    g_recording.at_failure = [&](int) {
        // The file that failed is empty while the question waits: its room is free again.
        EXPECT_EQ(fs::file_size(root + "/drives/d/GAMES/huge.dat"), 0u);
        make_room();
    };
    EXPECT_EQ(install("D:\\GAMES"), SCREEN_ADVANCE);
    EXPECT_EQ(g_recording.failures.size(), 1u);
    EXPECT_EQ(dir.read("root/drives/d/GAMES/huge.dat"), std::string(200 * 1024, 'h'));
    EXPECT_TRUE(fs::exists(root + "/drives/d/GAMES/level.dat"));
    std::vector<std::string> lines = lines_of(dir.read("root/drives/d/GAMES/uninst.log"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Copied D:\\GAMES\\huge.dat"), 1);
}

INSTANTIATE_TEST_SUITE_P(TmpfsOrFakedFigure, FullDisk, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Tmpfs" : "FakedFigure";
                         });

} // namespace
