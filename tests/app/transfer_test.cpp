// The file transfer: file lists, folders, copying, cancelling and the roll-back after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "app/install_log.h"
#include "app/installation.h"
#include "app/transfer.h"
#include "tests/app/install_machine.h"

namespace fs = std::filesystem;

namespace {

// Two install types, each naming a file list. FullName's %.1f is filled with the type's size in
// MB. The Strings entries are the message formats the tests match, such as "cannot read %s", and
// nothing here puts big.lst on the medium.
const char SETTINGS[] = R"([Install]
Title=Test Product
DefaultDirectory=\GAMES\TEST
InstallTypes=Small,Big
[Small]
List=small.lst
FullName=Small (%.1f MB)
[Big]
List=big.lst
[Strings]
ErrCreateDir=cannot create %s
ErrReadFile=cannot read %s
ErrOpenWriteFile=cannot write %s
ErrFileList=no file list
InstallCancelStr=Cancel?
)";

struct Transfer : InstallMachine {
    void SetUp() override {
        InstallMachine::SetUp();
        // Every test installs onto this drive C.
        add_drive('C', 1000000000);
    }
    // Installs type `type` into C:\GAMES\TEST and returns the final status.
    int install(int type = 0) {
        // The session must be ready to advance before perform_installation runs. Its return value
        // is the screen status after copying.
        accept(type, 0, "\\GAMES\\TEST");
        EXPECT_EQ(session.status, SCREEN_ADVANCE);
        return perform_installation(&session);
    }
    // The log's lines after its begin marker, to the end of the file (its end marker last).
    std::vector<std::string> log_entries() {
        // inside is set after the push, so the begin marker itself and everything above it are
        // left out.
        std::vector<std::string> all = lines_of(dir.read("root/drives/c/GAMES/TEST/uninst.log")), entries;
        bool inside = false;
        for (const std::string& line : all) {
            if (inside) entries.push_back(line);
            if (line == "-- Log Begin --") inside = true;
        }
        return entries;
    }
};

// Quotes group a name that contains spaces. Without quotes, the first word is the source and the
// rest of the line, spaces included, is the destination. A single name serves as both. A trailing
// space gives an empty destination, and an unclosed quote returns 0.
TEST(SplitFileNames, QuotedUnquotedAndSingleNames) {
    char source[260], destination[260];
    struct {
        const char* text;
        const char* source;
        const char* destination;
        int result;
    } cases[] = {
        {"one.txt", "one.txt", "one.txt", 1},
        {"  a.txt b c.txt", "a.txt", "b c.txt", 1},
        {"\"my file.txt\" \"your file.txt\"", "my file.txt", "your file.txt", 1},
        {"\"my file.txt\" plain rest", "my file.txt", "plain rest", 1},
        {"src.txt ", "src.txt", "", 1},
        {"\"open quote", "", "", 0},
        {"a.txt \"open", "a.txt", "", 0},
    };
    testing::internal::CaptureStderr(); // the console seam reports the quoting errors
    for (auto& c : cases) {
        // Both buffers are cleared before each case, so a failing case shows only what the call
        // itself wrote.
        source[0] = destination[0] = 0;
        EXPECT_EQ(split_file_names(c.text, source, destination), c.result) << c.text;
        EXPECT_STREQ(source, c.source) << c.text;
        EXPECT_STREQ(destination, c.destination) << c.text;
    }
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Error finding closing quote in 'open quote'."), std::string::npos);

    // The 400-character name is cut to 259 characters plus NUL to fit the 260-byte buffer, and the
    // call still succeeds.
    std::string long_name(400, 'x');
    EXPECT_EQ(split_file_names(long_name.c_str(), source, destination), 1);
    EXPECT_EQ(strlen(source), 259u);
}

