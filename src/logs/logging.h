// The log files DXINFO.DAT and WWVINFO.DAT and the step that follows the
// acceptance of every record: bell, log append, history, printer.
//
// A log file is a plain sequence of 80-byte LogRecords, oldest first, with
// no header: record n starts at byte 80 n. A record is a length byte (0 to
// 79) and 79 text bytes, text column k being byte k; bytes after the text
// mean nothing (this writer fills them with blanks), and every reader takes
// a length above 79 as 79.
//
// Spot records (79 characters): frequency with its "." in column 8 (1-11),
// call (12-23), date dd-Mon-yy (24-32), time (34-38), remark then
// "<" spotter ">" with ">" in column 79. WWV records: blank, date
// dd-Mon-yyyy (2-12), hour (15-16), flux (20-22), A (24-26), K, remark then
// "<" reporter ">".
//
// Each append opens the file, writes one whole record and closes it, so an
// accepted record is on disk when processAcceptedRecord returns. An append
// that fails (file gone, not writable, disk full) leaves the file as it was
// and raises a notice for the operator; the program goes on.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "core/fatal.h"
#include "decode/records.h"
#include "platform/platform.h"
#include "ui/status_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace molven::logs {

struct LogRecord {
    static constexpr std::size_t textCapacity = 79;
    static constexpr std::size_t size = 80;

    std::uint8_t length = 0;
    std::array<char, textCapacity> chars{};

    // Stores `text` cut to 79 characters; the unused bytes become blanks.
    void setText(std::string_view text);
    // The text, a length byte above 79 read as 79.
    std::string_view text() const { return {chars.data(), std::min<std::size_t>(length, textCapacity)}; }

    std::array<std::uint8_t, size> toBytes() const;
    static LogRecord fromBytes(const std::array<std::uint8_t, size>& bytes);
};
static_assert(sizeof(LogRecord) == LogRecord::size);

enum class LogFile : std::uint8_t { DxInfo, WwvInfo };

constexpr std::string_view logFileName(LogFile file) {
    return file == LogFile::DxInfo ? "DXINFO.DAT" : "WWVINFO.DAT";
}

// What the operator is told, once, when appends to a log start failing.
struct AppendFailure {
    LogFile file;
    std::string path;
    bool operator==(const AppendFailure&) const = default;
};

class Logging {
public:
    // Prints one accepted display line; the printer module fills it in.
    using PrintLine = std::function<void(std::string_view)>;

    Logging(platform::Platform& platform, const config::Settings& settings, const config::MessageTable& messages,
            const ui::ClockFields& clockFields, bool& printerOn);

    // The folder of the log files and of COUNTRY.DAT; empty when DISK is off.
    void setLogFolder(std::string folder) { logFolder_ = std::move(folder); }
    const std::string& logFolder() const { return logFolder_; }
    std::string filePath(std::string_view name) const { return logFolder_ + "/" + std::string(name); }
    std::string filePath(LogFile file) const { return filePath(logFileName(file)); }

    // Makes sure DXINFO.DAT (and WWVINFO.DAT with WWV on) exist, creating
    // them empty; a log that cannot be created is fatal (entries 40, 42).
    // Records whether COUNTRY.DAT can be opened.
    core::StartResult prepareLogFiles();
    bool countryFileOpen() const { return countryFileOpen_; }

    // Bell, log append by kind, history push, print: in this order.
    void processAcceptedRecord(decode::RecordKind kind, const std::string& currentRecord,
                               decode::RecentRecords& recentRecords);

    LogRecord& pendingLogRecord() { return pendingLogRecord_; }
    const LogRecord& pendingLogRecord() const { return pendingLogRecord_; }
    // From an 80-character "DX de " line, the date from the clock.
    void buildSpotLogRecord(std::string_view currentRecord);
    // From an 80-character "WWV de " line, the date from the clock.
    void buildWwvLogRecord(std::string_view currentRecord);
    // Writes pendingLogRecord after the last whole record of the file. On
    // failure the file keeps its old size and false is returned.
    bool appendLogRecord(LogFile file);

    // The failure to show in a notice box, once: it is raised when appends
    // to a file start failing and cleared when taken; while the file keeps
    // failing no new notice is raised, after a good append the next failure
    // raises one again.
    std::optional<AppendFailure> takeAppendFailureNotice();
    // Appends that failed since start-up (for the operator's notice).
    int failedAppendCount() const { return failedAppends_; }

    void setPrintLine(PrintLine printLine) { printLine_ = std::move(printLine); }

private:
    void noteAppendResult(LogFile file, bool ok);
    void printRecord(std::string_view record);

    platform::Platform& platform_;
    const config::Settings& settings_;
    const config::MessageTable& messages_;
    const ui::ClockFields& clockFields_;
    bool& printerOn_;
    std::string logFolder_;
    bool countryFileOpen_ = false;
    LogRecord pendingLogRecord_;
    std::array<bool, 2> failing_{};
    std::optional<AppendFailure> notice_;
    int failedAppends_ = 0;
    PrintLine printLine_;
};

}  // namespace molven::logs
