// Every mutating operation of the demo's installation, uninstallation and roll-back, made to
// fail in turn (a full disk, an I/O error, a refusal) or ended there as a kill would, through
// the testing variants of the programs. Each outcome must be one of two: the product complete
// and registered, or nothing of it left; a log that the uninstaller finishes counts as the
// way to nothing. The sweep runs on both layouts of a system root: the older one with its
// drives folder and registry.reg, and the Wine prefix.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/machine_snapshot.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Machine = std::map<std::string, std::string>;

const std::string BIN = SETUP_BIN_DIR;
const char* const KINDS[] = {"enospc", "eio", "eacces", "kill"};
constexpr int KILLED = 137;
const char PRODUCT_LOG[] = "C:\\GAMES\\COURIER\\uninst.log";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool is_registry_file(const std::string& name) {
    for (const char* registry : REGISTRY_FILES)
        if (name == registry) return true;
    return false;
}

// A Wine registry file with the times of its keys masked: every change stamps the key it
// touched, also one whose change was undone. Names and values are compared as they are.
std::string without_key_times(const std::string& text) {
    std::string masked;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        size_t time = line.rfind("] ");
        if (line.rfind("#time=", 0) == 0) {
            line = "#time=*";
        } else if (line[0] == '[' && time != std::string::npos && time + 2 < line.size() &&
                   line.find_first_not_of("0123456789", time + 2) == std::string::npos) {
            line = line.substr(0, time + 2) + "*";
        }
        masked += line;
        if (end < text.size()) masked += '\n';
        start = end + 1;
    }
    return masked;
}

// The machine without what differs between two runs that did the same: the time in the log,
// the times of the targets that shortcuts hold (a shortcut must be there, whole), and the
// times of the registry's keys.
Machine normalised(const std::string& root) {
    Machine machine = machine_snapshot(root);
    // The desktop's folders, and the entries of Wine's menus on the way to a program's entry,
    // serve every program and stay.
    std::erase_if(machine, [](const auto& file) {
        const std::string& name = file.first;
        return name.rfind("xdg-", 0) == 0 &&
               (name.back() == '/' || name.find(".directory") != std::string::npos);
    });
    for (auto& [name, contents] : machine) {
        size_t at = contents.find("\nInstalled: ");
        if (at != std::string::npos) contents.erase(at, contents.find('\n', at + 1) - at);
        if (name.size() > 4 && name.substr(name.size() - 4) == ".lnk")
            contents = "shortcut of " + std::to_string(contents.size()) + " bytes";
        if (is_registry_file(name)) contents = without_key_times(contents);
        if (name.rfind("xdg-", 0) == 0) contents = replaced(contents, root, "<root>");
    }
    return machine;
}

// Names what `after` has that `before` has not, or holds otherwise, and what it lacks.
std::string difference(const Machine& after, const Machine& before) {
    std::string text;
    for (const auto& [name, contents] : after) {
        auto found = before.find(name);
        if (found == before.end())
            text += " +" + name;
        else if (found->second != contents)
            text += " ~" + name;
    }
    for (const auto& entry : before)
        if (!after.count(entry.first)) text += " -" + entry.first;
    return text;
}

// The installation logs a run left on drive C, the folder `drive_c` below `root`, in their
// Windows form.
std::vector<std::string> logs_left(const std::string& root, const std::string& drive_c) {
    std::vector<std::string> logs;
    for (auto& entry : fs::recursive_directory_iterator(root + "/" + drive_c)) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.rfind("uninst", 0) != 0 || name.size() <= 4 ||
            name.substr(name.size() - 4) != ".log")
            continue;
        std::string relative = fs::relative(entry.path(), root + "/" + drive_c).string();
        for (char& c : relative)
            if (c == '/') c = '\\';
        logs.push_back("C:\\" + relative);
    }
    return logs;
}

// Copies the system root `from` to `to`; the links of a prefix's drives stay links. The
// desktop entries within it start their programs in the prefix they lie in, as those of the
// original do.
void copy_root(const std::string& from, const std::string& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const char* desktop : {"/xdg-data", "/xdg-config"}) {
        if (!fs::is_directory(to + desktop)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(to + desktop))
            if (entry.is_regular_file()) {
                std::string contents = replaced(read_file(entry.path()), from, to);
                std::ofstream(entry.path(), std::ios::binary) << contents;
            }
    }
}