TEST_F(Transfer, CopiesTheListAndLogsEveryFolderAndFileInOrder) {
    // "s=" sets the type's size, "d=" makes a folder with every missing parent, and "f=" copies a
    // file. The blank line is skipped.
    medium_file("small.lst", "s=11\r\nd=data\\deep\\er\r\nd=data\r\nd=files\r\n\r\nf=files\\a.txt\r\n"
                             "f=\"files\\b c.txt\" \"data\\deep\\b c.txt\"\r\ns=12\r\n");
    medium_file("files/a.txt", "hello");
    medium_file("files/b c.txt", "world!\r\n");
    load(SETTINGS);
    EXPECT_EQ(session.types[0].size, 12u); // the last "s=" line counts
    // 12 bytes shows as 0.0 MB at one decimal.
    EXPECT_STREQ(session.types[0].display, "Small (0.0 MB)");
    EXPECT_STREQ(session.types[1].display, ""); // no list found: size 0, nothing to show
    EXPECT_EQ(install(), SCREEN_ADVANCE);

    EXPECT_EQ(dir.read("root/drives/c/GAMES/TEST/files/a.txt"), "hello");
    EXPECT_EQ(dir.read("root/drives/c/GAMES/TEST/data/deep/b c.txt"), "world!\r\n");
    // data\deep\er is made with its parents in order. The later "d=data" finds data already there
    // and logs nothing. Files follow in list order.
    std::vector<std::string> expected = {
        "MadeDir C:\\GAMES", // the destination's missing parent first
        "MadeDir C:\\GAMES\\TEST",
        "MadeDir C:\\GAMES\\TEST\\data",
        "MadeDir C:\\GAMES\\TEST\\data\\deep",
        "MadeDir C:\\GAMES\\TEST\\data\\deep\\er",
        "MadeDir C:\\GAMES\\TEST\\files",
        "Copied C:\\GAMES\\TEST\\files\\a.txt",
        "Copied C:\\GAMES\\TEST\\data\\deep\\b c.txt",
        "Copied C:\\GAMES\\TEST\\uninst.sha256", // the installed files' checksums, after them
        "MadeDir C:\\WINDOWS\\Start Menu\\Programs\\Morvantek", // the program group
        "-- Log End--",
    };
    EXPECT_EQ(log_entries(), expected);
    // The last progress fraction reported is exactly 1.0.
    EXPECT_DOUBLE_EQ(g_recording.last_fraction, 1.0);
}

TEST_F(Transfer, LogHeaderAndItsMoveIntoTheDestination) {
    medium_file("small.lst", "s=0\r\n");
    load(SETTINGS);
    // The date is taken before and after the run, so a run that crosses midnight still matches one
    // of them.
    auto today = [] {  // month/day/year, as the log writes it
        time_t now = time(nullptr);
        char date[16];
        strftime(date, sizeof date, "%m/%d/%y", localtime(&now));
        return std::string(date);
    };
    std::string started = today();
    EXPECT_EQ(install(), SCREEN_ADVANCE);
    std::string ended = today();
    // After a successful run no log is left at the root of C. It is found only in the destination.
    EXPECT_FALSE(fs::exists(c("uninst.log")));
    std::string text = dir.read("root/drives/c/GAMES/TEST/uninst.log");
    EXPECT_NE(text.find("\r\n"), std::string::npos); // text mode: CR LF on every host
    std::vector<std::string> lines = lines_of(text);
    // The header up to the begin marker fills the first ten lines, and the end marker comes last.
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Morvantek Uninstaller Version 1.0 (Aug 20 1997)");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Installation Report");
    EXPECT_EQ(lines[4], "Please do not modify this file.");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "Program: Test Product");
    // The time is written as hh:mm:ss followed by a period.
    EXPECT_TRUE(std::regex_match(lines[7], std::regex("Installed: \\d\\d/\\d\\d/\\d\\d at "
                                                      "\\d\\d:\\d\\d:\\d\\d\\.")))
        << lines[7];
    std::string date = lines[7].substr(strlen("Installed: "), 8);
    EXPECT_TRUE(date == started || date == ended) << date << ", the test ran on " << started;
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "-- Log Begin --");
    EXPECT_EQ(lines.back(), "-- Log End--");
}

