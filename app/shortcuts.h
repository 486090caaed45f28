// Program-group shortcuts: up to three links (the product, its readme, a third program) in a
// group folder below the user's Programs folder, each reported to the installation log.
#pragma once

struct install_session;

// Reads the Programs folder from the current user's "Shell Folders" key. 1 or 0.
int get_programs_folder(char* buffer, int size);
// Writes "<folder>\<name>.lnk" starting `target` in `working_folder`, described by `name`. A
// null folder means the Programs folder; `icon_file` may be null; `show_flags` 4 asks for a
// minimised window, 2 for a maximised one. 1 or 0.
int create_shortcut_file(const char* folder, const char* name, const char* target,
                         const char* working_folder, const char* icon_file, int icon_index,
                         int show_flags);
// Makes the shortcut named by "Shortcuts" `title_key` to the file named by `exe_key` in the
// session's destination folder, creating the group folder first; both are logged in the
// session's log. 1 when a shortcut was made.
int make_group_shortcut(install_session* session, const char* group_name, const char* title_key,
                        const char* exe_key);
// The three shortcuts of the "Shortcuts" section, in the order product, readme, third program.
void make_group_shortcuts(install_session* session);