struct Demo {
    // "drives" or "wine": the layout a new system root is made in.
    std::string layout;
    bool prefix = layout == "wine";
    std::string drive_c = prefix ? "drive_c" : "drives/c";
    std::string shared_uninstaller =
        prefix ? "drive_c/windows/qvuninst.exe" : "drives/c/WINDOWS/qvuninst.exe";
    std::string env = "SETUP_ROOT_LAYOUT=" + layout + " ";
    TempDir dir;
    std::string medium = dir.file("medium");
    std::string blank_root = dir.file("blank");
    std::string installed_root = dir.file("installed");
    Machine blank, installed, clean_registry;
    long install_operations = 0, uninstall_operations = 0;
    int run_number = 0;

    explicit Demo(const std::string& layout_name) : layout(layout_name) {
        fs::copy(DEMO_MEDIUM_DIR, medium, fs::copy_options::recursive);
        fs::copy_file(BIN + "/setup-testing", medium + "/setup",
                      fs::copy_options::overwrite_existing);
        // A system root as any start makes it, before the installation.
        run_program(on(blank_root) + "' " + BIN + "/qvuninst -l");
        blank = normalised(blank_root);
        EXPECT_TRUE(fs::is_directory(blank_root + "/" + drive_c)) << layout;

        copy_root(blank_root, installed_root);
        ProgramResult install = setup(installed_root, "", dir.file("install.count"));
        EXPECT_EQ(install.status, 0) << install.output;
        install_operations = std::stol(read_file(dir.file("install.count")));
        installed = normalised(installed_root);

        std::string removed_root = fresh(installed_root);
        ProgramResult removal = uninstall(removed_root, "", dir.file("uninstall.count"));
        EXPECT_EQ(removal.status, 0) << removal.output;
        uninstall_operations = std::stol(read_file(dir.file("uninstall.count")));
        Machine removed = normalised(removed_root);
        for (const char* registry : REGISTRY_FILES)
            if (removed.count(registry)) clean_registry[registry] = removed[registry];
        EXPECT_EQ(without_shared(removed), blank) << difference(removed, blank);
    }

    // The variables of a run on the machine `root`, the last value's closing quote left open.
    // The desktop's folders lie within the root, so that the desktop entries of a prefix's
    // shortcuts are judged with the rest of the machine.
    std::string on(const std::string& root) const {
        return env + "XDG_DATA_HOME='" + root + "/xdg-data' XDG_CONFIG_HOME='" + root +
               "/xdg-config' SETUP_ROOT='" + root;
    }

    // The number of the operation that creates the file `path` in an undisturbed installation
    // (from the testing variant's trace), or 0 when it makes no such file.
    long creation_of(const std::string& path) {
        std::string root = fresh(blank_root);
        ProgramResult traced =
            run_program("cd '" + medium + "' && " + on(root) + "' SETUP_FAULT_TRACE=1 ./setup /silent");
        size_t at = traced.output.find(": kind 0, " + path + "\n");
        if (at == std::string::npos) return 0;
        size_t number = traced.output.rfind("host operation ", at) + strlen("host operation ");
        return std::stol(traced.output.substr(number, at - number));
    }

    // A copy of `root` for one run.
    std::string fresh(const std::string& root) {
        std::string copy = dir.file("run" + std::to_string(++run_number));
        copy_root(root, copy);
        return copy;
    }
    ProgramResult setup(const std::string& root, const std::string& fault,
                        const std::string& count_file = "", const std::string& options = "") const {
        return run_program("cd '" + medium + "' && " + on(root) +
                           "' SETUP_FAULT='" + fault + "' SETUP_FAULT_COUNT='" + count_file +
                           "' ./setup /silent " + options);
    }
    // The installer on the headless display, playing `script`.
    ProgramResult play(const std::string& root, const std::string& fault,
                       const std::string& script) const {
        std::string path = dir.write("answer.script", script);
        return run_program("cd '" + medium + "' && " + on(root) +
                           "' SETUP_FAULT='" + fault + "' ./setup /video=headless '/play=" + path +
                           "'");
    }
    ProgramResult uninstall(const std::string& root, const std::string& fault,
                            const std::string& count_file = "",
                            const std::string& log = PRODUCT_LOG) const {
        return run_program(on(root) + "' SETUP_FAULT='" + fault +
                           "' SETUP_FAULT_COUNT='" + count_file + "' " + BIN +
                           "/qvuninst-testing -y '-f" + log + "'");
    }

