// The table of the settings file's sections and keys, and the reference page written from it.
#include "app/settings_keys.h"

#include <cstdio>

#include "app/sorted_dict.h"

namespace {

// Shorthands for the rows: a key with an entered text default, an entered number default, or
// none (the stage's own behaviour when it is absent is told in `meaning`).
constexpr setting_key text(const char* section, const char* key, setting_kind kind, setting_need need,
                           const char* value, const char* stage, const char* meaning) {
    // The fields in order are: section, key, kind, need, whether the default is entered, text
    // default, number default, low, high, message arguments, stage and meaning. Here entered is
    // true with a text default, and the number fields are 0.
    return {section, key, kind, need, true, value, 0, 0, 0, "", stage, meaning};
}
// An optional row whose number default is entered, with its allowed range low to high. The
// reference page prints the range only when kind is SETTING_NUMBER. A SETTING_FONT row such as
// Startup Font therefore shows its default 0 and the kind "font number", with no "0 to 110".
constexpr setting_key number(const char* section, const char* key, setting_kind kind, int32_t value,
                             int32_t low, int32_t high, const char* stage, const char* meaning) {
    return {section, key, kind, SETTING_OPTIONAL, true, nullptr, value, low, high, "", stage, meaning};
}
constexpr setting_key plain(const char* section, const char* key, setting_kind kind, setting_need need,
                            const char* stage, const char* meaning) {
    // A row with nothing entered: the key is in the table only when the file gives it. The
    // reference page shows its default as "none", or as 0 if its kind were SETTING_NUMBER.
    return {section, key, kind, need, false, nullptr, 0, 0, 0, "", stage, meaning};
}
constexpr setting_key ranged(const char* section, const char* key, int32_t low, int32_t high,
                             int32_t absent, const char* stage, const char* meaning) {
    // A number row that is not entered. absent is kept as default_number only for the reference
    // page, which prints it because the kind is SETTING_NUMBER. RegisterProduct thus shows default
    // 1 and "number, 0 to 1", while the table holds no such key unless the file gives one.
    return {section, key, SETTING_NUMBER, SETTING_OPTIONAL, false, nullptr, absent, low, high, "", stage, meaning};
}
// A message of "Strings": `need` says whether the installer shows it on a normal run.
constexpr setting_key message(const char* key, setting_need need, const char* arguments, const char* stage,
                              const char* meaning) {
    // A row of section Strings that is never entered. arguments lists the format arguments of the
    // text, one letter each; DriveListEntry's "ii" appears on the page as message text with "ii"
    // in backticks.
    return {"Strings", key, SETTING_MESSAGE, need, false, nullptr, 0, 0, 0, arguments, stage, meaning};
}
constexpr setting_key message_default(const char* key, const char* value, const char* arguments,
                                      const char* stage, const char* meaning) {
    // A message with a built-in text: load_setup_settings enters it into Strings before the file
    // is read. get_message_text returns this text unless the file replaces it or leaves it empty,
    // and such a row is always optional.
    return {"Strings", key, SETTING_MESSAGE, SETTING_OPTIONAL, true, value, 0, 0, 0, arguments, stage, meaning};
}

// Indexed by setting_kind, so its order follows that enumeration's. settings_kind_name keeps the
// index within SETTING_KIND_COUNT.
const char* const KIND_NAMES[SETTING_KIND_COUNT] = {
    "text", "number", "colour name", "font number", "picture file", "folder", "installed file",
    "program command", "message text", "list of install types", "file list", "size format",
};

} // namespace

