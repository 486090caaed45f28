// The installing stage's steps in their order.
#include "app/installation.h"

#include <cstring>

#include "app/install_log.h"
#include "app/install_ui.h"
#include "app/registry.h"
#include "app/roll_back.h"
#include "app/setup_main.h"
#include "app/shortcuts.h"
#include "app/transfer.h"
#include "platform/host.h"

namespace {

int g_items_left = 0;

// Runs one step after the transfer unless the installation was cancelled; a cancel asked for
// meanwhile (Escape, or an interrupt that also ended a wait of the step) ends it.
void step(void (*work)()) {
    if (screen_status == SCREEN_QUIT) return;
    work();
    if (install_cancel_requested()) screen_status = SCREEN_QUIT;
}

void registration() { register_from_settings(destination_folder); }
void shortcuts() { make_group_shortcuts(destination_folder); }
void uninstaller() { install_uninstaller(); }

} // namespace

int perform_installation() {
    screen_status = SCREEN_RUNNING;
    g_items_left = 0;
    const install_ui* ui = install_ui_current();
    ui->pointer_hide();
    transfer_files();
    ui->pointer_show();
    step(registration);
    step(shortcuts);
    step(uninstaller);
    if (screen_status == SCREEN_RUNNING) screen_status = SCREEN_ADVANCE;
    close_install_log();
    if (screen_status == SCREEN_QUIT) {
        // The interrupt is answered now; the roll-back may wait for the registry again.
        host_interrupt_clear();
        g_items_left = roll_back_installation();
        return screen_status;
    }
    finish_installation();
    if (strcmp(install_log_location(), install_log_final_path()) != 0)
        point_uninstall_entry_at(install_log_location());
    return screen_status;
}

int installation_items_left() { return g_items_left; }
