// Windows keeps its program groups in the Start menu itself: there are no desktop entries to
// make or remove beside the shortcut files.
#include "platform/host.h"

int host_wine_prefix() { return 0; }

int host_desktop_entry_add(const char*, const char*, const host_shortcut*) { return 0; }

int host_desktop_entry_remove(const char*, const char*, const char*, bool* kept) {
    if (kept) *kept = false;
    return 0;
}
