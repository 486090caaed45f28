// Reading a product folder for instdb build: the text of settings and lists decoded to
// Windows-1252 (the installer's character set), and the source form of the file lists (folders
// and patterns, "s=" left out) expanded into the plain lines the installer reads, with the
// sizes of the files they name and where each line came from.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A finding tied to a place in a source file; `line` and `column` are 0 when not known.
struct product_error {
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;
};

// "FILE:LINE:COLUMN: error: MESSAGE", with the parts that are not known left out.
std::string product_error_text(const product_error& error, const char* kind = "error");

// One plain line of an expanded list ("s=", "d=", "f=" or a line the installer ignores),
// with the source file and line it was made from (the "s=" line a list did not write has
// line 0).
struct list_line {
    std::string text;
    std::string file;
    int line;
};

// Where the members of an install database came from, when instdb build made it: a check of the
// medium it has just written then names the product folder's files, where the maker mends
// them, instead of the members of a database that is about to be thrown away.
struct member_origin {
    std::string file;
    int line = 0; // 0: a finding keeps its own line (the member's text is the file's)
};
struct check_origins {
    std::string database;                                 // names the database as a whole
    std::map<std::string, member_origin> members;         // by lower-case member name
    std::map<std::string, std::vector<list_line>> lists;  // a list member's lines, each with its source
};

// A product file a list names: where it is in the product folder (a host path) and the name
// it has on the medium (the list's source name, backslashes, Windows-1252).
struct list_source {
    std::string host_path;
    std::string medium_name;
    uint64_t size;
};

struct list_expansion {
    std::vector<list_line> lines;     // "s=" first
    uint64_t size = 0;                // the sum of every copied file's size
    std::vector<list_source> sources; // in list order, each once
    std::vector<product_error> warnings;
};

// True when the bytes are valid UTF-8 holding at least one byte of 0x80 or above (a
// byte-order mark alone counts too); otherwise the text is taken as Windows-1252.
bool product_text_is_utf8(const std::string& bytes);

// The text as Windows-1252: UTF-8 text is converted (its byte-order mark dropped), other text
// is kept as it is. False, with the file, line and column (in characters, from 1), for a
// character Windows-1252 cannot hold.
bool product_text_to_1252(const std::string& bytes, const std::string& file, std::string* text,
                          product_error* error);
// A Windows-1252 text as UTF-8 (for host file names); bytes that stand for no character are
// kept as they are.
std::string product_text_from_1252(const std::string& text);

// The names of an "f=" or "r=" line's value, each plain or in double quotes, as the installer
// splits them. False with a reason for an unclosed quote or an empty source.
bool product_split_names(const std::string& text, std::string* source, std::string* destination,
                         bool* has_destination, std::string* error);

// Expands a list of the product folder `root` (its text already in Windows-1252, `file` the
// name to report) into plain lines:
//   s=N                      dropped: the sum of the real sizes is written first instead
//   d=FOLDER                 kept
//   f=SOURCE [DEST]          kept; SOURCE must be a file of the product folder
//   f=FOLDER\PATTERN [DEST]  every file of FOLDER matching PATTERN (* and ?, any letter
//                            case), into the folder DEST (by default FOLDER)
//   r=FOLDER [DEST]          every file below FOLDER, into the same place below DEST (by
//                            default FOLDER), with a "d=" line for every folder
//   ; comment, empty line    dropped
// Other lines are kept as they are (the installer ignores them). Folders that "f=" and "r="
// copy into get a "d=" line unless the list made them already. Files and folders are taken in
// name order (any letter case first, then bytes), files before subfolders. False with every
// error found (a missing source, a folder named by "f=", a name outside the product folder or
// with a character Windows-1252 cannot hold, a line over 259 characters).
bool product_expand_list(const std::string& root, const std::string& file, const std::string& text,
                         list_expansion* out, std::vector<product_error>* errors);

// The expanded lines as the list member's text: each line ended by a carriage return and a
// line feed.
std::string product_list_text(const std::vector<list_line>& lines);
