// The file side of PURGE and TRIM: the backup of a browsed log and its
// rewrite without the records that go, made so that a crash or a kill at
// any moment loses nothing: NAME.DAT is at every moment a whole log, the
// old one or the new one, and the old one ends up whole in NAME.BAK.
//
// The backup gives the log NAME.DAT the second name NAME.BAK (a hard link,
// which never replaces an existing NAME.BAK): both names stand for the one
// old log, and nothing is copied. The rewrite writes the records that stay
// into a new file NAME.TMP in the same folder (for PURGE every record
// without the mark in column 69, for TRIM every record after the selected
// one, in their order and byte for byte, a block of whole records per read
// and per write), flushes it to the disk, flushes the folder (so that on
// the disk the backup's name comes first), renames NAME.TMP over NAME.DAT
// in one step, and flushes the folder again before success is reported.
//
// Where the file system refuses hard links (FAT, some network file
// systems), the backup is a copy instead: the log is copied into NAME.TMP,
// flushed, and renamed to NAME.BAK by a rename that never replaces a file.
// That costs one more pass over the log, but keeps NAME.DAT untouched until
// the new log is whole, which a rename of NAME.DAT to NAME.BAK would not.
//
// The copy reads the browsed log through the browser's own open file, so
// it reads exactly what the operator saw. A NAME.TMP left behind by a
// rewrite that was cut short (a kill, a power cut) is removed at the next
// start by `removeCutShortRewrite`, with the backup's name where it is a
// second name of NAME.DAT: the files are then as before the command.
//
// What follows each failure:
//
//   makeBackup fails (NAME.BAK exists, the folder is read-only, NAME.DAT
//   was removed or replaced under the browser): nothing was changed. The
//   browser goes on with its log, its page and its highlight as they were;
//   the failure names NAME.BAK (NAME.DAT when that is what is missing).
//
//   A later step fails (creating, writing or flushing NAME.TMP, flushing
//   the folder, the rename, a full disk, NAME.BAK gone meanwhile): NAME.TMP
//   is removed and so is the backup's name, while it is the one this
//   command made. Outcome `restored`: NAME.DAT is the old log, as it was
//   throughout, NAME.BAK as before the command, and the browser goes on
//   unchanged. Logging goes on into the whole log, and PURGE or TRIM can be
//   run again once the cause is gone. A failed flush after the rename puts
//   the old log back over NAME.DAT by renaming NAME.BAK over it.
//
//   The old log cannot be kept under NAME.DAT: outcome `keptInBackup`.
//   Another program put a file under NAME.DAT meanwhile (it is left as it
//   is), or the rename back after a failed flush failed. Only files this
//   command made are removed; the old log stays whole in NAME.BAK, the view
//   is closed and the browser must leave.
#pragma once

#include "logs/log_view.h"
#include "platform/record_file.h"

#include <cassert>
#include <cstdint>
#include <optional>
#include <string_view>

namespace molven::logs {

enum class RewriteOutcome : std::uint8_t {
    done,          // NAME.DAT holds the records that stay, flushed; NAME.BAK the old log
    restored,      // a step failed after the backup; the files are as before the command
    keptInBackup,  // that failed and NAME.DAT no longer names the old log: it is in NAME.BAK
};

struct RewriteResult {
    RewriteOutcome outcome = RewriteOutcome::done;
    // The step that failed (not with `done`).
    std::optional<LogFailure> failure;
    // With keptInBackup: why the old log is not under NAME.DAT.
    std::optional<LogFailure> restoreFailure;
};

class LogRewrite {
public:
    // The records a read and a write of the copy move at once.
    static constexpr std::size_t copyBlockRecords = 4096;

    // `steps` are the flushes, links, renames and removals (the system's
    // unless a test counts them or makes one fail).
    explicit LogRewrite(LogView& view, platform::FileSteps& steps = platform::systemFileSteps())
        : view_(view), steps_(steps) {}
    // A backup is always followed by its rewrite.
    ~LogRewrite() { assert(!backedUp_); }
    LogRewrite(const LogRewrite&) = delete;
    LogRewrite& operator=(const LogRewrite&) = delete;

    // Gives NAME.DAT the second name NAME.BAK (or copies it there), never
    // replacing a NAME.BAK that exists. On failure nothing has changed.
    std::optional<LogFailure> makeBackup();
    // After makeBackup: the new NAME.DAT with every record that is not
    // marked.
    RewriteResult purgeRecords() { return rewrite(0, true); }
    // After makeBackup: the new NAME.DAT with every record after the
    // selected one (a log with records).
    RewriteResult trimRecords() { return rewrite(view_.selectedIndex() + 1, false); }

private:
    // What a copy takes from the log.
    struct CopyRule {
        std::int32_t first = 0;   // the first record copied
        bool dropMarked = false;  // marked records stay behind
        bool partialEnd = false;  // a part of a record at the end goes too (a backup copy)
    };

    RewriteResult rewrite(std::int32_t first, bool dropMarked);
    std::optional<LogFailure> copyBackup(const std::string& tmp, const std::string& bak);
    // Copies from the browsed log into `into`; `kept` is the count of whole
    // records written.
    std::optional<LogFailure> copyRecords(platform::RecordFile& into, CopyRule rule, std::int32_t& kept) const;
    void removeFresh();
    // After a failure before the rename: removes NAME.TMP and the backup
    // this command made.
    RewriteResult restore(LogFailure failed);
    // After a failure once NAME.TMP has become NAME.DAT: the old log goes
    // back over it from NAME.BAK.
    RewriteResult restoreAfterRename(LogFailure failed, const platform::FileIdentity& fresh);
    RewriteResult keptInBackup(LogFailure failed, LogFailure why);

    LogView& view_;
    platform::FileSteps& steps_;
    bool backedUp_ = false;
    // NAME.TMP, open from the backup on, until it becomes the new NAME.DAT.
    platform::RecordFile fresh_;
    // What NAME.BAK is: the browsed log itself (a second name) or its copy.
    platform::FileIdentity backup_;
};

// At start-up: removes what a PURGE or TRIM of the log NAME in `folder`
// that was cut short left behind (NAME.TMP, and NAME.BAK where it is a
// second name of NAME.DAT); true when there was such a rewrite. Its
// NAME.DAT was the old log throughout and stays as it is.
bool removeCutShortRewrite(const std::string& folder, std::string_view name);

}  // namespace molven::logs
