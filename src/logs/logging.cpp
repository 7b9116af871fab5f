#include "logs/logging.h"

#include "base/blanks.h"
#include "base/fixed_text.h"
#include "base/record_layout.h"
#include "config/message_table.h"
#include "decode/spot_line.h"
#include "decode/wwv_parser.h"
#include "logs/log_rewrite.h"
#include "platform/record_file.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace molven::logs {

namespace {

using base::columns;
using base::ColumnSpan;
using base::cutTo;
using base::FixedText;
using base::RecordKind;
using Spot = base::SpotRecordLayout;
using Wwv = base::WwvRecordLayout;

// What a "DX de " or "WWV de " line gives of its calls: the spotter cut to
// 12 characters, the reporter to 9; the line's call field of 11 columns
// fills the record's DX call but its last column, which stays blank.
constexpr std::size_t longestLineSpotter = 12;
constexpr std::size_t longestLineReporter = 9;
constexpr std::size_t lineCallWidth = Spot::dxCall.width - 1;

using platform::FileError;
using platform::NotAFile;
using platform::RecordFile;

// An existing file opens for reading and writing; a missing one is created
// empty. Creation never replaces a file that exists but cannot be opened;
// a FIFO or a device under the name is no log and is not created over, but
// left to the appends, which refuse it with their notice.
bool ensureRecordFile(const std::string& path) {
    FileError error;
    if (RecordFile::open(path, RecordFile::Mode::readWrite, error).isOpen()) return true;
    if (error.found != NotAFile::none && error.found != NotAFile::folder) return true;
    return RecordFile::open(path, RecordFile::Mode::createNew, error).isOpen();
}

// COUNTRY.DAT counts as there when it opens as a regular file for reading;
// a folder, a FIFO or a device does not, and is never waited on.
bool countryFileReadable(const std::string& path) {
    FileError error;
    return RecordFile::open(path, RecordFile::Mode::read, error).isOpen();
}

// The day with a leading blank below 10, "-", the month name, "-".
FixedText dayAndMonth(const base::DateTime& clock) {
    FixedText text;
    const unsigned day = clock.day % 100u;
    text.append(day < 10 ? ' ' : static_cast<char>('0' + day / 10)).append(static_cast<char>('0' + day % 10));
    text.append('-').append(base::monthName(clock.month)).append('-');
    return text;
}

FixedText digits(unsigned value, int count) {
    FixedText text;
    for (int place = count - 1; place >= 0; --place) {
        unsigned divisor = 1;
        for (int i = 0; i < place; ++i) divisor *= 10;
        text.append(static_cast<char>('0' + (value / divisor) % 10));
    }
    return text;
}

// One value of a "WWV de " line: the text after `marker` up to the next
// "," (or the line's end), without the blanks around it, cut to `width`.
// Nodes write the values with or without blanks before them ("K= 3," and
// "K=3,"); reading to the separator gives the value in both forms.
std::string_view wwvValue(std::string_view line, std::string_view marker, std::size_t width) {
    const auto at = line.find(marker);
    if (at == std::string_view::npos) return {};
    std::string_view rest = line.substr(at + marker.size());
    return cutTo(base::trimBlanks(rest.substr(0, rest.find(','))), width);
}

// The remark of a "WWV de " line: what follows the "," after the K index
// and one blank, cut to 50 characters; empty without that ",".
std::string_view wwvRemark(std::string_view line) {
    const auto k = line.find(", K=");
    if (k == std::string_view::npos) return {};
    const auto comma = line.find(',', k + 4);
    if (comma == std::string_view::npos) return {};
    std::size_t start = comma + 1;
    if (start < line.size() && line[start] == ' ') ++start;
    return cutTo(line.substr(std::min(start, line.size())), 50);
}

// Writes `text`, cut to the span's width, into the columns of `span`.
void writeSpan(FixedText& record, ColumnSpan span, std::string_view text) {
    record.writeAt(LogRecord::textIndex(span.first), cutTo(text, span.width));
}

// Writes `value` (at most the span's width) so that it ends in the span's
// last column.
void writeRightAligned(FixedText& record, ColumnSpan span, std::string_view value) {
    assert(value.size() <= span.width);
    record.writeAt(LogRecord::textIndex(span.next()) - value.size(), value);
}

}  // namespace

Logging::Logging(const config::Settings& settings, const config::MessageTable& messages, const base::DateTime& clock)
    : settings_(settings), messages_(messages), clock_(clock) {}

base::StartResult Logging::prepareLogFiles() {
    if (!ensureRecordFile(filePath(LogFile::DxInfo))) {
        return base::FatalLine{messages_.entry(config::Message::dxInfoNotCreated)};
    }
    if (settings_.wwvOn && !ensureRecordFile(filePath(LogFile::WwvInfo))) {
        return base::FatalLine{messages_.entry(config::Message::wwvInfoNotCreated)};
    }
    countryFileOpen_ = countryFileReadable(filePath("COUNTRY.DAT"));
    return std::nullopt;
}

void Logging::recoverCutShortRewrites() {
    for (const LogFile file : {LogFile::DxInfo, LogFile::WwvInfo}) {
        std::string_view name = logFileName(file);
        name.remove_suffix(std::string_view(".DAT").size());
        if (removeCutShortRewrite(logFolder_, name)) cutShort_[static_cast<std::size_t>(file)] = true;
    }
}

std::optional<LogFile> Logging::takeCutShortNotice() {
    for (const LogFile file : {LogFile::DxInfo, LogFile::WwvInfo}) {
        if (std::exchange(cutShort_[static_cast<std::size_t>(file)], false)) return file;
    }
    return std::nullopt;
}

