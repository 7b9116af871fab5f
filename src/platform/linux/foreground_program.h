// A program run in the terminal's foreground, as a shell runs a job.
//
// `start` forks. The child takes a process group of its own, makes it the
// terminal's foreground group, puts every signal back to its default with
// nothing blocked, and executes the program with an empty command line
// (only argv[0], the path as given). A failed exec is told back through a
// pipe that a successful exec closes, so the start's own error is known.
//
// While the program runs this process ignores SIGINT, SIGQUIT and SIGTSTP
// (the keyboard's signals belong to the program) and SIGTTOU (so that it
// can take the terminal back from the background); `finish` takes the
// terminal back into this process's group and puts the four signals back
// as they were. Descriptors of this process (links, the sound device) are
// not passed on to the program.
//
// The error codes are the errno of the start, with two exceptions, because
// the logic reads 8 as "not enough memory": a lack of memory or of
// processes (ENOMEM, EAGAIN) is 8, and a file of no known format (ENOEXEC,
// itself 8 on Linux) is 11, the code DOS gives such a file.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <string>

namespace molven::platform {

// The code the platform reports for a start that failed with `error`.
int startErrorCode(int error);

class ForegroundProgram {
public:
    // `terminalFd`: the terminal handed over; -1 (or not a terminal) for none.
    explicit ForegroundProgram(int terminalFd);
    ~ForegroundProgram();
    ForegroundProgram(const ForegroundProgram&) = delete;
    ForegroundProgram& operator=(const ForegroundProgram&) = delete;

    // Starts the program; 0 when it runs, else the start's error code.
    int start(const std::string& path);
    // A descriptor that becomes readable when the program has ended; -1
    // when there is none (the caller then looks again after a while).
    int endFd() const { return endFd_; }
    // True once the program has ended (it is then reaped). A program that
    // was stopped is continued: nobody else could continue it.
    bool ended();
    // The terminal and the signals back. Safe to call more than once.
    void finish();

private:
    void ignoreKeyboardSignals();

    int terminalFd_;
    pid_t pid_ = -1;
    int endFd_ = -1;
    bool signalsTaken_ = false;
    struct sigaction saved_[4] = {};
};

}  // namespace molven::platform
