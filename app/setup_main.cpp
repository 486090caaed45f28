// The installer's spine: reads the options, opens the install database and the settings file,
// runs the three screens in order and tears everything down again.
#include "app/setup_main.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/activity_log.h"
#include "app/drives.h"
#include "app/install_log.h"
#include "app/install_ui.h"
#include "app/installation.h"
#include "app/focus_ring.h"
#include "app/screen_drawing.h"
#include "app/macros.h"
#include "app/medium_check.h"
#include "app/preview.h"
#include "app/repair.h"
#include "app/screen_start.h"
#include "app/screen_ui.h"
#include "app/screens.h"
#include "app/settings.h"
#include "app/sorted_dict.h"
#include "app/tracked_alloc.h"
#include "app/unattended.h"
#include "db/color.h"
#include "db/debug.h"
#include "db/file_db.h"
#include "db/font.h"
#include "platform/display.h"
#include "platform/host.h"
#include "ui/fontmgr.h"
#include "ui/mousemgr.h"
#include "ui/widget.h"
#include "ui/window.h"
#include "wm/input_record.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

const char SOURCE[] = "main";

char g_database_name[SETUP_PATH_SIZE] = "install.dat";
char g_settings_name[SETUP_PATH_SIZE] = "setup.ini";
// The folder "/preview=" asked pictures of the screens in, in full Windows form; empty for a
// normal run.
char g_preview_folder[SETUP_PATH_SIZE] = "";

// Tracked adapters for the dictionary and the file database, so that their blocks are counted.
void* main_alloc(size_t size) { return tracked_malloc(size, SOURCE, __LINE__); }
void* main_realloc(void* block, size_t size) { return tracked_realloc(block, size, SOURCE, __LINE__); }
void main_free(void* block) { tracked_free(block, SOURCE, __LINE__); }
char* main_strdup(const char* text) { return tracked_strdup(text, SOURCE, __LINE__); }

void copy_name(char* out, const char* text) { snprintf(out, SETUP_PATH_SIZE, "%s", text); }

// What the screen start-up brought up, so that the shutdown releases exactly that.
bool g_screen_up = false;
bool g_aa_fonts = false;

// The folder of a "/preview=FOLDER" option, or null for another argument.
const char* preview_value(const char* option) {
    static const char PREVIEW_OPTION[] = "preview=";
    if (!option || (option[0] != '-' && option[0] != '/')) return nullptr;
    return strncmp(option + 1, PREVIEW_OPTION, sizeof PREVIEW_OPTION - 1) == 0 ? option + sizeof PREVIEW_OPTION
                                                                               : nullptr;
}

// The folder of "/preview=FOLDER", made full from the current folder (the one setup was
// started in: the program's own folder becomes current later). 0, or -1 after the message.
int take_preview_folder(const char* folder) {
    if (!*folder || host_full_path(folder, g_preview_folder, sizeof g_preview_folder) != 0) {
        fprintf(stderr, "/preview needs a folder to write the pictures into: '%s' is none.\n", folder);
        return -1;
    }
    return 0;
}

// Reads the options; returns 1 when they asked for help (after showing it), 0 otherwise, and -1
// for an option that cannot be used (after its message).
int parse_options(int count, char** vector, unattended_options* unattended) {
    g_preview_folder[0] = 0;
    for (int i = 1; i < count; i++) {
        const char* option = vector[i];
        if (!option || (option[0] != '-' && option[0] != '/')) continue;
        if (unattended_option(option, unattended) || activity_log_option(option)) continue;
        if (const char* folder = preview_value(option)) {
            if (take_preview_folder(folder) != 0) return -1;
            continue;
        }
        char letter = option[1];
        if (letter == '?' || letter == 'h') {
            show_usage(vector[0] ? vector[0] : "");
            return 1;
        }
        if (letter == 'c' && option[2] == '=') {
            copy_name(g_settings_name, option + 3);
            debug_printf("Using script file '%s'\n", g_settings_name);
        } else if (letter == 'd' && option[2] == '=') {
            copy_name(g_database_name, option + 3);
            debug_printf("Using database file '%s'\n", g_database_name);
        }
    }
    return 0;
}

// 1 when the user may install: always outside the Windows NT family, else an administrator.
int check_admin_rights() {
    host_version version;
    host_get_version(&version);
    if (version.platform != HOST_PLATFORM_NT) return 1;
    return host_is_administrator() ? 1 : 0;
}

// Changes into the folder of the program file: argument 0 up to its last backslash.
void enter_program_folder(const char* program_path) {
    const char* last = program_path ? strrchr(program_path, '\\') : nullptr;
    if (!last) return;
    char folder[SETUP_PATH_SIZE];
    size_t length = size_t(last - program_path) + 1;
    if (length >= sizeof folder) return;
    memcpy(folder, program_path, length);
    folder[length] = 0;
    host_set_cwd(folder);
}

} // namespace