// The one list of known sections and keys. load_setup_settings enters its defaults,
// settings_key_find searches it and settings_reference_page writes it out. The rows of a section
// sit next to each other, because the page opens a new heading whenever the section changes from
// one row to the next.
const setting_key settings_keys[] = {
    // Start-up: the first screen, the text font, colours and pointer.
    text("Startup", "Mouse", SETTING_PICTURE, SETTING_OPTIONAL, "", "start-up",
         "The pointer picture; without it the built-in arrow is shown."),
    number("Startup", "Font", SETTING_FONT, 0, 0, 110, "start-up",
           "The font of every text but the panel's title."),
    plain("Startup", "TextColor", SETTING_COLOUR, SETTING_OPTIONAL, "start-up",
          "The colour of texts; light grey when absent or unknown."),
    plain("Startup", "TextHighlightColor", SETTING_COLOUR, SETTING_OPTIONAL, "start-up",
          "The colour of the chosen line of a list; yellow when absent, white when unknown."),
    plain("Startup", "ControlHightlightColor", SETTING_COLOUR, SETTING_OPTIONAL, "start-up",
          "The colour of the focus ring around the control that takes the keys; yellow when "
          "absent. Spelt as products have always spelt it; it wins over ControlHighlightColor."),
    plain("Startup", "ControlHighlightColor", SETTING_COLOUR, SETTING_OPTIONAL, "start-up",
          "The focus ring's colour under its correct spelling."),
    // The install panel.
    text("Install", "Background", SETTING_PICTURE, SETTING_OPTIONAL, "", "install panel",
         "The 640 x 480 picture behind the install panel; it brings the colour table."),
    number("Install", "TitleFont", SETTING_FONT, 0, 0, 110, "install panel",
           "The font of the panel's title; the text font when it is not there."),
    text("Install", "Title", SETTING_TEXT, SETTING_REQUIRED, "***Title Goes Here***", "install panel",
         "The product's name at the top of the panel and in the installation log."),
    text("Install", "DefaultDirectory", SETTING_FOLDER, SETTING_REQUIRED, "\\MORVNTEK", "install panel",
         "The folder offered below the chosen drive."),
    text("Install", "InstallTypes", SETTING_TYPE_NAMES, SETTING_REQUIRED, "", "install panel",
         "The install types in the order listed, 1 to 15; each is a section of its own."),
    number("Install", "InstallTypesDisplay", SETTING_NUMBER, 3, 2, 7, "install panel",
           "How many rows of the type list show at once."),
    number("Install", "Translucency", SETTING_NUMBER, 60, 0, 100, "install panel",
           "How much of the background shows through the panel, in per cent."),
    ranged("Install", "RegisterProduct", 0, 1, 1, "registry",
           "0 when the product registers nothing on purpose: no product keys and no uninstall "
           "entry. 1 (the default) registers what \"Registry Settings\" gives."),
    // Each install type's own section.
    plain(SETTINGS_TYPE_SECTION, "List", SETTING_FILE_LIST, SETTING_REQUIRED, "file transfer",
          "The type's file list in the install database; %os% is replaced by WIN."),
    plain(SETTINGS_TYPE_SECTION, "FullName", SETTING_SIZE_FORMAT, SETTING_WANTED, "install panel",
          "The type's line in the panel: a format receiving the megabytes the type needs "
          "(\"Typical (%.2f MB)\"); the type's name when absent."),
    // The installing screen.
    text("Installing", "Background", SETTING_PICTURE, SETTING_OPTIONAL, "", "installing screen",
         "The 640 x 480 picture behind the progress bar."),
    text("Installing", "ProgressEmpty", SETTING_PICTURE, SETTING_OPTIONAL, "", "installing screen",
         "The progress bar's empty picture."),
    text("Installing", "ProgressFull", SETTING_PICTURE, SETTING_OPTIONAL, "", "installing screen",
         "The progress bar's full picture, the same size as the empty one."),
    // Shortcuts.
    text("Shortcuts", "Folder", SETTING_TEXT, SETTING_REQUIRED, "Morvantek", "shortcuts",
         "The program group the shortcuts go into."),
    text("Shortcuts", "ProductTitle", SETTING_TEXT, SETTING_REQUIRED, "*** Need Title! ***", "shortcuts",
         "The name of the product's shortcut."),
    text("Shortcuts", "ProductExe", SETTING_INSTALLED, SETTING_REQUIRED, "game.exe", "shortcuts",
         "The installed program the product's shortcut starts."),
    text("Shortcuts", "Readme", SETTING_TEXT, SETTING_OPTIONAL, "Readme", "shortcuts",
         "The name of the read-me shortcut; empty for none."),
    text("Shortcuts", "ReadmeFile", SETTING_INSTALLED, SETTING_OPTIONAL, "readme.txt", "shortcuts",
         "The installed file the read-me shortcut opens."),
    text("Shortcuts", "Ereg", SETTING_TEXT, SETTING_OPTIONAL, "", "shortcuts",
         "The name of a third shortcut (a registration program); empty for none."),
    text("Shortcuts", "EregExe", SETTING_INSTALLED, SETTING_OPTIONAL, "", "shortcuts",
         "The installed program the third shortcut starts."),
    // Registry.
    plain("Registry Settings", "Title", SETTING_TEXT, SETTING_REQUIRED, "registry",
          "The product's registry key and the name of its uninstall entry."),
    plain("Registry Settings", "Company", SETTING_TEXT, SETTING_REQUIRED, "registry",
          "The maker's registry key the product's key goes under."),
    plain("Registry Settings", "Executable", SETTING_INSTALLED, SETTING_REQUIRED, "registry",
          "The installed program recorded with the product."),
    plain("Registry Settings", "Version", SETTING_TEXT, SETTING_REQUIRED, "registry",
          "The product's version recorded with it."),
    plain("Registry Settings", "View", SETTING_TEXT, SETTING_OPTIONAL, "registry",
          "32 or 64: the registry view the product reads, where 32-bit programs have one of their "
          "own (a 64-bit Wine prefix puts theirs below SOFTWARE\\Wow6432Node). Without it, the "
          "machine type of the program the first shortcut starts decides; a file that is no "
          "64-bit program counts as 32-bit."),
    // The completion screen.
    text("AllDone", "Message", SETTING_TEXT, SETTING_WANTED, "Installation Complete.", "completion screen",
         "The closing message; \\n starts a new line. It must fit the completion panel."),
    text("AllDone", "Background", SETTING_PICTURE, SETTING_OPTIONAL, "", "completion screen",
         "The 640 x 480 picture behind the completion panel."),
    number("AllDone", "Translucency", SETTING_NUMBER, 60, 0, 100, "completion screen",
           "How much of the background shows through the completion panel, in per cent."),
    text("Languages", "Languages", SETTING_TEXT, SETTING_OPTIONAL, "English", "none",
         "Entered for products that carry it; the installer shows one language."),
    // Follow-up programs.
    text("End", "ConfigExe", SETTING_COMMAND, SETTING_OPTIONAL, "", "follow-up programs",
         "A program on the medium run after the installation, waited for."),
    text("End", "Run", SETTING_COMMAND, SETTING_OPTIONAL, "", "follow-up programs",
         "A second program run after it, waited for."),
    plain("End", "Run2", SETTING_COMMAND, SETTING_OPTIONAL, "follow-up programs",
          "A third program, started without waiting as the installer ends."),
    // Messages. Those the installer adds itself carry a built-in text.
    message("ProgramName", SETTING_WANTED, "", "start-up", "The title of the installer's message boxes."),
    message("Loading2", SETTING_WANTED, "", "start-up", "Shown while the installer reads the medium."),
    message("ErrInitTwice", SETTING_WANTED, "", "start-up", "Another installation is already running."),
    message("ErrNoShortcuts", SETTING_WANTED, "", "start-up", "The program group cannot be made."),
    message("NoAdminRights", SETTING_WANTED, "", "start-up", "The user may not install for the machine."),
    message("ErrInitVideo", SETTING_WANTED, "ii", "start-up", "The screen mode (width, height) is missing."),
    message("ErrInitMem", SETTING_WANTED, "", "start-up", "Not enough memory for the screens."),
    message("ErrInitFont", SETTING_WANTED, "", "start-up", "The installer's fonts are missing."),
    message("ErrInitInit", SETTING_WANTED, "", "start-up", "The display could not be started."),
    message("ErrInitBig", SETTING_WANTED, "", "start-up", "The screen is too small."),
    message("ErrInitUnknown", SETTING_WANTED, "i", "start-up", "Any other start failure (its code)."),
    message("ButtonNext", SETTING_WANTED, "", "install panel", "The label of the panel's Next button."),
    message("ButtonExit", SETTING_WANTED, "", "install panel", "The label of the panel's Exit button."),
    message("InstSizeStr", SETTING_WANTED, "", "install panel", "The caption over the type list."),
    message("SelectDriveStr", SETTING_WANTED, "", "install panel", "The caption over the drive list."),
    message("SelectDirStr", SETTING_WANTED, "", "install panel", "The caption over the folder."),
    message("DriveListEntry", SETTING_WANTED, "ii", "install panel",
            "A line of the drive list: the drive letter and its free megabytes."),
    message("ErrNoSpace", SETTING_OPTIONAL, "", "install panel",
            "Shown in the drive list when no drive has room; the list stays empty without it."),
    message("ErrNoDrivesFree", SETTING_WANTED, "", "install panel", "No drive has room for any type."),
    message("ErrNoDrive", SETTING_WANTED, "", "install panel", "The typed drive does not exist."),
    message_default("ErrFreeSpace", "Drive %c: does not have enough free space.", "i", "install panel",
                    "The drive (its letter) has no room for the type."),
    message("ErrMovingUninst", SETTING_WANTED, "s", "install panel",
            "The folder holds another product's installation log (its path)."),
    message_default("InstalledIn", "This product is installed in %s (version %s). Next installs this medium there.",
                    "ss", "install panel", "Told when the panel opens: the installed folder and version."),
    message_default("AskInstalledElsewhere",
                    "This product is installed in %s, and it is installed in one folder only. Install it "
                    "there? Choose No to leave the installer.",
                    "s", "install panel", "Another folder was chosen: install into the installed folder?"),
    message_default("ErrInstalledElsewhere",
                    "This product is installed in %s, and it is installed in one folder only: it is not "
                    "installed into another.",
                    "s", "install panel", "Another folder was given in the unattended mode (the installed folder)."),
    message_default("AskDowngrade",
                    "This medium holds version %s, older than version %s installed in %s. Install the older "
                    "version over it?",
                    "sss", "install panel",
                    "The medium is older than the installation (the medium's and the installed version, the folder)."),
    message_default("ErrDowngrade",
                    "Version %s is installed, newer than this medium's version %s; it is not replaced by the older "
                    "one unless /downgrade is given.",
                    "ss", "install panel",
                    "The unattended mode refuses an older medium (the installed and the medium's version)."),
    message_default("AskRepair",
                    "Version %s is installed in %s. Repair it, copying back only its missing or changed files? "
                    "Choose No to install it again.",
                    "ss", "install panel", "The medium's version is installed: repair it (the version, the folder)?"),
    message("InstallCancelStr", SETTING_WANTED, "", "installing screen", "Asks whether to cancel."),
    message("ErrProgress", SETTING_WANTED, "", "installing screen", "The progress bar pictures are missing."),
    message("ErrFileList", SETTING_WANTED, "", "file transfer", "The type's file list is missing."),
    message("ErrCreateDir", SETTING_WANTED, "s", "file transfer", "A folder (its path) cannot be made."),
    message("ErrOpenWriteFile", SETTING_WANTED, "s", "file transfer", "A file (its path) cannot be made."),
    message("ErrReadFile", SETTING_WANTED, "s", "file transfer", "A source (its list line) cannot be read."),
    message_default("ErrDamagedFile",
                    "The file %s of the installation medium is damaged: it is not the file the medium was "
                    "made with. Choose Retry to read it again, or Cancel to remove what was installed.",
                    "s", "file transfer",
                    "A product file (its name on the medium) differs from the size or checksum recorded "
                    "when the medium was built."),
    message_default("ErrNotInstalled", "The product is not installed on this machine: there is nothing to repair.",
                    "", "repair", "A repair was asked for, but the product has no uninstall entry."),
    message_default("ErrNotOnMedium",
                    "The installed file %s is missing or changed, and no file list of this installation "
                    "medium names it: it cannot be repaired from here.",
                    "s", "repair", "A damaged installed file (its name below the folder) has no source."),
    message_default("ErrRepairVersion",
                    "The installed version %s is not this medium's version %s: install it to change "
                    "versions; a repair only puts back the installed version's own files.",
                    "ss", "repair", "A repair from a medium of another version (the installed, the medium's)."),
    message_default("RepairIntact", "The installation is intact: no file needed repair.", "", "repair",
                    "A repair found every installed file as it was installed."),
    message_default("RepairDone",
                    "Missing or changed files copied back from the installation medium: %d. The "
                    "installation is intact.",
                    "i", "repair", "A repair copied files back (how many); the installation is intact now."),
    message_default("ErrRepairLeft", "Installed files still missing or changed: %d.", "i", "repair",
                    "A repair could not copy every damaged file back (how many are left)."),
    message("ErrWriteFile", SETTING_WANTED, "is", "file transfer",
            "Writing failed (the system's error number, the path)."),
    message_default("ErrRoomNeeded",
                    "The rest of the installation needs %.1f MB. Make room and choose Retry, or Cancel to "
                    "remove what was installed.",
                    "f", "file transfer", "The disk filled during the copy (megabytes still needed)."),
    message("ErrUninstOpen", SETTING_WANTED, "", "file transfer", "The uninstaller is not in the database."),
    message("ErrUninstWrite", SETTING_WANTED, "", "file transfer", "The uninstaller cannot be copied."),
    message_default("WarnNoWineUninstaller",
                    "Wine's uninstaller cannot remove this product: the installation medium carries no "
                    "Windows uninstaller. Remove it on Linux with qvuninst (\"qvuninst -l\" lists the "
                    "installed products).",
                    "", "file transfer",
                    "The product went into a Wine prefix from a medium without the Windows uninstaller."),
    message("ErrFindUninstLog", SETTING_WANTED, "s", "installing screen",
            "The log a cancel rolls back by (its path) is gone."),
    message("ErrDeinstall", SETTING_WANTED, "", "installing screen", "A roll-back left something behind."),
    message("ErrCreateRegKey", SETTING_WANTED, "s", "registry", "A registry key (its path) cannot be made."),
    message_default("ErrCreateShortcut", "The shortcut %s cannot be made.", "s", "shortcuts",
                    "A program-group shortcut (its path) cannot be made."),
    message("ButtonOK", SETTING_WANTED, "", "completion screen", "The label of the completion panel's button."),
    message("ErrSpawn", SETTING_WANTED, "is", "follow-up programs",
            "A follow-up program cannot be started (the error number, the program)."),
};

