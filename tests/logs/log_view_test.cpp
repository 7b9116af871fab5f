/*
 * Tests LogView on real log files in a temporary folder, comparing what it shows with what is on
 * disk. The fixture writes a log of generated records, opens it and prepares the first page, so a
 * test starts from a loaded cache. After a move the tests call preparePage before they read the
 * page. Edits go through readRecord, a change to the copy and writeRecord, and are checked in the
 * file and on the page. A second fixture builds on the first and spoils the file between opening
 * and writing.
 */
#include "logs/log_view.h"

#include "logs/log_edit.h"
#include "logs/log_test_files.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>

namespace molven::logs {
namespace {

namespace fs = std::filesystem;
using testing::storedBytes;
using testing::TempFolder;
using testing::testLog;
using testing::testRecordText;

const std::string blankText(79, ' ');

class LogViewTest : public ::testing::Test {
protected:
    // Replaces DXINFO.DAT, so a test can call it again for a log of another size. The bytes stay
    // in log_ for comparison after the view has changed the file.
    LogView open(std::int32_t count, const testing::MarkRule& marked = {}) {
        log_ = testLog(count, marked);
        folder_.write("DXINFO.DAT", log_);
        LogFailure failure;
        auto view = LogView::openLogView(folder_.path(), "DXINFO", failure);
        if (!view) ADD_FAILURE() << failure.path << ": " << failure.reason();
        EXPECT_FALSE(view->preparePage());
        return std::move(*view);
    }
    // Reads from disk each time, so it sees what reached the file and not the view's cache. The 80
    // bytes begin with the length byte, so text column n is at index n: column 69 is [69] here but
    // chars[68] in a LogRecord.
    std::string record(std::int32_t index) const { return folder_.read("DXINFO.DAT").substr(index * 80u, 80); }
    // The page shows, row by row, the records from topIndex on and blanks
    // past the end of the log.
    static void expectPageMatchesLog(const LogView& view) {
        // Fits unmarked, unedited logs only, since the expected text is generated anew. The ASSERT
        // leaves this function alone; a caller that must stop too wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        for (int row = 1; row <= pageRowCount; ++row) {
            const std::int32_t index = view.topIndex() + row - 1;
            const std::string expected = index < view.recordCount() ? testRecordText(index) : blankText;
            ASSERT_EQ(view.pageRecord(row).text(), expected) << "row " << row;
        }
    }

    TempFolder folder_;
    std::string log_;
};

TEST_F(LogViewTest, OpensAtTheNewestPage) {
    struct Case {
        std::int32_t count;
        std::int32_t top;
        int row;
        const char* display;
    };
    // A page has 23 rows. With 24 records the top index is 24 - 23 = 1, displayed as 2 because the
    // display counts from 1. A full page selects row 13, its middle; a log of 5 records selects
    // its last one.
    const Case cases[] = {
        {5, 0, 5, "    1 -     5"},    {23, 0, 13, "    1 -    23"},     {24, 1, 13, "    2 -    24"},
        {46, 23, 13, "   24 -    46"}, {1000, 977, 13, "  978 -  1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const LogView view = open(c.count);
        EXPECT_EQ(view.recordCount(), c.count);
        EXPECT_EQ(view.topIndex(), c.top);
        EXPECT_EQ(view.selectedRow(), c.row);
        EXPECT_EQ(view.positionDisplay(), c.display);
        expectPageMatchesLog(view);
    }
}

TEST_F(LogViewTest, TheRecordCountComesFromTheSizeAndAPartRecordIsNotCounted) {
    // 7 * 80 + 30 = 590 bytes: seven whole records and a rest that must not show up in row 8.
    folder_.write("WWVINFO.DAT", testLog(7) + std::string(30, 'x'));
    LogFailure failure;
    auto view = LogView::openLogView(folder_.path(), "WWVINFO", failure);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->recordCount(), 7);
    EXPECT_EQ(view->browserName(), "WWVINFO");
    EXPECT_EQ(view->filePath(".BAK"), folder_.file("WWVINFO.BAK"));
    ASSERT_FALSE(view->preparePage());
    EXPECT_EQ(view->cachedCount(), 7);
    EXPECT_EQ(view->pageRecord(8).text(), blankText);
}

TEST_F(LogViewTest, ANameIsCutToEightCharacters) {
    folder_.write("LONGNAME.DAT", testLog(1));
    LogFailure failure;
    auto view = LogView::openLogView(folder_.path(), "LONGNAMEXYZ", failure);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->browserName(), "LONGNAME");
}