const setup_stage_fn setup_stages[SETUP_STAGE_COUNT] = {install_panel_screen, installing_screen,
                                                        completion_screen};

bool setup_preview_requested(int argument_count, char** argument_vector) {
    for (int i = 1; i < argument_count; i++)
        if (preview_value(argument_vector[i])) return true;
    return false;
}

const char* setup_database_name() { return g_database_name; }
const char* setup_settings_name() { return g_settings_name; }

int system_message_box(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int written = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    host_message_box("", text);
    return written;
}

void show_usage(const char* program_path) {
    const char* last = strrchr(program_path, '\\');
    system_message_box("Run %s to install.", last ? last + 1 : program_path);
}

namespace {

// The screens' start-up once the window system runs: the main window, its font and colours,
// the "Loading2" line, the pointer picture (hidden until the panel shows it), then the install
// types and drives, the anti-aliased fonts and the widgets. False when there are no install
// types (after their message). A preview lists drives of its own instead of the machine's.
bool prepare_screens(install_session* session, bool preview) {
    const sorted_dict* settings = session->settings;
    window_create("Main", 0, 0, 640, 480, color_match(0), 0);
    window_select("Main");
    int32_t font = 0;
    settings_get_int(settings, "Startup", "Font", &font);
    debug_printf("Selecting main text font %d...\n", font);
    text_font_set(font);
    load_text_colors(settings);
    const char* loading = get_message_text("Loading2");
    int32_t width = font_text_width(loading);
    window_print(loading, width, 0, 0, int32_t(screen_colors_load(settings).text) | WM_TEXT_NO_FILL);
    window_refresh_rect(0, 0, width, font_line_height());
    cursor_load();
    mouse_hide();
    if (!read_install_types(session)) return false;
    if (preview)
        preview_drive_lists(session);
    else
        build_drive_lists(session);
    if (aaf_init() == 0 && font_add_manager(&aaf_font_manager) == 0) g_aa_fonts = true;
    widgets_init();
    return true;
}

// The exit status of a run on the screen that an interrupt ended: 5 when nothing it made is
// left, 2 when the roll-back could not remove everything; 0 when the installation had already
// completed (it stays, and the follow-up programs do not run).
int interrupted_status(install_session* session) {
    session->run_after_install = false;
    if (session->status != SCREEN_QUIT) return 0;
    int left = session->items_left;
    if (left == 0) {
        fprintf(stderr, "Installation interrupted; nothing it made is left.\n");
        return UNATTENDED_CANCELLED;
    }
    fprintf(stderr, "Installation interrupted; not everything it made could be removed (see %s).\n",
            session->log.location);
    return UNATTENDED_PROBLEMS;
}

// Start-up from the single-instance lock on, then the screens or the unattended installation.
// Returns the exit status.
int run_after_start_up(install_session* session, const unattended_options* unattended) {
    if (!medium_check_start(session->settings, !unattended->silent)) return SETUP_START_FAILED;
    const char* title = get_message_text("ProgramName");
    // Nothing is made, not even the single-instance lock, while another program holds the
    // machine (Wine running in the prefix).
    if (host_check_machine() != 0) {
        host_message_box(title, host_last_error_text());
        return 1;
    }
    wm_set_title(title);
    if (wm_title_in_use()) {
        system_message_box("%s", get_message_text("ErrInitTwice"));
        return SETUP_START_FAILED;
    }
    host_get_cwd(session->source, sizeof session->source);
    if (host_shell_init() != 0) system_message_box("%s", get_message_text("ErrNoShortcuts"));
    if (!check_admin_rights()) {
        host_message_box(title, get_message_text("NoAdminRights"));
        return 1;
    }
    if (unattended->silent) {
        if (!read_install_types(session)) return SETUP_START_FAILED;
        if (unattended->repair) return unattended_repair(session);
        build_drive_lists(session);
        return unattended_install(session, unattended);
    }
    int started = screen_start(session->settings);
    if (started != SCREEN_SYSTEM_RUNNING) return started;
    g_screen_up = true;
    if (!prepare_screens(session, false)) return SETUP_START_FAILED;
    // The headless display shows nothing and takes no keys: only a played script can answer
    // the screens, and without one the installer would wait for ever.
    if (!input_can_come()) {
        fprintf(stderr, "The headless display takes its input from a script (/play=FILE); to install "
                        "without a screen, use /silent.\n");
        return 1;
    }
    screen_ui_catch_interrupts(true);
    int repaired = 0;
    if (unattended->repair) {
        // The installing screen's background and progress bar while the files are copied back.
        installing_background(session);
        repaired = repair_command(session);
    } else {
        run_install_stages(session, setup_stages);
    }
    bool interrupted = screen_ui_interrupted();
    screen_ui_catch_interrupts(false);
    // A played input script that ran out stopped the run (and rolled back a copy under way).
    if (screen_ui_script_ended()) return INPUT_SCRIPT_ENDED_STATUS;
    if (unattended->repair) return repaired;
    if (interrupted) return interrupted_status(session);
    return session->stage_failed ? SETUP_START_FAILED : 0;
}

// The preview: the start-up checks of a normal run, then pictures of every screen instead of
// the screens. It asks for no administrator rights, makes no program group and never looks at
// the machine's drives; the display is the headless one whatever /video chose, and a script
// given with /play is not played.
int run_preview(install_session* session) {
    if (!medium_check_start(session->settings, true)) return SETUP_START_FAILED;
    wm_set_title(get_message_text("ProgramName"));
    host_get_cwd(session->source, sizeof session->source);
    display_select(DISPLAY_HEADLESS, 0);
    input_record_clear();
    int started = screen_start(session->settings);
    if (started != SCREEN_SYSTEM_RUNNING) return started;
    g_screen_up = true;
    if (!prepare_screens(session, true)) return SETUP_START_FAILED;
    return preview_screens(session, g_preview_folder);
}

} // namespace

