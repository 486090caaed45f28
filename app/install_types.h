// Install types: the ways a product can be installed, each a settings section naming a file
// list in the install database. Read once at start-up with their total sizes and the texts
// the install panel lists.
#pragma once

#include <cstdint>

constexpr int INSTALL_TYPE_SLOTS = 16; // at most 15 are used
constexpr int INSTALL_TYPE_NAME_SIZE = 64;
constexpr int INSTALL_TYPE_DISPLAY_SIZE = 80;
// The room a type needs on a drive: its size with 13 % added.
constexpr double INSTALL_SPACE_FACTOR = 1.13;

struct install_type {
    char name[INSTALL_TYPE_NAME_SIZE];       // as listed in "InstallTypes"; its own section
    char display[INSTALL_TYPE_DISPLAY_SIZE]; // the line shown in the panel's type list
    uint64_t size;                           // total bytes of the type's files (over 4 GiB too)
    int longest;                             // of the destination names of its list (0: not known)
};

struct install_session;

// Reads every type named in "Install" "InstallTypes" of the session's settings with its size
// from the "s=" line of its file list into the session. 1 on success; 0 when there are no types
// or 16 or more (after the message).
int read_install_types(install_session* session);
// Releases the per-type drive texts; called at shutdown.
void release_install_types(install_session* session);
