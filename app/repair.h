// Repairing an installation: every file of it that is missing or changed against the hashes
// kept beside its log is copied back from the medium; nothing else is touched (files added
// since, such as saved games and settings, stay byte for byte).
#pragma once

#include "app/install_session.h"
#include "app/installed_product.h"

// How the last repair went: the files that were missing or changed, how many of them were
// copied back, and how many are still missing or changed (not on the medium, or the copy
// failed or was cancelled).
struct repair_outcome {
    int damaged;
    int repaired;
    int left;
};
const repair_outcome* last_repair();

// Repairs `installed` from the session's medium (session->source). SCREEN_ADVANCE when the
// installation is intact afterwards, SCREEN_QUIT when it was cancelled or failed (reported). Files
// the log does not record are never touched, intact files are not rewritten, and the log is not
// written; the checksums beside it are written again when a copied file differs from what they
// said.
int repair_installation(install_session* session, const installed_product* installed);

// "setup /repair": finds the product's installation by its uninstall entry and repairs it from
// the medium, then tells how it went. The exit status: 0 when the installation is intact
// afterwards, 1 when it is not installed or not everything could be repaired.
int repair_command(install_session* session);