TEST_F(LogViewTest, ALogThatCannotBeReadDoesNotOpen) {
    // A folder and a link to a device both exist under a log's name, but neither may pass for a
    // log; each gives an error code of its own.
    fs::create_directory(folder_.file("DXINFO.DAT"));
    fs::create_symlink("/dev/full", folder_.file("WWVINFO.DAT"));
    struct Case {
        const char* name;
        const char* file;
        int error;
    };
    for (const Case c : {Case{"MISSING", "MISSING.DAT", ENOENT}, Case{"DXINFO", "DXINFO.DAT", EISDIR},
                         Case{"WWVINFO", "WWVINFO.DAT", EINVAL}}) {
        SCOPED_TRACE(c.name);
        LogFailure failure;
        EXPECT_FALSE(LogView::openLogView(folder_.path(), c.name, failure));
        EXPECT_EQ(failure.step, LogStep::open);
        EXPECT_EQ(failure.fileName(), c.file);
        EXPECT_EQ(failure.path, folder_.file(c.file));
        EXPECT_EQ(failure.error.code, c.error);
        EXPECT_FALSE(failure.reason().empty());
    }
}

// Walks a log with every move and click and checks each page against the
// file; the cache is reloaded only when the page would leave it.
TEST_F(LogViewTest, EveryPageShowsTheLogAndStaysInsideTheCache) {
    for (std::int32_t count : {5, 23, 24, 46, 1000}) {
        SCOPED_TRACE(count);
        LogView view = open(count);
        // Seeded with the record count, so a failing walk can be repeated.
        std::mt19937 random(static_cast<unsigned>(count));
        for (int step = 0; step < 2000; ++step) {
            const std::int32_t cacheStart = view.cacheStart();
            switch (random() % 7) {
            case 0: view.moveUp(); break;
            case 1: view.moveDown(); break;
            case 2: view.movePgUp(); break;
            case 3: view.movePgDn(); break;
            case 4: view.moveHome(); break;
            case 5: view.moveEnd(); break;
            default: view.clickPageRow(1 + static_cast<int>(random() % 23)); break;
            }
            // Taken after the move but before preparePage: the page's 23 records must lie in the
            // 115 slots from the old cacheStart. If they do, a changed cacheStart means a needless
            // read.
            const bool fits = view.topIndex() >= cacheStart && view.topIndex() + 22 <= cacheStart + 114;
            ASSERT_FALSE(view.preparePage());
            if (fits) {
                ASSERT_EQ(view.cacheStart(), cacheStart) << "reloaded without need";
            }
            ASSERT_NO_FATAL_FAILURE(expectPageMatchesLog(view));
            ASSERT_LE(view.cachedCount(), 115);
        }
    }
}

TEST_F(LogViewTest, TwoPagesEitherWayOfACentredLoadNeedNoRead) {
    LogView view = open(1000);
    view.moveHome();
    ASSERT_FALSE(view.preparePage());
    // Down until a reload centres the cache on the page.
    while (view.cacheStart() == 0) {
        view.moveDown();
        ASSERT_FALSE(view.preparePage());
    }
    const std::int32_t centredTop = view.topIndex();
    const std::int32_t cacheStart = view.cacheStart();
    // 115 slots are five pages of 23: a centred load has two pages, 46 records, before the shown
    // page and two after it.
    EXPECT_EQ(cacheStart, centredTop - 46);
    using Move = bool (LogView::*)();
    for (Move move : {&LogView::movePgDn, &LogView::movePgUp}) {
        for (int page = 1; page <= 3; ++page) {
            (view.*move)();
            ASSERT_FALSE(view.preparePage());
            // Two pages stay in the cache, the third leaves it.
            EXPECT_EQ(view.cacheStart() == cacheStart, page < 3) << "page " << page;
            expectPageMatchesLog(view);
        }
        // Back to the centred page, the cache centred on it again.
        while (view.topIndex() != centredTop) {
            const bool ok = view.topIndex() > centredTop ? view.moveUp() : view.moveDown();
            ASSERT_TRUE(ok && !view.preparePage());
        }
        // The walk back may end in a cache loaded on the way, which holds the page but is not
        // centred on it. preparePage would keep that one, so the load is forced to give the next
        // direction the same room.
        view.loadPageCache();
        ASSERT_EQ(view.cacheStart(), cacheStart);
    }
}

