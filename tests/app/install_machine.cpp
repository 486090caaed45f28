// The installation test machine.
#include "tests/app/install_machine.h"

#include <filesystem>
#include <sstream>

#include "tests/support/machine_snapshot.h"

// The one recording that every seam function below reads and writes; SetUp replaces it with a
// fresh RecordingUi, so a test sets its answers after SetUp and before the code under test runs.
RecordingUi g_recording;

namespace {

void show_message(int, int, uint32_t, const char* text) { g_recording.messages.push_back(text); }
int ask_yes_no(int, int, uint32_t, const char* text) {
    g_recording.questions.push_back(text);
    return g_recording.answer_yes;
}
// Answers Retry (1) while the failures so far number at most `retries`. With retries 2, the first
// two questions get Retry and the third gets Cancel. at_failure runs after the text is recorded
// and before the answer.
int ask_retry(int, int, uint32_t, const char* text) {
    g_recording.failures.push_back(text);
    if (g_recording.at_failure) g_recording.at_failure(int(g_recording.failures.size()));
    return int(g_recording.failures.size()) <= g_recording.retries;
}
// Polls count from 1, and at_poll sees the number first. Only the poll equal to escape_at_poll
// returns KEY_ESCAPE; with the default -1, no poll ever does.
int poll_input() {
    int poll = ++g_recording.polls;
    if (g_recording.at_poll) g_recording.at_poll(poll);
    return poll == g_recording.escape_at_poll ? KEY_ESCAPE : -1;
}
// Pointer state lives outside g_recording, so SetUp's reset leaves it as the last test left it.
bool g_hidden = false;
int pointer_hidden() { return g_hidden; }
void pointer_show() { g_hidden = false; }
void pointer_hide() { g_hidden = true; }
int progress_create(const char*, const char*) { return g_recording.progress_fails ? 0 : 1; }
void progress_set(double shown, double target) {
    g_recording.progress_updates++;
    g_recording.last_shown = shown;
    g_recording.last_fraction = target;
}
void progress_remove() {}
int panel_type() { return g_recording.type_line; }
int panel_drive() { return g_recording.drive_line; }
const char* panel_folder() { return g_recording.folder.c_str(); }

} // namespace

// Positional initialisation: the order must follow the members of install_ui.
const install_ui recording_ui = {
    show_message,   ask_yes_no,      ask_retry,    poll_input,      pointer_hidden,
    pointer_show,   pointer_hide,    progress_create, progress_set, progress_remove,
    panel_type,     panel_drive,     panel_folder,
};

// The current folder becomes the medium, given in Windows form, so that relative names such as
// load()'s setup.ini resolve there; TearDown goes back to saved_cwd.
void InstallMachine::SetUp() {
    root = dir.file("root");
    medium = dir.file("medium");
    std::filesystem::create_directories(medium);
    setenv("SETUP_ROOT", root.c_str(), 1);
    char windows[HOST_PATH_MAX];
    ASSERT_EQ(host_get_cwd(windows, sizeof windows), 0);
    saved_cwd = windows;
    ASSERT_EQ(host_to_windows_path(medium.c_str(), windows, sizeof windows), 0);
    ASSERT_EQ(host_set_cwd(windows), 0);
    database = fdb_init(nullptr, nullptr, "");
    ASSERT_NE(database, FDB_NONE);
    fdb_select(database);
    // Z: is the host's own root; the tests offer only the drives they map themselves.
    host_set_free_space_override('Z', 0);
    g_recording = RecordingUi();
    install_ui_set(&recording_ui);
    // The session's source is the current folder, which is the medium.
    install_session_init(&session, nullptr);
    host_get_cwd(session.source, sizeof session.source);
}

void InstallMachine::TearDown() {
    // A log a test left open is closed as it stands (nothing is rolled back or moved).
    if (session.log.file) fclose(session.log.file);
    if (session.log.lock >= 0) host_lock_release(session.log.lock);
    release_install_types(&session);
    free_setup_settings();
    fdb_close(database);
    install_ui_set(nullptr);
    // Passes -1 for each letter A to Z, covering SetUp's Z and any letter add_drive set.
    for (char letter = 'A'; letter <= 'Z'; letter++) host_set_free_space_override(letter, -1);
    host_set_cwd(saved_cwd.c_str());
}

void InstallMachine::medium_file(const std::string& name, const std::string& bytes) const {
    dir.write("medium/" + name, bytes);
}

// For example, c("GAMES\\X") gives root + "/drives/c/GAMES/X".
std::string InstallMachine::c(const std::string& windows_path) const {
    std::string path = root + "/drives/c/" + windows_path;
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    return path;
}

// A failing ASSERT here returns only from load, not from the test, so callers should check
// HasFatalFailure() if later steps depend on it.
void InstallMachine::load(const std::string& settings) {
    medium_file("setup.ini", settings);
    ASSERT_EQ(load_setup_settings("setup.ini"), 1);
    session.settings = setup_settings();
    ASSERT_EQ(read_install_types(&session), 1);
    build_drive_lists(&session);
}

void InstallMachine::add_drive(char letter, int64_t free_bytes) {
    // The folder takes the lower-case letter: 'D' maps to root/drives/d.
    std::string folder = root + "/drives/" + char(tolower(letter));
    std::filesystem::create_directories(folder);
    ASSERT_EQ(host_set_free_space_override(letter, free_bytes), 0);
}

install_session* InstallMachine::with_destination(const char* folder) {
    snprintf(session.destination, sizeof session.destination, "%s", folder);
    return &session;
}

void InstallMachine::accept(int type_line, int drive_line, const std::string& folder) {
    g_recording.type_line = type_line;
    g_recording.drive_line = drive_line;
    g_recording.folder = folder;
    // The session must be running when accept_destination reads the panel's choices through
    // panel_type, panel_drive and panel_folder.
    session.status = SCREEN_RUNNING;
    accept_destination(&session);
}

std::vector<std::string> InstallMachine::lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A CR before the LF is dropped, so CR LF and LF text give the same lines; a last line
        // without an end is kept, and empty text gives no lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::map<std::string, std::string> InstallMachine::snapshot() const { return machine_snapshot(root); }
