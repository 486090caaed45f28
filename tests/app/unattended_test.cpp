// The unattended installation and the uninstaller, end to end: the real programs on a medium
// made with instdb, each run in a system root of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/medium.h"

namespace {

using namespace medium_test;

// Whether a running program holds the file `path` open; waits up to a minute for that to be
// `open`. The program's descriptors are its links in /proc.
bool wait_until_holds(pid_t program, const std::string& path, bool open) {
    std::string fds = "/proc/" + std::to_string(program) + "/fd";
    for (int i = 0; i < 6000; i++) {
        bool holds = false;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(fds, error)) {
            std::error_code unreadable;
            if (fs::read_symlink(entry.path(), unreadable) == path) holds = true;
        }
        if (holds == open) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Unattended, InstallThenUninstallRestoresTheMachine) {
    Medium m("Courier");
    ASSERT_EQ(m.uninstall("-l").status, 0); // brings the fresh system root into being
    auto before = m.snapshot();

    ProgramResult installed = m.setup("/type=FULL");
    ASSERT_EQ(installed.status, 0) << installed.output;
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(std::ifstream(m.c("GAMES/Courier/extra.dat")).rdbuf()), {}),
              "extra");
    EXPECT_TRUE(fs::exists(m.c("GAMES/Courier/data/level.dat")));
    EXPECT_TRUE(fs::exists(m.c("WINDOWS/Start Menu/Programs/Lantern Games/Courier.lnk")));
    EXPECT_TRUE(fs::exists(m.c("WINDOWS/qvuninst.exe")));
    ProgramResult list = m.uninstall("-l");
    EXPECT_NE(list.output.find("Courier\n    C:\\WINDOWS\\qvuninst.exe -fC:\\GAMES\\Courier\\uninst.log"),
              std::string::npos)
        << list.output;

    ProgramResult removed = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(removed.status, 0) << removed.output;
    // A fresh machine's registry is only written at its first change; what is left of it now
    // is the fresh registry again.
    ASSERT_EQ(before.count("registry.reg"), 0u);
    expect_machine_restored(m.snapshot(), before, {"Courier", "Lantern"});
}

TEST(Unattended, FilesAddedLaterSurviveTheUninstall) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("").status, 0);
    std::ofstream(m.c("GAMES/Courier/data/savegame.sav")) << "mine";
    ProgramResult removed = m.uninstall("-y -f" + m.c("GAMES/Courier/uninst.log"));
    EXPECT_EQ(removed.status, 1);
    EXPECT_NE(removed.output.find("still holds: savegame.sav"), std::string::npos) << removed.output;
    EXPECT_TRUE(fs::exists(m.c("GAMES/Courier/data/savegame.sav")));
    EXPECT_FALSE(fs::exists(m.c("GAMES/Courier/data/level.dat")));
    EXPECT_FALSE(fs::exists(m.c("GAMES/Courier/uninst.log")));
    EXPECT_EQ(m.uninstall("-y -f" + m.c("GAMES/Courier/uninst.log")).status, 2); // log gone
}

TEST(Unattended, TwoProductsOfOneCompanyShareTheCompanyKey) {
    Medium first("Alpha");
    ASSERT_EQ(first.setup("").status, 0);
    // The second product on the same machine.
    Medium second("Beta");
    fs::remove_all(second.root);
    ProgramResult beta = run_program(first.env() + "'" + second.medium + "/setup' /silent");
    ASSERT_EQ(beta.status, 0) << beta.output;

    ProgramResult removed = first.uninstall("-y '-fC:\\GAMES\\Alpha\\uninst.log'");
    EXPECT_EQ(removed.status, 1); // the company key and the program group stay for Beta
    EXPECT_NE(removed.output.find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Lantern Games (holds keys"),
              std::string::npos)
        << removed.output;
    std::ifstream registry(first.root + "/registry.reg");
    std::string text(std::istreambuf_iterator<char>(registry), {});
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lantern Games\\Beta\\1.0]"), std::string::npos);
    EXPECT_EQ(text.find("Alpha"), std::string::npos);
    EXPECT_TRUE(fs::exists(first.c("WINDOWS/Start Menu/Programs/Lantern Games/Beta.lnk")));
    EXPECT_TRUE(fs::exists(first.c("GAMES/Beta/game.exe")));
}

TEST(Unattended, ExitStatusTellsWhatHappened) {
    Medium m("Courier", "s=20\r\nf=files\\game.exe game.exe\r\nf=files\\absent.dat absent.dat\r\n");
    ProgramResult bad_type = m.setup("/type=Huge");
    EXPECT_EQ(bad_type.status, 1);
    EXPECT_NE(bad_type.output.find("The types are: Typical, Full"), std::string::npos);
    EXPECT_EQ(m.setup("-d=missing.dat").status, 1);
    EXPECT_EQ(m.setup("/dir=Q:\\NOWHERE").status, 1);
    // A product file missing from the medium: nobody can mend it, so the copy is rolled back.
    ProgramResult missing = m.setup("/dir=C:\\ELSEWHERE");
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("cannot read files\\absent.dat absent.dat\nCancel\n"), std::string::npos)
        << missing.output;
    EXPECT_NE(missing.output.find("Installation failed; everything it made has been removed."),
              std::string::npos);
    EXPECT_FALSE(fs::exists(m.c("ELSEWHERE")));
}

