// A medium for end-to-end tests: the real installer and uninstaller on a medium made with
// instdb, each medium with a system root of its own, and helpers to start and stop the programs.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/machine_snapshot.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace medium_test {

namespace fs = std::filesystem;

inline const std::string BIN = SETUP_BIN_DIR;

inline std::string settings(const std::string& title, const std::string& extra = "") {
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
                        "f=files\\level.dat data\\level.dat\r\n",
                    const std::string& extra_settings = "") {
        root = dir.file("root");
        medium = dir.file("medium");
        dir.write("db/setup.ini", settings(title, extra_settings));
        dir.write("db/typical.lst", typical_list);
        dir.write("db/full.lst", typical_list + "f=files\\extra.dat extra.dat\r\n");
        fs::copy_file(BIN + "/qvuninst", dir.file("db/qvuninst.exe"));
        dir.write("medium/files/game.exe", "game");
        dir.write("medium/files/level.dat", std::string(16, 'l'));
        dir.write("medium/files/extra.dat", "extra");
        // The testing variant: it takes the free space from SETUP_FREE_SPACE.
        fs::copy_file(BIN + "/setup-testing", medium + "/setup");
        // Stored, not packed: packing the uninstaller takes seconds in the sanitizer build, and
        // what these media serve is the installation (the packed forms have tests of their own).
        ProgramResult pack = run_program(BIN + "/instdb pack '" + medium + "/install.dat' '" +
                                         dir.file("db") + "' --method stored");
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

    // Every file and folder below the system root with its contents.
    std::map<std::string, std::string> snapshot() const { return machine_snapshot(root); }
};

// Starts the unattended installer of a medium without waiting; its messages are dropped.
inline pid_t start_setup(const Medium& m, std::vector<std::string> options = {}) {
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
inline int wait_for_exit(pid_t child, int seconds) {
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


// Waits until a program has made the file (or folder) `path`: a minute at most, for programs
// built with the sanitizers on a busy machine.
inline bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 6000 && !fs::exists(path); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

// The contents of a file below the medium's system root, "" when there is none.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace medium_test
