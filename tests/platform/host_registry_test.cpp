// The registry service: the standard keys of a new registry, dispositions, values that round
// trip through the file, damaged files left alone, and two processes writing at once.
#include "host_fixture.h"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host_testing.h"
#include "platform/registry_file.h"

namespace {

// Builds on HostFixture with two helpers: a string read that turns every failure into one marker
// text, and the path of the registry file under the fixture's root folder.
class HostRegistry : public HostFixture {
protected:
    // Any nonzero return, whether the value is missing, its key is gone or the buffer is too
    // small, comes back as "(none)"; tests that must tell these apart check host_last_error right
    // after the call.
    std::string get(const host_reg_key& key, const char* name) {
        char value[HOST_PATH_MAX];
        if (host_reg_get_string(&key, name, value, sizeof value) != 0) return "(none)";
        return value;
    }
    // Other tests overwrite, read back and chmod this path; registry.lock and registry.reg.new are
    // expected beside it in the same root folder.
    std::string registry_file() { return root + "/registry.reg"; }
};

// None of these keys is created by the test, so they come with a new registry; "SOFTWARE" and
// "Software" both open, so the root paths match without regard to case.
TEST_F(HostRegistry, ANewRegistryHoldsTheStandardKeys) {
    host_reg_key key;
    EXPECT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE", &key), 0);
    EXPECT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths", &key),
              0);
    EXPECT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", &key),
              0);
    ASSERT_EQ(host_reg_open_key(HOST_REG_CURRENT_USER,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                &key),
              0);
    EXPECT_EQ(get(key, "Programs"), "C:\\WINDOWS\\Start Menu\\Programs");
    // Opening never creates: a key nobody made fails with HOST_ERROR_NOT_FOUND.
    EXPECT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Maker", &key), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    // A root handle that is not one of the HOST_REG_ constants is refused.
    EXPECT_EQ(host_reg_open_key(7, "SOFTWARE", &key), -1);
}

TEST_F(HostRegistry, CreatingTellsNewKeysFromExistingOnes) {
    host_reg_key key;
    int created = -1;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Maker\\Game\\1.0", &key,
                                  &created),
              0);
    // Creating four levels at once also makes the levels between, which is why "SOFTWARE\\Maker"
    // opens next.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Maker", &key), 0);
    // Different case and a trailing backslash still name the same key, so created is 0, and
    // key.path keeps the caller's spelling with the trailing separator dropped.
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "software\\MAKER\\game\\1.0\\", &key,
                                  &created),
              0);
    EXPECT_EQ(created, 0);
    EXPECT_STREQ(key.path, "software\\MAKER\\game\\1.0");
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE", &key, &created), 0);
    EXPECT_EQ(created, 0);
    // A leading separator, an empty component and a newline each make the path invalid.
    for (const char* bad : {"\\SOFTWARE", "SOFTWARE\\\\Maker", "A\nB"})
        EXPECT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, bad, &key, &created), -1) << bad;
    // A single 256-character component is refused with HOST_ERROR_TOO_LONG; created may be null
    // when the caller does not need it.
    EXPECT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, std::string(256, 'k').c_str(), &key,
                                  nullptr),
              -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_TOO_LONG);
}

TEST_F(HostRegistry, ValuesRoundTripThroughTheFile) {
    host_reg_key key;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe",
                                  &key, nullptr),
              0);
    // A null name and "" both mean the default value, as the read with "" below shows.
    ASSERT_EQ(host_reg_set_string(&key, nullptr, "C:\\GAMES\\game.exe"), 0);
    ASSERT_EQ(host_reg_set_string(&key, "Path", "C:\\GAMES\\"), 0);
    ASSERT_EQ(host_reg_set_string(&key, "Quote \"me\"", "say \"hi\" \\o/"), 0);
    // Value names match without regard to case, so this replaces "Path" rather than adding a
    // value; the file keeps the first spelling "Path" with the new data "C:\\GAMES".
    ASSERT_EQ(host_reg_set_string(&key, "path", "C:\\GAMES"), 0);  // same value, other case

    host_reg_key again;
    ASSERT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE,
                                "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\APP PATHS\\GAME.EXE",
                                &again),
              0);
    EXPECT_EQ(get(again, ""), "C:\\GAMES\\game.exe");
    EXPECT_EQ(get(again, "PATH"), "C:\\GAMES");
    EXPECT_EQ(get(again, "Quote \"me\""), "say \"hi\" \\o/");
    EXPECT_EQ(get(again, "Missing"), "(none)");
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    char small[4];
    // The default value "C:\GAMES\game.exe" needs 17 bytes plus the terminator, so a 4-byte buffer
    // fails with HOST_ERROR_BUFFER_TOO_SMALL.
    EXPECT_EQ(host_reg_get_string(&again, "", small, sizeof small), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_BUFFER_TOO_SMALL);

    // The file is REGEDIT4 with CR LF line ends and the format's escapes.
    std::string text = read_file(registry_file());
    // rfind from position 0 returns 0 only when the text starts with the header.
    EXPECT_EQ(text.rfind("REGEDIT4\r\n", 0), 0u);
    // Backslashes and quotes are written escaped, the default value as @, and the key keeps the
    // spelling it was created with although it was opened in upper case.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                        "Paths\\game.exe]\r\n@=\"C:\\\\GAMES\\\\game.exe\"\r\n\"Path\"=\"C:\\\\GAMES\"\r\n"
                        "\"Quote \\\"me\\\"\"=\"say \\\"hi\\\" \\\\o/\"\r\n"),
              std::string::npos)
        << text;
    // A newline cannot be stored in the file's line format, so the value is refused.
    EXPECT_EQ(host_reg_set_string(&key, "Line", "two\nlines"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_ARGUMENT);
}

