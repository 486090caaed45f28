// A fresh folder and registry key for every test of the Windows host layer (see
// host_win32_fixture.h). Everything a test made is removed afterwards, read-only files too.
#include "host_win32_fixture.h"

#include <windows.h>

#include <cstdio>

namespace {

// Raised once per test, so tests in one process get different folder and key names.
int g_sequence = 0;

void remove_tree(const std::string& folder) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            // The listing names the folder itself and its parent; following them would climb out
            // of the tree.
            if (name == "." || name == "..") continue;
            std::string full = folder + "\\" + name;
            // Cleared first so that read-only files and folders the tests left can be deleted.
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    // Removed last, once empty; when the folder does not exist the search and this call just fail.
    RemoveDirectoryA(folder.c_str());
}

} // namespace

void WinHost::SetUp() {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    char name[64];
    // GetTempPathA ends in a backslash, so the name is appended directly, as in setup-test-1234-1
    // for process 1234's first test.
    snprintf(name, sizeof name, "setup-test-%lu-%d", GetCurrentProcessId(), ++g_sequence);
    // The full form is written back into temp, so folder holds the spelling the host layer itself
    // produces.
    ASSERT_EQ(host_full_path((std::string(temp) + name).c_str(), temp, sizeof temp), 0)
        << host_last_error_text();
    folder = temp;
    // Process numbers come round again under Wine: a folder of an earlier run goes first.
    remove_tree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    key = std::string("Software\\SetupHostTest\\") + name;
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    saved_cwd = cwd;
}

void WinHost::TearDown() {
    // Restored before the removal, since Windows will not remove a folder that is a process's
    // current folder.
    SetCurrentDirectoryA(saved_cwd.c_str());
    remove_tree(folder);
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    for (char letter = 'A'; letter <= 'Z'; letter++)
        host_set_free_space_override(letter, -1);
}

void WinHost::write_file(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

std::string WinHost::read_file(const std::string& path) {
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    // A missing file reads as an empty string; tests that must tell the two apart use exists.
    if (!file) return bytes;
    char block[4096];
    size_t count;
    while ((count = fread(block, 1, sizeof block, file)) > 0)
        bytes.append(block, count);
    fclose(file);
    return bytes;
}

bool WinHost::exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
