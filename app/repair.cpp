// Repairing an installation from the medium.
#include "app/repair.h"

int repair_installation(install_session* session, const installed_product* installed) {
    (void)installed;
    session->status = SCREEN_QUIT;
    return session->status;
}
