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
// hang-up are not its business), default signal handling, /dev/null as
// output, so that what a spooler says cannot scribble over the screen, and
// the binding's error file (PRINTER.ERR in the start folder for the
// program) for its standard error, appended to, so that the operator can
// read why it failed. The start watches the command for `startWatchMs`: one
// that ends within it (a word it cannot take) is not ready, and how it
// ended is kept, as it is for one that ends later while its job is open.
// A command whose job has ended is not waited for: it is collected at the
// next request.
#pragma once

#include "platform/linux/command_line.h"
#include "platform/platform.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace molven::platform {

// The program's file for what a printer command writes to standard error.
inline constexpr std::string_view printerErrorFile = "PRINTER.ERR";
// How long a started command is watched for ending at once.
inline constexpr int startWatchMs = 100;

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
    // How the current job's command ended, once it has (while its job is open).
    std::optional<PrinterCommandEnd> commandEnd() const { return commandEnd_; }

private:
    void openPath();
    void startCommand();
    bool commandRunning();
    // Whether the command has ended, keeping how; waits up to `waitMs` for it.
    bool commandEnded(int waitMs);
    // The error file opened for appending, or /dev/null; -1 when neither opens.
    int openErrorFile() const;
    // Waits at most `timeout` milliseconds until the output takes a byte.
    bool waitWritable(int timeoutMs) const;
    // Collects commands of earlier jobs that have ended.
    void collectFinished();

    PrinterBinding binding_;
    int fd_ = -1;                   // the open device or file, or the command's input
    pid_t command_ = -1;            // the running command of the current job
    std::vector<pid_t> finishing_;  // commands of ended jobs, not yet collected
    std::optional<PrinterCommandEnd> commandEnd_;
};

}  // namespace molven::platform
