#include "logs/log_rewrite.h"

#include "logs/log_test_files.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace molven::logs {
namespace {

namespace fs = std::filesystem;
using testing::MarkRule;
using testing::recordTexts;
using testing::TempFolder;
using testing::testLog;
using testing::testRecordText;

class LogRewriteTest : public ::testing::Test {
protected:
    LogView& open(std::int32_t count, const MarkRule& marked = {}) {
        log_ = testLog(count, marked);
        folder_.write("DXINFO.DAT", log_);
        LogFailure failure;
        view_ = LogView::openLogView(folder_.path(), "DXINFO", failure);
        EXPECT_TRUE(view_) << failure.reason();
        EXPECT_FALSE(view_->preparePage());
        return *view_;
    }
    std::string dat() const { return folder_.read("DXINFO.DAT"); }
    std::string bak() const { return folder_.read("DXINFO.BAK"); }
    bool exists(const char* name) const { return fs::exists(fs::symlink_status(folder_.file(name))); }
    // Puts the highlight on page row `row` of the page from `top` by moves.
    void moveTo(std::int32_t top, int row) {
        view_->moveHome();
        while (view_->topIndex() < top) view_->moveDown();
        while (view_->selectedRow() > row) view_->moveUp();
        while (view_->selectedRow() < row) view_->moveDown();
        ASSERT_EQ(view_->topIndex(), top);
        ASSERT_EQ(view_->selectedRow(), row);
        ASSERT_FALSE(view_->preparePage());
    }
    RewriteResult purge() {
        LogRewrite rewrite(*view_);
        if (auto failure = rewrite.makeBackup()) {
            ADD_FAILURE() << failure->path << ": " << failure->reason();
            return {};
        }
        return rewrite.purgeRecords();
    }
    // The browser goes on as it was before the command.
    void expectViewUnchanged(std::int32_t top, int row) {
        ASSERT_TRUE(view_->isOpen());
        EXPECT_EQ(view_->recordCount(), static_cast<std::int32_t>(log_.size() / 80));
        EXPECT_EQ(view_->topIndex(), top);
        EXPECT_EQ(view_->selectedRow(), row);
        ASSERT_FALSE(view_->loadPageCache());
        const auto index = static_cast<std::size_t>(view_->selectedIndex());
        EXPECT_EQ(view_->pageRecord(row).text(), testing::recordTexts(log_).at(index));
    }

