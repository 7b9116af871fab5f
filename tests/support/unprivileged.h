// Running part of a test as an ordinary user, so that file permissions
// stop it as they stop an operator: root passes every permission check, and
// a test of a read-only folder or an unreadable file would prove nothing.
//
// As root, the body runs in a forked child that hands `folder` (and all in
// it) to uid/gid 65534 and then gives up root for good; the child's
// GoogleTest failures are printed by the child and come back as its exit
// status. As any other user the body simply runs here.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace molven::testing {

inline constexpr uid_t unprivilegedId = 65534;

namespace detail {

// Gives `folder` and everything in it to the unprivileged user.
inline bool handOver(const std::string& folder) {
    namespace fs = std::filesystem;
    if (::chown(folder.c_str(), unprivilegedId, unprivilegedId) != 0) return false;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (::lchown(entry.path().c_str(), unprivilegedId, unprivilegedId) != 0) return false;
    }
    return !error;
}

inline bool dropPrivileges() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(unprivilegedId) == 0 && ::setuid(unprivilegedId) == 0 &&
           ::geteuid() == unprivilegedId && ::setuid(0) != 0;
}

}  // namespace detail

// Runs `body` as an unprivileged user with `folder` its own; a check that
// fails in it fails the calling test.
inline void runUnprivileged(const std::string& folder, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (!detail::handOver(folder) || !detail::dropPrivileges()) {
            std::fprintf(stderr, "could not become uid/gid %u\n", static_cast<unsigned>(unprivilegedId));
            ::_exit(2);
        }
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as uid/gid " << unprivilegedId << " failed (its checks are printed above)";
}

}  // namespace molven::testing
