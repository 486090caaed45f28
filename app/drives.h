// Drives and the destination folder: the usable drives C to Z with their free space, the
// drives offered for each install type (those with room for the type and 13 % more), and the
// install panel's Next action that builds, checks and creates the destination folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/install_session.h"

// Fills `names` ("C:" ...) and `free_bytes` for the drives C to Z that are offered for an
// installation (host_drive_offered) and have free space; returns how many were found.
int list_usable_drives(char names[DRIVE_SLOTS][3], uint64_t free_bytes[DRIVE_SLOTS]);
// Builds the drive lists of every install type of the session; call once after
// read_install_types. 1.
int build_drive_lists(install_session* session);
// The same from drives given (names "C:", free bytes): each type lists those with room for it.
void fill_drive_lists(install_session* session, const char names[][3], const uint64_t free_bytes[],
                      int drives);
// The display texts of the drives offered for `type` (null when none) and their count.
char* const* install_type_drives(const install_session* session, int type, int* count);
// The letter of the drive at `position` in the type's list, or 0 when there is none.
char install_type_drive_letter(const install_session* session, int type, int position);
// Free bytes of drive `drive_number` (A = 1): 1 when the drive answered, 0 otherwise.
int drive_free_space(int drive_number, uint64_t* bytes);
// Checks a destination before anything is made for it: builds it from the chosen drive letter
// and the panel's folder text (a typed "X:" path names its own drive, which must exist and
// have room for the session's chosen type), brings it to its full Windows form, and refuses what the
// host refuses, a drive's root, a network path, a folder whose log or longest file-list path
// would not fit the path buffers, a file on the way, and a folder that holds another
// product's "uninst.log". Returns null with the full form in `full`, or the message key of
// the refusal with its argument in `argument` (both SETUP_PATH_SIZE bytes): "ErrNoDrive"
// (none), "ErrFreeSpace" (the letter as typed, in argument[0]), "ErrCreateDir" (the folder),
// "ErrMovingUninst" (the log found there).
const char* check_destination(const install_session* session, char letter, const char* folder_text,
                              char* full, char* argument);
// Shows a refusal of check_destination.
void show_destination_refusal(const char* key, const char* argument);
// The install panel's Next action: takes the panel's type, drive and folder into the session,
// checks the destination (check_destination), rolls back what a killed run left, opens the
// session's installation log and creates the folder, then sets the session's status to
// SCREEN_ADVANCE. A refusal shows its message, leaves nothing made and the status as it was.
void accept_destination(install_session* session);
// Writes why install type `type` fits on no drive: the room it needs and the most room a drive
// has, in bytes (`size` bytes of `out`; 160 are enough).
void describe_missing_room(const install_session* session, int type, char* out, size_t size);
// Releases the per-type drive texts.
void release_drive_lists(install_session* session);
