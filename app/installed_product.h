// An earlier installation of the product on this machine, found by its uninstall entry: the
// entry's command names the installation's log, whose folder is the installation's folder.
// The version comes from the entry's "DisplayVersion" (written since installations keep it),
// else from the product's own key, whose last part is the version.
#pragma once

#include "app/paths.h"
#include "app/sorted_dict.h"

constexpr int INSTALLED_VERSION_SIZE = 64;

struct installed_product {
    char folder[SETUP_PATH_SIZE];      // the destination it was installed into (Windows form)
    char log_path[SETUP_PATH_SIZE];    // the log the uninstall entry names
    char version[INSTALLED_VERSION_SIZE];  // "" when no version can be found
};

// 1 with `out` filled in when the settings' product ("Registry Settings" "Title") has an
// uninstall entry whose log exists; 0 when it is not installed (or registers nothing).
int find_installed_product(const sorted_dict* settings, installed_product* out);

// Orders two version texts: numbers separated by dots (or any non-digit) compare as numbers,
// other characters as text without regard to case. <0, 0 or >0 as `a` is older, the same or
// newer than `b`.
int compare_versions(const char* a, const char* b);
