// The installing stage's steps in their order.
#include "app/installation.h"

#include <cstring>

#include "app/install_log.h"
#include "app/install_ui.h"
#include "app/registry.h"
#include "app/roll_back.h"
#include "app/shortcuts.h"
#include "app/transfer.h"
#include "platform/host.h"

namespace {

// Runs one step after the transfer unless the installation was cancelled. Once the files are
// copied the installation runs to its end: the keyboard is not looked at (a key pressed now
// belongs to the completion screen, and Escape must not offer to undo a finished copy). Only
// an interrupt (Ctrl+C, SIGTERM, which may also have ended a wait of the step) still stops it.
void step(install_session* session, void (*work)(install_session*)) {
    if (session->status == SCREEN_QUIT) return;
    work(session);
    if (host_interrupt_pending()) session->status = SCREEN_QUIT;
}

void registration(install_session* session) { register_from_settings(session); }
void shortcuts(install_session* session) { make_group_shortcuts(session); }
void uninstaller(install_session*) { install_uninstaller(); }

} // namespace

int perform_installation(install_session* session) {
    session->status = SCREEN_RUNNING;
    session->items_left = 0;
    const install_ui* ui = install_ui_current();
    ui->pointer_hide();
    transfer_files(session);
    ui->pointer_show();
    step(session, registration);
    step(session, shortcuts);
    step(session, uninstaller);
    if (session->status == SCREEN_RUNNING) session->status = SCREEN_ADVANCE;
    install_log* log = &session->log;
    install_scope scope;
    bool scoped = install_log_scope(log, session->destination, &scope);
    if (session->status == SCREEN_QUIT) {
        // The interrupt is answered now; the roll-back may wait for the registry again. It
        // works from the temporary log, where a run killed meanwhile leaves it for the next
        // run to finish.
        host_interrupt_clear();
        stop_install_log(log);
        session->items_left = roll_back_installation(log->location, &scope);
        // What could not be removed stays listed in the destination folder, as the log of an
        // installation would be, for the uninstaller.
        if (session->items_left > 0) place_install_log(log, false);
        close_install_log(log);
        return session->status;
    }
    close_install_log(log);
    if (scoped) finish_installation(log->location, &scope);
    if (strcmp(log->location, log->final_path) != 0) point_uninstall_entry_at(log->location);
    return session->status;
}
