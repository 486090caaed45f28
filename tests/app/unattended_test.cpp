// The unattended installation and the uninstaller, end to end: the real programs on a medium
// made with instdb, each run in a system root of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string BIN = SETUP_BIN_DIR;

std::string settings(const std::string& title, const std::string& extra = "") {
    return "[Install]\nTitle=" + title + "\nDefaultDirectory=\\GAMES\\" + title +
           "\nInstallTypes=Typical,Full\n[Typical]\nList=typical.lst\n[Full]\nList=full.lst\n"
           "[Registry Settings]\nTitle=" + title + "\nCompany=Lantern Games\n"
           "Executable=game.exe\nVersion=1.0\n[Shortcuts]\nFolder=Lantern Games\n"
           "ProductTitle=" + title + "\nProductExe=game.exe\n[Strings]\nProgramName=" + title +
           " Setup\nErrReadFile=cannot read %s\n" + extra;
}

// A medium with the installer, its database and the product files, and a system root.
struct Medium {
    TempDir dir;
    std::string root, medium;

    explicit Medium(const std::string& title, const std::string& typical_list =
                        "s=20\r\nd=data\r\nf=files\\game.exe game.exe\r\n"
                        "f=files\\level.dat data\\level.dat\r\n") {
        root = dir.file("root");
        medium = dir.file("medium");
        dir.write("db/setup.ini", settings(title));
        dir.write("db/typical.lst", typical_list);
        dir.write("db/full.lst", typical_list + "f=files\\extra.dat extra.dat\r\n");
        fs::copy_file(BIN + "/qvuninst", dir.file("db/qvuninst.exe"));
        dir.write("medium/files/game.exe", "game");
        dir.write("medium/files/level.dat", std::string(16, 'l'));
        dir.write("medium/files/extra.dat", "extra");
        fs::copy_file(BIN + "/setup", medium + "/setup");
        ProgramResult pack = run_program(BIN + "/instdb pack '" + medium + "/install.dat' '" +
                                         dir.file("db") + "'");
        EXPECT_EQ(pack.status, 0) << pack.output;
    }

    std::string env() const { return "SETUP_ROOT='" + root + "' "; }
    ProgramResult setup(const std::string& options) const {
        return run_program(env() + "'" + medium + "/setup' /silent " + options);
    }
    ProgramResult uninstall(const std::string& options) const {
        return run_program(env() + BIN + "/qvuninst " + options);
    }
    std::string c(const std::string& path) const { return root + "/drives/c/" + path; }

    // Every file below the system root with its contents, the registry among them. The lock
    // files carry nothing.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (auto& entry : fs::recursive_directory_iterator(root)) {
            std::string name = fs::relative(entry.path(), root).string();
            if (name == "registry.lock" || name.rfind("locks", 0) == 0) continue;
            if (entry.is_directory()) {
                files[name + "/"] = "";
            } else {
                std::ifstream in(entry.path(), std::ios::binary);
                files[name] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return files;
    }
};

// Starts the unattended installer of a medium without waiting; its messages are dropped.
pid_t start_setup(const Medium& m, std::vector<std::string> options = {}) {
    std::string setup = m.medium + "/setup";
    std::string root_env = "SETUP_ROOT=" + m.root;
    std::vector<char*> argv = {setup.data(), const_cast<char*>("/silent")};
    for (std::string& option : options) argv.push_back(option.data());
    argv.push_back(nullptr);
    char* envp[] = {root_env.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawn(&child, setup.c_str(), &actions, nullptr, argv.data(), envp) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The exit status of a started program, or -1 when it did not end by itself within `seconds`
// (it is killed then).
int wait_for_exit(pid_t child, int seconds) {
    int status = 0;
    for (int i = 0; i < seconds * 100; i++) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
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
    auto after = m.snapshot();
    after.erase("drives/c/WINDOWS/qvuninst.exe"); // the uninstaller stays for other products
    // A fresh machine's registry is only written at its first change; what is left of it now
    // is the fresh registry again.
    ASSERT_EQ(before.count("registry.reg"), 0u);
    EXPECT_EQ(after["registry.reg"].find("Courier"), std::string::npos);
    EXPECT_EQ(after["registry.reg"].find("Lantern"), std::string::npos);
    after.erase("registry.reg");
    EXPECT_EQ(after, before);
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
    ProgramResult problems = m.setup("/dir=C:\\ELSEWHERE");
    EXPECT_EQ(problems.status, 2);
    EXPECT_NE(problems.output.find("cannot read files\\absent.dat"), std::string::npos);
    EXPECT_TRUE(fs::exists(m.c("ELSEWHERE/game.exe")));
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
    for (int i = 0; i < 500 && !fs::exists(copied); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(copied));
    kill(child, SIGINT);
    EXPECT_EQ(wait_for_exit(child, 30), 5);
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
        for (int i = 0; i < 500 && !fs::exists(m.c("GAMES/Courier/data")); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(child, signal);
        EXPECT_EQ(wait_for_exit(child, 10), 5) << signal;
        EXPECT_EQ(m.snapshot(), before) << signal;
    }
}

} // namespace