// Each bad line shows a message, is skipped, and the list goes on. Names with "..", a leading
// backslash or a drive letter are refused, so nothing is made outside the destination. A
// destination that is an existing folder cannot be written.
TEST_F(Transfer, ProblemsAreReportedAndSkipped) {
    fs::create_directories(c("GAMES/TEST/blocked"));
    medium_file("small.lst",
                "d=files\r\nd=..\\outside\r\nd=\\abs\r\nf=files\\e.txt\r\n"
                "f=files\\e.txt ..\\..\\escape.txt\r\nf=files\\e.txt C:\\other.txt\r\n"
                "f=files\\e.txt blocked\r\nf=\"unclosed\r\nf=" + std::string(300, 'y') + "\r\n"
                "f=files\\e.txt last.txt\r\n");
    medium_file("files/e.txt", "");
    load(SETTINGS);
    EXPECT_EQ(install(), SCREEN_ADVANCE);

    EXPECT_FALSE(fs::exists(c("GAMES/outside")));
    EXPECT_FALSE(fs::exists(c("abs")));
    EXPECT_FALSE(fs::exists(c("escape.txt")));
    EXPECT_FALSE(fs::exists(c("other.txt")));
    EXPECT_TRUE(fs::exists(c("GAMES/TEST/files/e.txt")));
    EXPECT_TRUE(fs::exists(c("GAMES/TEST/last.txt"))); // the list goes on after every problem
    auto shown = [&](const std::string& text) {
        return std::find(g_recording.messages.begin(), g_recording.messages.end(), text) !=
               g_recording.messages.end();
    };
    EXPECT_TRUE(shown("cannot create ..\\outside"));
    EXPECT_TRUE(shown("cannot create \\abs"));
    EXPECT_TRUE(shown("cannot write ..\\..\\escape.txt"));
    EXPECT_TRUE(shown("cannot write C:\\other.txt"));
    EXPECT_TRUE(shown("cannot write C:\\GAMES\\TEST\\blocked"));
    EXPECT_TRUE(shown("Error finding closing quote in 'unclosed'.\n"));
    // The reported line holds 259 characters: "f=" plus 257.
    EXPECT_TRUE(shown("cannot read f=" + std::string(257, 'y'))); // cut to the line buffer
}

// An unreadable source goes to the failure question, not to a message. With no retries the run is
// cancelled, and everything it made, the log included, is removed.
TEST_F(Transfer, ASourceThatCannotBeReadAsksAndCancelRemovesEverything) {
    dir.write("secret.txt", "secret"); // beside the medium, not on it
    char secret[HOST_PATH_MAX];
    // The host path of a file beside the medium is turned into the path form the list uses, so the
    // list can name it absolutely.
    ASSERT_EQ(host_to_windows_path(dir.file("secret.txt").c_str(), secret, sizeof secret), 0);
    // A name on the medium that leads to a device rather than a regular file.
    fs::create_symlink("/dev/zero", medium + "/zero");
    medium_file("files/e.txt", "e");
    load(SETTINGS);
    const auto before = snapshot();
    // Missing, outside the medium (absolute, above it, another drive), a device, a folder.
    for (std::string source : {std::string("files\\missing.txt"), std::string(secret),
                               std::string("..\\secret.txt"), std::string("Z:\\dev\\zero"),
                               std::string("zero"), std::string("files")}) {
        // A fresh recording for each source keeps its failures and messages apart from the other
        // cases.
        g_recording = RecordingUi();
        medium_file("small.lst", "d=data\r\nf=files\\e.txt first.txt\r\nf=" + source + " data\\b.txt\r\n"
                                 "f=files\\e.txt last.txt\r\n");
        EXPECT_EQ(install(), SCREEN_QUIT) << source;
        // The failure text holds the whole line after "f=", with both names.
        EXPECT_EQ(g_recording.failures, std::vector<std::string>{"cannot read " + source + " data\\b.txt"});
        EXPECT_EQ(g_recording.messages, std::vector<std::string>{}) << source;
        EXPECT_EQ(snapshot(), before) << source; // nothing of it is left, not even the log
    }
}

TEST_F(Transfer, RetryCopiesASourceThatCameBack) {
    medium_file("small.lst", "f=files\\late.txt late.txt\r\nf=files\\late.txt again.txt\r\n");
    load(SETTINGS);
    // The UI answers retry twice. The source appears at the second question, so the first retry
    // fails again and the second one copies.
    g_recording.retries = 2;
    g_recording.at_failure = [&](int question) {
        if (question == 2) medium_file("files/late.txt", "here now");
    };
    EXPECT_EQ(install(), SCREEN_ADVANCE);
    EXPECT_EQ(g_recording.failures.size(), 2u); // asked again while it was still missing
    EXPECT_EQ(dir.read("root/drives/c/GAMES/TEST/late.txt"), "here now");
    EXPECT_EQ(dir.read("root/drives/c/GAMES/TEST/again.txt"), "here now");
    std::vector<std::string> entries = log_entries();
    // A copy that succeeds after retries is logged once, not once per attempt.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Copied C:\\GAMES\\TEST\\late.txt"), 1);
}

// A source that becomes shorter while it is copied: the first read took its first 256 KB, the
// rest is gone when the copy comes back for it.
struct CutShort : Transfer {
    // 300 KB, longer than the 256 KB of the first read.
    const std::string whole = std::string(300 * 1024, 'w');
    void SetUp() override {
        Transfer::SetUp();
        // 307200 is 300 * 1024, the file's exact size.
        medium_file("small.lst", "s=307200\r\nd=data\r\nf=files\\whole.dat data\\whole.dat\r\n");
        medium_file("files/whole.dat", whole);
        load(SETTINGS);
        // At the first poll, after the first read, the source is cut to 1000 bytes.
        g_recording.at_poll = [&](int poll) {
            if (poll == 1) fs::resize_file(medium + "/files/whole.dat", 1000);
        };
    }
};

