// The installer's entry and install sequence: command line, start-up, the chain of three
// screens, shutdown, and the two ways of telling the user something outside the screens.
#pragma once

#include "app/install_session.h"

// One stage of the sequence: runs until it sets the session's status and returns that value.
typedef int (*setup_stage_fn)(install_session* session);
constexpr int SETUP_STAGE_COUNT = 3;
// The install panel, the installing screen and the completion screen, called in this order.
extern const setup_stage_fn setup_stages[SETUP_STAGE_COUNT];

// The exit status of a run that could not start: the database or the settings file could not
// be opened, the settings name no install types, another copy runs, no display could be
// opened, or the first screen could not be shown. The message has been shown.
constexpr int SETUP_START_FAILED = 1;

// The process entry hands over its arguments with argument 0 in Windows form. Returns the
// exit status: 0 after a normal run or a help request; SETUP_START_FAILED when it could not
// start or the user lacks administrator rights; 6 when a played input script ("/play=FILE")
// ran out while the installer still wanted input (the unattended mode's statuses are in
// app/unattended.h).
int setup_main(int argument_count, char** argument_vector);
// True when the arguments ask for pictures of the screens ("/preview=FOLDER") instead of an
// installation; the process entry then gives the run a throw-away system root.
bool setup_preview_requested(int argument_count, char** argument_vector);
// Shows "Run %s to install." with the file name after the last backslash of `program_path`.
void show_usage(const char* program_path);
// Formats into a 512-byte buffer and shows the text in the system's message box; returns the
// number of characters formatted.
int system_message_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reads the three colours of "Startup" for the screens and their messages, then sets the
// default text style word.
void load_text_colors(const sorted_dict* settings);
// Shows the install background and runs `stages` in order until one quits; sets the session's
// run_after_install when the last one advanced.
void run_install_stages(install_session* session, const setup_stage_fn stages[SETUP_STAGE_COUNT]);
// Releases what start-up made and, after a completed run, starts the follow-up programs.
void setup_shutdown(install_session* session);
// The database and settings file names chosen on the command line.
const char* setup_database_name();
const char* setup_settings_name();