    TempFolder folder_;
    std::string log_;
    std::optional<LogView> view_;
};

TEST_F(LogRewriteTest, PurgeRemovesExactlyTheMarkedRecords) {
    struct Case {
        const char* name;
        std::int32_t count;
        MarkRule marked;
    };
    const std::int32_t blocks = static_cast<std::int32_t>(LogRewrite::copyBlockRecords) * 2 + 17;
    const Case cases[] = {
        {"none marked", 46, {}},
        {"some marked", 1000, [](std::int32_t i) { return i % 3 == 1 || i == 999; }},
        {"all marked", 23, [](std::int32_t) { return true; }},
        {"over several copy blocks", blocks, [](std::int32_t i) { return i % 7 == 0 || i > blocks - 40; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder_.file("DXINFO.BAK"));
        open(c.count, c.marked);
        const int row = view_->selectedRow();
        const RewriteResult result = purge();
        ASSERT_EQ(result.outcome, RewriteOutcome::done);
        EXPECT_FALSE(result.failure);

        EXPECT_EQ(bak(), log_);
        std::string kept;
        for (std::int32_t i = 0; i < c.count; ++i) {
            if (!(c.marked && c.marked(i))) kept += log_.substr(i * 80u, 80);
        }
        EXPECT_EQ(dat(), kept);
        EXPECT_EQ(view_->recordCount(), static_cast<std::int32_t>(kept.size() / 80));
        EXPECT_EQ(view_->topIndex(), 0);
        EXPECT_EQ(view_->selectedRow(), row);
        ASSERT_FALSE(view_->preparePage());
        EXPECT_EQ(view_->selectedRow(), std::min(row, view_->recordCount()));
        if (view_->recordCount() > 0) {
            EXPECT_EQ(view_->positionDisplay().substr(0, 5), "    1");
            EXPECT_EQ(view_->pageRecord(1).text(), testing::recordTexts(kept).front());
        }
    }
}

TEST_F(LogRewriteTest, TrimKeepsTheRecordsAfterTheSelectedOne) {
    struct Case {
        const char* name;
        std::int32_t count;
        std::int32_t top;
        int row;
        std::int32_t firstKept;
    };
    const Case cases[] = {
        {"on the oldest", 46, 0, 1, 1},
        {"on the newest", 46, 23, 23, 46},
        {"row 5 of the page from 100", 1000, 100, 5, 105},
        {"over several copy blocks", 10000, 1200, 13, 1213},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder_.file("DXINFO.BAK"));
        open(c.count);
        ASSERT_NO_FATAL_FAILURE(moveTo(c.top, c.row));
        LogRewrite rewrite(*view_);
        ASSERT_FALSE(rewrite.makeBackup());
        ASSERT_EQ(rewrite.trimRecords().outcome, RewriteOutcome::done);
        EXPECT_EQ(bak(), log_);
        EXPECT_EQ(dat(), log_.substr(c.firstKept * 80u));
        EXPECT_EQ(view_->recordCount(), c.count - c.firstKept);
        ASSERT_FALSE(view_->preparePage());
        const std::string firstShown = view_->recordCount() > 0 ? testRecordText(c.firstKept) : std::string(79, ' ');
        EXPECT_EQ(view_->pageRecord(1).text(), firstShown);
        EXPECT_EQ(view_->selectedRow(), std::min(c.row, view_->recordCount()));
    }
}

TEST_F(LogRewriteTest, ASecondPurgeWhileTheBackupExistsIsRefused) {
    open(46, [](std::int32_t i) { return i == 3; });
    ASSERT_EQ(purge().outcome, RewriteOutcome::done);
    const std::string afterFirst = dat();
    view_->moveEnd();
    ASSERT_FALSE(view_->preparePage());
    const std::int32_t top = view_->topIndex();

    LogRewrite second(*view_);
    const auto failure = second.makeBackup();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, LogStep::backup);
    EXPECT_EQ(failure->fileName(), "DXINFO.BAK");
    EXPECT_EQ(failure->error.code, EEXIST);
    EXPECT_EQ(bak(), log_);
    EXPECT_EQ(dat(), afterFirst);
    // The browser goes on with its log: it still reads and writes.
    EXPECT_EQ(view_->topIndex(), top);
    ASSERT_FALSE(view_->loadPageCache());
    EXPECT_EQ(view_->pageRecord(23).text(), testRecordText(45));
    LogRecord changed = view_->pageRecord(23);
    changed.setText("changed");
    EXPECT_FALSE(view_->writeRecord(view_->selectedIndex(), changed));
}

TEST_F(LogRewriteTest, ABackupIsRefusedInAReadOnlyFolder) {
    open(24);
    testing::runUnprivileged(folder_.path(), [&] {
        fs::permissions(folder_.path(), fs::perms::owner_read | fs::perms::owner_exec);
        const auto failure = LogRewrite(*view_).makeBackup();
        fs::permissions(folder_.path(), fs::perms::owner_all);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->error.code, EACCES);
        EXPECT_EQ(dat(), log_);
        EXPECT_FALSE(exists("DXINFO.BAK"));
        expectViewUnchanged(1, 13);
    });
}

TEST_F(LogRewriteTest, ABackupOfALogRemovedUnderTheBrowserIsRefused) {
    open(24);
    fs::remove(folder_.file("DXINFO.DAT"));
    const auto failure = LogRewrite(*view_).makeBackup();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->fileName(), "DXINFO.DAT");
    EXPECT_EQ(failure->error.code, ENOENT);
    EXPECT_FALSE(exists("DXINFO.BAK"));
    EXPECT_FALSE(exists("DXINFO.DAT"));
    ASSERT_TRUE(view_->isOpen());
    ASSERT_FALSE(view_->loadPageCache());
    EXPECT_EQ(view_->pageRecord(1).text(), testRecordText(1));
}

TEST_F(LogRewriteTest, ABackupOfALogReplacedUnderTheBrowserIsRefused) {
    open(24);
    fs::remove(folder_.file("DXINFO.DAT"));
    folder_.write("DXINFO.DAT", "another log");
    const auto failure = LogRewrite(*view_).makeBackup();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->fileName(), "DXINFO.DAT");
    EXPECT_EQ(failure->error.code, ENOENT);
    EXPECT_EQ(dat(), "another log");
    EXPECT_FALSE(exists("DXINFO.BAK"));
}