TEST(Unattended, ADiskThatFillsUpDuringTheCopyIsRolledBackWithStatusOne) {
    // The list says 20 bytes; the drive has room for those, not for what the files hold.
    Medium m("Courier", "s=20\r\nd=data\r\nf=files\\game.exe game.exe\r\nf=files\\big.dat data\\big.dat\r\n"
                        "f=files\\level.dat data\\level.dat\r\n");
    m.dir.write("medium/files/big.dat", std::string(300000, 'b'));
    ASSERT_EQ(m.uninstall("-l").status, 0);
    auto before = m.snapshot();
    ProgramResult run = run_program("SETUP_FREE_SPACE=C=100000 " + m.env() + "'" + m.medium + "/setup' /silent");
    EXPECT_EQ(run.status, 1) << run.output;
    // The settings of this medium have neither text: the built-in words name the drive and the
    // room, and no host error number appears.
    EXPECT_NE(run.output.find("Drive C: does not have enough free space.\nThe rest of the installation "
                              "needs 0.3 MB."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("ErrWriteFile"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(" 28 "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("cannot read"), std::string::npos) << run.output; // stopped at once
    EXPECT_EQ(m.snapshot(), before);
}

TEST(Unattended, AnInterruptRollsEverythingBack) {
    // The product's one file is a pipe, so the copy waits for the test between blocks.
    Medium m("Courier", "s=100000\r\nd=data\r\nf=files\\stream.dat data\\stream.dat\r\n");
    std::string pipe = m.medium + "/files/stream.dat";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(m.uninstall("-l").status, 0);
    auto before = m.snapshot();

    pid_t child = start_setup(m);
    ASSERT_GT(child, 0);

    int writer = open(pipe.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    std::string block(8192, 'p');
    ASSERT_EQ(write(writer, block.data(), block.size()), ssize_t(block.size()));
    std::string copied = m.c("GAMES/Courier/data/stream.dat");
    EXPECT_TRUE(wait_for_file(copied));
    kill(child, SIGINT);
    EXPECT_EQ(wait_for_exit(child, 60), 5);
    close(writer);
    EXPECT_EQ(m.snapshot(), before);
}

TEST(Unattended, SignalsStopAnInstallationWaitingForASource) {
    // A pipe that no program ever writes to.
    Medium m("Courier", "s=100000\r\nd=data\r\nf=files\\stream.dat data\\stream.dat\r\n");
    ASSERT_EQ(mkfifo((m.medium + "/files/stream.dat").c_str(), 0600), 0);
    ASSERT_EQ(m.uninstall("-l").status, 0);
    auto before = m.snapshot();
    for (int signal : {SIGINT, SIGTERM}) {
        pid_t child = start_setup(m);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(wait_for_file(m.c("GAMES/Courier/data"))) << signal;
        kill(child, signal);
        EXPECT_EQ(wait_for_exit(child, 60), 5) << signal;
        EXPECT_EQ(m.snapshot(), before) << signal;
    }
}

TEST(Unattended, RefusedDestinationsMakeNothing) {
    Medium m("Courier");
    ASSERT_EQ(m.uninstall("-l").status, 0);
    std::ofstream(m.c("file.txt")) << "mine";
    auto before = m.snapshot();
    for (const char* folder : {"C:\\GAMES\\CON", "C:\\..\\..\\x", "x.", "a|b", "\\\\server\\share\\x",
                               "", "C:\\file.txt", "C:\\"}) {
        ProgramResult refused = m.setup("'/dir=" + std::string(folder) + "'");
        EXPECT_EQ(refused.status, 1) << folder << refused.output;
        EXPECT_EQ(m.snapshot(), before) << folder;
    }
    ProgramResult long_path = m.setup("'/dir=C:\\" + std::string(250, 'l') + "'");
    EXPECT_EQ(long_path.status, 1) << long_path.output;
    EXPECT_EQ(m.snapshot(), before);
}

TEST(Unattended, ARunKilledHalfWayIsRolledBackByTheNext) {
    Medium m("Courier", "s=100000\r\nd=data\r\nf=files\\game.exe game.exe\r\n"
                        "f=files\\stream.dat data\\stream.dat\r\n");
    std::string pipe = m.medium + "/files/stream.dat";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(m.uninstall("-l").status, 0);
    auto before = m.snapshot();
    pid_t child = start_setup(m, {"/dir=C:\\FIRST"});
    ASSERT_GT(child, 0);
    EXPECT_TRUE(wait_for_file(m.c("FIRST/data/stream.dat")));
    ASSERT_TRUE(fs::exists(m.c("FIRST/game.exe")));
    kill(child, SIGKILL);
    EXPECT_EQ(wait_for_exit(child, 10), -1);
    ASSERT_TRUE(fs::exists(m.c("uninst.log")));

    // The next run, with a product file that can be read, first undoes the killed one.
    fs::remove(pipe);
    std::ofstream(pipe) << "stream";
    ProgramResult next = m.setup("/dir=C:\\SECOND");
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("An interrupted installation into C:\\FIRST was found and rolled back."),
              std::string::npos)
        << next.output;
    EXPECT_FALSE(fs::exists(m.c("FIRST")));
    EXPECT_TRUE(fs::exists(m.c("SECOND/data/stream.dat")));
    EXPECT_EQ(m.uninstall("-y '-fC:\\SECOND\\uninst.log'").status, 0);
    expect_machine_restored(m.snapshot(), before, {"Courier", "Lantern"});
}

TEST(Unattended, AnInterruptWhileTheRegistryIsLockedRollsBack) {
    Medium m("Courier", "s=20\r\nd=data\r\nf=files\\game.exe game.exe\r\nf=files\\level.dat data\\level.dat\r\n"
                        "f=files\\stream.dat stream.dat\r\n");
    ASSERT_EQ(mkfifo((m.medium + "/files/stream.dat").c_str(), 0600), 0);
    ASSERT_EQ(m.uninstall("-l").status, 0);
    auto before = m.snapshot();
    pid_t child = start_setup(m);
    ASSERT_GT(child, 0);
    // The installer has looked for an earlier installation in the registry and copies the
    // last file, which waits for the test: now another program takes the registry.
    EXPECT_TRUE(wait_for_file(m.c("GAMES/Courier/stream.dat")));
    int lock = open((m.root + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    int stream = open((m.medium + "/files/stream.dat").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(stream, 0);
    ASSERT_EQ(write(stream, "s", 1), 1);
    close(stream);
    // The last file copied, the registry entries come next: the installer opens the lock file
    // and waits for the lock, and lets go of the file when the interrupt ends the wait.
    std::string lock_file = fs::canonical(m.root + "/registry.lock");
    EXPECT_TRUE(wait_until_holds(child, lock_file, true));
    kill(child, SIGINT);
    EXPECT_TRUE(wait_until_holds(child, lock_file, false));
    close(lock);
    EXPECT_EQ(wait_for_exit(child, 60), 5);
    EXPECT_EQ(m.snapshot(), before);
}

TEST(Unattended, ARollBackThatCannotFinishExitsTwoAndSaysWhatIsLeft) {
    Medium m("Courier", "s=100000\r\nf=files\\game.exe game.exe\r\nf=files\\stream.dat stream.dat\r\n");
    ASSERT_EQ(mkfifo((m.medium + "/files/stream.dat").c_str(), 0600), 0);
    std::string output = m.dir.file("output.txt");
    std::string command = m.env() + "exec '" + m.medium + "/setup' /silent 2>'" + output + "'";
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_TRUE(wait_for_file(m.c("GAMES/Courier/stream.dat")));
    ASSERT_EQ(chmod(m.c("GAMES/Courier/game.exe").c_str(), 0444), 0); // the roll-back cannot delete it
    kill(child, SIGINT);
    EXPECT_EQ(wait_for_exit(child, 60), 2);
    std::string said = read_file(output);
    EXPECT_NE(said.find("3 items could not be removed (listed in C:\\GAMES\\Courier\\uninst.log):\n"
                        "  C:\\GAMES\n  C:\\GAMES\\Courier\n  C:\\GAMES\\Courier\\game.exe\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("everything it made has been removed"), std::string::npos) << said;
}

TEST(Unattended, AReadOnlyFileInTheDestinationIsNeitherReplacedNorUninstalled) {
    Medium m("Courier");
    fs::create_directories(m.c("GAMES/Courier"));
    std::ofstream(m.c("GAMES/Courier/game.exe")) << "the user's own";
    ASSERT_EQ(chmod(m.c("GAMES/Courier/game.exe").c_str(), 0444), 0);
    ProgramResult installed = m.setup("");
    EXPECT_EQ(installed.status, 2) << installed.output;
    EXPECT_EQ(read_file(m.c("GAMES/Courier/game.exe")), "the user's own");
    EXPECT_EQ(read_file(m.c("GAMES/Courier/uninst.log")).find("Copied C:\\GAMES\\Courier\\game.exe"),
              std::string::npos);
    ProgramResult removed = m.uninstall("-y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(removed.status, 0) << removed.output; // the folder was there before: it stays
    EXPECT_EQ(read_file(m.c("GAMES/Courier/game.exe")), "the user's own");
}

TEST(Unattended, AReadOnlyRegistryIsReportedAndLeftAsItIs) {
    Medium m("Courier");
    ASSERT_EQ(m.setup("'/dir=C:\\FIRST'").status, 0); // a registry file to protect
    std::string registry = m.root + "/registry.reg";
    ASSERT_EQ(chmod(registry.c_str(), 0444), 0);
    std::string before = read_file(registry);
    ProgramResult installed = m.setup("'/dir=C:\\FIRST'");
    EXPECT_EQ(installed.status, 2) << installed.output;
    EXPECT_EQ(read_file(registry), before);
    struct stat info;
    ASSERT_EQ(stat(registry.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
}

} // namespace
