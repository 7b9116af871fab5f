#include "platform/linux/foreground_program.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace molven::platform {

namespace {

constexpr std::array<int, 4> keyboardSignals = {SIGINT, SIGQUIT, SIGTSTP, SIGTTOU};
constexpr int dosInvalidFormat = 11;
constexpr int notEnoughMemoryCode = 8;

// In the child, between fork and exec: only async-signal-safe calls, as
// the parent may have other threads (the name resolver's).
[[noreturn]] void becomeProgram(const char* path, int terminalFd, int errorPipe) {
    setpgid(0, 0);
    if (terminalFd >= 0) tcsetpgrp(terminalFd, getpid());
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int s = 1; s < NSIG; ++s) sigaction(s, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Every descriptor from 3 up closes at exec; the error pipe did already.
    syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    char* const argv[] = {const_cast<char*>(path), nullptr};
    execve(path, argv, environ);
    int error = errno;
    [[maybe_unused]] ssize_t n = write(errorPipe, &error, sizeof error);
    _exit(127);
}

// The exec's errno from the pipe; 0 when the exec closed it.
int readStartError(int errorPipe) {
    int error = 0;
    ssize_t got;
    do {
        got = read(errorPipe, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace

int startErrorCode(int error) {
    switch (error) {
    case 0: return 0;
    case ENOMEM:
    case EAGAIN: return notEnoughMemoryCode;
    case ENOEXEC: return dosInvalidFormat;
    default: return error;
    }
}

ForegroundProgram::ForegroundProgram(int terminalFd)
    : terminalFd_(terminalFd >= 0 && isatty(terminalFd) ? terminalFd : -1) {}

ForegroundProgram::~ForegroundProgram() { finish(); }

void ForegroundProgram::ignoreKeyboardSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < keyboardSignals.size(); ++i) sigaction(keyboardSignals[i], &ignore, &saved_[i]);
    signalsTaken_ = true;
}

int ForegroundProgram::start(const std::string& path) {
    ignoreKeyboardSignals();
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) return startErrorCode(errno);
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(errorPipe[0]);
        close(errorPipe[1]);
        return startErrorCode(error);
    }
    if (pid == 0) becomeProgram(path.c_str(), terminalFd_, errorPipe[1]);
    close(errorPipe[1]);
    // Both sides set the group and the foreground, so that neither order
    // of the two processes leaves the program outside the foreground.
    setpgid(pid, pid);
    if (terminalFd_ >= 0) tcsetpgrp(terminalFd_, pid);
    const int error = readStartError(errorPipe[0]);
    close(errorPipe[0]);
    pid_ = pid;
    if (error != 0) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return startErrorCode(error);
    }
    // Through syscall(): the C library's header for it cannot be included
    // from C++ in every version.
    endFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0u));
    return 0;
}

bool ForegroundProgram::ended() {
    if (pid_ < 0) return true;
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (got == 0 || (got < 0 && errno == EINTR)) return false;
    if (got == pid_ && WIFSTOPPED(status)) {
        kill(-pid_, SIGCONT);
        return false;
    }
    pid_ = -1;
    return true;
}

void ForegroundProgram::finish() {
    if (endFd_ >= 0) {
        close(endFd_);
        endFd_ = -1;
    }
    if (!signalsTaken_) return;
    // SIGTTOU is still ignored here: this process is in the background
    // until the terminal is its own again.
    if (terminalFd_ >= 0) tcsetpgrp(terminalFd_, getpgrp());
    for (std::size_t i = 0; i < keyboardSignals.size(); ++i) sigaction(keyboardSignals[i], &saved_[i], nullptr);
    signalsTaken_ = false;
}

}  // namespace molven::platform