    // The machine less what an undone installation may leave on purpose: the uninstaller in the
    // Windows directory, which serves every product, and a registry file the installation
    // brought into being that holds no more than the one a completed removal leaves.
    Machine without_shared(Machine machine) const {
        machine.erase(shared_uninstaller);
        for (const auto& [name, contents] : clean_registry) {
            auto registry = machine.find(name);
            if (registry != machine.end() && !blank.count(name) && registry->second == contents)
                machine.erase(registry);
        }
        return machine;
    }

    // "" when the machine holds nothing of the product, else what is left.
    std::string judge_clean(const std::string& root) const {
        Machine now = without_shared(normalised(root));
        return now == blank ? "" : "left:" + difference(now, blank);
    }
    std::string judge_complete(const std::string& root) const {
        Machine now = normalised(root);
        return now == installed ? "" : "incomplete:" + difference(now, installed);
    }

    // Finishes what a run left: every log on drive C goes to the uninstaller, after which the
    // machine must be clean.
    std::string finish_with_uninstaller(const std::string& root) const {
        std::vector<std::string> logs = logs_left(root, drive_c);
        if (logs.empty()) return "no log to finish with; " + judge_clean(root);
        for (const std::string& log : logs) {
            ProgramResult removal = uninstall(root, "", "", log);
            if (removal.status != 0)
                return "the uninstaller could not finish " + log + ": " + removal.output;
        }
        return judge_clean(root);
    }

    // Judges a run on the screen, whose status tells the user's choices rather than the state:
    // complete, clean, or with a log the uninstaller finishes.
    std::string judge_any(const std::string& root) const {
        if (judge_complete(root).empty() || judge_clean(root).empty()) return "";
        return finish_with_uninstaller(root);
    }

    // Judges an installation that ended with `status`.
    std::string judge_install(const std::string& root, const ProgramResult& run) const {
        switch (run.status) {
        case 0:
            return judge_complete(root);
        case 1:
        case 5:
            return judge_clean(root);
        case 2:
            return finish_with_uninstaller(root);
        case KILLED: {
            // Killed after its last change: the product is complete.
            if (judge_complete(root).empty()) return std::string();
            // Otherwise the next run rolls the killed run's log back and then installs cleanly.
            ProgramResult again = setup(root, "");
            if (again.status != 0)
                return "the next run ended with " + std::to_string(again.status) + ": " +
                       again.output;
            std::string complete = judge_complete(root);
            if (!complete.empty()) return "after the next run: " + complete;
            return finish_with_uninstaller(root);
        }
        default:
            return "exit status " + std::to_string(run.status) + ": " + run.output;
        }
    }
};

// One prepared demo per layout, shared by the tests of a run and removed at its end.
Demo& demo(const std::string& layout) {
    static std::map<std::string, std::unique_ptr<Demo>> shared;
    std::unique_ptr<Demo>& made = shared[layout];
    if (!made) made = std::make_unique<Demo>(layout);
    return *made;
}

class FaultSweep : public testing::TestWithParam<std::string> {};

// Runs `body` for every operation and kind; collects what went wrong, one line each.
template <typename Body> std::string sweep(long first, long last, Body body) {
    std::string problems;
    for (long n = first; n <= last; n++)
        for (const char* kind : KINDS) {
            std::string problem = body(std::to_string(n) + ":" + kind);
            if (!problem.empty()) problems += std::to_string(n) + ":" + kind + " " + problem + "\n";
        }
    return problems;
}

TEST_P(FaultSweep, EveryFailedOrKilledInstallationStepEndsCompleteOrClean) {
    Demo& d = demo(GetParam());
    ASSERT_GT(d.install_operations, 20);
    std::string problems = sweep(1, d.install_operations, [&](const std::string& fault) {
        std::string root = d.fresh(d.blank_root);
        return d.judge_install(root, d.setup(root, fault));
    });
    EXPECT_EQ(problems, "");
}

