// The search reads COUNTRY.DAT through a small line reader over a record
// file: blocks of 4096 bytes at increasing offsets, each line cut to its
// first 80 characters as it is taken, so that neither a long line nor a
// large file is ever held in memory.
#include "country/country_file.h"

#include "base/decimal_number.h"

#include "platform/record_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace molven::country {

namespace {

using platform::FileError;
using platform::RecordFile;

class LineReader {
public:
    explicit LineReader(const RecordFile& file) : file_(file) {}

    // The next line without its line end, cut to 80 characters; nothing at
    // the end of the file or when a read failed (then `error()` is set).
    std::optional<std::string> nextLine();
    // Whether no byte follows the last line taken (false after a failure).
    bool atEnd();
    FileError error() const { return error_; }

private:
    bool fill();

    static constexpr std::size_t blockSize = 4096;
    const RecordFile& file_;
    std::uint64_t offset_ = 0;
    std::array<std::uint8_t, blockSize> block_{};
    std::size_t next_ = 0;
    std::size_t size_ = 0;
    FileError error_;
};

// Reads the next block; false at the end of the file or on a failure.
bool LineReader::fill() {
    if (error_) return false;
    const auto count = file_.readAt(offset_, block_, error_);
    if (!count || *count == 0) return false;
    offset_ += *count;
    next_ = 0;
    size_ = *count;
    return true;
}

std::optional<std::string> LineReader::nextLine() {
    std::string line;
    std::size_t length = 0;  // of the whole line, kept or not
    bool ended = false;
    bool any = false;
    while (!ended && (next_ < size_ || fill())) {
        any = true;
        const auto* start = block_.data() + next_;
        const auto* stop = block_.data() + size_;
        const auto* lineEnd = std::find(start, stop, std::uint8_t{'\n'});
        const auto piece = static_cast<std::size_t>(lineEnd - start);
        // One character more than is kept, to recognise the CR of a CR LF.
        const std::size_t room = countryLineLength + 1 - std::min(line.size(), countryLineLength + 1);
        line.append(reinterpret_cast<const char*>(start), std::min(piece, room));
        length += piece;
        ended = lineEnd != stop;
        next_ += piece + (ended ? 1 : 0);
    }
    if (error_ || !any) return std::nullopt;
    if (length == line.size() && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > countryLineLength) line.resize(countryLineLength);
    return line;
}

bool LineReader::atEnd() { return next_ >= size_ && !fill() && !error_; }

bool isPrefixLine(std::string_view line) { return !line.empty() && line.front() == '#'; }

// Takes the text up to the first blank off the front of `rest`, with that
// blank and every blank after it.
std::string_view takeField(std::string_view& rest) {
    const auto blank = rest.find(' ');
    const auto field = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    return field;
}

std::string_view withoutPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

template <typename Number>
bool readNumber(std::string_view text, Number& value) {
    text = withoutPlus(text);
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

bool readDecimal(std::string_view text, double& value) {
    const auto number = base::decimalNumber(text);
    if (number) value = *number;
    return number.has_value();
}

bool notANumber(DataLineFault field, DataLineFault& fault) {
    fault = field;
    return false;
}

CountrySearch failure(CountrySearch::Status status, std::string reason) {
    CountrySearch search;
    search.status = status;
    search.reason = std::move(reason);
    return search;
}

// The end of the lines read: the file ended (not found) or a read failed.
CountrySearch endOfLines(const LineReader& reader) {
    if (reader.error()) return failure(CountrySearch::Status::fileFailure, platform::errorText(reader.error()));
    return {};
}

}  // namespace

bool readDataLine(std::string_view line, CountryEntry& entry, DataLineFault& fault) {
    std::array<std::string_view, 7> fields;
    std::string_view rest = line;
    for (std::size_t k = 0; k + 1 < fields.size(); ++k) fields[k] = takeField(rest);
    fields[6] = rest.substr(0, rest.find_last_not_of(' ') + 1);
    if (fields[6].empty()) {
        fault = DataLineFault::fewerThanSevenFields;
        return false;
    }
    CountryEntry read;
    read.name = std::string(fields[1].substr(0, countryNameLength));
    if (!readNumber(fields[2], read.ituZone)) return notANumber(DataLineFault::ituZone, fault);
    if (!readNumber(fields[3], read.wazZone)) return notANumber(DataLineFault::wazZone, fault);
    if (!readDecimal(fields[4], read.timeOffset)) return notANumber(DataLineFault::timeOffset, fault);
    if (!readDecimal(fields[5], read.latitude)) return notANumber(DataLineFault::latitude, fault);
    if (!readDecimal(fields[6], read.longitude)) return notANumber(DataLineFault::longitude, fault);
    entry = std::move(read);
    return true;
}

CountrySearch searchCountryFile(const std::string& path, std::string_view prefix) {
    FileError error;
    const RecordFile file = RecordFile::open(path, RecordFile::Mode::read, error);
    if (error) return failure(CountrySearch::Status::fileFailure, platform::errorText(error));
    LineReader reader(file);
    const std::string key = "#" + std::string(prefix) + "#";
    std::optional<std::string> line;
    do {
        line = reader.nextLine();
        if (!line) return endOfLines(reader);
    } while (!isPrefixLine(*line) || line->find(key) == std::string::npos);
    if (reader.atEnd()) return {};
    while (isPrefixLine(*line)) {
        line = reader.nextLine();
        if (!line) return endOfLines(reader);
    }
    CountrySearch search;
    if (!readDataLine(*line, search.entry, search.fault)) {
        search.status = CountrySearch::Status::badDataLine;
        return search;
    }
    search.status = CountrySearch::Status::found;
    return search;
}

}  // namespace molven::country
