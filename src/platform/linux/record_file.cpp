// Record files on Linux: open(2) with O_NONBLOCK so that a FIFO or a device
// never blocks the open, fstat to accept regular files only, pread/pwrite
// retried over short transfers and EINTR, fsync (data and size), renameat2 with
// RENAME_NOREPLACE. The whole-record append is stat and pwrite to a file
// kept open: two system calls.
#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace molven::platform {

namespace {

int flagsFor(RecordFile::Mode mode) {
    constexpr int common = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case RecordFile::Mode::read: return common | O_RDONLY;
    case RecordFile::Mode::readWrite: return common | O_RDWR;
    case RecordFile::Mode::createNew: return common | O_RDWR | O_CREAT | O_EXCL;
    case RecordFile::Mode::appendOnly: return common | O_WRONLY | O_APPEND;
    }
    return common | O_RDONLY;
}

FileError lastError() { return FileError{errno == 0 ? EIO : errno}; }

// Where writeBytes writes: at an offset, or at the file's own offset (its
// end when it is opened for appending).
struct WritePlace {
    bool positioned = false;
    std::uint64_t offset = 0;
};
constexpr WritePlace atFileOffset{};

// Writes all of `bytes` at `place` (pwrite(2) or write(2)), retried over
// short writes and EINTR. `written` counts what reached the file, also
// when the write fails part way.
bool writeBytes(int fd, WritePlace place, std::span<const std::uint8_t> bytes, std::size_t& written, FileError& error) {
    written = 0;
    while (written < bytes.size()) {
        const std::uint8_t* from = bytes.data() + written;
        const std::size_t count = bytes.size() - written;
        const ssize_t n = place.positioned ? ::pwrite(fd, from, count, static_cast<off_t>(place.offset + written))
                                           : ::write(fd, from, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n == 0 ? FileError{ENOSPC} : lastError();
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// A refusal of what is not a regular file, by its type.
FileError notARegularFile(mode_t mode) {
    if (S_ISDIR(mode)) return FileError{EISDIR, NotAFile::folder};
    if (S_ISFIFO(mode)) return FileError{EINVAL, NotAFile::fifo};
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileError{EINVAL, NotAFile::device};
    if (S_ISSOCK(mode)) return FileError{EINVAL, NotAFile::socket};
    return FileError{EINVAL, NotAFile::other};
}

FileIdentity identityOf(const struct stat& info) {
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::string errorText(FileError error) {
    switch (error.found) {
    case NotAFile::none:
    case NotAFile::folder: break;  // the system's "Is a directory"
    case NotAFile::fifo: return "a FIFO, not a file";
    case NotAFile::device: return "a device, not a file";
    case NotAFile::socket: return "a socket, not a file";
    case NotAFile::other: return "not a regular file";
    }
    return std::strerror(error.code);
}

RecordFile::~RecordFile() {
    if (fd_ >= 0) ::close(fd_);
}

RecordFile::RecordFile(RecordFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

RecordFile RecordFile::open(const std::string& path, Mode mode, FileError& error) {
    const int fd = ::open(path.c_str(), flagsFor(mode), 0666);
    if (fd < 0) {
        error = lastError();
        return {};
    }
    RecordFile file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = lastError();
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        error = notARegularFile(info.st_mode);
        return {};
    }
    // Blocking from here on: a regular file never blocks, and O_NONBLOCK
    // only served to keep a FIFO or a device from holding up the open.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    error = {};
    return file;
}

std::optional<std::uint64_t> RecordFile::size(FileError& error) const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        error = lastError();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<FileIdentity> RecordFile::identity(FileError& error) const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        error = lastError();
        return std::nullopt;
    }
    return identityOf(info);
}

std::optional<std::size_t> RecordFile::readAt(std::uint64_t offset, std::span<std::uint8_t> out,
                                              FileError& error) const {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = lastError();
            return std::nullopt;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool RecordFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, FileError& error) {
    std::size_t written = 0;
    return writeAt(offset, bytes, written, error);
}

bool RecordFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::size_t& written,
                         FileError& error) {
    return writeBytes(fd_, {true, offset}, bytes, written, error);
}

bool RecordFile::append(std::span<const std::uint8_t> bytes, FileError& error) {
    std::size_t written = 0;
    return writeBytes(fd_, atFileOffset, bytes, written, error);
}

bool RecordFile::truncate(std::uint64_t length, FileError& error) {
    if (::ftruncate(fd_, static_cast<off_t>(length)) == 0) return true;
    error = lastError();
    return false;
}

bool RecordFile::sync(FileError& error) {
    if (::fsync(fd_) == 0) return true;
    error = lastError();
    return false;
}

bool RecordFile::close(FileError& error) {
    if (fd_ < 0) return true;
    const int result = ::close(std::exchange(fd_, -1));
    // After EINTR the descriptor is gone on Linux; the data may still have
    // been written, but the caller is told the close was not clean.
    if (result == 0) return true;
    error = lastError();
    return false;
}

bool linkNoReplace(const std::string& from, const std::string& to, FileError& error) {
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    error = lastError();
    return false;
}

bool linksRefused(FileError error) {
    return error.code == EPERM || error.code == EMLINK || error.code == EOPNOTSUPP || error.code == ENOSYS;
}

bool renameReplacing(const std::string& from, const std::string& to, FileError& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = lastError();
    return false;
}

RecordAppender::~RecordAppender() { close(); }

void RecordAppender::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool RecordAppender::append(const std::string& path, std::span<const std::uint8_t> record, FileError& error) {
    assert(!record.empty());
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        error = lastError();
        close();
        return false;
    }
    if (!S_ISREG(named.st_mode)) {
        // A folder as the open would refuse it.
        error = S_ISDIR(named.st_mode) ? FileError{EISDIR} : notARegularFile(named.st_mode);
        close();
        return false;
    }
    auto size = static_cast<std::uint64_t>(named.st_size);
    const Opened now{identityOf(named), named.st_mode, named.st_uid, named.st_gid};
    if (fd_ < 0 || !(opened_ == now)) {
        close();
        if (!reopen(path, size, error)) return false;
    }
    // Usually the end is a boundary and the record goes right there.
    const std::uint64_t boundary = size - size % record.size();
    std::size_t written = 0;
    if (writeBytes(fd_, WritePlace{true, boundary}, record, written, error)) return true;
    // Putting the old size back is best effort: the failure reported is
    // the write's. The file is opened again for the next record.
    const int cut = ::ftruncate(fd_, static_cast<off_t>(size));
    static_cast<void>(cut);
    close();
    return false;
}