// A full disk in the middle of the copy: the new log goes, the old one
// never left its name, and the browser goes on as before; a later PURGE
// works.
TEST_F(LogRewriteTest, ADiskFullDuringTheCopyLeavesTheOldLogAsItWas) {
    open(10000, [](std::int32_t i) { return i % 2 == 0; });
    ASSERT_NO_FATAL_FAILURE(moveTo(500, 7));
    RewriteResult result;
    {
        LogRewrite rewrite(*view_);
        ASSERT_FALSE(rewrite.makeBackup());
        testing::FileSizeLimit limit(80u * 3000 + 40);
        result = rewrite.purgeRecords();
    }
    ASSERT_EQ(result.outcome, RewriteOutcome::restored);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->step, LogStep::write);
    EXPECT_EQ(result.failure->fileName(), "DXINFO.TMP");
    EXPECT_EQ(result.failure->error.code, EFBIG);
    EXPECT_EQ(dat(), log_);
    EXPECT_FALSE(exists("DXINFO.BAK"));
    EXPECT_FALSE(exists("DXINFO.TMP"));
    expectViewUnchanged(500, 7);
    EXPECT_FALSE(view_->writeRecord(view_->selectedIndex(), view_->pageRecord(7)));

    ASSERT_EQ(purge().outcome, RewriteOutcome::done);
    EXPECT_EQ(bak(), log_);
    EXPECT_EQ(view_->recordCount(), 5000);
}

// No file can be opened: the new log cannot be created, so the backup is
// refused before anything is changed.
TEST_F(LogRewriteTest, ANewLogThatCannotBeCreatedRefusesTheBackup) {
    open(46);
    std::optional<LogFailure> failure;
    {
        LogRewrite rewrite(*view_);
        rlimit old{};
        getrlimit(RLIMIT_NOFILE, &old);
        rlimit none = old;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_NOFILE, &none);
        failure = rewrite.makeBackup();
        setrlimit(RLIMIT_NOFILE, &old);
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, LogStep::backup);
    EXPECT_EQ(failure->fileName(), "DXINFO.TMP");
    EXPECT_EQ(failure->error.code, EMFILE);
    EXPECT_EQ(dat(), log_);
    EXPECT_FALSE(exists("DXINFO.BAK"));
    EXPECT_FALSE(exists("DXINFO.TMP"));
    expectViewUnchanged(23, 13);
}

// Another program put a file under NAME.DAT during the rewrite: it is not
// ours to replace, so the old log stays in NAME.BAK and the browser closes.
TEST_F(LogRewriteTest, ALogReplacedDuringTheRewriteIsLeftAloneAndTheOldOneKeptInTheBackup) {
    open(46);
    LogRewrite rewrite(*view_);
    ASSERT_FALSE(rewrite.makeBackup());
    fs::remove(folder_.file("DXINFO.DAT"));
    folder_.write("DXINFO.DAT", "someone else's");
    const RewriteResult result = rewrite.purgeRecords();
    ASSERT_EQ(result.outcome, RewriteOutcome::keptInBackup);
    EXPECT_EQ(result.failure->step, LogStep::open);
    EXPECT_EQ(result.failure->fileName(), "DXINFO.DAT");
    EXPECT_EQ(result.failure->error.code, ENOENT);
    ASSERT_TRUE(result.restoreFailure);
    EXPECT_EQ(bak(), log_);
    EXPECT_EQ(dat(), "someone else's");
    EXPECT_FALSE(exists("DXINFO.TMP"));
    EXPECT_FALSE(view_->isOpen());
}

// NAME.BAK was moved away after the backup and a FIFO put in its place:
// the rename over NAME.DAT would leave the old log under no name of ours,
// so it is not made; nothing of another program's is touched.
TEST_F(LogRewriteTest, ABackupReplacedMeanwhileStopsTheRewriteBeforeTheLogIsTouched) {
    open(46);
    LogRewrite rewrite(*view_);
    ASSERT_FALSE(rewrite.makeBackup());
    fs::rename(folder_.file("DXINFO.BAK"), folder_.file("MOVED.BAK"));
    ASSERT_EQ(mkfifo(folder_.file("DXINFO.BAK").c_str(), 0600), 0);
    const RewriteResult result = rewrite.purgeRecords();
    ASSERT_EQ(result.outcome, RewriteOutcome::restored);
    EXPECT_EQ(result.failure->step, LogStep::backup);
    EXPECT_EQ(result.failure->fileName(), "DXINFO.BAK");
    EXPECT_EQ(result.failure->error.code, ENOENT);
    EXPECT_TRUE(fs::is_fifo(folder_.file("DXINFO.BAK")));
    EXPECT_EQ(dat(), log_);
    EXPECT_EQ(folder_.read("MOVED.BAK"), log_);
    EXPECT_FALSE(exists("DXINFO.TMP"));
    expectViewUnchanged(23, 13);
}

