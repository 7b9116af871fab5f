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
using platform::RecordFile;

constexpr std::size_t recordBytes = LogRecord::size;
constexpr std::size_t blockBytes = LogRewrite::copyBlockRecords * recordBytes;

// Whether the name `path` stands for the file `identity`; another file
// there counts as the file having gone.
bool namesFile(const std::string& path, const platform::FileIdentity& identity, FileError& error) {
    const auto there = platform::fileIdentity(path, error);
    if (there && *there != identity) error = FileError{ENOENT};
    return there && *there == identity;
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
    FileError error;
    // A file put under the log's name since the browser opened it is not
    // the log the operator chose to rewrite; it is left where it is.
    if (!namesFile(dat, view_.identity_, error)) return LogFailure{LogStep::backup, dat, error};
    if (!platform::renameNoReplace(dat, bak, error)) {
        return LogFailure{LogStep::backup, error.code == ENOENT ? dat : bak, error};
    }
    backedUp_ = true;
    return std::nullopt;
}

RewriteResult LogRewrite::rewrite(std::int32_t first, bool dropMarked) {
    assert(backedUp_);
    backedUp_ = false;
    const std::string dat = view_.filePath(".DAT");
    const std::string bak = view_.filePath(".BAK");
    FileError error;
    RecordFile fresh;
    const RecordFile backup = RecordFile::open(bak, RecordFile::Mode::read, error);
    const auto backupIdentity = backup.isOpen() ? backup.identity(error) : std::nullopt;
    if (!backupIdentity) return restore(LogFailure{LogStep::openBackup, bak, error}, fresh, false);
    // NAME.BAK must be the log the browser showed, not a file put there
    // since the rename.
    if (*backupIdentity != view_.identity_) {
        return restore(LogFailure{LogStep::openBackup, bak, FileError{ENOENT}}, fresh, false);
    }
    if (!platform::syncFolder(view_.folder(), error)) {
        return restore(LogFailure{LogStep::sync, view_.folder(), error}, fresh, false);
    }
    fresh = RecordFile::open(dat, RecordFile::Mode::createNew, error);
    if (!fresh.isOpen()) return restore(LogFailure{LogStep::create, dat, error}, fresh, false);

    std::int32_t kept = 0;
    if (auto failed = copyRecords(backup, fresh, first, dropMarked, kept)) return restore(*failed, fresh, true);
    if (!fresh.sync(error)) return restore(LogFailure{LogStep::sync, dat, error}, fresh, true);
    if (!platform::syncFolder(view_.folder(), error)) {
        return restore(LogFailure{LogStep::sync, view_.folder(), error}, fresh, true);
    }
    const auto freshIdentity = fresh.identity(error);
    if (!freshIdentity) return restore(LogFailure{LogStep::create, dat, error}, fresh, true);
    view_.adoptRewrittenLog(std::move(fresh), *freshIdentity, kept);
    return {};
}

// One read of a block of whole records, one write of the records that stay;
// a part of a record at the end of the backup is not a record and stays
// behind in it.
std::optional<LogFailure> LogRewrite::copyRecords(const RecordFile& backup, RecordFile& fresh, std::int32_t first,
                                                  bool dropMarked, std::int32_t& kept) const {
    std::vector<std::uint8_t> block(blockBytes);
    std::uint64_t readOffset = static_cast<std::uint64_t>(std::max(first, 0)) * recordBytes;
    std::uint64_t writeOffset = 0;
    FileError error;
    for (;;) {
        const auto read = backup.readAt(readOffset, block, error);
        if (!read) return LogFailure{LogStep::read, view_.filePath(".BAK"), error};
        const std::size_t whole = *read / recordBytes;
        std::size_t filled = whole * recordBytes;
        if (dropMarked) {
            // The records that stay move up over those that go, in place.
            filled = 0;
            for (std::size_t at = 0; at < whole * recordBytes; at += recordBytes) {
                if (markedRecord(block.data() + at)) continue;
                if (filled != at) std::memmove(block.data() + filled, block.data() + at, recordBytes);
                filled += recordBytes;
            }
        }
        const std::span<const std::uint8_t> staying(block.data(), filled);
        if (!staying.empty() && !fresh.writeAt(writeOffset, staying, error)) {
            return LogFailure{LogStep::write, view_.filePath(".DAT"), error};
        }
        readOffset += whole * recordBytes;
        writeOffset += staying.size();
        if (*read < block.size()) break;
    }
    kept = static_cast<std::int32_t>(writeOffset / recordBytes);
    return std::nullopt;
}

// Nothing but the new, partial log is ever lost here: NAME.DAT is removed
// only while it is the file this rewrite created, NAME.BAK goes back only
// while it is the browsed log, and the rename back never replaces a file.
RewriteResult LogRewrite::restore(LogFailure failed, RecordFile& fresh, bool created) {
    RewriteResult result{RewriteOutcome::restored, std::move(failed), std::nullopt};
    const std::string dat = view_.filePath(".DAT");
    const std::string bak = view_.filePath(".BAK");
    FileError error;
    if (created) {
        const auto ours = fresh.identity(error);
        fresh = RecordFile();
        if (!ours || !namesFile(dat, *ours, error) || !platform::removeFile(dat, error)) {
            result.restoreFailure = LogFailure{LogStep::restore, dat, error};
        }
    }
    if (!result.restoreFailure) {
        if (!namesFile(bak, view_.identity_, error) || !platform::renameNoReplace(bak, dat, error)) {
            result.restoreFailure = LogFailure{LogStep::restore, bak, error};
        }
    }
    if (result.restoreFailure) {
        result.outcome = RewriteOutcome::keptInBackup;
        view_.close();
        return result;
    }
    // The names are right again. The command has failed already; a folder
    // that cannot be flushed now adds nothing the operator could do.
    platform::syncFolder(view_.folder(), error);
    return result;
}

}  // namespace molven::logs
