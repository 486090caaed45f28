// A machine for installation tests: a system root of its own, an installation medium folder
// as the current folder (served as the disk directory of the file database), and an install
// seam that records what the user would see and answers as the test says.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/drives.h"
#include "app/install_session.h"
#include "app/install_ui.h"
#include "app/settings.h"
#include "db/file_db.h"
#include "platform/host.h"
#include "tests/support/temp_dir.h"

struct RecordingUi {
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    int polls = 0;
    int escape_at_poll = -1; // the poll (counting from 1) that sees Escape
    std::function<void(int)> at_poll; // called with the poll's number before it answers
    bool answer_yes = true;
    std::vector<std::string> failures; // the texts of the Retry/Cancel questions
    int retries = 0;                   // how many of them are answered with Retry, then Cancel
    std::function<void(int)> at_failure; // called with the question's number (from 1) first
    bool progress_fails = false;
    int progress_updates = 0;
    double last_fraction = -1;
    double last_shown = -1; // the fraction the bar showed at the last update
    int type_line = -1;
    int drive_line = 0;
    std::string folder;
};

extern RecordingUi g_recording;
extern const install_ui recording_ui;

struct InstallMachine : testing::Test {
    TempDir dir;
    std::string root;    // host path of the system root
    std::string medium;  // host path of the installation medium
    std::string saved_cwd;
    fdb_handle database = FDB_NONE;
    // The installation under test; load() points it at the settings.
    install_session session;

    void SetUp() override;
    void TearDown() override;

    // Writes a file of the medium (a host-relative name with slashes).
    void medium_file(const std::string& name, const std::string& bytes) const;
    // The host path of a Windows path on drive C:, e.g. c("GAMES\\X") for C:\GAMES\X.
    std::string c(const std::string& windows_path) const;
    // Loads settings (a setup.ini written to the medium), the install types and drive lists
    // into the session.
    void load(const std::string& settings);
    // Maps drive `letter` to a fresh folder with a faked free space.
    void add_drive(char letter, int64_t free_bytes);
    // The session with its destination set to `folder` (Windows form), as the panel leaves it.
    install_session* with_destination(const char* folder);
    // Chooses on the panel and presses Next.
    void accept(int type_line, int drive_line, const std::string& folder);
    // Every file and folder below the system root with its contents, the registry among them
    // (the lock files carry nothing).
    std::map<std::string, std::string> snapshot() const;
    // The lines of a text file (CR LF or LF), without their line ends.
    static std::vector<std::string> lines_of(const std::string& text);
};
