// The work of the installing screen without its pictures: the transfer, then (unless it was
// cancelled) the registry entries, the shortcuts and the uninstaller, then the log is closed
// and, after a cancel, the installation is rolled back. The full-screen installer and the
// unattended mode both run it on the session the install panel (or the options) filled in.
#pragma once

#include "app/install_session.h"

// Sets and returns the session's final status: SCREEN_QUIT when cancelled (and rolled back,
// with the session's items_left telling how many items the roll-back could not remove, -1 when
// it could not read the log, both left listed in the log at the log's location), SCREEN_ADVANCE
// otherwise. Escape asks to cancel only during the transfer; a failure of the copy that the
// user does not retry cancels it too; an interrupt is looked for after each later step as well.
int perform_installation(install_session* session);