// Fails every save of the registry.
int fail_registry_saves(host_op_kind kind, const char*) {
    // The hook sees every host operation; returning an error code makes that operation fail as if
    // the disk were full, here only registry saves.
    return kind == HOST_OP_REGISTRY ? HOST_ERROR_DISK_FULL : HOST_ERROR_NONE;
}

// A global because the hook is a plain function with no user pointer to carry a counter.
int g_saves = 0;
int count_registry_saves(host_op_kind kind, const char*) {
    if (kind == HOST_OP_REGISTRY) g_saves++;
    return HOST_ERROR_NONE;
}

// host_reg_set_strings writes several values with a single save; the null name is the default
// value.
TEST_F(HostRegistry, SeveralValuesReachTheFileTogetherOrNotAtAll) {
    host_reg_key key;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "Software\\Lantern\\Courier", &key, nullptr), 0);
    const char* names[] = {"UninstallString", nullptr, "DisplayVersion"};
    const char* values[] = {"C:\\WINDOWS\\qvuninst.exe", "Courier", "1.2"};
    // A save that fails leaves none of them; a value the file cannot hold refuses them all.
    host_set_op_hook(fail_registry_saves);
    EXPECT_EQ(host_reg_set_strings(&key, names, values, 3), -1);
    // Removed before the next call so that only the first attempt meets the failing save.
    host_set_op_hook(nullptr);
    const char* broken[] = {"C:\\WINDOWS\\qvuninst.exe", "two\nlines", "1.2"};
    EXPECT_EQ(host_reg_set_strings(&key, names, broken, 3), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_ARGUMENT);
    // After both failures none of the three values exists, the default one included.
    for (const char* name : {"UninstallString", "", "DisplayVersion"}) EXPECT_EQ(get(key, name), "(none)") << name;

    host_set_op_hook(count_registry_saves);
    ASSERT_EQ(host_reg_set_strings(&key, names, values, 3), 0) << host_last_error_text();
    host_set_op_hook(nullptr);
    // Three values, one save.
    EXPECT_EQ(g_saves, 1);
    EXPECT_EQ(get(key, "UninstallString"), values[0]);
    EXPECT_EQ(get(key, ""), "Courier");
    EXPECT_EQ(get(key, "DisplayVersion"), "1.2");
}