// The file steps of a rewrite as a test sees them: each is noted with the
// names it was given (without the folder), and the one named in `failing`
// fails with EIO instead of reaching the system; `linksRefused` makes the
// link fail as on a file system without hard links.
class RecordingSteps : public platform::FileSteps {
public:
    std::vector<std::string> done;
    std::string failing;
    bool linksRefused = false;

    bool syncFile(platform::RecordFile& file, platform::FileError& error) override {
        return step(
            "syncFile", [&] { return FileSteps::syncFile(file, error); }, error);
    }
    bool syncFolder(const std::string& folder, platform::FileError& error) override {
        return step(
            "syncFolder", [&] { return FileSteps::syncFolder(folder, error); }, error);
    }
    bool linkNoReplace(const std::string& from, const std::string& to, platform::FileError& error) override {
        if (linksRefused) {
            error = platform::FileError{EPERM};
            return false;
        }
        return step(
            "link " + name(from) + " " + name(to), [&] { return FileSteps::linkNoReplace(from, to, error); }, error);
    }
    bool renameNoReplace(const std::string& from, const std::string& to, platform::FileError& error) override {
        return step(
            "renameNoReplace " + name(from) + " " + name(to),
            [&] { return FileSteps::renameNoReplace(from, to, error); }, error);
    }
    bool renameReplacing(const std::string& from, const std::string& to, platform::FileError& error) override {
        return step(
            "renameReplacing " + name(from) + " " + name(to),
            [&] { return FileSteps::renameReplacing(from, to, error); }, error);
    }
    bool removeFile(const std::string& path, platform::FileError& error) override {
        return step(
            "remove " + name(path), [&] { return FileSteps::removeFile(path, error); }, error);
    }

private:
    static std::string name(const std::string& path) { return fs::path(path).filename().string(); }
    bool step(const std::string& what, const std::function<bool()>& real, platform::FileError& error) {
        const int count = 1 + static_cast<int>(std::count_if(done.begin(), done.end(), [&](const std::string& d) {
                              return d == what || d.starts_with(what + " #");
                          }));
        const std::string numbered = what + " #" + std::to_string(count);
        done.push_back(numbered);
        if (numbered == failing) {
            error = platform::FileError{EIO};
            return false;
        }
        return real();
    }
};

// Every flush the rewrite promises, in the order that keeps a whole log
// under NAME.DAT on the disk: the new log flushed before the folder, the
// backup's name on the disk before the rename, the rename before success.
TEST_F(LogRewriteTest, APurgeFlushesTheNewLogAndTheFolderBeforeAndAfterTheRename) {
    open(1000, [](std::int32_t i) { return i % 3 == 0; });
    RecordingSteps steps;
    LogRewrite rewrite(*view_, steps);
    ASSERT_FALSE(rewrite.makeBackup());
    ASSERT_EQ(rewrite.purgeRecords().outcome, RewriteOutcome::done);
    EXPECT_EQ(steps.done, (std::vector<std::string>{"link DXINFO.DAT DXINFO.BAK #1", "syncFile #1", "syncFolder #1",
                                                    "renameReplacing DXINFO.TMP DXINFO.DAT #1", "syncFolder #2"}));
    EXPECT_EQ(bak(), log_);
    EXPECT_EQ(view_->recordCount(), 666);
}

