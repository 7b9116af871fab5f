// SHOW/DX over the spot log DXINFO.DAT: how a spot record matches in each
// of the four search modes, and the cursor that reads the log from its
// newest record backwards and yields the matches a page of 23 at a time.
//
// A record is matched by the fields of the spot record's layout
// (base/record_layout.h), its columns counted from 1: the band's label in
// the frequency's first four columns, the DX call, the remark, and the
// "<" spotter ">" that closes the record.
//
// The cursor holds one `searchBlock` of at most 100 consecutive records,
// read with one positioned read into the block in file order (oldest
// first), so slot 1 of the block, its newest record, is its last element.
// Records are matched where they lie; only a match is copied, into
// `resultPage`. A block is read only when the page being filled needs the
// records before the ones already examined. The search runs one way, from
// the newest record to record 0.
//
// A log that cannot be opened or read is a `SearchFailure` naming the file
// and the reason; the cursor then has nothing more to search.
#pragma once

#include "base/log_record.h"
#include "platform/record_file.h"
#include "watch/alert_rules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace molven::search {

// The spot log's record, read straight from the file into a block.
using LogRecord = base::LogRecord;
static_assert(std::is_trivially_copyable_v<LogRecord> && std::is_standard_layout_v<LogRecord>);
static_assert(alignof(LogRecord) == 1 && offsetof(LogRecord, chars) == 1);

enum class SearchMode : std::uint8_t {
    callSign = 1,   // F4: the DX call begins with the pattern (or holds it, with "*")
    band = 2,       // F5: the frequency lies in the typed band
    remark = 3,     // F6: the remark holds the pattern, in any case
    spotter = 4,    // F7: the spotter between the record's last "<" and its ">" holds the pattern
    watchList = 5,  // F8: the spot is one that alerts (WATCH.TXT, the operator's own call)
};

// The band values the operator may type in mode 2, and the label that
// columns 1-4 of a spot record (the frequency's thousands of kHz,
// right-aligned) then hold. Row n of the table is band index n + 1.
inline constexpr std::size_t bandCount = 27;
inline constexpr std::array<double, bandCount> bandValues = {1.8, 3.5, 7,   10,  14,  18,  21,  24,  28,
                                                             29,  50,  51,  52,  53,  144, 145, 430, 431,
                                                             432, 433, 434, 435, 436, 437, 438, 439, 1296};
inline constexpr std::array<std::string_view, bandCount> bandLabels = {
    "   1", "   3", "   7", "  10", "  14", "  18", "  21", "  24", "  28", "  29", "  50", "  51", "  52", "  53",
    " 144", " 145", " 430", " 431", " 432", " 433", " 434", " 435", " 436", " 437", " 438", " 439", "1296"};

// The band index (1 to 27) of the first band whose value equals `typed`
// read as the one decimal number of the system ("14" and "14.0" alike, "14." is no number); nothing when no band
// has that value. A text that is not a number counts as 0, which no band has.
std::optional<std::uint8_t> bandIndexFor(std::string_view typed);

// What one search looks for.
struct SearchQuery {
    static constexpr std::size_t patternCapacity = 13;

    SearchMode mode = SearchMode::callSign;
    std::string searchPattern;   // upper case in modes 1, 3 and 4
    bool wildcard = false;       // mode 1: a "*" was typed before or after the pattern
    std::uint8_t bandIndex = 0;  // mode 2: 1 to 27; 0 matches nothing
    // Mode 5: the rules a record's spot is held against; none matches nothing.
    const watch::AlertRules* alerts = nullptr;
};

// The query of mode 5: every record whose spot `alerts` alerts for.
SearchQuery watchQuery(const watch::AlertRules& alerts);

// The query for the text the operator typed: in mode 1 one "*" at the
// text's start, or else at its end, is taken off and sets `wildcard` (a "*"
// anywhere else stays part of the pattern); in mode 2 the band index.
SearchQuery makeQuery(SearchMode mode, std::string_view typed);

// Whether the record text `record` matches. The pattern must begin in the
// mode's columns: column 12 (mode 1), 11 to 22 (mode 1 with wildcard), 40 to
// 70 with those columns read in upper case (mode 3), 70 or later (mode 4);
// in mode 2 columns 1-4 equal the band's label; in mode 5 the record's
// spot (its frequency, DX call, remark and spotter) alerts. Mode 4 also
// matches a pattern anywhere in the spotter, the text between the record's
// last "<" and the ">" after it, so that a spotter of 10 characters or
// more, which begins left of column 70, is found. An empty pattern matches
// nothing in modes 1, 3 and 4.
bool recordMatches(const SearchQuery& query, std::string_view record);

// Why a search could not go on: the file, and the system's words, or
// that the file became shorter while it was read (`shortened`, no reason).
struct SearchFailure {
    std::string path;
    std::string reason;
    bool shortened = false;
    bool operator==(const SearchFailure&) const = default;

    // The file's name without its folder, for the operator's notice.
    std::string_view fileName() const;
};

// The matches of one page, newest first, as they are listed: each line is
// the record's text (at most 79 characters), unchanged.
class ResultPage {
public:
    static constexpr std::size_t capacity = 23;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == capacity; }
    // Line `row`, 1 to size(), of the page.
    std::string_view line(std::size_t row) const;

    void clear() { count_ = 0; }
    void add(const LogRecord& record);

private:
    std::array<LogRecord, capacity> records_{};
    std::size_t count_ = 0;
};

class SearchCursor {
public:
    static constexpr std::int64_t blockCapacity = 100;

    // Opens the spot log at `path` for reading and takes its number of
    // whole records (bytes after the last whole record are not a record).
    std::optional<SearchFailure> openLog(const std::string& path);
    bool isOpen() const { return file_.isOpen(); }
    std::int64_t recordCount() const { return recordCount_; }

    // Starts a search for `query` at the newest record: the first block is
    // loaded and no page has been searched yet.
    std::optional<SearchFailure> beginSearch(SearchQuery query);
    // Searches on from where the last page stopped until `resultPage` holds
    // 23 matches or the log is exhausted. On a failure the page keeps the
    // matches found before it.
    std::optional<SearchFailure> searchPage();
    const ResultPage& resultPage() const { return resultPage_; }
    // Pages searched since beginSearch, from 1.
    int pageNumber() const { return pageNumber_; }
    // Every record down to record 0 has been examined (or a failure ended
    // the search): a further page would find nothing.
    bool exhausted() const { return lastBlock_ && blockPosition_ == blockSize_; }

    // Reads the block of records ending at record `index` (0 to
    // recordCount - 1): records index - 99 to index, or 0 to index when
    // index is below 99, in one positioned read.
    std::optional<SearchFailure> loadSearchBlock(std::int64_t index);
    std::int64_t blockSize() const { return blockSize_; }
    // Slot `slot` of the block, 1 (record `index`, the newest) to blockSize.
    const LogRecord& blockSlot(std::int64_t slot) const;

    void closeLog();

private:
    SearchFailure failure(std::string reason);
    std::optional<SearchFailure> readFailure(std::string reason);

    platform::RecordFile file_;
    std::string path_;
    std::int64_t recordCount_ = 0;
    SearchQuery query_;
    std::array<LogRecord, blockCapacity> searchBlock_{};
    std::int64_t blockSize_ = 0;
    std::int64_t blockPosition_ = 0;  // slots of the block examined so far
    std::int64_t nextIndex_ = -1;     // newest record of the block last loaded
    bool lastBlock_ = true;
    ResultPage resultPage_;
    int pageNumber_ = 0;
};

}  // namespace molven::search