TEST_F(HostRegistry, DeletingKeysAndValues) {
    host_reg_key key, inner;
    ASSERT_EQ(host_reg_create_key(HOST_REG_CURRENT_USER, "Software\\Maker", &key, nullptr), 0);
    ASSERT_EQ(host_reg_create_key(HOST_REG_CURRENT_USER, "Software\\Maker\\Inner", &inner, nullptr),
              0);
    ASSERT_EQ(host_reg_set_string(&key, "Name", "value"), 0);
    // Deleting a value also ignores case; a second delete of the same value fails with
    // HOST_ERROR_NOT_FOUND.
    EXPECT_EQ(host_reg_delete_value(&key, "name"), 0);
    EXPECT_EQ(get(key, "Name"), "(none)");
    EXPECT_EQ(host_reg_delete_value(&key, "Name"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);

    // A key that still has a subkey is refused with HOST_ERROR_NOT_EMPTY; the inner key must go
    // first.
    EXPECT_EQ(host_reg_delete_key(HOST_REG_CURRENT_USER, "Software\\Maker"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_EMPTY);
    EXPECT_EQ(host_reg_delete_key(HOST_REG_CURRENT_USER, "SOFTWARE\\MAKER\\INNER"), 0);
    EXPECT_EQ(host_reg_delete_key(HOST_REG_CURRENT_USER, "Software\\Maker"), 0);
    // A handle opened before the delete does not keep the key alive: writing through it fails with
    // HOST_ERROR_NOT_FOUND.
    EXPECT_EQ(host_reg_set_string(&key, "Name", "value"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    EXPECT_EQ(host_reg_delete_key(HOST_REG_CURRENT_USER, "Software\\Maker"), -1);
    EXPECT_EQ(host_reg_delete_key(HOST_REG_CURRENT_USER, ""), -1);
}

TEST_F(HostRegistry, ADamagedFileIsReportedAndNeverOverwritten) {
    const std::string damaged = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"A\"=\"C:\\x\"\r\n";
    write_file(registry_file(), damaged);
    host_reg_key key;
    EXPECT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE", &key), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_BAD_REGISTRY);
    EXPECT_NE(std::string(host_last_error_text()).find("line 4"), std::string::npos)
        << host_last_error_text();
    // Once loading fails, a change is refused too, and the file stays byte for byte as it was.
    EXPECT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\New", &key, nullptr), -1);
    EXPECT_EQ(read_file(registry_file()), damaged);

    // A foreign format is refused the same way.
    const std::string foreign = "Windows Registry Editor Version 5.00\r\n";
    write_file(registry_file(), foreign);
    EXPECT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\New", &key, nullptr), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_BAD_REGISTRY);
    EXPECT_EQ(read_file(registry_file()), foreign);
}

TEST_F(HostRegistry, AReadOnlyFileIsReadButNeverReplaced) {
    host_reg_key key;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Kept", &key, nullptr), 0);
    // With the file read-only, reads still work while creating, setting and deleting all fail with
    // the file and its mode left untouched.
    ASSERT_EQ(chmod(registry_file().c_str(), 0440), 0);
    const std::string before = read_file(registry_file());
    EXPECT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Kept", &key), 0);
    EXPECT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\New", &key, nullptr), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_ACCESS);
    EXPECT_EQ(host_reg_set_string(&key, "Name", "value"), -1);
    EXPECT_EQ(host_reg_delete_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Kept"), -1);
    EXPECT_EQ(read_file(registry_file()), before);
    struct stat info;
    ASSERT_EQ(stat(registry_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0440u);

    // A writable file keeps its permissions through a change.
    ASSERT_EQ(chmod(registry_file().c_str(), 0600), 0);
    // The save replaces the file, yet the mode stays 0600, so the new file takes the old one's
    // permissions.
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\New", &key, nullptr), 0);
    ASSERT_EQ(stat(registry_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HostRegistry, KeysTellHowManySubkeysAndValuesTheyHold) {
    host_reg_key key, inner;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Count", &key, nullptr), 0);
    int subkeys = -1, values = -1;
    ASSERT_EQ(host_reg_query_info(&key, &subkeys, &values), 0);
    EXPECT_EQ(subkeys, 0);
    EXPECT_EQ(values, 0);
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Count\\A", &inner, nullptr), 0);
    ASSERT_EQ(host_reg_set_string(&key, "", "default"), 0);
    ASSERT_EQ(host_reg_set_string(&key, "Name", "value"), 0);
    ASSERT_EQ(host_reg_query_info(&key, &subkeys, &values), 0);
    // Only direct subkeys count, and the default value "" counts as one of the two values.
    EXPECT_EQ(subkeys, 1);
    EXPECT_EQ(values, 2);
    ASSERT_EQ(host_reg_delete_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Count\\A"), 0);
    // A handle to a deleted key fails; a null count pointer is allowed.
    EXPECT_EQ(host_reg_query_info(&inner, &subkeys, nullptr), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
}

// Holds the registry's lock from another process until released.
struct RegistryLockHolder {
    // Stays -1 when the pipe, the fork or the child's locking fails; the test checks it before
    // relying on the lock.
    pid_t child = -1;
    explicit RegistryLockHolder(const std::string& root) {
        int ready[2];
        if (pipe(ready) != 0) return;
        child = fork();
        if (child == 0) {
            // The child opens the lock file itself: a lock belongs to the open file, which a
            // descriptor shared with the parent would keep alive after the child is gone.
            int descriptor = open((root + "/registry.lock").c_str(), O_RDWR | O_CREAT, 0644);
            // The byte is written only after flock succeeds, so the parent's read returns only
            // once the lock is held.
            char byte = 1;
            if (descriptor < 0 || flock(descriptor, LOCK_EX) != 0 || write(ready[1], &byte, 1) != 1)
                _exit(1);
            pause();
            _exit(0);
        }
        // Closing the parent's write end lets the read return 0 if the child exits without
        // writing, which marks the holder as failed.
        close(ready[1]);
        char byte;
        if (read(ready[0], &byte, 1) != 1) child = -1;
        close(ready[0]);
    }
    // SIGKILL ends the child and closes its open file, which frees the lock; waitpid also reaps a
    // child that another process has already killed.
    ~RegistryLockHolder() {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
};

// Registered so that SIGINT does not end the test program; what counts is that the host records
// the interrupt.
void ignore_interrupt() {}

TEST_F(HostRegistry, AnInterruptEndsTheWaitForAnotherProgramsLock) {
    host_reg_key key;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Busy", &key, nullptr), 0);
    RegistryLockHolder holder(root);
    ASSERT_GT(holder.child, 0);
    host_on_interrupt(ignore_interrupt);
    pid_t signaller = fork();
    if (signaller == 0) {
        // The delay lets the parent reach the wait on the held lock before the signal arrives.
        usleep(200000);
        kill(getppid(), SIGINT);
        _exit(0);
    }
    alarm(20); // without the fix the wait never ends; end the test program instead
    EXPECT_EQ(host_reg_set_string(&key, "Name", "value"), -1);
    // Cancels the alarm so that SIGALRM cannot end the program later in the run.
    alarm(0);
    EXPECT_EQ(host_last_error(), HOST_ERROR_CANCELLED);
    waitpid(signaller, nullptr, 0);
    // The interrupt stays pending after the call gives up; only host_interrupt_clear resets it.
    EXPECT_EQ(host_interrupt_pending(), 1);

    // Once the interrupt is answered, a wait lasts until the lock is free again.
    host_interrupt_clear();
    // This child kills the holder after 200 ms, so the wait below ends once the lock is free and
    // the write then succeeds.
    pid_t releaser = fork();
    if (releaser == 0) {
        usleep(200000);
        kill(holder.child, SIGKILL);
        _exit(0);
    }
    EXPECT_EQ(host_reg_set_string(&key, "Name", "value"), 0) << host_last_error_text();
    waitpid(releaser, nullptr, 0);
    host_on_interrupt(nullptr);
    EXPECT_EQ(get(key, "Name"), "value");
}

TEST_F(HostRegistry, ValuesOfOtherToolsSurviveChanges) {
    // A hand-written file with LF line ends, a comment line, a dword value and a hex value
    // continued over two lines.
    write_file(registry_file(), "REGEDIT4\n\n; written by hand\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool]\n"
                                "\"Count\"=dword:0000002a\n\"Blob\"=hex:01,02,\\\n  03,04\n");
    host_reg_key key;
    ASSERT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Tool", &key), 0);
    // A value of another type is kept but not read as a string, so the error is
    // HOST_ERROR_NOT_SUPPORTED rather than HOST_ERROR_NOT_FOUND.
    EXPECT_EQ(get(key, "Count"), "(none)");
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_SUPPORTED);
    ASSERT_EQ(host_reg_set_string(&key, "Name", "text"), 0);
    std::string text = read_file(registry_file());
    // After the save, lines end in CR LF, the other tools' values stay as written, continuation
    // and indent included, and the new value follows them.
    EXPECT_NE(text.find("\"Count\"=dword:0000002a\r\n\"Blob\"=hex:01,02,\\\r\n  03,04\r\n"
                        "\"Name\"=\"text\"\r\n"),
              std::string::npos)
        << text;
}

TEST_F(HostRegistry, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int VALUES = 60;
    host_reg_key key;
    ASSERT_EQ(host_reg_create_key(HOST_REG_LOCAL_MACHINE, "SOFTWARE\\Shared", &key, nullptr), 0);
    pid_t writers[2];
    for (int w = 0; w < 2; w++) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        // Each child inherits a copy of key and makes 60 values and 60 subkeys; its exit status is
        // 0 only if all 120 calls succeeded.
        if (writers[w] == 0) {
            int failures = 0;
            for (int i = 0; i < VALUES; i++) {
                std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
                failures += host_reg_set_string(&key, name.c_str(), name.c_str()) != 0;
                // Keys too, so that both kinds of change interleave.
                host_reg_key made;
                failures += host_reg_create_key(HOST_REG_LOCAL_MACHINE,
                                                ("SOFTWARE\\Shared\\" + name).c_str(), &made,
                                                nullptr) != 0;
            }
            // _exit leaves the child without running the test program's exit handlers in its copy
            // of the process.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // If either writer had saved over a registry loaded before the other's change, some of these
    // names would be missing.
    for (int w = 0; w < 2; w++)
        for (int i = 0; i < VALUES; i++) {
            std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
            EXPECT_EQ(get(key, name.c_str()), name);
            host_reg_key made;
            EXPECT_EQ(host_reg_open_key(HOST_REG_LOCAL_MACHINE, ("SOFTWARE\\Shared\\" + name).c_str(),
                                        &made),
                      0);
        }
    // No temporary file named registry.reg.new is left beside the registry once both writers are
    // done.
    EXPECT_FALSE(exists(root + "/registry.reg.new"));
}

} // namespace
