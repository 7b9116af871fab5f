#include "search/spot_search.h"

#include "base/ascii.h"
#include "base/decimal_number.h"
#include "base/record_layout.h"
#include "watch/spot_fields.h"

#include <cassert>
#include <charconv>
#include <span>
#include <utility>

namespace molven::search {

namespace {

using base::ColumnSpan;
using base::upperAscii;
using Spot = base::SpotRecordLayout;

// Where a pattern may begin, by mode. A wildcard call pattern begins in
// the call's 12 columns counted from the column before the call, 11 to 22.
// A spotter pattern begins from the remark's last column, where the "<" of
// an 8-character spotter stands, to the closing ">".
constexpr ColumnSpan wildcardStarts{Spot::dxCall.first - 1, Spot::dxCall.width};
constexpr ColumnSpan spotterStarts{Spot::remark.last(), Spot::closing - Spot::remark.last() + 1};
static_assert(Spot::spotterOpening(8) == spotterStarts.first);


std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = upperAscii(c);
    return upper;
}

// A decimal number as typed; 0 for a text that is not one.
double typedNumber(std::string_view typed) { return base::decimalNumber(typed).value_or(0); }

// The pattern begins somewhere in the columns of `starts`. Every place in
// those columns counts, not only the leftmost place the pattern occurs in
// the whole record: a remark or a spotter is found although the same text
// occurs earlier, in the frequency or in the DX call.
bool beginsInColumns(std::string_view record, std::string_view pattern, ColumnSpan starts) {
    const auto at = record.find(pattern, LogRecord::textIndex(starts.first));
    return at != std::string_view::npos && at <= LogRecord::textIndex(starts.last());
}

// Mode 3: the remark's columns are read in upper case, later columns as
// they stand, so a pattern that begins in the remark may run on past it.
bool remarkHolds(std::string_view record, std::string_view pattern) {
    const std::size_t first = LogRecord::textIndex(Spot::remark.first);
    const std::size_t end = LogRecord::textIndex(Spot::remark.next());
    const auto charAt = [&](std::size_t i) { return i < end ? upperAscii(record[i]) : record[i]; };
    for (std::size_t at = first; at < end && at + pattern.size() <= record.size(); ++at) {
        std::size_t k = 0;
        while (k < pattern.size() && charAt(at + k) == pattern[k]) ++k;
        if (k == pattern.size()) return true;
    }
    return false;
}

// Mode 4: the spotter is the text after the record's last "<" up to the
// ">" after it, wherever a long spotter makes it begin. The columns from
// 70 still count too, as they always did.
bool spotterHolds(std::string_view record, std::string_view pattern) {
    if (beginsInColumns(record, pattern, spotterStarts)) return true;
    const auto open = record.rfind('<');
    if (open == std::string_view::npos) return false;
    const auto close = record.find('>', open + 1);
    if (close == std::string_view::npos) return false;
    return record.substr(open + 1, close - open - 1).find(pattern) != std::string_view::npos;
}

bool bandMatches(std::uint8_t bandIndex, std::string_view record) {
    if (bandIndex < 1 || bandIndex > bandCount || record.size() < Spot::bandLabel.last()) return false;
    return base::spanText(record, Spot::bandLabel) == bandLabels[bandIndex - 1u];
}

bool callMatches(const SearchQuery& query, std::string_view record) {
    if (query.wildcard) return beginsInColumns(record, query.searchPattern, wildcardStarts);
    const std::size_t call = LogRecord::textIndex(Spot::dxCall.first);
    return record.size() >= call && record.substr(call).starts_with(query.searchPattern);
}

std::string_view fileNameOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::uint8_t> bandIndexFor(std::string_view typed) {
    const double value = typedNumber(typed);
    for (std::size_t row = 0; row < bandCount; ++row) {
        if (bandValues[row] == value) return static_cast<std::uint8_t>(row + 1);
    }
    return std::nullopt;
}

SearchQuery makeQuery(SearchMode mode, std::string_view typed) {
    SearchQuery query;
    query.mode = mode;
    std::string_view pattern = typed.substr(0, std::min(typed.size(), SearchQuery::patternCapacity));
    if (mode == SearchMode::callSign) {
        const auto star = pattern.find('*');
        if (star == 0) {
            pattern.remove_prefix(1);
            query.wildcard = true;
        } else if (star != std::string_view::npos && star + 1 == pattern.size()) {
            pattern.remove_suffix(1);
            query.wildcard = true;
        }
    }
    query.searchPattern = mode == SearchMode::band ? std::string(pattern) : upperCase(pattern);
    if (mode == SearchMode::band) query.bandIndex = bandIndexFor(pattern).value_or(0);
    return query;
}

SearchQuery watchQuery(const watch::AlertRules& alerts) {
    SearchQuery query;
    query.mode = SearchMode::watchList;
    query.alerts = &alerts;
    return query;
}

bool recordMatches(const SearchQuery& query, std::string_view record) {
    if (query.mode == SearchMode::band) return bandMatches(query.bandIndex, record);
    if (query.mode == SearchMode::watchList) {
        return query.alerts != nullptr &&
               query.alerts->alertFor(watch::spotFieldsOfLogRecord(record)) != watch::AlertReason::none;
    }
    if (query.searchPattern.empty()) return false;
    switch (query.mode) {
    case SearchMode::callSign: return callMatches(query, record);
    case SearchMode::remark: return remarkHolds(record, query.searchPattern);
    case SearchMode::spotter: return spotterHolds(record, query.searchPattern);
    case SearchMode::band:
    case SearchMode::watchList: break;
    }
    return false;
}

std::string_view SearchFailure::fileName() const { return fileNameOf(path); }

std::string_view ResultPage::line(std::size_t row) const {
    assert(row >= 1 && row <= count_);
    return records_[row - 1].text();
}

void ResultPage::add(const LogRecord& record) {
    assert(count_ < capacity);
    records_[count_++] = record;
}

std::optional<SearchFailure> SearchCursor::openLog(const std::string& path) {
    closeLog();
    path_ = path;
    platform::FileError error;
    file_ = platform::RecordFile::open(path, platform::RecordFile::Mode::read, error);
    if (!file_.isOpen()) return failure(platform::errorText(error));
    const auto bytes = file_.size(error);
    if (!bytes) {
        SearchFailure failed = failure(platform::errorText(error));
        closeLog();
        return failed;
    }
    recordCount_ = static_cast<std::int64_t>(*bytes / LogRecord::size);
    return std::nullopt;
}

std::optional<SearchFailure> SearchCursor::beginSearch(SearchQuery query) {
    assert(file_.isOpen());
    query_ = std::move(query);
    resultPage_.clear();
    pageNumber_ = 0;
    blockSize_ = blockPosition_ = 0;
    lastBlock_ = true;
    if (recordCount_ == 0) return std::nullopt;
    return loadSearchBlock(recordCount_ - 1);
}

std::optional<SearchFailure> SearchCursor::searchPage() {
    resultPage_.clear();
    ++pageNumber_;
    while (!resultPage_.full() && !exhausted()) {
        if (blockPosition_ == blockSize_) {
            if (auto failed = loadSearchBlock(nextIndex_ - blockCapacity)) return failed;
        }
        ++blockPosition_;
        const LogRecord& record = blockSlot(blockPosition_);
        if (recordMatches(query_, record.text())) resultPage_.add(record);
    }
    return std::nullopt;
}

std::optional<SearchFailure> SearchCursor::loadSearchBlock(std::int64_t index) {
    assert(index >= 0 && index < recordCount_);
    const std::int64_t first = index >= blockCapacity - 1 ? index - (blockCapacity - 1) : 0;
    const auto count = static_cast<std::size_t>(index - first + 1);
    // The block's records lie one after the other in memory exactly as in
    // the file (80 bytes each, no padding), so one read fills them all.
    const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(searchBlock_.data()), count * LogRecord::size);
    platform::FileError error;
    const auto read = file_.readAt(static_cast<std::uint64_t>(first) * LogRecord::size, bytes, error);
    if (!read) return readFailure(platform::errorText(error));
    if (*read != bytes.size()) {
        auto shortened = readFailure({});
        shortened->shortened = true;
        return shortened;
    }
    nextIndex_ = index;
    blockSize_ = static_cast<std::int64_t>(count);
    blockPosition_ = 0;
    lastBlock_ = index < blockCapacity;
    return std::nullopt;
}

const LogRecord& SearchCursor::blockSlot(std::int64_t slot) const {
    assert(slot >= 1 && slot <= blockSize_);
    return searchBlock_[static_cast<std::size_t>(blockSize_ - slot)];
}

void SearchCursor::closeLog() {
    platform::FileError ignored;  // nothing was written; a failed close loses nothing
    if (file_.isOpen()) file_.close(ignored);
    recordCount_ = 0;
    blockSize_ = blockPosition_ = 0;
    lastBlock_ = true;
}

SearchFailure SearchCursor::failure(std::string reason) { return SearchFailure{path_, std::move(reason)}; }

// A failed read ends the search: nothing more is examined.
std::optional<SearchFailure> SearchCursor::readFailure(std::string reason) {
    blockSize_ = blockPosition_ = 0;
    lastBlock_ = true;
    return failure(std::move(reason));
}

}  // namespace molven::search
