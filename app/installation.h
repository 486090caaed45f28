// The work of the installing screen without its pictures: the transfer, then (unless it was
// cancelled) the registry entries, the shortcuts and the uninstaller, then the log is closed
// and, after a cancel, the installation is rolled back. The full-screen installer and the
// unattended mode both run it.
#pragma once

// Returns the final screen_status: 1 when cancelled (and rolled back), 3 otherwise.
int perform_installation();