// Each step of the rewrite failing in turn: before the rename nothing but
// what the command made is removed; after it the old log goes back over
// the new one. Either way the files are as before and the browser goes on.
TEST_F(LogRewriteTest, AFailedFlushOrRenameTakesTheRestorePath) {
    const struct {
        const char* failing;
        LogStep step;
        const char* file;
    } cases[] = {
        {"syncFile #1", LogStep::sync, "DXINFO.TMP"},
        {"syncFolder #1", LogStep::sync, ""},
        {"renameReplacing DXINFO.TMP DXINFO.DAT #1", LogStep::replace, "DXINFO.TMP"},
        {"syncFolder #2", LogStep::sync, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        open(1000, [](std::int32_t i) { return i % 3 == 0; });
        RecordingSteps steps;
        steps.failing = c.failing;
        LogRewrite rewrite(*view_, steps);
        ASSERT_FALSE(rewrite.makeBackup());
        const RewriteResult result = rewrite.purgeRecords();
        ASSERT_EQ(result.outcome, RewriteOutcome::restored);
        EXPECT_EQ(result.failure->step, c.step);
        EXPECT_EQ(result.failure->error.code, EIO);
        if (*c.file != '\0') {
            EXPECT_EQ(result.failure->fileName(), c.file);
        }
        EXPECT_EQ(dat(), log_);
        EXPECT_FALSE(exists("DXINFO.BAK"));
        EXPECT_FALSE(exists("DXINFO.TMP"));
        expectViewUnchanged(977, 13);
        LogRecord changed = view_->pageRecord(13);
        changed.setText("changed");
        EXPECT_FALSE(view_->writeRecord(view_->selectedIndex(), changed));
    }
}

// A file system without hard links: the backup is a flushed copy of the
// whole log (a partial record at its end included), and NAME.DAT is still
// only replaced in one step by the whole new log.
TEST_F(LogRewriteTest, WhereLinksAreRefusedTheBackupIsAFlushedCopy) {
    const std::string partialEnd = "half a record";
    open(100, [](std::int32_t i) { return i % 2 == 0; });
    folder_.write("DXINFO.DAT", log_ + partialEnd);
    LogFailure failure;
    view_ = LogView::openLogView(folder_.path(), "DXINFO", failure);
    ASSERT_TRUE(view_);
    ASSERT_FALSE(view_->preparePage());
    RecordingSteps steps;
    steps.linksRefused = true;
    LogRewrite rewrite(*view_, steps);
    ASSERT_FALSE(rewrite.makeBackup());
    ASSERT_EQ(rewrite.purgeRecords().outcome, RewriteOutcome::done);
    EXPECT_EQ(steps.done,
              (std::vector<std::string>{"syncFile #1", "renameNoReplace DXINFO.TMP DXINFO.BAK #1", "syncFile #2",
                                        "syncFolder #1", "renameReplacing DXINFO.TMP DXINFO.DAT #1", "syncFolder #2"}));
    EXPECT_EQ(bak(), log_ + partialEnd);
    EXPECT_EQ(recordTexts(dat()).size(), 50u);
    EXPECT_FALSE(exists("DXINFO.TMP"));

    // A failure after the rename puts the copy back under NAME.DAT, and the
    // browser goes on with it.
    fs::remove(folder_.file("DXINFO.BAK"));
    open(100, [](std::int32_t i) { return i % 2 == 0; });
    steps.done.clear();
    steps.failing = "syncFolder #2";
    LogRewrite again(*view_, steps);
    ASSERT_FALSE(again.makeBackup());
    ASSERT_EQ(again.purgeRecords().outcome, RewriteOutcome::restored);
    EXPECT_EQ(dat(), log_);
    EXPECT_FALSE(exists("DXINFO.BAK"));
    expectViewUnchanged(77, 13);
    EXPECT_FALSE(view_->writeRecord(view_->selectedIndex(), view_->pageRecord(13)));
}

// What a PURGE or TRIM cut short by a kill leaves, and what the next start
// makes of it: NAME.TMP goes, and NAME.BAK where it is the log's second
// name; an earlier backup and the log stay as they are.
TEST(RemoveCutShortRewrite, RemovesWhatTheRewriteMadeAndNothingElse) {
    const std::string log = testLog(30);
    const struct {
        const char* name;
        const char* tmp;     // NAME.TMP's bytes; nullptr: none, "fifo": a FIFO
        const char* backup;  // "link": a second name of the log, else its bytes, nullptr: none
        bool cutShort;
        bool backupAfter;
    } cases[] = {
        {"killed during the copy", "partial", "link", true, false},
        {"killed before the backup", "", nullptr, true, false},
        {"an earlier backup stays", "partial", "earlier backup", true, true},
        {"nothing cut short", nullptr, "link", false, true},
        {"a FIFO of that name is not ours", "fifo", nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("DXINFO.DAT", log);
        if (c.tmp && std::string_view(c.tmp) == "fifo") {
            ASSERT_EQ(mkfifo(folder.file("DXINFO.TMP").c_str(), 0600), 0);
        } else if (c.tmp) {
            folder.write("DXINFO.TMP", c.tmp);
        }
        if (c.backup && std::string_view(c.backup) == "link") {
            fs::create_hard_link(folder.file("DXINFO.DAT"), folder.file("DXINFO.BAK"));
        } else if (c.backup) {
            folder.write("DXINFO.BAK", c.backup);
        }
        EXPECT_EQ(removeCutShortRewrite(folder.path(), "DXINFO"), c.cutShort);
        EXPECT_EQ(folder.read("DXINFO.DAT"), log);
        EXPECT_EQ(fs::exists(folder.file("DXINFO.BAK")), c.backupAfter);
        const bool fifo = c.tmp && std::string_view(c.tmp) == "fifo";
        EXPECT_EQ(fs::exists(fs::symlink_status(folder.file("DXINFO.TMP"))), fifo);
    }
}

}  // namespace
}  // namespace molven::logs
