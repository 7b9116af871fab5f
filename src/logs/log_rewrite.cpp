#include "logs/log_rewrite.h"

#include "base/record_layout.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

namespace molven::logs {

namespace {

using platform::FileError;
using platform::FileIdentity;
using platform::RecordFile;

constexpr std::size_t recordBytes = LogRecord::size;
constexpr std::size_t blockBytes = LogRewrite::copyBlockRecords * recordBytes;

// Whether the name `path` stands for the file `identity`; another file
// there counts as the file having gone.
bool namesFile(const std::string& path, const FileIdentity& identity, FileError& error) {
    const auto there = platform::fileIdentity(path, error);
    if (there && *there != identity) error = FileError{ENOENT};
    return there && *there == identity;
}

bool namesFile(const std::string& path, const FileIdentity& identity) {
    FileError ignored;
    return namesFile(path, identity, ignored);
}

// The mark of a record as stored, 80 bytes from its length byte.
bool markedRecord(const std::uint8_t* record) {
    return record[LogRecord::byteIndex(base::markColumn)] == base::markCharacter;
}

}  // namespace

std::optional<LogFailure> LogRewrite::makeBackup() {
    assert(view_.isOpen() && !backedUp_);
    const std::string dat = view_.filePath(".DAT");
    const std::string bak = view_.filePath(".BAK");
    const std::string tmp = view_.filePath(".TMP");
    FileError error;
    // A file put under the log's name since the browser opened it is not
    // the log the operator chose to rewrite; it is left where it is.
    if (!namesFile(dat, view_.identity_, error)) return LogFailure{LogStep::backup, dat, error};
    // NAME.TMP comes first, so that a backup this command made is never
    // there without it until the rename: the start after a crash knows the
    // backup's name for one to remove by it.
    fresh_ = RecordFile::open(tmp, RecordFile::Mode::createNew, error);
    if (!fresh_.isOpen()) return LogFailure{LogStep::backup, tmp, error};
    std::optional<LogFailure> failed;
    if (steps_.linkNoReplace(dat, bak, error)) {
        backup_ = view_.identity_;
        // Replaced between the look and the link: the new name goes again.
        if (!namesFile(bak, backup_, error)) {
            steps_.removeFile(bak, error);
            failed = LogFailure{LogStep::backup, dat, FileError{ENOENT}};
        }
    } else if (platform::linksRefused(error)) {
        failed = copyBackup(tmp, bak);
    } else {
        failed = LogFailure{LogStep::backup, error.code == ENOENT ? dat : bak, error};
    }
    if (failed) {
        removeFresh();
        return failed;
    }
    backedUp_ = true;
    return std::nullopt;
}

// The backup where links are refused: the whole log, a partial record at
// its end included, copied into NAME.TMP, flushed and renamed to NAME.BAK;
// then a new NAME.TMP for the rewrite.
std::optional<LogFailure> LogRewrite::copyBackup(const std::string& tmp, const std::string& bak) {
    FileError error;
    std::int32_t copied = 0;
    if (auto failed = copyRecords(fresh_, CopyRule{0, false, true}, copied)) return failed;
    if (!steps_.syncFile(fresh_, error)) return LogFailure{LogStep::sync, tmp, error};
    const auto copy = fresh_.identity(error);
    if (!copy) return LogFailure{LogStep::backup, tmp, error};
    if (!steps_.renameNoReplace(tmp, bak, error)) return LogFailure{LogStep::backup, bak, error};
    backup_ = *copy;
    fresh_ = RecordFile::open(tmp, RecordFile::Mode::createNew, error);
    if (fresh_.isOpen()) return std::nullopt;
    // The copy this command made goes again.
    FileError ignored;
    if (namesFile(bak, backup_)) steps_.removeFile(bak, ignored);
    return LogFailure{LogStep::create, tmp, error};
}

RewriteResult LogRewrite::rewrite(std::int32_t first, bool dropMarked) {
    assert(backedUp_);
    backedUp_ = false;
    const std::string dat = view_.filePath(".DAT");
    const std::string bak = view_.filePath(".BAK");
    const std::string tmp = view_.filePath(".TMP");
    FileError error;
    std::int32_t kept = 0;
    if (auto failed = copyRecords(fresh_, CopyRule{first, dropMarked, false}, kept)) return restore(*failed);
    if (!steps_.syncFile(fresh_, error)) return restore(LogFailure{LogStep::sync, tmp, error});
    const auto freshIdentity = fresh_.identity(error);
    if (!freshIdentity) return restore(LogFailure{LogStep::create, tmp, error});
    // Both names must still be as the backup left them: the rename drops
    // the name NAME.DAT of the old log, which then lives on in NAME.BAK.
    if (!namesFile(bak, backup_, error)) return restore(LogFailure{LogStep::backup, bak, error});
    if (!namesFile(dat, view_.identity_, error)) return restore(LogFailure{LogStep::open, dat, error});
    if (!steps_.syncFolder(view_.folder(), error)) {
        return restore(LogFailure{LogStep::sync, view_.folder(), error});
    }
    if (!steps_.renameReplacing(tmp, dat, error)) return restore(LogFailure{LogStep::replace, tmp, error});
    if (!steps_.syncFolder(view_.folder(), error)) {
        return restoreAfterRename(LogFailure{LogStep::sync, view_.folder(), error}, *freshIdentity);
    }
    view_.adoptRewrittenLog(std::move(fresh_), *freshIdentity, kept);
    return {};
}

// One read of a block of whole records, one write of the records that stay.
// A part of a record at the end is not a record: only a backup copy takes
// it along.
std::optional<LogFailure> LogRewrite::copyRecords(RecordFile& into, CopyRule rule, std::int32_t& kept) const {
    std::vector<std::uint8_t> block(blockBytes);
    std::uint64_t readOffset = static_cast<std::uint64_t>(std::max(rule.first, 0)) * recordBytes;
    std::uint64_t writeOffset = 0;
    FileError error;
    for (;;) {
        const auto read = view_.log_.readAt(readOffset, block, error);
        if (!read) return LogFailure{LogStep::read, view_.filePath(".DAT"), error};
        const std::size_t whole = *read / recordBytes;
        std::size_t filled = rule.partialEnd ? *read : whole * recordBytes;
        if (rule.dropMarked) {
            // The records that stay move up over those that go, in place.
            filled = 0;
            for (std::size_t at = 0; at < whole * recordBytes; at += recordBytes) {
                if (markedRecord(block.data() + at)) continue;
                if (filled != at) std::memmove(block.data() + filled, block.data() + at, recordBytes);
                filled += recordBytes;
            }
        }
        const std::span<const std::uint8_t> staying(block.data(), filled);
        if (!staying.empty() && !into.writeAt(writeOffset, staying, error)) {
            return LogFailure{LogStep::write, view_.filePath(".TMP"), error};
        }
        readOffset += *read;
        writeOffset += staying.size();
        if (*read < block.size()) break;
    }
    kept = static_cast<std::int32_t>(writeOffset / recordBytes);
    return std::nullopt;
}

// NAME.TMP goes while it is the file this command made.
void LogRewrite::removeFresh() {
    FileError error;
    const auto ours = fresh_.isOpen() ? fresh_.identity(error) : std::nullopt;
    fresh_ = RecordFile();
    const std::string tmp = view_.filePath(".TMP");
    if (ours && namesFile(tmp, *ours)) steps_.removeFile(tmp, error);
}

// Before the rename NAME.DAT never stopped being the old log; what this
// command made goes: NAME.TMP, and the backup's name while NAME.DAT still
// holds the old log, so that NAME.BAK is as before the command. Another
// file under NAME.DAT leaves the old log in NAME.BAK alone.
RewriteResult LogRewrite::restore(LogFailure failed) {
    removeFresh();
    const std::string dat = view_.filePath(".DAT");
    const std::string bak = view_.filePath(".BAK");
    FileError error;
    if (!namesFile(dat, view_.identity_, error)) return keptInBackup(std::move(failed), {LogStep::open, dat, error});
    if (namesFile(bak, backup_)) steps_.removeFile(bak, error);
    // The command has failed already; a folder that cannot be flushed now
    // adds nothing the operator could do.
    steps_.syncFolder(view_.folder(), error);
    return RewriteResult{RewriteOutcome::restored, std::move(failed), std::nullopt};
}

// The new log is NAME.DAT but may not be on the disk: the old one goes
// back over it from NAME.BAK in one step, while both names are as the
// rewrite left them.
RewriteResult LogRewrite::restoreAfterRename(LogFailure failed, const FileIdentity& fresh) {
    fresh_ = RecordFile();
    const std::string dat = view_.filePath(".DAT");
    const std::string bak = view_.filePath(".BAK");
    FileError error;
    if (!namesFile(dat, fresh, error) || !namesFile(bak, backup_, error) || !steps_.renameReplacing(bak, dat, error)) {
        return keptInBackup(std::move(failed), {LogStep::restore, bak, error});
    }
    steps_.syncFolder(view_.folder(), error);
    // A backup copy is the old log with the same bytes as another file: the
    // browser goes on with it.
    if (backup_ != view_.identity_) {
        RecordFile copy = RecordFile::open(dat, RecordFile::Mode::read, error);
        if (!copy.isOpen()) return keptInBackup(std::move(failed), {LogStep::open, dat, error});
        view_.log_ = std::move(copy);
        view_.identity_ = backup_;
    }
    return RewriteResult{RewriteOutcome::restored, std::move(failed), std::nullopt};
}

RewriteResult LogRewrite::keptInBackup(LogFailure failed, LogFailure why) {
    view_.close();
    return RewriteResult{RewriteOutcome::keptInBackup, std::move(failed), std::move(why)};
}

bool removeCutShortRewrite(const std::string& folder, std::string_view name) {
    const std::string base = folder + "/" + std::string(name);
    const std::string tmp = base + ".TMP";
    FileError error;
    // Only a regular file of that name is ours to remove.
    if (!RecordFile::open(tmp, RecordFile::Mode::read, error).isOpen()) return false;
    if (!platform::removeFile(tmp, error)) return false;
    const auto log = platform::fileIdentity(base + ".DAT", error);
    const auto backup = platform::fileIdentity(base + ".BAK", error);
    if (log && backup && *log == *backup) platform::removeFile(base + ".BAK", error);
    platform::syncFolder(folder, error);
    return true;
}

}  // namespace molven::logs