// Counted from the array itself, so adding or removing a row needs no other change.
const int SETTINGS_KEY_COUNT = int(sizeof settings_keys / sizeof settings_keys[0]);

bool settings_section_known(const char* section) {
    // Compares with dict_compare, as the settings table does, so letter case does not matter. A
    // section no row names, such as an install type's own section, is unknown.
    for (const setting_key& row : settings_keys)
        if (dict_compare(row.section, section) == 0) return true;
    return false;
}

const setting_key* settings_key_find(const char* section, const char* key) {
    // Any section no row names is taken as an install type's section. ("Typical", "List") thus
    // finds the row of SETTINGS_TYPE_SECTION and "List", while a known section with an unlisted
    // key finds nothing.
    const char* wanted = settings_section_known(section) ? section : SETTINGS_TYPE_SECTION;
    for (const setting_key& row : settings_keys)
        if (dict_compare(row.section, wanted) == 0 && dict_compare(row.key, key) == 0) return &row;
    return nullptr;
}

const char* settings_kind_name(setting_kind kind) {
    // Gives the word the reference page prints for a kind, or "?" for a value at or past
    // SETTING_KIND_COUNT.
    return kind < SETTING_KIND_COUNT ? KIND_NAMES[kind] : "?";
}

namespace {

// A table cell: "|" would end the cell early, so it is written as a character reference.
std::string cell(const char* text) {
    std::string out;
    // Each '|' becomes a backslash and a bar, so "a|b" comes out as "a\|b". Every other character
    // passes through unchanged.
    for (const char* p = text; *p; p++) {
        if (*p == '|')
            out += "\\|";
        else
            out += *p;
    }
    return out;
}

std::string default_of(const setting_key& row) {
    char number[48];
    // There are four outcomes. An entered non-empty text is shown in backticks (Title's "***Title
    // Goes Here***"). An entered empty text shows "empty" (Startup Mouse). An entered number or
    // any SETTING_NUMBER row shows its number (InstallTypesDisplay 3, RegisterProduct 1).
    // Everything else shows "none" (TextColor).
    if (row.entered && row.default_text) return row.default_text[0] ? "`" + cell(row.default_text) + "`" : "empty";
    // Reached by number rows that are entered, and by SETTING_NUMBER rows that are not, whose
    // default_number holds the value in force when the key is absent.
    if (row.entered || row.kind == SETTING_NUMBER) {
        snprintf(number, sizeof number, "%d", int(row.default_number));
        return number;
    }
    return "none";
}

// The kind's word, plus ", low to high" for SETTING_NUMBER rows ("number, 2 to 7" for
// InstallTypesDisplay), or the argument letters in backticks for a message that takes any
// (ErrWriteFile gives "message text" with "is"). A row has one kind, so at most one extra applies.
std::string kind_of(const setting_key& row) {
    std::string kind = settings_kind_name(row.kind);
    // extra stays empty for other kinds and for messages without arguments; snprintf cuts a suffix
    // that would pass 64 bytes.
    char extra[64] = "";
    if (row.kind == SETTING_NUMBER) snprintf(extra, sizeof extra, ", %d to %d", int(row.low), int(row.high));
    if (row.kind == SETTING_MESSAGE && row.arguments[0]) snprintf(extra, sizeof extra, " (`%s`)", row.arguments);
    return kind + extra;
}

const char* need_of(const setting_key& row) {
    // SETTING_REQUIRED prints "required" and SETTING_WANTED prints "expected"; every other need
    // prints "optional".
    return row.need == SETTING_REQUIRED ? "required" : row.need == SETTING_WANTED ? "expected" : "optional";
}

} // namespace