void load_text_colors(const sorted_dict* settings) {
    install_ui_set_text_color(screen_colors_load(settings).text);
    text_flags_set(TEXT_STYLE_DEFAULT);
}

void run_install_stages(install_session* session, const setup_stage_fn stages[SETUP_STAGE_COUNT]) {
    const char* background = "";
    settings_get_string(session->settings, "Install", "Background", &background);
    debug_printf("Loading install background, %s...\n", background);
    if (background && *background) window_show_background(background, nullptr);
    int status = SCREEN_RUNNING;
    for (int i = 0; i < SETUP_STAGE_COUNT; i++) {
        status = stages[i](session);
        if (status == SCREEN_QUIT) return;
    }
    if (status == SCREEN_ADVANCE) session->run_after_install = true;
}

void setup_shutdown(install_session* session) {
    debug_printf("Cleaning up... ");
    host_shell_exit();
    release_install_types(session);
    if (g_screen_up) {
        if (g_aa_fonts) font_remove_manager(AAF_FIRST_NUMBER);
        aaf_exit();
        widgets_exit();
        cursor_free();
    }
    g_screen_up = g_aa_fonts = false;
    screen_stop();
    fdb_close_all();
    debug_printf("done.\n");
    if (session->run_after_install) {
        run_end_command(session, "ConfigExe", 1);
        run_end_command(session, "Run", 1);
        run_end_command(session, "Run2", 0);
    }
    free_setup_settings();
    debug_printf("%d bytes of total memory still allocated.\n", tracked_total());
}

namespace {

int setup_run(int argument_count, char** argument_vector) {
    unattended_options unattended = {};
    int parsed = parse_options(argument_count, argument_vector, &unattended);
    if (parsed != 0) return parsed > 0 ? 0 : SETUP_START_FAILED;

    char saved_folder[SETUP_PATH_SIZE] = "";
    host_get_cwd(saved_folder, sizeof saved_folder);
    enter_program_folder(argument_count > 0 ? argument_vector[0] : nullptr);

    dict_set_allocators(main_alloc, main_realloc, main_free);
    fdb_set_allocator(main_alloc, main_strdup, main_free);
    if (fdb_init(g_database_name, nullptr, nullptr) == FDB_NONE) {
        system_message_box("Could not open database file '%s'!", g_database_name);
        host_set_cwd(saved_folder);
        return SETUP_START_FAILED;
    }
    if (!load_setup_settings(g_settings_name)) {
        system_message_box("Could not open settings file '%s'!", g_settings_name);
        fdb_close_all();
        host_set_cwd(saved_folder);
        return SETUP_START_FAILED;
    }
    // The record of this run's installation; every stage gets it from here.
    install_session session;
    install_session_init(&session, setup_settings());
    int result = g_preview_folder[0] ? run_preview(&session) : run_after_start_up(&session, &unattended);
    setup_shutdown(&session);
    host_set_cwd(saved_folder);
    return result;
}

} // namespace

int setup_main(int argument_count, char** argument_vector) {
    // A run that was asked to keep a log does not run without it.
    const char* log = nullptr;
    if (activity_log_start("setup", argument_count, argument_vector, &log) != 0) {
        system_message_box("The log file '%s' cannot be opened: %s", log, host_last_error_text());
        return SETUP_START_FAILED;
    }
    int status = setup_run(argument_count, argument_vector);
    activity_log_end("setup", status);
    return status;
}