TEST_P(FaultSweep, EveryFailedOrKilledUninstallationStepLeavesALogASecondRunFinishes) {
    Demo& d = demo(GetParam());
    ASSERT_GT(d.uninstall_operations, 5);
    std::string problems = sweep(1, d.uninstall_operations, [&](const std::string& fault) {
        std::string root = d.fresh(d.installed_root);
        ProgramResult first = d.uninstall(root, fault);
        if (first.status == 0) return d.judge_clean(root);
        if (d.judge_clean(root).empty()) return std::string();
        return d.finish_with_uninstaller(root);
    });
    EXPECT_EQ(problems, "");
}

// A repair of files deleted and changed since, with a file added, made to fail or killed at
// each step: the added file stays as it was, and a second repair makes the installation
// complete again.
TEST_P(FaultSweep, EveryFailedOrKilledRepairStepKeepsTheAddedFileAndASecondRepairCompletes) {
    Demo& d = demo(GetParam());
    const std::string product = d.drive_c + "/GAMES/COURIER/";
    std::string damaged = d.fresh(d.installed_root);
    fs::remove(damaged + "/" + product + "readme.txt");
    std::ofstream(damaged + "/" + product + "data/levels/level1.dat", std::ios::binary) << "changed";
    std::ofstream(damaged + "/" + product + "save.dat", std::ios::binary) << "saved game";
    // The installed machine with the added file: what every repair must end with.
    auto repaired = [&](const std::string& root) {
        Machine now = normalised(root);
        if (now[product + "save.dat"] != "saved game") return std::string("the added file changed");
        now.erase(product + "save.dat");
        return now == d.installed ? std::string() : "incomplete:" + difference(now, d.installed);
    };
    std::string counted = d.fresh(damaged), count = d.dir.file("repair.count");
    ASSERT_EQ(d.setup(counted, "", count, "/repair").status, 0);
    ASSERT_EQ(repaired(counted), "");
    long operations = std::stol(read_file(count));
    ASSERT_GT(operations, 3);
    std::string problems = sweep(1, operations, [&](const std::string& fault) {
        std::string root = d.fresh(damaged);
        ProgramResult first = d.setup(root, fault, "", "/repair");
        if (first.status == 0) return repaired(root);
        if (normalised(root)[product + "save.dat"] != "saved game") return std::string("the added file changed");
        ProgramResult second = d.setup(root, "", "", "/repair");
        if (second.status != 0) return "the second repair ended with " + std::to_string(second.status) + ": " + second.output;
        return repaired(root);
    });
    EXPECT_EQ(problems, "");
}

// The screens: a failure asks, and the script answers Retry (the focused button) or Cancel
// (Tab, then Enter) to every question; other messages and the completion panel take the same
// keys. Each failure is tried once with each answer.
TEST_P(FaultSweep, OnTheScreenEveryFailureAnsweredRetryOrCancelEndsCompleteOrClean) {
    Demo& d = demo(GetParam());
    const std::string start = "wait 500\nkey Tab\nkey Tab\nkey Enter\n";
    const std::string answers[] = {"wait 3000\nkey Enter\n", "wait 3000\nkey Tab\nkey Enter\n"};
    std::string problems;
    for (long n = 1; n <= d.install_operations; n++)
        for (const std::string& answer : answers) {
            std::string root = d.fresh(d.blank_root);
            d.play(root, std::to_string(n) + ":eio", start + answer + answer + answer);
            std::string problem = d.judge_any(root);
            if (!problem.empty())
                problems += std::to_string(n) + (answer == answers[0] ? " retry " : " cancel ") +
                            problem + "\n";
        }
    EXPECT_EQ(problems, "");
}

// The log entry of a file is written right before the file is made. When it cannot be written
// the installation does not go on without its log: /silent answers Cancel, and rolls back.
TEST_P(FaultSweep, ALogEntryThatCannotBeWrittenDuringTheCopyRollsBackWithStatusOne) {
    Demo& d = demo(GetParam());
    long entry = d.creation_of("C:\\GAMES\\COURIER\\readme.txt") - 1;
    ASSERT_GT(entry, 0);
    for (const char* kind : {"enospc", "eio"}) {
        std::string fresh = d.fresh(d.blank_root);
        ProgramResult run = d.setup(fresh, std::to_string(entry) + ":" + kind);
        EXPECT_EQ(run.status, 1) << kind << "\n" << run.output;
        EXPECT_EQ(d.judge_clean(fresh), "") << kind;
    }
}

