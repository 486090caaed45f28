// The file transfer of the installing screen: walks the chosen type's file list, creates its
// folders below the destination folder, copies its files from the installation medium in
// chunks with progress and cancellation (looked at per 8192-byte block), and logs every folder
// and file it makes.
#pragma once

#include <cstdint>

#include "app/medium_sums.h"

constexpr int TRANSFER_BLOCK_SIZE = 8192;

struct fdb_stream;
struct install_log;
struct install_session;
struct install_type;
struct sorted_dict;

// Runs the whole list of the session's chosen type into its destination, logging in its log.
// Sets the session's status to SCREEN_QUIT when the user cancels, with Escape or by answering
// Cancel to a full drive, a product file that cannot be read or one that differs from the
// checksum the medium's build recorded (Retry copies that file again from its start); other
// problems (a folder or a file that cannot be created, a bad line) are
// reported and skipped.
void transfer_files(install_session* session);
// Starts the count of bytes copied for copies that come to `total` bytes (what the bar shows
// as full). transfer_files starts its own.
void transfer_start(uint64_t total);
enum class copy_result { copied, skipped, cancelled };
// Copies one product file of the medium (`source`, below the installer's folder `medium`, the
// current folder when "") into `path`
// as the transfer does: in blocks with the bar and a look for Escape after each, checked
// against the medium's `record` (null: unchecked), with Retry and Cancel after a failure and
// a damaged source. A file already at `path` is set aside first (its place in `aside`,
// SETUP_PATH_SIZE bytes, "" when none) and put back unless the copy is kept; `log` records the
// new file (a closed log records nothing). `sum` holds what was written. skipped after the
// message when the destination cannot be made; cancelled when the user cancelled or gave up
// (nothing written is kept).
copy_result transfer_copy_file(install_log* log, const char* line_text, const char* medium, const char* source,
                               const char* path, const medium_sum* record, file_sum* sum, char* aside);
// The progress bar of the installing screen, from the settings' pictures (a message when it
// cannot be made).
void progress_open(const sorted_dict* settings);
int progress_start(const char* empty_image, const char* full_image);
void progress_update(uint64_t written, uint64_t total);
// Shows the bar full: the copy went through the whole list.
void progress_fill();
void progress_end();
// Splits the text of an "f=" line into the source and destination names (each at most 259
// characters; `source` and `destination` hold 260 bytes). 0 after a message when a closing
// quote is missing.
int split_file_names(const char* text, char* source, char* destination);
// Creates a folder and any missing parents, logging "MadeDir" for each one made, topmost
// first. 1 when the folder exists afterwards.
int make_directory(install_log* log, const char* path);
// Moves a file that is about to be replaced aside, into a free name of its folder, and logs
// where it went, so that a roll-back can put it back (and the completed installation deletes
// it). A read-only file is not replaced. Writes the place into `aside` (SETUP_PATH_SIZE bytes,
// "" when nothing was moved); false when the file has to stay as it is.
bool keep_aside(install_log* log, const char* path, char* aside);
// Logs "MadeDir" for a folder whose parent exists and then makes it: 1, or 0 when either
// failed (the entry, if written, then names a folder that a roll-back finds gone).
int make_logged_directory(install_log* log, const char* folder);
// The length of the longest name below the destination folder that the type's file list makes
// ("d=" folders, "f=" destination names); -1 when the type has no list that can be read. The
// destination check makes sure that every path the list makes fits the path buffers.
int transfer_longest_name(const install_session* session, int type);
// The length of the destination name a whole "d=" or "f=" line of a file list makes; 0 for
// other lines.
int transfer_line_name_length(const char* line);
// Opens the file list of an install type; null when it has none or it cannot be opened.
fdb_stream* open_file_list(const sorted_dict* settings, const install_type& type);
// Bytes written by the last transfer.
uint64_t transfer_bytes_written();