// A copy that comes out short is treated as unreadable. Cancelling removes it and the folders this
// run made, GAMES included.
TEST_F(CutShort, TheCopyIsNotKeptAndCancelRemovesEverything) {
    EXPECT_EQ(install(), SCREEN_QUIT);
    EXPECT_EQ(g_recording.failures, std::vector<std::string>{"cannot read files\\whole.dat data\\whole.dat"});
    EXPECT_FALSE(fs::exists(c("GAMES")));
}

TEST_F(CutShort, RetryCopiesItFromItsStartWhenItIsWholeAgain) {
    g_recording.retries = 1;
    // The whole file is restored at the question. The retry starts again from byte 0, and the
    // result must equal the full 300 KB.
    g_recording.at_failure = [&](int) { medium_file("files/whole.dat", whole); };
    EXPECT_EQ(install(), SCREEN_ADVANCE);
    EXPECT_EQ(dir.read("root/drives/c/GAMES/TEST/data/whole.dat"), whole);
    EXPECT_EQ(transfer_bytes_written(), whole.size()); // the failed pass is not counted
}

TEST_F(Transfer, TheBarIsFullWhenTheCopyIsComplete) {
    // Three full blocks, so the copy takes exactly three reads.
    medium_file("files/a.txt", std::string(3 * TRANSFER_BLOCK_SIZE, 'a'));
    // The type's size as written, larger than the files and smaller than them.
    for (const char* size : {"s=24576", "s=99999999", "s=10"}) {
        g_recording = RecordingUi();
        medium_file("small.lst", std::string(size) + "\r\nf=files\\a.txt a" + size + ".txt\r\n");
        load(SETTINGS);
        EXPECT_EQ(install(), SCREEN_ADVANCE) << size;
        EXPECT_DOUBLE_EQ(g_recording.last_shown, 1.0) << size;
        EXPECT_DOUBLE_EQ(g_recording.last_fraction, 1.0) << size;
        // Settings and types are released so that the next load in the loop starts from nothing.
        free_setup_settings();
        release_install_types(&session);
    }
}

// A FIFO with no writer would block a plain open or read. The escape at poll 5 must still reach
// the Cancel question, and the run must still remove everything.
TEST_F(Transfer, ASourceThatNeverDeliversDoesNotHoldUpACancel) {
    ASSERT_EQ(mkfifo((medium + "/pipe").c_str(), 0600), 0); // no writer ever comes
    medium_file("small.lst", "d=data\r\nf=pipe data\\pipe.dat\r\n");
    load(SETTINGS);
    g_recording.escape_at_poll = 5;
    alarm(30); // without the fix the copy never returns; end the test program instead
    EXPECT_EQ(install(), SCREEN_QUIT);
    // Cancels the pending alarm so it cannot end a later test.
    alarm(0);
    EXPECT_EQ(g_recording.questions, std::vector<std::string>{"Cancel?"});
    EXPECT_FALSE(fs::exists(c("GAMES")));
}

// A line of exactly 259 characters is taken whole. A line with an embedded NUL, or one longer than
// the buffer, is reported and skipped, and its tail is not read as the next line.
TEST_F(Transfer, LinesAreTakenWholeOrReportedNeverCutOrRunTogether) {
    medium_file("files/s.txt", "s");
    // Exactly 259 characters: what the line buffer holds.
    std::string longest = "f=files\\s.txt deep\\" + std::string(240, 'y');
    ASSERT_EQ(longest.size(), 259u);
    // 21 bytes with the NUL after "a". The message shows the text only up to the NUL.
    std::string nul("f=files\\s.txt a\0b.txt", 21);
    medium_file("small.lst", "d=deep\r\n" + longest + "\r\n" + nul + "\r\nf=files\\s.txt after-nul.txt\r\n" +
                             "f=files\\s.txt " + std::string(300, 'z') + "\r\nf=files\\s.txt last.txt\r\n");
    load(SETTINGS);
    EXPECT_EQ(install(), SCREEN_ADVANCE);
    EXPECT_TRUE(fs::exists(c("GAMES/TEST/deep/" + std::string(240, 'y'))));
    EXPECT_TRUE(fs::exists(c("GAMES/TEST/after-nul.txt")));
    EXPECT_TRUE(fs::exists(c("GAMES/TEST/last.txt")));
    // "a" would be the destination cut at the NUL, so it must never be made.
    EXPECT_FALSE(fs::exists(c("GAMES/TEST/a")));
    auto shown = [&](const std::string& text) {
        return std::find(g_recording.messages.begin(), g_recording.messages.end(), text) !=
               g_recording.messages.end();
    };
    EXPECT_TRUE(shown("cannot read f=files\\s.txt a"));
    EXPECT_TRUE(shown("cannot read f=files\\s.txt " + std::string(245, 'z')));
    // Exactly two reports: the 259-character line and the lines after the cut ones raise none.
    EXPECT_EQ(std::count_if(g_recording.messages.begin(), g_recording.messages.end(),
                            [](const std::string& m) { return m.rfind("cannot read", 0) == 0; }),
              2);
}

