#include "logs/log_view.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <limits>
#include <span>
#include <utility>

namespace molven::logs {

namespace {

using platform::FileError;
using platform::FileIdentity;
using platform::RecordFile;

constexpr std::uint64_t recordBytes = LogRecord::size;
// Records kept in the cache before the page (and after it, when the log
// goes on that far).
constexpr std::int32_t cacheMargin = 2 * pageRowCount;
constexpr std::int32_t lastSlot = static_cast<std::int32_t>(pageCacheSlots) - 1;
static_assert(pageCacheSlots == 2 * cacheMargin + pageRowCount);

// The counters are 32-bit; the page arithmetic adds a few pages to them.
constexpr std::uint64_t maxRecordCount = std::numeric_limits<std::int32_t>::max() - pageCacheSlots;

LogRecord blankRecord() {
    LogRecord record;
    record.setText(std::string(LogRecord::textCapacity, ' '));
    return record;
}

LogRecord recordAt(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, LogRecord::size> one{};
    std::copy_n(bytes.begin(), one.size(), one.begin());
    return LogRecord::fromBytes(one);
}

}  // namespace

std::string_view LogFailure::fileName() const {
    const std::string_view full(path);
    const auto slash = full.rfind('/');
    return slash == std::string_view::npos ? full : full.substr(slash + 1);
}

LogView::LogView(std::string folder, std::string name, RecordFile log, FileIdentity identity, std::int32_t recordCount)
    : folder_(std::move(folder)),
      browserName_(std::move(name)),
      log_(std::move(log)),
      identity_(identity),
      position_(BrowserPosition::opening(recordCount)),
      cacheStart_(recordCount) {
    pageCache_.fill(blankRecord());
}

std::optional<LogView> LogView::openLogView(const std::string& folder, std::string_view name, LogFailure& failure) {
    std::string browserName(name.substr(0, std::min(name.size(), browserNameLength)));
    const std::string path = folder + "/" + browserName + ".DAT";
    FileError error;
    RecordFile log = RecordFile::open(path, RecordFile::Mode::read, error);
    std::optional<std::uint64_t> size;
    std::optional<FileIdentity> identity;
    if (log.isOpen()) size = log.size(error);
    if (size) identity = log.identity(error);
    if (identity && *size / recordBytes > maxRecordCount) error = FileError{EFBIG};
    if (!identity || error) {
        failure = LogFailure{LogStep::open, path, error};
        return std::nullopt;
    }
    const auto count = static_cast<std::int32_t>(*size / recordBytes);
    return LogView(folder, std::move(browserName), std::move(log), *identity, count);
}

std::string LogView::filePath(std::string_view extension) const {
    return folder_ + "/" + browserName_ + std::string(extension);
}

LogFailure LogView::failure(LogStep step, FileError error) const { return LogFailure{step, filePath(".DAT"), error}; }

bool LogView::pageInCache() const {
    const std::int32_t top = position_.topIndex;
    return top >= cacheStart_ && top + pageRowCount - 1 <= cacheStart_ + lastSlot;
}

std::optional<LogFailure> LogView::preparePage() {
    std::optional<LogFailure> failed;
    if (!cacheLoaded_ || position_.topIndex == -1 || !pageInCache()) failed = loadPageCache();
    position_.fitSelectedRow();
    return failed;
}

// The cache starts 46 records before the page; near the start of the log
// at record 0, near its end so that it ends one slot past the last record.
std::optional<LogFailure> LogView::loadPageCache() {
    std::int32_t& top = position_.topIndex;
    const std::int32_t count = position_.recordCount;
    if (top == -1) {
        top = 0;
        cacheStart_ = 0;
    } else if (top < cacheMargin) {
        cacheStart_ = 0;
    } else if (top + pageRowCount + cacheMargin > count) {
        cacheStart_ = count - lastSlot;
    } else {
        cacheStart_ = top - cacheMargin;
    }
    cacheStart_ = std::max(cacheStart_, 0);
    cacheLoaded_ = true;

    std::array<std::uint8_t, pageCacheSlots * LogRecord::size> bytes{};
    FileError error;
    const auto read = log_.readAt(static_cast<std::uint64_t>(cacheStart_) * recordBytes, bytes, error);
    const std::size_t whole = read ? std::min<std::size_t>(*read / recordBytes, pageCacheSlots) : 0;
    for (std::size_t slot = 0; slot < whole; ++slot) {
        pageCache_[slot] = recordAt(std::span(bytes).subspan(slot * recordBytes));
    }
    blankSlotsFrom(whole);
    cachedCount_ = static_cast<std::int32_t>(whole);
    if (!read) return failure(LogStep::read, error);
    return std::nullopt;
}

void LogView::blankSlotsFrom(std::size_t slot) {
    const LogRecord blank = blankRecord();
    std::fill(pageCache_.begin() + static_cast<std::ptrdiff_t>(slot), pageCache_.end(), blank);
}

const LogRecord& LogView::pageRecord(int row) const {
    const std::int32_t slot = position_.topIndex - cacheStart_ + row - 1;
    assert(row >= 1 && row <= pageRowCount && slot >= 0 && slot <= lastSlot);
    return pageCache_[static_cast<std::size_t>(slot)];
}

std::string LogView::positionDisplay() const {
    if (position_.recordCount == 0) return positionText(0, 0);
    const std::int32_t first = position_.topIndex + 1;
    const std::int32_t last = position_.recordCount >= pageRowCount ? position_.topIndex + pageRowCount : cachedCount_;
    return positionText(first, last);
}

std::optional<LogRecord> LogView::readRecord(std::int32_t index, LogFailure& failed) const {
    assert(index >= 0);
    std::array<std::uint8_t, LogRecord::size> bytes{};
    FileError error;
    const auto read = log_.readAt(static_cast<std::uint64_t>(index) * recordBytes, bytes, error);
    // A log cut shorter since it was opened no longer holds the record.
    if (read && *read != bytes.size()) error = FileError{ENODATA};
    if (!read || error) {
        failed = failure(LogStep::read, error);
        return std::nullopt;
    }
    return LogRecord::fromBytes(bytes);
}

// The bytes the record had are read just before the write, through the
// same file, so that a write that fails half way can put back exactly the
// part that reached the file; that needs no more room on the disk than the
// record already takes.
std::optional<LogFailure> LogView::writeRecord(std::int32_t index, const LogRecord& record) {
    assert(index >= 0 && index < position_.recordCount);
    FileError error;
    RecordFile file = RecordFile::open(filePath(".DAT"), RecordFile::Mode::readWrite, error);
    if (!file.isOpen()) return failure(LogStep::open, error);
    const auto identity = file.identity(error);
    if (!identity) return failure(LogStep::open, error);
    // Another file under the log's name: the browsed log is gone.
    if (*identity != identity_) return failure(LogStep::open, FileError{ENOENT});

    const std::uint64_t offset = static_cast<std::uint64_t>(index) * recordBytes;
    std::array<std::uint8_t, LogRecord::size> before{};
    const auto read = file.readAt(offset, before, error);
    if (read && *read != before.size()) error = FileError{ENODATA};
    if (!read || error) return failure(LogStep::read, error);

    const auto bytes = record.toBytes();
    std::size_t written = 0;
    if (!file.writeAt(offset, bytes, written, error)) {
        FileError ignored;
        if (written > 0) file.writeAt(offset, std::span(before).first(written), ignored);
        return failure(LogStep::write, error);
    }
    // Only network file systems report a failure here; the record may then
    // have reached the file or not, and the cache keeps the old one.
    if (!file.close(error)) return failure(LogStep::write, error);

    if (index >= cacheStart_ && index < cacheStart_ + cachedCount_) {
        pageCache_[static_cast<std::size_t>(index - cacheStart_)] = record;
    }
    return std::nullopt;
}

void LogView::adoptRewrittenLog(RecordFile log, FileIdentity identity, std::int32_t recordCount) {
    log_ = std::move(log);
    identity_ = identity;
    position_.recordCount = recordCount;
    position_.topIndex = 0;
    cacheLoaded_ = false;
}

}  // namespace molven::logs
