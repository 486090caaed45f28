// The work of the installing screen without its pictures: the transfer, then (unless it was
// cancelled) the registry entries, the shortcuts and the uninstaller, then the log is closed
// and, after a cancel, the installation is rolled back. The full-screen installer and the
// unattended mode both run it.
#pragma once

// Returns the final screen_status: 1 when cancelled (and rolled back), 3 otherwise. A cancel is
// looked for during the transfer and after each later step.
int perform_installation();
// After a cancelled installation: how many items the roll-back could not remove (they stay
// listed in the log at install_log_location), or -1 when it could not read the log. 0 after a
// completed installation.
int installation_items_left();
