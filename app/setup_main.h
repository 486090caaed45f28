// The installer's entry and install sequence: command line, start-up, the chain of three
// screens, shutdown, and the two ways of telling the user something outside the screens.
#pragma once

#include <cstdint>

constexpr int SETUP_PATH_SIZE = 260;

// Values of screen_status: a screen runs while it is 0; 1 quits the sequence, 3 advances.
constexpr int SCREEN_RUNNING = 0;
constexpr int SCREEN_QUIT = 1;
constexpr int SCREEN_ADVANCE = 3;

extern char source_folder[SETUP_PATH_SIZE];
extern char destination_folder[SETUP_PATH_SIZE];
extern int screen_status;
extern int run_after_install;

// One screen of the sequence: runs until it sets screen_status and returns that value.
typedef int (*setup_stage_fn)();
constexpr int SETUP_STAGE_COUNT = 3;
// The install panel, the installing screen and the completion screen, called in this order.
extern setup_stage_fn setup_stages[SETUP_STAGE_COUNT];

// The process entry hands over its arguments with argument 0 in Windows form. Returns the
// exit status: 0 after a normal run, a help request or a failed open of the database or the
// settings file; 1 when the user lacks administrator rights; 6 when a played input script
// ("/play=FILE") ran out while the installer still wanted input.
int setup_main(int argument_count, char** argument_vector);
// Shows "Run %s to install." with the file name after the last backslash of `program_path`.
void show_usage(const char* program_path);
// Formats into a 512-byte buffer and shows the text in the system's message box; returns the
// number of characters formatted.
int system_message_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reads the three colours of "Startup" for the screens and their messages, then sets the
// default text style word.
void load_text_colors();
void run_install_stages();
void setup_shutdown();
// The database and settings file names chosen on the command line.
const char* setup_database_name();
const char* setup_settings_name();
