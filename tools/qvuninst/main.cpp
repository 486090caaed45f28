// qvuninst: removes an installed product by its installation log, or lists the products that
// can be removed. Registered by the installer as "C:\WINDOWS\qvuninst.exe -f<log path>".
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/activity_log.h"
#include "app/log_format.h"
#include "platform/host.h"
#include "tools/qvuninst/uninstall.h"

namespace {

// Both '-' and '/' forms of each option are accepted, though only the dash forms are shown.
const char USAGE[] =
    "usage: qvuninst -f<log path> [-y]   remove the product installed with that log\n"
    "       qvuninst --verify -f<log path>\n"
    "                                    list the files of that installation that are missing\n"
    "                                    or changed, and the files added below its folder;\n"
    "                                    exit 0 when none is missing or changed, 1 otherwise\n"
    "       qvuninst -l                  list the installed products\n"
    "With /log=FILE every message, answer and item removed is appended to FILE with its time.\n"
    "The log path is in Windows form (C:\\GAMES\\uninst.log, any path with a drive letter) or a\n"
    "host path.\n";

// Exits 1 only when the uninstall key exists but cannot be read; an empty list still exits 0.
int list_products() {
    std::vector<installed_product> products;
    std::string error;
    if (!installed_products(&products, &error)) {
        activity_log_tell("qvuninst: the registry cannot be read: %s", error.c_str());
        return 1;
    }
    if (products.empty()) printf("No installed products.\n");
    for (const auto& product : products)
        printf("%s\n    %s\n", product.display_name.empty() ? product.key.c_str()
                                                            : product.display_name.c_str(),
               product.command.c_str());
    return 0;
}

bool confirmed(const install_log& log, const std::string& log_path) {
    printf("Remove %s?\n", log.program.empty() ? "this product" : log.program.c_str());
    for (const std::string& line : describe_plan(log, log_path)) printf("  %s\n", line.c_str());
    printf("Proceed? [y/N] ");
    // Flushed so the prompt without a newline shows before stdin is read.
    fflush(stdout);
    activity_log("Question: Remove %s?", log.program.empty() ? "this product" : log.program.c_str());
    char answer[16] = "";
    // End of input or an empty line gives no; only an answer starting with y or Y confirms.
    bool yes = fgets(answer, sizeof answer, stdin) && (answer[0] == 'y' || answer[0] == 'Y');
    activity_log("Answer: %s", yes ? "yes" : "no");
    return yes;
}

// Lists what became of the installation; writes nothing.
int verify(const install_log& log, const std::string& log_path) {
    verify_report report = verify_installation(log, log_path);
    // Each path goes both to the screen and to the activity log.
    auto list = [](const char* what, const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            printf("%-8s %s\n", what, path.c_str());
            activity_log("%s %s", what, path.c_str());
        }
    };
    list("missing", report.missing);
    list("changed", report.changed);
    list("added", report.added);
    if (!report.hashes)
        printf("The installed files' checksums (%s) cannot be read: only missing files are found.\n",
               INSTALLED_SUMS_NAME);
    // Added files are listed but do not count as damage, so they never change the exit status.
    size_t damaged = report.missing.size() + report.changed.size();
    if (damaged == 0)
        printf("Intact: %zu installed file%s checked.\n", report.checked, report.checked == 1 ? "" : "s");
    else
        printf("Not intact: %zu of %zu installed files missing or changed.\n", damaged, report.checked);
    return damaged == 0 ? 0 : 1;
}

int run(int argc, char** argv) {
    std::string log_path;
    bool yes = false, list = false, check = false;
    for (int i = 1; i < argc; i++) {
        const char* option = argv[i];
        if ((option[0] == '-' || option[0] == '/') && (option[1] == 'f' || option[1] == 'F')) {
            // Takes the value joined to the option or the next argument; a bare -f at the end
            // leaves the path empty, which gives the usage below.
            log_path = option[2] ? option + 2 : (i + 1 < argc ? argv[++i] : "");
        } else if (activity_log_option(option)) {
            continue;
        } else if (!strcmp(option, "-y") || !strcmp(option, "/y")) {
            yes = true;
        } else if (!strcmp(option, "--verify") || !strcmp(option, "/verify")) {
            check = true;
        } else if (!strcmp(option, "-l") || !strcmp(option, "/l")) {
            list = true;
        } else {
            activity_log_tell("qvuninst: unknown option '%s'", option);
            fprintf(stderr, "%s", USAGE);
            return 2;
        }
    }
    // -l wins over every other option and needs no log path.
    if (list) return list_products();
    if (log_path.empty()) {
        fprintf(stderr, "%s", USAGE);
        return 2;
    }
    // A path with a drive letter is a Windows path, whatever its separators; another path with
    // slashes is a host path, taken in its Windows form.
    bool windows = log_path.size() >= 2 && isalpha(static_cast<unsigned char>(log_path[0])) &&
                   log_path[1] == ':';
    // A path without a drive letter and without a slash is used as given.
    if (!windows && log_path.find('/') != std::string::npos) {
        char windows[HOST_PATH_MAX];
        if (host_to_windows_path(log_path.c_str(), windows, sizeof windows) != 0) {
            activity_log_tell("qvuninst: %s lies outside the drives", log_path.c_str());
            return 2;
        }
        log_path = windows;
    }
    install_log log;
    std::string error;
    if (!read_install_log(log_path, &log, &error)) {
        activity_log_tell("qvuninst: %s", error.c_str());
        return 2;
    }
    // Verification returns before the machine check and the question, so it also runs where
    // removal would stop.
    if (check) return verify(log, log_path);
    if (host_check_machine() != 0) {
        activity_log_tell("qvuninst: %s", host_last_error_text());
        return 1;
    }
    // With -y the question is skipped and removal starts at once.
    if (!yes && !confirmed(log, log_path)) {
        activity_log_tell("Nothing removed.");
        return 1;
    }
    uninstall_report report = uninstall(log, log_path);
    for (const std::string& line : report.removed) activity_log("Removed %s", line.c_str());
    for (const std::string& line : report.left) activity_log("Left in place: %s", line.c_str());
    for (const std::string& line : report.failed) activity_log("Could not be removed: %s", line.c_str());
    printf("Removed %zu item%s.\n", report.removed.size(), report.removed.size() == 1 ? "" : "s");
    // Exit 0 only when nothing was left in place and nothing failed; otherwise both lists go to
    // stderr and the exit is 1.
    if (report.left.empty() && report.failed.empty()) return 0;
    if (!report.left.empty()) fprintf(stderr, "Left in place:\n");
    for (const std::string& line : report.left) fprintf(stderr, "  %s\n", line.c_str());
    if (!report.failed.empty())
        fprintf(stderr, "Could not be removed (the log %s keeps them, run again to retry):\n",
                report.log_path.c_str());
    for (const std::string& line : report.failed) fprintf(stderr, "  %s\n", line.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    // The activity log is started from the raw arguments before run parses them, and is closed
    // with run's exit status.
    if (activity_log_start("qvuninst", argc, argv, &file) != 0) {
        fprintf(stderr, "qvuninst: the log file '%s' cannot be opened: %s\n", file, host_last_error_text());
        return 1;
    }
    int status = run(argc, argv);
    activity_log_end("qvuninst", status);
    return status;
}
