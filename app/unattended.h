// The unattended installation: "setup /silent [/type=NAME] [/dir=PATH] [/run] [/downgrade]"
// installs without a screen, with messages and a progress bar on standard error, and tells the
// outcome in its exit status. Nothing in this mode waits for a key. An installed product is
// installed over in its folder (the default then); another folder is refused, and so is an
// older medium unless /downgrade is given.
#pragma once

struct install_session;

constexpr int UNATTENDED_OK = 0;          // installed with no problem reported
constexpr int UNATTENDED_NOTHING = 1;     // nothing installed (also: a failure of the copy,
                                          // a full disk or an unreadable medium, rolled back)
constexpr int UNATTENDED_PROBLEMS = 2;    // installed, but problems were reported; or cancelled
                                          // and not everything could be removed
constexpr int UNATTENDED_CANCELLED = 5;   // interrupted and rolled back

struct unattended_options {
    bool silent;
    bool run_end_programs;
    bool repair;        // "/repair": repair the installed product instead of installing
    bool downgrade;     // an older medium may replace a newer installation
    const char* type;   // install type name, or null for the first
    const char* folder; // destination in Windows form, or null for the default
};

// Takes the unattended options from one argument ("/silent", "-type=NAME", ...; the words in
// any letter case). True when the argument was one of them.
bool unattended_option(const char* argument, unattended_options* options);
// True when the arguments ask for the unattended mode.
bool unattended_requested(int count, char** vector);
// Runs the repair of the installed product without a screen: messages on standard error, an
// interrupt cancels it. Returns the exit status (0 intact afterwards, 1 otherwise).
int unattended_repair(install_session* session);
// Runs the installation of the session once the database and the settings are open and its
// install types and drive lists are known (setup_main has done that). Returns the exit status.
int unattended_install(install_session* session, const unattended_options* options);