// The installed files' checksums that cannot be written are asked about like a product file:
// Retry writes them again, and the log names them once, so that the uninstaller removes all.
TEST_P(FaultSweep, ChecksumsWrittenAgainAfterRetryAreLoggedOnce) {
    Demo& d = demo(GetParam());
    long write = d.creation_of("C:\\GAMES\\COURIER\\uninst.sha256") + 1;
    ASSERT_GT(write, 1);
    for (long fault : {write - 1, write}) {
        std::string fresh = d.fresh(d.blank_root);
        // Next on the panel, Retry, then the closing screens.
        d.play(fresh, std::to_string(fault) + ":eio",
               "wait 500\nkey Tab\nkey Tab\nkey Enter\nwait 3000\nkey Enter\nwait 3000\nkey Enter\n"
               "wait 3000\nkey Enter\n");
        EXPECT_EQ(d.judge_complete(fresh), "") << fault;
        std::string log = read_file(fresh + "/" + d.drive_c + "/GAMES/COURIER/uninst.log");
        size_t first = log.find("uninst.sha256");
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find("uninst.sha256", first + 1), std::string::npos) << fault << "\n" << log;
        EXPECT_EQ(d.finish_with_uninstaller(fresh), "") << fault;
    }
}

// A failure late in the copy makes the installation roll back; then each operation of that
// roll-back fails or is killed in turn.
TEST_P(FaultSweep, EveryFailedOrKilledRollBackStepEndsClean) {
    Demo& d = demo(GetParam());
    // The last operation whose failure rolls the installation back.
    long trigger = 0, operations = 0;
    for (long n = d.install_operations; n > 0 && trigger == 0; n--) {
        std::string root = d.fresh(d.blank_root);
        std::string count = d.dir.file("rollback.count");
        ProgramResult run = d.setup(root, std::to_string(n) + ":eio", count);
        if (run.status == 1 || run.status == 5) {
            trigger = n;
            operations = std::stol(read_file(count));
        }
    }
    ASSERT_GT(operations, trigger + 3) << "no roll-back found to sweep";
    std::string problems = sweep(trigger + 1, operations, [&](const std::string& fault) {
        std::string root = d.fresh(d.blank_root);
        return d.judge_install(root, d.setup(root, std::to_string(trigger) + ":eio," + fault));
    });
    EXPECT_EQ(problems, "");
}

// The demo installed again over itself, every operation failing or killed in turn: the
// earlier installation stays as it was, or the reinstall completes; what a killed run left
// the next run rolls back or finishes, and then reinstalls.
TEST_P(FaultSweep, EveryFailedOrKilledReinstallationStepEndsAsBeforeOrReinstalled) {
    Demo& d = demo(GetParam());
    std::string reinstalled_root = d.fresh(d.installed_root);
    std::string count = d.dir.file("reinstall.count");
    ProgramResult again = d.setup(reinstalled_root, "", count);
    ASSERT_EQ(again.status, 0) << again.output;
    long operations = std::stol(read_file(count));
    Machine reinstalled = normalised(reinstalled_root);
    auto judge = [&](const std::string& root) -> std::string {
        Machine now = normalised(root);
        if (now == reinstalled || now == d.installed) return "";
        return "neither as before nor reinstalled:" + difference(now, reinstalled);
    };
    std::string problems = sweep(1, operations, [&](const std::string& fault) {
        std::string root = d.fresh(d.installed_root);
        ProgramResult run = d.setup(root, fault);
        // A kill, or a failure to delete a kept copy once the reinstall completed: the next
        // run finishes the work.
        if ((run.status == KILLED || run.status == 0) && !judge(root).empty()) {
            ProgramResult next = d.setup(root, "");
            if (next.status != 0) return "the next run ended with " + std::to_string(next.status) + ": " + next.output;
        }
        if (run.status == 2) return d.finish_with_uninstaller(root);
        return judge(root);
    });
    EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, FaultSweep, testing::Values("drives", "wine"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

} // namespace