TEST_F(Transfer, MissingFileListIsReportedAndInstallationGoesOn) {
    medium_file("small.lst", "s=1\r\n");
    load(SETTINGS);
    accept(1, 0, "\\GAMES\\TEST"); // "Big" names a list the database does not hold
    // The lookup message comes first, then ErrFileList. The run still advances with nothing
    // copied.
    EXPECT_EQ(perform_installation(&session), SCREEN_ADVANCE);
    EXPECT_EQ(g_recording.messages.front(), "Could not find big.lst in database file.");
    EXPECT_NE(std::find(g_recording.messages.begin(), g_recording.messages.end(), "no file list"),
              g_recording.messages.end());
}

// one.dat fits in a single block. big.dat spans four: three full blocks plus 5 bytes.
struct Cancel : Transfer {
    void SetUp() override {
        Transfer::SetUp();
        medium_file("small.lst", "s=40000\r\nd=new\\inner\r\nd=existing\r\nf=files\\one.dat new\\one.dat\r\n"
                                 "f=files\\big.dat existing\\big.dat\r\nf=files\\one.dat after.dat\r\n");
        medium_file("files/one.dat", std::string(100, '1'));
        medium_file("files/big.dat", std::string(3 * TRANSFER_BLOCK_SIZE + 5, 'b'));
        load(SETTINGS);
        g_recording.messages.clear(); // "Big" has no list; that is not the subject here
    }
};

// Only what this run made is removed: new folders and copied files. GAMES\TEST\existing, made
// beforehand, stays. No log is left anywhere.
TEST_F(Cancel, YesRemovesWhatTheInstallationMadeAndKeepsWhatWasThere) {
    fs::create_directories(c("GAMES/TEST/existing"));
    g_recording.escape_at_poll = 3; // one.dat is one block, then the second block of big.dat
    EXPECT_EQ(install(), SCREEN_QUIT);
    EXPECT_EQ(g_recording.questions, std::vector<std::string>{"Cancel?"});
    EXPECT_FALSE(fs::exists(c("GAMES/TEST/new")));
    EXPECT_FALSE(fs::exists(c("GAMES/TEST/existing/big.dat")));
    EXPECT_FALSE(fs::exists(c("GAMES/TEST/uninst.log")));
    EXPECT_FALSE(fs::exists(c("uninst.log")));
    EXPECT_TRUE(fs::exists(c("GAMES/TEST/existing")));
    EXPECT_TRUE(fs::exists(c("GAMES/TEST"))); // existed before: never logged, never removed
    EXPECT_EQ(g_recording.messages, std::vector<std::string>{});
}

TEST_F(Cancel, YesRemovesTheDestinationThisRunCreated) {
    // Escape at the first poll, after GAMES and TEST were made by this run, so both are removed.
    g_recording.escape_at_poll = 1;
    EXPECT_EQ(install(), SCREEN_QUIT);
    EXPECT_FALSE(fs::exists(c("GAMES")));
}

TEST_F(Cancel, NoGoesOnWithTheNextBlock) {
    g_recording.escape_at_poll = 3;
    g_recording.answer_yes = false;
    // Answering no lets every copy finish, and the run advances.
    EXPECT_EQ(install(), SCREEN_ADVANCE);
    EXPECT_EQ(fs::file_size(c("GAMES/TEST/existing/big.dat")), 3u * TRANSFER_BLOCK_SIZE + 5);
    EXPECT_TRUE(fs::exists(c("GAMES/TEST/after.dat")));
    // The start, one per block, and the full bar at the end.
    EXPECT_EQ(g_recording.progress_updates, 1 + 1 + 4 + 1 + 1);
}

} // namespace
