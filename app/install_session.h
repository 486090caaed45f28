// One installation: what the user chose, what the run has made and how it ended. The entry
// (setup_main) creates the record and hands it to each stage in turn; the install panel fills
// in the type, drive and destination, the installing stage writes the log and the outcome, and
// the shutdown reads whether the follow-up programs run. Nothing else keeps these values.
#pragma once

#include <cstdint>

#include "app/install_log.h"
#include "app/install_types.h"
#include "app/installed_product.h"
#include "app/paths.h"
#include "app/sorted_dict.h"

constexpr int DRIVE_SLOTS = 26;

// Values of install_session::status: a stage runs while it is SCREEN_RUNNING; SCREEN_QUIT ends
// the sequence (the user left, or cancelled and the installation was rolled back);
// SCREEN_ADVANCE moves on to the next stage.
constexpr int SCREEN_RUNNING = 0;
constexpr int SCREEN_QUIT = 1;
constexpr int SCREEN_ADVANCE = 3;

// The drives offered for one install type: those with room for it and 13 % more.
struct type_drives {
    int count;
    char letters[DRIVE_SLOTS];
    char* texts[DRIVE_SLOTS];  // "DriveListEntry" lines, tracked blocks
};

struct install_session {
    const sorted_dict* settings;  // the settings file, loaded before the record is made

    install_type types[INSTALL_TYPE_SLOTS];
    type_drives drives[INSTALL_TYPE_SLOTS];
    int type_count;

    // The choice, set when the user presses Next (or by the unattended options).
    int type;
    char drive;                          // letter of the chosen drive, 0 before a choice
    char source[SETUP_PATH_SIZE];        // the installation medium: the folder setup started in
    char destination[SETUP_PATH_SIZE];   // full Windows form once accepted

    install_log log;

    // The product's earlier installation, when it has one (found when the destination is
    // accepted). Installing into its folder replaces it: `over_earlier`, with its log and
    // checksums kept aside until this installation completes. `repair` asks the installing
    // stage to repair it instead of installing. The unattended mode refuses what the panel
    // would ask about, a downgrade only unless `allow_downgrade`.
    installed_product earlier;
    bool over_earlier;
    bool repair;
    bool unattended;
    bool allow_downgrade;
    char earlier_sums[SETUP_PATH_SIZE];  // where the earlier checksums are kept aside, or ""

    // The outcome: the status of the stage that ran last; after a cancelled installation how
    // many items the roll-back could not remove (-1: its log could not be read); whether the
    // follow-up programs of "End" run at shutdown.
    int status;
    int items_left;
    bool run_after_install;
    // A stage could not show itself (its message shown): the run ends as one that could not
    // start.
    bool stage_failed;
};

// Empties the record and points it at the settings; the log is closed and unlocked.
void install_session_init(install_session* session, const sorted_dict* settings);
// The chosen install type's record.
const install_type& install_session_type(const install_session* session);
