// The printer the operator named with --printer, behind the two requests
// of the PC's printer service (status, print one character) and the start
// and end of a print job.
//
// A device or file is opened for appending when a job begins and closed
// when it ends. A command is started when a job begins, with the printed
// characters on its standard input, and its input is closed when the job
// ends, so that each switch-on is one print job for a spooler such as lp.
//
// Status: ready (90h) while the device or file is open or the command is
// running; a character is accepted (10h) when it has been written. A write
// that fails is an I/O error (08h), one that could not be made within a
// second a time-out (01h). Without a printer, or when it cannot be opened
// or started, the status is an I/O error.
//
// The command is started with posix_spawnp from its words, never through
// a shell. It gets a process group of its own (the terminal's keys and
// hang-up are not its business), default signal handling, and /dev/null as
// output, so that what a spooler says cannot scribble over the screen. It
// is not waited for: a finished one is collected at the next request.
#pragma once

#include "platform/linux/command_line.h"

#include <sys/types.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace molven::platform {

class Printer {
public:
    Printer() = default;
    explicit Printer(PrinterBinding binding) : binding_(std::move(binding)) {}
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // The printer from now on; a job still open is ended first.
    void bind(PrinterBinding binding) {
        endJob();
        binding_ = std::move(binding);
    }

    void beginJob();
    void endJob();
    std::uint8_t status();
    std::uint8_t print(std::uint8_t c);

private:
    void openPath();
    void startCommand();
    bool commandRunning();
    // Waits at most `timeout` milliseconds until the output takes a byte.
    bool waitWritable(int timeoutMs) const;
    // Collects commands of earlier jobs that have ended.
    void collectFinished();

    PrinterBinding binding_;
    int fd_ = -1;                   // the open device or file, or the command's input
    pid_t command_ = -1;            // the running command of the current job
    std::vector<pid_t> finishing_;  // commands of ended jobs, not yet collected
};

}  // namespace molven::platform