void Logging::logAcceptedRecord(RecordKind kind, std::string_view currentRecord, const LogRecord& frameLogRecord) {
    switch (kind) {
    case RecordKind::DxLine:
        buildSpotLogRecord(currentRecord);
        appendLogRecord(LogFile::DxInfo);
        break;
    case RecordKind::DxFrame:
        pendingLogRecord_ = frameLogRecord;
        appendLogRecord(LogFile::DxInfo);
        break;
    case RecordKind::WwvBellLine:
    case RecordKind::WwvLine:
        buildWwvLogRecord(currentRecord);
        appendLogRecord(LogFile::WwvInfo);
        break;
    case RecordKind::WwvFrame:
        pendingLogRecord_ = frameLogRecord;
        appendLogRecord(LogFile::WwvInfo);
        break;
    default: break;  // announcements are never logged
    }
}

void Logging::buildSpotLogRecord(std::string_view currentRecord) {
    std::string_view spotter;
    if (auto colon = currentRecord.find(':'); colon != std::string_view::npos && colon > 6) {
        spotter = cutTo(currentRecord.substr(6, colon - 6), longestLineSpotter);
    }
    // A long spotter moves every field after it to the right (spot_line.h).
    const decode::SpotColumns at = decode::spotColumns(currentRecord);
    FixedText frequency = columns(currentRecord, at.frequency, Spot::frequency.width);
    // A point one place right of its column moves there with the whole
    // field; the freed last place becomes a blank.
    if (frequency.view().find('.') == LogRecord::textIndex(Spot::frequencyPoint + 1)) {
        FixedText shifted;
        shifted.append(frequency.view().substr(1)).append(' ');
        frequency = shifted;
    }
    FixedText date = dayAndMonth(clock_);
    date.append(digits(clock_.year % 100u, 2).view());

    // Every field has its full width here (the line has 80 columns), so
    // each is written into its span of a blank record.
    FixedText text;
    text.blanks(Spot::closing);
    writeSpan(text, Spot::frequency, frequency.view());
    writeSpan(text, Spot::dxCall, columns(currentRecord, at.call, lineCallWidth).view());
    writeSpan(text, Spot::date, date.view());
    writeSpan(text, Spot::time, columns(currentRecord, at.time, Spot::time.width).view());
    writeSpan(text, Spot::remark, columns(currentRecord, at.remark, Spot::remark.width).view());
    // The spotter covers the end of the remark when it is long.
    text.writeAt(LogRecord::textIndex(Spot::spotterOpening(spotter.size())), "<");
    writeSpan(text, Spot::spotter(spotter.size()), spotter);
    text.writeAt(LogRecord::textIndex(Spot::closing), ">");
    pendingLogRecord_.setText(text.view());
}

void Logging::buildWwvLogRecord(std::string_view currentRecord) {
    const auto open = currentRecord.find('<');
    std::string_view reporter;
    FixedText hour;
    if (open != std::string_view::npos) {
        if (open > 8) reporter = cutTo(currentRecord.substr(7, open - 8), longestLineReporter);
        hour = columns(currentRecord, open + 2, Wwv::hour.width);
    }
    // The values are read up to their separators, not at fixed places:
    // nodes write "SFI=70, A=5, K=3," as well as "SFI= 70, A= 5, K= 3,", and
    // fixed places would cut values and the remark's first letter.
    const std::string_view flux = wwvValue(currentRecord, " SFI=", Wwv::flux.width);
    const std::string_view aIndex = wwvValue(currentRecord, ", A=", Wwv::aIndex.width);
    const std::string_view kIndex = wwvValue(currentRecord, ", K=", 1);
    const std::string_view remark = wwvRemark(currentRecord);
    FixedText date = dayAndMonth(clock_);
    date.append(digits(clock_.year, 4).view());

    // Here too every field has a fixed width, so each is written into its
    // span of a blank record.
    FixedText text;
    text.blanks(Wwv::closing);
    writeSpan(text, Wwv::date, date.view());
    writeSpan(text, Wwv::hour, hour.view());
    writeRightAligned(text, Wwv::flux, flux);
    writeRightAligned(text, Wwv::aIndex, aIndex);
    writeRightAligned(text, Wwv::kIndex, kIndex);
    writeSpan(text, Wwv::tail, decode::wwvTailField(remark, reporter).view());
    pendingLogRecord_.setText(text.view());
}

bool Logging::appendLogRecord(LogFile file) { return appendLogRecord(file, pendingLogRecord_); }

bool Logging::appendLogRecord(LogFile file, const LogRecord& record) {
    // Looked up by name for each record (the file kept open in between),
    // so that a log renamed or removed outside the program is seen at
    // once; one write of 80 bytes after the last whole record, undone on a
    // failure.
    const auto bytes = record.toBytes();
    FileError error;
    const bool ok = appenders_[static_cast<std::size_t>(file)].append(filePath(file), bytes, error);
    noteAppendResult(file, ok, error);
    return ok;
}

void Logging::noteAppendResult(LogFile file, bool ok, const FileError& error) {
    bool& failing = failing_[static_cast<std::size_t>(file)];
    if (ok) {
        failing = false;
        return;
    }
    ++failedAppends_;
    if (!failing) notice_ = AppendFailure{file, filePath(file), platform::errorText(error)};
    failing = true;
}

std::optional<AppendFailure> Logging::takeAppendFailureNotice() {
    auto notice = std::move(notice_);
    notice_.reset();
    return notice;
}

}  // namespace molven::logs
