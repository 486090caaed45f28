// Reading the file lists of the install types a line at a time into the installer's 260-byte
// line buffer. Lines that do not fit, or that hold a NUL byte, are told apart from the lines
// that follow them instead of being cut or run together. The install types' sizes, the
// destination check and the file transfer read their lists through this.
#pragma once

#include "db/file_db.h"

constexpr int FILE_LIST_LINE_SIZE = 260;

// Reads the next line into `line` (FILE_LIST_LINE_SIZE bytes) without its line feed; a line of
// up to 259 characters fits. 1 for a line, 0 at the end of the list. `whole` is set to false
// for a line that was longer or held a NUL byte: `line` then holds what came before the NUL or
// the buffer's end, and the rest of that line has been skipped.
int file_list_next(fdb_stream* list, char* line, bool* whole);
