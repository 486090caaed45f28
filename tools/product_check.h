// The product check: reads a product folder (setup.ini and the files it names, loose) or a
// medium (install.dat beside the product's files) as the installer would, and reports every
// mistake it finds as "FILE:LINE: error: ..." or "FILE:LINE: warning: ...", before a customer
// meets it. instdb check runs it; instdb build runs it first.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Lines of file lists come as list_line (tools/product_source.h): with where they came from, so
// that lines a build expanded from a folder or a pattern are still reported at the line the
// product maker wrote.
#include "tools/product_source.h"

struct check_finding {
    std::string file;
    int line;
    bool error; // false: a warning
    std::string text;
};

// What the list checks need to know besides the lines.
struct list_context {
    std::string medium;           // host folder the sources are looked for in
    std::string default_folder;   // "Install" "DefaultDirectory"
    std::vector<std::string> wanted; // installed files the settings name (shortcut targets...)
};

// What the list checks learn for the checks that follow.
struct list_summary {
    std::vector<std::string> destinations; // every f= destination, as written
    bool has_size = false;
    unsigned long long size = 0;      // the last s= line
    unsigned long long real_size = 0; // the sources' sizes on the medium, added up
};

// Checks the lines of one install type's file list; findings are appended to `out`.
void product_check_list(const std::vector<list_line>& lines, const list_context& context,
                        list_summary* summary, std::vector<check_finding>* out);

// Every finding for the product folder or medium `folder` (a host path), file by file in line
// order. A folder that is neither gives one error. With `origins` (a medium instdb build has
// just written) the findings name the files the database's members were made from.
std::vector<check_finding> product_check_findings(const std::string& folder,
                                                  const check_origins* origins = nullptr);

// Writes each finding as one line to `out`; 1 when any is an error, 0 otherwise.
int product_check(const std::string& folder, FILE* out, const check_origins* origins = nullptr);

// The closest of `names` to `name` (letter case ignored) when it is close enough to be a slip,
// else "".
std::string product_check_closest(const std::string& name, const std::vector<std::string>& names);
