#include "logs/logging.h"

#include "base/fixed_text.h"
#include "config/message_table.h"
#include "decode/spot_line.h"
#include "decode/wwv_parser.h"
#include "platform/record_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace molven::logs {

namespace {

using base::columns;
using base::cutTo;
using base::FixedText;
using base::RecordKind;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::string& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }

// An existing file opens for reading and writing; a missing one is created
// empty. Creation never replaces a file that exists but cannot be opened.
bool ensureRecordFile(const std::string& path) {
    if (openFile(path, "r+b")) return true;
    return static_cast<bool>(openFile(path, "wxb"));
}

// COUNTRY.DAT opens as a text file. A folder of that name opens on Linux
// but has no text to read, so it counts as missing.
bool countryFileReadable(const std::string& path) {
    std::error_code ignored;
    return !std::filesystem::is_directory(path, ignored) && static_cast<bool>(openFile(path, "rb"));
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

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One value of a "WWV de " line: the text after `marker` up to the next
// "," (or the line's end), without the blanks around it, cut to `width`.
// Nodes write the values with or without blanks before them ("K= 3," and
// "K=3,"); reading to the separator gives the value in both forms.
std::string_view wwvValue(std::string_view line, std::string_view marker, std::size_t width) {
    const auto at = line.find(marker);
    if (at == std::string_view::npos) return {};
    std::string_view rest = line.substr(at + marker.size());
    return cutTo(trimmed(rest.substr(0, rest.find(','))), width);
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

long rightAlignment(std::string_view value) { return 3 - static_cast<long>(value.size()); }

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
        spotter = cutTo(currentRecord.substr(6, colon - 6), 12);
    }
    // A long spotter moves every field after it to the right (spot_line.h).
    const decode::SpotColumns at = decode::spotColumns(currentRecord);
    FixedText frequency = columns(currentRecord, at.frequency, 11);
    // A point in the 9th place moves to the 8th with the whole field; the
    // freed last place becomes a blank.
    if (frequency.view().find('.') == 8) {
        FixedText shifted;
        shifted.append(frequency.view().substr(1)).append(' ');
        frequency = shifted;
    }
    const FixedText call = columns(currentRecord, at.call, 11);
    const FixedText remark = columns(currentRecord, at.remark, 31);
    const FixedText time = columns(currentRecord, at.time, 5);

    FixedText tail;
    tail.blanks(39).append('>');
    tail.writeAt(0, remark.view());
    tail.writeAt(38 - spotter.size(), "<");
    tail.writeAt(39 - spotter.size(), spotter);

    FixedText text;
    text.append(frequency.view()).append(call.view()).append(' ').append(dayAndMonth(clock_).view());
    text.append(digits(clock_.year % 100u, 2).view()).append(' ').append(time.view()).append(' ');
    text.append(tail.view());
    pendingLogRecord_.setText(text.view());
}

void Logging::buildWwvLogRecord(std::string_view currentRecord) {
    const auto open = currentRecord.find('<');
    std::string_view reporter;
    FixedText hour;
    if (open != std::string_view::npos) {
        if (open > 8) reporter = cutTo(currentRecord.substr(7, open - 8), 9);
        hour = columns(currentRecord, open + 2, 2);
    } else {
        hour.blanks(2);
    }
    // The values are read up to their separators, not at fixed places:
    // nodes write "SFI=70, A=5, K=3," as well as "SFI= 70, A= 5, K= 3,", and
    // fixed places would cut values and the remark's first letter.
    const std::string_view flux = wwvValue(currentRecord, " SFI=", 3);
    const std::string_view aIndex = wwvValue(currentRecord, ", A=", 3);
    std::string_view kIndex = wwvValue(currentRecord, ", K=", 1);
    if (kIndex.empty()) kIndex = " ";
    const std::string_view remark = wwvRemark(currentRecord);

    FixedText text;
    text.append(' ').append(dayAndMonth(clock_).view()).append(digits(clock_.year, 4).view());
    text.append("  ").append(hour.view()).append("   ");
    text.blanks(rightAlignment(flux)).append(flux).append(' ').blanks(rightAlignment(aIndex)).append(aIndex);
    text.append("   ").append(kIndex).append("  ").append(decode::wwvTailField(remark, reporter).view());
    pendingLogRecord_.setText(text.view());
}

bool Logging::appendLogRecord(LogFile file) { return appendLogRecord(file, pendingLogRecord_); }

bool Logging::appendLogRecord(LogFile file, const LogRecord& record) {
    // Opened by name for each record, so that a log renamed or removed
    // outside the program is seen at once; one write of 80 bytes after the
    // last whole record, undone on a failure.
    const auto bytes = record.toBytes();
    platform::FileError error;
    const bool ok = platform::appendWholeRecord(filePath(file), bytes, error);
    noteAppendResult(file, ok);
    return ok;
}

void Logging::noteAppendResult(LogFile file, bool ok) {
    bool& failing = failing_[static_cast<std::size_t>(file)];
    if (ok) {
        failing = false;
        return;
    }
    ++failedAppends_;
    if (!failing) notice_ = AppendFailure{file, filePath(file)};
    failing = true;
}

std::optional<AppendFailure> Logging::takeAppendFailureNotice() {
    auto notice = std::move(notice_);
    notice_.reset();
    return notice;
}

}  // namespace molven::logs