// Read and write, as the logs were always opened: a file this process may
// not read is not appended to either. O_NONBLOCK keeps what is no regular
// file from holding up the open, should the name have gone to one since
// the lookup; the size is the opened file's own.
bool RecordAppender::reopen(const std::string& path, std::uint64_t& size, FileError& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISREG(info.st_mode) ? lastError() : notARegularFile(info.st_mode);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    opened_ = Opened{identityOf(info), info.st_mode, info.st_uid, info.st_gid};
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool renameNoReplace(const std::string& from, const std::string& to, FileError& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        error = lastError();
        return false;
    }
    // A file system without the no-replace rename: a hard link fails when
    // the new name exists, and only then is the old name removed.
    if (::link(from.c_str(), to.c_str()) != 0) {
        error = lastError();
        return false;
    }
    if (::unlink(from.c_str()) != 0) {
        error = lastError();
        return false;
    }
    return true;
}

std::optional<FileIdentity> fileIdentity(const std::string& path, FileError& error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        error = lastError();
        return std::nullopt;
    }
    return identityOf(info);
}

bool removeFile(const std::string& path, FileError& error) {
    if (::unlink(path.c_str()) == 0) return true;
    error = lastError();
    return false;
}

bool syncFolder(const std::string& folder, FileError& error) {
    const int fd = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) error = lastError();
    ::close(fd);
    return ok;
}

FileSteps& systemFileSteps() {
    static FileSteps steps;
    return steps;
}

}  // namespace molven::platform
