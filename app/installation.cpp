// The installing stage's steps in their order.
#include "app/installation.h"

#include <cstring>

#include "app/install_log.h"
#include "app/install_ui.h"
#include "app/registry.h"
#include "app/repair.h"
#include "app/roll_back.h"
#include "app/shortcuts.h"
#include "app/transfer.h"
#include "app/upgrade.h"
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
void earlier_sums(install_session* session) {
    if (!merge_earlier_sums(session)) session->status = SCREEN_QUIT;
}

} // namespace

int perform_installation(install_session* session) {
    session->items_left = 0;
    install_log* log = &session->log;
    if (session->repair) {
        // The panel chose to repair the installation; no log was opened, only its lock taken.
        close_install_log(log);
        return session->status = repair_installation(session, &session->earlier);
    }
    session->status = SCREEN_RUNNING;
    if (session->over_earlier && !keep_earlier_installation(session)) session->status = SCREEN_QUIT;
    const install_ui* ui = install_ui_current();
    ui->pointer_hide();
    if (session->status == SCREEN_RUNNING) transfer_files(session);
    ui->pointer_show();
    step(session, earlier_sums);
    step(session, registration);
    step(session, shortcuts);
    step(session, uninstaller);
    if (session->status == SCREEN_RUNNING) session->status = SCREEN_ADVANCE;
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
        // installation would be, for the uninstaller; over an earlier installation, whose log
        // is back in that place, it is kept in the root of drive C instead.
        if (session->over_earlier) log->final_path[0] = 0;
        log->earlier_log[0] = 0;
        if (session->items_left > 0) place_install_log(log, false);
        close_install_log(log);
        return session->status;
    }
    close_install_log(log);
    if (scoped) finish_installation(log->location, &scope);
    if (strcmp(log->location, log->final_path) != 0) point_uninstall_entry_at(log->location);
    else if (session->over_earlier)
        finish_earlier_installation(session);
    return session->status;
}
