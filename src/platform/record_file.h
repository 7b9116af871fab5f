// Files of fixed-size records (the spot and WWV logs) and the few folder
// operations their rewrite needs, as the logic reaches them.
//
// A `RecordFile` is an open file descriptor with positioned reads and
// writes: every read or write names its byte offset, so no shared file
// position is kept and one call moves a whole block. Failures come back as
// a `FileError` holding the system's error number; `errorText` turns it
// into the operator's words. Nothing here retries or reports by itself.
//
// The implementation lives with the Linux platform (linux/record_file.cpp);
// the logic and its tests use the real file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace molven::platform {

// What stands under a name where a regular file was expected.
enum class NotAFile : std::uint8_t { none, folder, fifo, device, socket, other };

// The system's error number of a failed file operation (0: none). A file
// refused because it is no regular file has EISDIR (a folder) or EINVAL,
// and `found` says what it is.
struct FileError {
    int code = 0;
    NotAFile found = NotAFile::none;
    explicit operator bool() const { return code != 0; }
    bool operator==(const FileError&) const = default;
};

// The operator's words for a failure: the system's text for its error
// number ("No space left on device"), or what stood there instead of a
// file ("a device, not a file").
std::string errorText(FileError error);

// Which file an open file is: two opens of the same file have the same
// identity, a file put in its place under the same name another one.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

class RecordFile {
public:
    enum class Mode : std::uint8_t {
        read,        // an existing file, read only
        readWrite,   // an existing file, read and write
        createNew,   // a new file, read and write; fails when the name exists
        appendOnly,  // an existing file, every write goes to its end
    };

    RecordFile() = default;
    ~RecordFile();
    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&& other) noexcept;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens `path`; only a regular file opens (a folder, a FIFO or a device
    // is refused without blocking).
    static RecordFile open(const std::string& path, Mode mode, FileError& error);

    bool isOpen() const { return fd_ >= 0; }
    // The size in bytes, or nothing with `error` set.
    std::optional<std::uint64_t> size(FileError& error) const;
    // The identity of the open file, or nothing with `error` set.
    std::optional<FileIdentity> identity(FileError& error) const;
    // Reads up to out.size() bytes from `offset`; the count read (short only
    // at the end of the file), or nothing with `error` set.
    std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out, FileError& error) const;
    // Writes all of `bytes` at `offset`; false with `error` set when not all
    // of them were written (a part may have reached the file).
    bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, FileError& error);
    // The same, telling in `written` how many bytes from the first reached
    // the file, so that a caller can put them back after a failure.
    bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::size_t& written, FileError& error);
    // Writes all of `bytes` at the end of a file opened appendOnly.
    bool append(std::span<const std::uint8_t> bytes, FileError& error);
    // Cuts the file to `length` bytes.
    bool truncate(std::uint64_t length, FileError& error);
    // Flushes the file's data and size to the disk.
    bool sync(FileError& error);
    // Closes the file; a failure of the close is reported.
    bool close(FileError& error);

private:
    explicit RecordFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};


// Gives the file `from` the second name `to` (a hard link); fails with
// EEXIST when `to` exists, and never replaces it.
bool linkNoReplace(const std::string& from, const std::string& to, FileError& error);
// Whether a failed link says that the file system has no hard links (or
// no more for this file), so that another way must be taken.
bool linksRefused(FileError error);
// Renames `from` to `to`, replacing a file under `to` in one step: at every
// moment `to` names the old file or the new one.
bool renameReplacing(const std::string& from, const std::string& to, FileError& error);

// Writes whole records, each after the last whole record of the existing
// file `path` (a stray partial record at the end, the size not a multiple
// of the record's, is written over), to the file that the name stands for
// at that record: each record looks the name up (stat), so a log renamed,
// removed, put in another's place or given other permissions outside the
// program is seen at the next record. The file is kept open in between and
// opened again only when the name stands for another file or other
// permissions, and refused then, as when first opened, unless this process
// may read and write it; only a regular file is taken. A record is in the
// file (the system's cache) when `append` returns; on a failure the file
// keeps its old size: whatever part of the record reached it is cut off
// again. A record costs two system calls, a lookup and a write, where
// opening and closing the file for each would take four.
class RecordAppender {
public:
    RecordAppender() = default;
    ~RecordAppender();
    RecordAppender(const RecordAppender&) = delete;
    RecordAppender& operator=(const RecordAppender&) = delete;

    bool append(const std::string& path, std::span<const std::uint8_t> record, FileError& error);
    // Lets the file go (it is opened again by the next record).
    void close();

private:
    // What the name stood for when the file was opened: the file and its
    // owner and permissions.
    struct Opened {
        FileIdentity identity;
        std::uint32_t mode = 0;
        std::uint32_t owner = 0;
        std::uint32_t group = 0;
        bool operator==(const Opened&) const = default;
    };
    bool reopen(const std::string& path, std::uint64_t& size, FileError& error);

    int fd_ = -1;
    Opened opened_;
};

// Renames `from` to `to` and never replaces a file that exists under `to`:
// the kernel's no-replace rename, or, where the file system refuses that,
// a hard link followed by the removal of the old name.
bool renameNoReplace(const std::string& from, const std::string& to, FileError& error);
// The identity of what the name `path` itself stands for (a symbolic link
// is not followed), or nothing with `error` set.
std::optional<FileIdentity> fileIdentity(const std::string& path, FileError& error);
// Removes the file `path`.
bool removeFile(const std::string& path, FileError& error);
// Flushes the folder's entries (a file created, renamed or removed in it)
// to the disk.
bool syncFolder(const std::string& folder, FileError& error);

// The steps of a log rewrite on which its safety in a crash rests, behind
// one interface: the flushes to the disk, the link, the renames and the
// removal. `systemFileSteps()` takes them to the system; a test puts a
// stand-in in its place that counts them or makes one fail.
class FileSteps {
public:
    FileSteps() = default;
    virtual ~FileSteps() = default;
    FileSteps(const FileSteps&) = delete;
    FileSteps& operator=(const FileSteps&) = delete;

    virtual bool syncFile(RecordFile& file, FileError& error) { return file.sync(error); }
    virtual bool syncFolder(const std::string& folder, FileError& error) { return platform::syncFolder(folder, error); }
    virtual bool linkNoReplace(const std::string& from, const std::string& to, FileError& error) {
        return platform::linkNoReplace(from, to, error);
    }
    virtual bool renameNoReplace(const std::string& from, const std::string& to, FileError& error) {
        return platform::renameNoReplace(from, to, error);
    }
    virtual bool renameReplacing(const std::string& from, const std::string& to, FileError& error) {
        return platform::renameReplacing(from, to, error);
    }
    virtual bool removeFile(const std::string& path, FileError& error) { return platform::removeFile(path, error); }
};

// The system's steps; it holds no state.
FileSteps& systemFileSteps();

}  // namespace molven::platform
