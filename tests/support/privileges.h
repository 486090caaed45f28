// Checks that depend on who runs them, made to run the same way for the super-user and for a
// normal user: a child process without privileges (the super-user is never refused a file),
// and a mount namespace of the test's own (mounting needs privileges, and a mount left behind
// by a crashed test must not outlive it).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

// The user and group "nobody" that a child of the super-user becomes.
constexpr uid_t UNPRIVILEGED_ID = 65534;

// Runs `check` (which may use EXPECT_ and ASSERT_) in a forked child that is not the
// super-user: when the test runs as root, the child first gives the folder `tree` and
// everything in it to "nobody" and becomes "nobody". Fails the test when the check failed in
// the child or the child could not drop its privileges.
inline void run_unprivileged(const std::string& tree, const std::function<void()>& check) {
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0) << strerror(errno);
    if (child == 0) {
        if (geteuid() == 0) {
            std::error_code error;
            bool given = lchown(tree.c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID) == 0;
            for (auto it = std::filesystem::recursive_directory_iterator(tree, error);
                 given && !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
                given = lchown(it->path().c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID) == 0;
            if (!given || error || setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED_ID) != 0 ||
                setuid(UNPRIVILEGED_ID) != 0 || geteuid() == 0) {
                fprintf(stderr, "the child could not become a user without privileges: %s\n", strerror(errno));
                _exit(2);
            }
        }
        check();
        fflush(nullptr);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the check in the unprivileged child failed (status " << status << ")";
}

namespace privileges_detail {
inline bool write_text(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    return close(fd) == 0 && written;
}
} // namespace privileges_detail

// Moves this process into a mount namespace of its own, where it may mount memory file
// systems that nobody else sees and that vanish with it: the super-user directly, a normal
// user through a user namespace of its own (in which it keeps its user and group ids). Returns
// an empty text, or why it is not possible here. Call it before the process starts threads.
inline std::string enter_own_mount_namespace() {
    static std::string result = [] {
        if (geteuid() == 0) {
            if (unshare(CLONE_NEWNS) != 0) return "unshare(CLONE_NEWNS): " + std::string(strerror(errno));
        } else {
            uid_t uid = geteuid();
            gid_t gid = getegid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return "unshare(CLONE_NEWUSER | CLONE_NEWNS): " + std::string(strerror(errno));
            if (!privileges_detail::write_text("/proc/self/setgroups", "deny") ||
                !privileges_detail::write_text("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                !privileges_detail::write_text("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
                return "mapping the user in its namespace: " + std::string(strerror(errno));
        }
        // Mounts made here must not reach the namespace the test came from.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "making the mounts private: " + std::string(strerror(errno));
        return std::string();
    }();
    return result;
}

// Mounts a memory file system of `size` ("64k", "4m") on the folder `where` in this
// process's own mount namespace; returns an empty text or why it failed.
inline std::string mount_memory_file_system(const std::string& where, const std::string& size) {
    std::string why = enter_own_mount_namespace();
    if (!why.empty()) return why;
    if (mount("setup-test", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
        return "mounting a tmpfs: " + std::string(strerror(errno));
    return std::string();
}