TEST_F(LogViewTest, TheCacheNearTheEndLeavesItsLastSlotBlank) {
    LogView view = open(1000);
    // Centred on top index 977 the cache would start at 931 and run past the end. It starts at 886
    // instead: records 886 to 999 fill slots 0 to 113 and slot 114 stays blank.
    EXPECT_EQ(view.cacheStart(), 1000 - 114);
    EXPECT_EQ(view.cachedCount(), 114);
}

// EDIT writes the edit copy back: the typed columns change in the file and
// on the page, every other byte and record and the file's size stay.
TEST_F(LogViewTest, EditWritesTheTypedColumnsBack) {
    struct Case {
        const char* name;
        bool fromEnd;        // End before typing, else from column 1
        std::size_t length;  // of the edited record's text
        const char* typed;
    };
    // In column 79 each character replaces the one before; beyond the
    // text's length the typed byte is in the file but not in the text.
    const Case cases[] = {
        {"from column 1", false, 79, "XYZ"},
        {"in column 79", true, 79, "PQ"},
        {"beyond the text's length", true, 78, "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogView view = open(46);
        const std::int32_t index = view.selectedIndex();
        LogFailure failure;
        auto read = view.readRecord(index, failure);
        ASSERT_TRUE(read);
        // Stores the case's length before the edit, so that the record typed into and the bytes in
        // before already carry it.
        read->length = static_cast<std::uint8_t>(c.length);
        ASSERT_FALSE(view.writeRecord(index, *read));
        const std::string before = record(index);

        OvertypeEditor editor(*read);
        if (c.fromEnd) editor.end();
        for (const char* t = c.typed; *t != 0; ++t) editor.typeCharacter(static_cast<std::uint8_t>(*t));
        ASSERT_FALSE(view.writeRecord(index, editor.copy()));

        std::string expected = before;
        const std::string_view typed(c.typed);
        // After End each typed character lands in column 79, so of PQ only the Q remains. Index 0
        // is the length byte, so typing from column 1 replaces from index 1.
        if (c.fromEnd) {
            expected[79] = typed.back();
        } else {
            expected.replace(1, typed.size(), typed);
        }
        EXPECT_EQ(record(index), expected);
        EXPECT_EQ(static_cast<std::size_t>(record(index)[0]), c.length);
        EXPECT_EQ(view.pageRecord(view.selectedRow()).text(), expected.substr(1, c.length));
        EXPECT_EQ(fs::file_size(folder_.file("DXINFO.DAT")), log_.size());
        EXPECT_EQ(folder_.read("DXINFO.DAT").substr(0, index * 80u), log_.substr(0, index * 80u));
        EXPECT_EQ(folder_.read("DXINFO.DAT").substr((index + 1) * 80u), log_.substr((index + 1) * 80u));
    }
}

TEST_F(LogViewTest, MarkThenUnmarkLeavesABlankInColumn69) {
    LogView view = open(5);
    const std::int32_t index = view.selectedIndex();
    LogFailure failure;
    for (char expected : {'^', ' '}) {
        SCOPED_TRACE(expected);
        // Read anew in each pass: the second toggle must start from the mark that the first one
        // wrote.
        auto copy = view.readRecord(index, failure);
        ASSERT_TRUE(copy);
        ASSERT_FALSE(view.writeRecord(index, toggledMark(*copy)));
        EXPECT_EQ(record(index)[69], expected);
        EXPECT_EQ(view.pageRecord(view.selectedRow()).chars[68], expected);
        EXPECT_EQ(isMarked(view.pageRecord(view.selectedRow())), expected == '^');
    }
    // Column 69 held a letter before the mark; it is a blank now.
    std::string expected = testRecordText(index);
    expected[68] = ' ';
    EXPECT_EQ(record(index), storedBytes(expected));
}

// Each way a record write can fail leaves the record as it was, in the file
// and on the page.
class RecordWriteFailure : public LogViewTest {
protected:
    // Leaves an open view with a loaded page and a changed copy not yet written, so that each test
    // can spoil the file in between.
    void SetUp() override {
        view_.emplace(open(46));
        index_ = view_->selectedIndex();
        changed_ = view_->pageRecord(view_->selectedRow());
        changed_.setText("CHANGED");
    }
    // Returns the failure for the caller to check its code or step. A function that returns a
    // value cannot use ASSERT, hence the early return before failure is dereferenced. The page
    // must still show the generated text, not changed_.
    LogFailure expectWriteRefused() {
        const auto failure = view_->writeRecord(index_, changed_);
        EXPECT_TRUE(failure);
        if (!failure) return {};
        EXPECT_EQ(failure->path, folder_.file("DXINFO.DAT"));
        EXPECT_FALSE(failure->reason().empty());
        EXPECT_EQ(view_->pageRecord(view_->selectedRow()).text(), testRecordText(index_));
        return *failure;
    }

    std::optional<LogView> view_;
    std::int32_t index_ = 0;
    LogRecord changed_;
};

TEST_F(RecordWriteFailure, TheLogRemovedUnderTheBrowser) {
    fs::remove(folder_.file("DXINFO.DAT"));
    EXPECT_EQ(expectWriteRefused().error.code, ENOENT);
    EXPECT_FALSE(fs::exists(folder_.file("DXINFO.DAT")));
}

// The new file has the same name and the same bytes, and the write is refused all the same: the
// view holds to the file it opened, not to the path.
TEST_F(RecordWriteFailure, TheLogReplacedUnderTheBrowser) {
    fs::remove(folder_.file("DXINFO.DAT"));
    folder_.write("DXINFO.DAT", log_);
    EXPECT_EQ(expectWriteRefused().error.code, ENOENT);
    EXPECT_EQ(folder_.read("DXINFO.DAT"), log_);
}

TEST_F(RecordWriteFailure, TheLogReplacedByDevFull) {
    fs::remove(folder_.file("DXINFO.DAT"));
    fs::create_symlink("/dev/full", folder_.file("DXINFO.DAT"));
    EXPECT_EQ(expectWriteRefused().error.code, EINVAL);
}

TEST_F(RecordWriteFailure, TheLogMadeReadOnly) {
    // Root may write whatever the permission bits say, so EACCES shows only without root's rights.
    testing::runUnprivileged(folder_.path(), [&] {
        fs::permissions(folder_.file("DXINFO.DAT"), fs::perms::owner_read);
        EXPECT_EQ(expectWriteRefused().error.code, EACCES);
        fs::permissions(folder_.file("DXINFO.DAT"), fs::perms::owner_all);
        EXPECT_EQ(folder_.read("DXINFO.DAT"), log_);
    });
}

// The write stops half way through the record, as on a full disk; the half
// that reached the file is put back.
TEST_F(RecordWriteFailure, AShortWriteIsUndone) {
    {
        // Record 35 takes bytes 2800 to 2879 and the limit is 2840, so 40 new bytes arrive before
        // the failure. The old bytes that must go back lie below the limit and can still be
        // written.
        testing::FileSizeLimit limit(index_ * 80u + 40u);
        EXPECT_EQ(expectWriteRefused().error.code, EFBIG);
    }
    EXPECT_EQ(folder_.read("DXINFO.DAT"), log_);
}

TEST_F(RecordWriteFailure, ARecordGoneFromALogCutShorterIsNotRead) {
    // Leaves 10 records, so index 35 is past the end. The write already fails at its read step and
    // does not extend the file.
    fs::resize_file(folder_.file("DXINFO.DAT"), 80u * 10);
    LogFailure failure;
    EXPECT_FALSE(view_->readRecord(index_, failure));
    EXPECT_EQ(failure.step, LogStep::read);
    EXPECT_EQ(failure.error.code, ENODATA);
    EXPECT_EQ(expectWriteRefused().step, LogStep::read);
    EXPECT_EQ(fs::file_size(folder_.file("DXINFO.DAT")), 800u);
}

}  // namespace
}  // namespace molven::logs
