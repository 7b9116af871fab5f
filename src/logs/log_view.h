// The file side of the log browser: one log opened for browsing, the page
// cache around the visible page, the browser's position in it, and the
// write of one record that EDIT and MARK make.
//
// A log is NAME.DAT in the log folder (NAME "DXINFO" or "WWVINFO"), a plain
// sequence of 80-byte LogRecords, oldest first; its record count is its
// size divided by 80 (a part of a record at the end is not counted), so
// opening a log reads nothing but its size.
//
// The page cache holds 115 consecutive records from `cacheStart`: 46 before
// the page, the page of 23 and 46 after it, so that moving within two pages
// of a load reads nothing. One positioned read fills it; slots past the end
// of the log hold 79 blanks. `preparePage` is the file side of every redraw:
// it reloads the cache when the page would leave it and fits the highlight
// to a short log; `pageRecord` then gives the record of each page row.
//
// The view holds its log open for reading while the browser runs. A record
// write opens the log anew by its name, so that a log removed, replaced or
// made read-only since the browser opened it is refused with the system's
// reason rather than written into a file no name reaches; the write is one
// positioned write of 80 bytes, and the bytes of a write that fails half
// way are put back, so that the record stays as it was in the file and in
// the cache.
//
// Every failure is a LogFailure: the file, the step, the system's error.
#pragma once

#include "logs/log_position.h"
#include "logs/logging.h"
#include "platform/record_file.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace molven::logs {

inline constexpr std::size_t pageCacheSlots = 115;
// A log name ("DXINFO", "WWVINFO") is cut to this many characters.
inline constexpr std::size_t browserNameLength = 8;

// What a failed file step was doing.
enum class LogStep : std::uint8_t {
    open,     // opening the log for browsing or for a record write
    read,     // reading records
    write,    // writing records
    backup,   // renaming NAME.DAT to NAME.BAK
    create,   // creating the new log NAME.TMP
    sync,     // flushing a file or the folder to the disk
    replace,  // renaming the new log NAME.TMP over NAME.DAT
    restore,  // putting the old log back under its name after a failed rewrite
};

struct LogFailure {
    LogStep step = LogStep::open;
    std::string path;  // the file concerned, with its folder
    platform::FileError error;

    // The file's name without its folder ("DXINFO.BAK").
    std::string_view fileName() const;
    // The system's words for the error ("No space left on device").
    std::string reason() const { return platform::errorText(error); }
    bool operator==(const LogFailure&) const = default;
};

class LogRewrite;

class LogView {
public:
    // Opens `folder`/NAME.DAT for browsing, NAME being `name` cut to 8
    // characters, at the newest page. A log that is missing, cannot be read
    // or is no plain file gives nothing and `failure`.
    static std::optional<LogView> openLogView(const std::string& folder, std::string_view name, LogFailure& failure);

    const std::string& browserName() const { return browserName_; }
    const std::string& folder() const { return folder_; }
    // The full name of NAME + `extension` (".DAT", ".BAK") in the folder.
    std::string filePath(std::string_view extension) const;
    bool isOpen() const { return log_.isOpen(); }

    const BrowserPosition& position() const { return position_; }
    std::int32_t recordCount() const { return position_.recordCount; }
    std::int32_t topIndex() const { return position_.topIndex; }
    int selectedRow() const { return position_.selectedRow; }
    std::int32_t selectedIndex() const { return position_.selectedIndex(); }

    // The moves of the browser's keys and clicks (see log_position.h); true
    // when the page must be redrawn.
    bool moveUp() { return position_.moveUp(); }
    bool moveDown() { return position_.moveDown(); }
    bool movePgUp() { return position_.movePgUp(); }
    bool movePgDn() { return position_.movePgDn(); }
    bool moveHome() { return position_.moveHome(); }
    bool moveEnd() { return position_.moveEnd(); }
    bool clickPageRow(int row) { return position_.clickPageRow(row); }

    // Before drawing a page: loads the cache when the page is not all in it
    // (and at the first display), then fits the highlight to a short log.
    // On a failed read the page shows blanks.
    std::optional<LogFailure> preparePage();
    // Fills the cache around `topIndex` with one positioned read.
    std::optional<LogFailure> loadPageCache();
    // The record on page row `row` (1 to 23), after preparePage.
    const LogRecord& pageRecord(int row) const;
    // How many records the last load read.
    std::int32_t cachedCount() const { return cachedCount_; }
    std::int32_t cacheStart() const { return cacheStart_; }
    // The position display for the page, after preparePage: the first and
    // the last record shown, from 1. An empty log has the empty-log notice
    // instead.
    std::string positionDisplay() const;

    // Reads record `index` as the file holds it now (EDIT and MARK start
    // from that, not from the cache).
    std::optional<LogRecord> readRecord(std::int32_t index, LogFailure& failure) const;
    // Writes `record` at `index` in one positioned write of 80 bytes and
    // puts it in the cache. On failure the file and the cache keep the
    // record as it was.
    std::optional<LogFailure> writeRecord(std::int32_t index, const LogRecord& record);

    // Closes the log (leaving the browser).
    void close() { log_ = platform::RecordFile(); }

private:
    friend class LogRewrite;

    LogView(std::string folder, std::string name, platform::RecordFile log, platform::FileIdentity identity,
            std::int32_t recordCount);
    LogFailure failure(LogStep step, platform::FileError error) const;
    // After a rewrite: `log` is the new NAME.DAT of `recordCount` records,
    // shown from its first page; the highlight keeps its row.
    void adoptRewrittenLog(platform::RecordFile log, platform::FileIdentity identity, std::int32_t recordCount);
    bool pageInCache() const;
    void blankSlotsFrom(std::size_t slot);

    std::string folder_;
    std::string browserName_;
    platform::RecordFile log_;
    platform::FileIdentity identity_;
    BrowserPosition position_;
    std::array<LogRecord, pageCacheSlots> pageCache_{};
    std::int32_t cacheStart_ = 0;
    std::int32_t cachedCount_ = 0;
    bool cacheLoaded_ = false;
};

}  // namespace molven::logs
