// The log files DXINFO.DAT and WWVINFO.DAT: making sure they exist at
// start-up, and the log record of every accepted spot and WWV report.
//
// The record format is base::LogRecord, its columns those of the spot and
// WWV layouts of base/record_layout.h: a spot record of 79 characters ends
// in "<" spotter ">", a WWV record built from a "WWV de " line has 78.
//
// Each append opens the file, writes one whole record and closes it, so an
// accepted record is on disk when its append returns. An append that fails
// (file gone, not writable, disk full) leaves the file as it was and raises
// a notice for the operator; the program goes on.
#pragma once

#include "base/date_time.h"
#include "base/log_record.h"
#include "base/records.h"
#include "base/start_result.h"
#include "config/configuration.h"
#include "config/message_table.h"
#include "platform/record_file.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace molven::logs {

using base::LogRecord;

enum class LogFile : std::uint8_t { DxInfo, WwvInfo };

constexpr std::string_view logFileName(LogFile file) { return file == LogFile::DxInfo ? "DXINFO.DAT" : "WWVINFO.DAT"; }

// What the operator is told, once, when appends to a log start failing.
struct AppendFailure {
    LogFile file;
    std::string path;
    // Why, in the operator's words ("a device, not a file").
    std::string reason;
    bool operator==(const AppendFailure&) const = default;
};

class Logging {
public:
    // `clock` is the date the status line last read; records built from
    // user-format lines carry it.
    Logging(const config::Settings& settings, const config::MessageTable& messages, const base::DateTime& clock);

    // The folder of the log files and of COUNTRY.DAT; empty when DISK is off.
    void setLogFolder(std::string folder) { logFolder_ = std::move(folder); }
    const std::string& logFolder() const { return logFolder_; }
    std::string filePath(std::string_view name) const { return logFolder_ + "/" + std::string(name); }
    std::string filePath(LogFile file) const { return filePath(logFileName(file)); }

    // Makes sure DXINFO.DAT (and WWVINFO.DAT with WWV on) exist, creating
    // them empty; a log that cannot be created is fatal. A name that holds
    // something else than a file (a FIFO, a device) is left alone: every
    // append to it fails with the notice that says so. Records whether
    // COUNTRY.DAT can be opened. Nothing here can block on a FIFO or a
    // device.
    base::StartResult prepareLogFiles();
    bool countryFileOpen() const { return countryFileOpen_; }
    // At start-up, before prepareLogFiles: puts each log whose PURGE or
    // TRIM was cut short (a kill, a power cut) back as it was before the
    // command, and raises a notice for it.
    void recoverCutShortRewrites();
    // A log put back so, once for each: its notice is shown once.
    std::optional<LogFile> takeCutShortNotice();

    // The log step of an accepted record, by kind: a spot goes to
    // DXINFO.DAT, a WWV report to WWVINFO.DAT, an announcement nowhere. A
    // user-format line's record is built from `currentRecord`; a frame's
    // record is the one its parser made (`frameLogRecord`).
    void logAcceptedRecord(base::RecordKind kind, std::string_view currentRecord, const LogRecord& frameLogRecord);

    const LogRecord& pendingLogRecord() const { return pendingLogRecord_; }
    // From an 80-character "DX de " line, the date from the clock.
    void buildSpotLogRecord(std::string_view currentRecord);
    // From an 80-character "WWV de " line, the date from the clock.
    void buildWwvLogRecord(std::string_view currentRecord);
    // Writes pendingLogRecord (or `record`) after the last whole record of
    // the file. On failure the file keeps its old size and false is
    // returned.
    bool appendLogRecord(LogFile file);
    bool appendLogRecord(LogFile file, const LogRecord& record);

    // The failure to show in a notice box, once: it is raised when appends
    // to a file start failing and cleared when taken; while the file keeps
    // failing no new notice is raised, after a good append the next failure
    // raises one again.
    std::optional<AppendFailure> takeAppendFailureNotice();
    // Appends that failed since start-up (for the operator's notice).
    int failedAppendCount() const { return failedAppends_; }

private:
    void noteAppendResult(LogFile file, bool ok, const platform::FileError& error);

    const config::Settings& settings_;
    const config::MessageTable& messages_;
    const base::DateTime& clock_;
    std::string logFolder_;
    bool countryFileOpen_ = false;
    LogRecord pendingLogRecord_;
    std::array<bool, 2> failing_{};
    std::array<bool, 2> cutShort_{};
    std::array<platform::RecordAppender, 2> appenders_;
    std::optional<AppendFailure> notice_;
    int failedAppends_ = 0;
};

}  // namespace molven::logs
