#include "platform/linux/printer.h"

#include "platform/linux/child_process.h"

#include "platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace molven::platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto writeLimit = std::chrono::seconds(1);
// A device whose poll says "writable" while its write says "busy" is asked
// again after this pause, not at once.
constexpr int busyPauseMs = 10;

// A reader that has gone (a command that ended, a FIFO closed) turns a
// write into SIGPIPE, which would end the program. The signal is held back
// for the write and taken if the write raised it; the write then fails
// with EPIPE like any other failed write.
ssize_t writeHoldingSigpipe(int fd, std::uint8_t c) {
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t n = write(fd, &c, 1);
    const int error = errno;
    if (n < 0 && error == EPIPE) {
        const timespec none{};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return n;
}

// A missing path is created as a file, except under /dev, where a missing
// device must not turn into a file.
bool mayCreate(const std::string& path) { return !path.starts_with("/dev/"); }

}  // namespace

Printer::~Printer() {
    endJob();
    collectFinished();
}

void Printer::beginJob() {
    endJob();
    collectFinished();
    commandEnd_.reset();
    if (binding_.kind == PrinterBinding::Kind::path) openPath();
    if (binding_.kind == PrinterBinding::Kind::command) startCommand();
}

void Printer::endJob() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (command_ > 0 && waitpid(command_, nullptr, WNOHANG) == 0) finishing_.push_back(command_);
    command_ = -1;
}

std::uint8_t Printer::status() {
    collectFinished();
    if (fd_ < 0) return printerIoError;
    if (binding_.kind == PrinterBinding::Kind::command && !commandRunning()) return printerIoError;
    return printerReady;
}

std::uint8_t Printer::print(std::uint8_t c) {
    if (fd_ < 0) return printerIoError;
    const auto deadline = Clock::now() + writeLimit;
    for (bool saidWritable = false;;) {
        if (writeHoldingSigpipe(fd_, c) == 1) return printerAccepted;
        if (errno == EINTR) continue;
        if (errno == EPIPE) {
            // A command that closed its input is ending or has ended: how,
            // is what the operator is told.
            if (command_ > 0 && commandEnded(startWatchMs)) command_ = -1;
            return printerIoError;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) return printerIoError;
        if (saidWritable) poll(nullptr, 0, busyPauseMs);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return printerTimeOut;
        saidWritable = waitWritable(static_cast<int>(left));
        if (!saidWritable && Clock::now() >= deadline) return printerTimeOut;
    }
}

// The open never waits (O_NONBLOCK: a FIFO without a reader, a device
// that is busy). What opens must be something that takes lines: a regular
// file, whose writes then block as a file's do, or a character device or a
// FIFO, whose writes stay non-blocking and are given a deadline. A block
// device (a disk) is refused: lines written onto it would destroy what it
// holds.
void Printer::openPath() {
    int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    if (mayCreate(binding_.path)) flags |= O_CREAT;
    fd_ = open(binding_.path.c_str(), flags, 0666);
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0) {
        endJob();
        return;
    }
    if (S_ISREG(info.st_mode)) {
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    } else if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        endJob();
    }
}

void Printer::startCommand() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    const int readEnd = ends[0];
    const int writeEnd = ends[1];
    fcntl(writeEnd, F_SETFL, fcntl(writeEnd, F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readEnd, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int errorFd = openErrorFile();
    if (errorFd >= 0) posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);

    std::vector<char*> arguments;
    for (std::string& word : binding_.command) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    const pid_t pid = spawnInOwnGroup(arguments.data(), actions);
    posix_spawn_file_actions_destroy(&actions);
    close(readEnd);
    if (errorFd >= 0) close(errorFd);
    if (pid < 0) {
        close(writeEnd);
        return;
    }
    command_ = pid;
    if (commandEnded(startWatchMs)) {
        command_ = -1;
        close(writeEnd);
        return;
    }
    fd_ = writeEnd;
}

bool Printer::commandRunning() {
    if (command_ <= 0) return false;
    if (!commandEnded(0)) return true;
    command_ = -1;
    return false;
}

bool Printer::commandEnded(int waitMs) {
    constexpr int stepMs = 5;
    for (int waited = 0;; waited += stepMs) {
        int how = 0;
        const pid_t ended = waitpid(command_, &how, WNOHANG);
        if (ended == command_) {
            if (WIFSIGNALED(how)) commandEnd_ = PrinterCommandEnd{PrinterCommandEnd::Kind::signalled, WTERMSIG(how)};
            else commandEnd_ = PrinterCommandEnd{PrinterCommandEnd::Kind::exited, WEXITSTATUS(how)};
            return true;
        }
        // Not a child of ours any more (collected elsewhere): ended, how unknown.
        if (ended < 0 && errno != EINTR) return true;
        if (waited >= waitMs) return false;
        poll(nullptr, 0, stepMs);
    }
}

// The file must be a regular file: a FIFO or a device in its place is
// refused (opened without blocking), and /dev/null takes the text instead.
int Printer::openErrorFile() const {
    if (!binding_.errorFile.empty()) {
        const int fd =
            open(binding_.errorFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
        struct stat about {};
        if (fd >= 0 && fstat(fd, &about) == 0 && S_ISREG(about.st_mode)) return fd;
        if (fd >= 0) close(fd);
    }
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

bool Printer::waitWritable(int timeoutMs) const {
    pollfd p{fd_, POLLOUT, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

void Printer::collectFinished() {
    std::erase_if(finishing_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace molven::platform
