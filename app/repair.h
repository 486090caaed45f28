// Repairing an installation: every file of it that is missing or changed against the hashes
// kept beside its log is copied back from the medium; nothing else is touched (files added
// since, such as saved games and settings, stay byte for byte).
#pragma once

#include "app/install_session.h"
#include "app/installed_product.h"

// Repairs `installed` from the session's medium (session->source). SCREEN_ADVANCE when the
// installation is intact afterwards, SCREEN_QUIT when it was cancelled or failed (reported).
int repair_installation(install_session* session, const installed_product* installed);
