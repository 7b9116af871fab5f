// The file side of PURGE and TRIM: the backup of a browsed log and its
// rewrite without the records that go.
//
// The backup gives NAME.DAT the name NAME.BAK by a rename that never
// replaces an existing file; the backup is the complete old log, and
// nothing here ever writes into it or removes it: after the rename the one
// thing done to it is giving it back its old name when the rewrite failed.
// The rewrite creates a new NAME.DAT and copies into it, in their order and
// byte for byte, the records that stay: for PURGE every record without the
// mark in column 69, for TRIM every record after the selected one. The
// copy reads and writes blocks of whole records, one read and one write
// per block. Before success is reported the new NAME.DAT and the folder's
// entries are flushed to the disk, so that neither a crash nor a power cut
// after the done notice can lose the rewrite; the folder is also flushed
// before the new NAME.DAT is created, so that on the disk the backup's
// name comes first.
//
// The browsed log stays open through the rename (a renamed file stays
// readable), so a refused backup leaves the browser exactly as it was, and
// the copy reads NAME.BAK only while it is the very file the browser
// showed.
//
// At every moment, a crash included, each record of the old log is whole
// in NAME.BAK or, before the rename and after a restore, in NAME.DAT.
//
// What follows each failure:
//
//   makeBackup fails (NAME.BAK exists, the folder is read-only, NAME.DAT
//   was removed or replaced under the browser): nothing was changed. The browser goes on with its log,
//   its page and its highlight as they were; the failure names NAME.BAK
//   (NAME.DAT when that is what is missing).
//
//   A later step fails (opening NAME.BAK, flushing the folder, creating
//   NAME.DAT, a read, a write, a full disk, flushing the new file): the
//   new NAME.DAT is removed and NAME.BAK gets its old name NAME.DAT back,
//   again by a rename that never replaces a file. Outcome `restored`: the
//   files are as before the command (NAME.BAK did not exist before, since
//   the backup's rename succeeded), and the browser goes on unchanged, its
//   log never having been closed. This is the one state that leaves the
//   operator nothing to repair: logging goes on into the whole log, and
//   PURGE or TRIM can be run again once the cause is gone. Leaving the old
//   log in NAME.BAK beside a partial NAME.DAT would have logging append to
//   a log that lacks records, and every later PURGE refused until NAME.BAK
//   is cleared by hand.
//
//   The old log cannot be put back either: outcome `keptInBackup`. Only a
//   NAME.DAT that this rewrite created is removed, and NAME.BAK is renamed
//   back only while it is still the browsed log; so when another program
//   put a file under either name meanwhile, or the removal or the rename
//   fails, nothing more is touched. The old log stays whole in NAME.BAK
//   (unless another program moved it away) and NAME.DAT is whatever
//   stands under that name. The view is closed, since the file it showed
//   no longer has the log's name, and the browser must leave.
#pragma once

#include "logs/log_view.h"

#include <cassert>
#include <cstdint>
#include <optional>

namespace molven::logs {

enum class RewriteOutcome : std::uint8_t {
    done,          // NAME.DAT holds the records that stay, flushed; NAME.BAK the old log
    restored,      // a step failed after the backup; the old log is NAME.DAT again
    keptInBackup,  // that failed and the old log could not be put back: it is in NAME.BAK
};

struct RewriteResult {
    RewriteOutcome outcome = RewriteOutcome::done;
    // The step that failed (not with `done`).
    std::optional<LogFailure> failure;
    // With keptInBackup: why the old log could not be put back.
    std::optional<LogFailure> restoreFailure;
};

class LogRewrite {
public:
    // The records a read and a write of the copy move at once.
    static constexpr std::size_t copyBlockRecords = 4096;

    explicit LogRewrite(LogView& view) : view_(view) {}
    // A backup is always followed by its rewrite.
    ~LogRewrite() { assert(!backedUp_); }
    LogRewrite(const LogRewrite&) = delete;
    LogRewrite& operator=(const LogRewrite&) = delete;

    // Renames NAME.DAT to NAME.BAK, never replacing a NAME.BAK that
    // exists. On failure nothing has changed.
    std::optional<LogFailure> makeBackup();
    // After makeBackup: the new NAME.DAT with every record of NAME.BAK that
    // is not marked.
    RewriteResult purgeRecords() { return rewrite(0, true); }
    // After makeBackup: the new NAME.DAT with every record of NAME.BAK after
    // the selected one (a log with records).
    RewriteResult trimRecords() { return rewrite(view_.selectedIndex() + 1, false); }

private:
    RewriteResult rewrite(std::int32_t first, bool dropMarked);
    // Copies the records from `first` on; `kept` is the count written.
    std::optional<LogFailure> copyRecords(const platform::RecordFile& backup, platform::RecordFile& fresh,
                                          std::int32_t first, bool dropMarked, std::int32_t& kept) const;
    RewriteResult restore(LogFailure failed, platform::RecordFile& fresh, bool created);

    LogView& view_;
    bool backedUp_ = false;
};

}  // namespace molven::logs
