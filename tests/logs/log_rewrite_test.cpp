#include "logs/log_rewrite.h"

#include "logs/log_test_files.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace molven::logs {
namespace {

namespace fs = std::filesystem;
using testing::MarkRule;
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

// A full disk in the middle of the copy: the new log goes, the old one gets
// its name back, and the browser goes on as before; a later PURGE works.
TEST_F(LogRewriteTest, ADiskFullDuringTheCopyPutsTheOldLogBack) {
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
    EXPECT_EQ(result.failure->fileName(), "DXINFO.DAT");
    EXPECT_EQ(result.failure->error.code, EFBIG);
    EXPECT_EQ(dat(), log_);
    EXPECT_FALSE(exists("DXINFO.BAK"));
    expectViewUnchanged(500, 7);
    EXPECT_FALSE(view_->writeRecord(view_->selectedIndex(), view_->pageRecord(7)));

    ASSERT_EQ(purge().outcome, RewriteOutcome::done);
    EXPECT_EQ(bak(), log_);
    EXPECT_EQ(view_->recordCount(), 5000);
}

// No file can be opened: NAME.BAK cannot be opened for the copy.
TEST_F(LogRewriteTest, ABackupThatCannotBeOpenedGetsItsOldNameBack) {
    open(46);
    RewriteResult result;
    {
        LogRewrite rewrite(*view_);
        ASSERT_FALSE(rewrite.makeBackup());
        rlimit old{};
        getrlimit(RLIMIT_NOFILE, &old);
        rlimit none = old;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_NOFILE, &none);
        result = rewrite.purgeRecords();
        setrlimit(RLIMIT_NOFILE, &old);
    }
    ASSERT_EQ(result.outcome, RewriteOutcome::restored);
    EXPECT_EQ(result.failure->step, LogStep::openBackup);
    EXPECT_EQ(result.failure->fileName(), "DXINFO.BAK");
    EXPECT_EQ(result.failure->error.code, EMFILE);
    EXPECT_EQ(dat(), log_);
    EXPECT_FALSE(exists("DXINFO.BAK"));
    expectViewUnchanged(23, 13);
}

// Another program made NAME.DAT after the backup: it is not ours to remove,
// so the old log stays in NAME.BAK and the browser closes.
TEST_F(LogRewriteTest, ANewLogThatCannotBeCreatedLeavesTheOldOneInTheBackup) {
    open(46);
    LogRewrite rewrite(*view_);
    ASSERT_FALSE(rewrite.makeBackup());
    folder_.write("DXINFO.DAT", "someone else's");
    const RewriteResult result = rewrite.purgeRecords();
    ASSERT_EQ(result.outcome, RewriteOutcome::keptInBackup);
    EXPECT_EQ(result.failure->step, LogStep::create);
    EXPECT_EQ(result.failure->fileName(), "DXINFO.DAT");
    EXPECT_EQ(result.failure->error.code, EEXIST);
    ASSERT_TRUE(result.restoreFailure);
    EXPECT_EQ(result.restoreFailure->error.code, EEXIST);
    EXPECT_EQ(bak(), log_);
    EXPECT_EQ(dat(), "someone else's");
    EXPECT_FALSE(view_->isOpen());
}

// NAME.BAK was replaced after the rename by something that is not the log:
// nothing is copied from it and nothing is renamed back.
TEST_F(LogRewriteTest, ABackupReplacedByAFifoIsNeitherCopiedNorRenamedBack) {
    open(46);
    LogRewrite rewrite(*view_);
    ASSERT_FALSE(rewrite.makeBackup());
    fs::rename(folder_.file("DXINFO.BAK"), folder_.file("MOVED.BAK"));
    ASSERT_EQ(mkfifo(folder_.file("DXINFO.BAK").c_str(), 0600), 0);
    const RewriteResult result = rewrite.purgeRecords();
    ASSERT_EQ(result.outcome, RewriteOutcome::keptInBackup);
    EXPECT_EQ(result.failure->step, LogStep::openBackup);
    EXPECT_EQ(result.failure->error.code, EINVAL);
    EXPECT_EQ(result.restoreFailure->error.code, ENOENT);
    EXPECT_TRUE(fs::is_fifo(folder_.file("DXINFO.BAK")));
    EXPECT_FALSE(exists("DXINFO.DAT"));
    EXPECT_EQ(folder_.read("MOVED.BAK"), log_);
}

}  // namespace
}  // namespace molven::logs