std::string settings_reference_page() {
    // The fixed introduction covers the syntax, the kinds and the needs. Its lists of colour names
    // and font numbers are written out here and are not read from named_colors or any font table.
    std::string page =
        "# The settings file\n\n"
        "<!-- Written by `instdb settings-doc` from app/settings_keys.cpp; a test keeps them in agreement. -->\n\n"
        "`setup.ini` in the install database configures everything the installer shows and does. "
        "It is an INI file: `[Section]` headers, `Key=Value` lines and `;` comments (a value "
        "cannot hold `;`). Section and key names are matched without regard to letter case; a key "
        "given twice keeps its last value. `instdb check` reports every section and key below "
        "that is unknown, missing or of the wrong kind.\n\n"
        "Kinds: a *colour name* is one of the installer's named colours (darkred, darkgreen, "
        "darkyellow, darkblue, darkmagenta, darkcyan, lightgrey, moneygreen, cream, grey, "
        "darkgrey, red, green, blue, white, purple, nearwhite, lightred, yellow, orange, "
        "lightgreen, cyan); a *font number* is 0 to 9 for the bitmap fonts `font0.fon` to "
        "`font9.fon` or 100 to 110 for the anti-aliased fonts `font0.aaf` to `font10.aaf`; a "
        "*picture file* is a PCX picture in the install database on the product's colour table; "
        "an *installed file* is named below the destination folder as the file lists install it; "
        "a *program command* names a program on the medium followed by arguments, where the "
        "whole words `%srcdir%`, `%destdir%`, `%srcdrive%`, `%destdrive%`, `%instname%`, "
        "`%instsize%`, `%insttype%`, `%totalmem%` and `%os%` are replaced; a *message text* is "
        "formatted with the arguments in brackets (`i` a number or character, `s` a text, `f` a "
        "fractional number) and `\\n` starts a new line.\n\n"
        "Need: *required* keys are errors when absent; *expected* keys are warnings when absent "
        "(the installer shows a placeholder, or a message's key, instead); *optional* keys have a "
        "default that serves. The default is the value in force when the file does not give the "
        "key.\n";
    // The section of the row before; it starts null so that the first row opens a heading.
    const char* section = nullptr;
    for (const setting_key& row : settings_keys) {
        // A heading and a new table header come whenever a row's section differs, ignoring case,
        // from the row before. Rows of one section placed apart in settings_keys would give that
        // section two headings.
        if (!section || dict_compare(section, row.section) != 0) {
            section = row.section;
            // Rows for which settings_is_type_section is true get one generic heading, because
            // install types' sections are named by the product's own types.
            if (settings_is_type_section(row.section))
                page += "\n## Each install type's section\n\nOne section per name in `InstallTypes`, named as it is.\n";
            else
                page += std::string("\n## [") + row.section + "]\n";
            page += "\n| Key | Kind | Need | Default | Used by | What it does |\n|---|---|---|---|---|---|\n";
        }
        // One table line per row. Only the meaning and a text default pass through cell; key,
        // kind, need and stage go in as they are. InstallTypesDisplay gives the cells "number, 2
        // to 7", "optional", "3" and "install panel", then its meaning.
        page += std::string("| `") + row.key + "` | " + kind_of(row) + " | " + need_of(row) + " | " +
                default_of(row) + " | " + row.stage + " | " + cell(row.meaning) + " |\n";
    }
    return page;
}
