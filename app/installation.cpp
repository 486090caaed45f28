// The installing stage's steps in their order.
#include "app/installation.h"

#include "app/install_log.h"
#include "app/install_ui.h"
#include "app/registry.h"
#include "app/setup_main.h"
#include "app/shortcuts.h"
#include "app/transfer.h"

int perform_installation() {
    screen_status = SCREEN_RUNNING;
    const install_ui* ui = install_ui_current();
    ui->pointer_hide();
    transfer_files();
    ui->pointer_show();
    if (screen_status != SCREEN_QUIT) {
        register_from_settings(destination_folder);
        make_group_shortcuts(destination_folder);
        install_uninstaller();
    }
    if (screen_status == SCREEN_RUNNING) screen_status = SCREEN_ADVANCE;
    close_install_log();
    if (screen_status == SCREEN_QUIT) roll_back_installation();
    return screen_status;
}
