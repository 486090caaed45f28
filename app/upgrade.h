// Installing over the product's earlier installation: the product lives in one folder, so a
// second folder is refused; an older medium is asked about; the same version may repair it.
// Installing into its folder keeps its log and checksums aside until the new installation
// completes, when their entries join the new ones: the uninstaller then removes what either
// installation made, and a roll-back puts the earlier installation back as it was.
#pragma once

#include "app/install_session.h"

// Looks for the earlier installation once the destination `full` (SETUP_PATH_SIZE bytes) has
// been checked and a killed run rolled back. With one, a destination elsewhere is refused (on
// the panel the user may take the installed folder instead, written into `full`, or leave);
// an older medium is asked about (refused in the unattended mode unless a downgrade is
// allowed); the same version offers a repair on the panel. 1 to go on; 0 when the
// installation does not go on, with the session's status SCREEN_QUIT when the user leaves.
int confirm_earlier_installation(install_session* session, char* full);
// Before the copy over the earlier installation: sets its log and checksums aside, logged so
// that a roll-back puts them back. 0 after the message when they cannot be.
int keep_earlier_installation(install_session* session);
// After the copy: the earlier checksums of files this installation did not install are added
// to the new checksums, so that they cover every installed file. 0 after the message when
// that fails.
int merge_earlier_sums(install_session* session);
// Once the installation over the earlier one has completed: the uninstall entry tells the new
// version, and the earlier version's key goes (its log entry stays for the uninstaller).
void finish_earlier_installation(install_session* session);
