#include "platform/record_file.h"

#include "logs/log_test_files.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>

namespace molven::platform {
namespace {

using testing::TempFolder;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(RecordFile, PositionedWritesAndReadsMeetInTheMiddle) {
    TempFolder folder;
    FileError error;
    RecordFile file = RecordFile::open(folder.file("A.DAT"), RecordFile::Mode::createNew, error);
    ASSERT_TRUE(file.isOpen()) << errorText(error);
    ASSERT_TRUE(file.writeAt(0, bytesOf("0123456789"), error));
    ASSERT_TRUE(file.writeAt(4, bytesOf("ab"), error));
    std::array<std::uint8_t, 16> out{};
    EXPECT_EQ(file.readAt(3, out, error), 7u);  // short at the end of the file
    EXPECT_EQ(std::string(out.begin(), out.begin() + 7), "3ab6789");
    EXPECT_EQ(file.size(error), 10u);
    ASSERT_TRUE(file.truncate(5, error));
    ASSERT_TRUE(file.sync(error));
    ASSERT_TRUE(file.close(error));
    EXPECT_EQ(folder.read("A.DAT"), "0123a");
}

TEST(RecordFile, CreateNewNeverOpensAnExistingFile) {
    TempFolder folder;
    folder.write("A.DAT", "kept");
    FileError error;
    EXPECT_FALSE(RecordFile::open(folder.file("A.DAT"), RecordFile::Mode::createNew, error).isOpen());
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(folder.read("A.DAT"), "kept");
}

TEST(RecordFile, OnlyARegularFileOpensAndAFifoNeverBlocks) {
    TempFolder folder;
    ASSERT_EQ(mkfifo(folder.file("FIFO").c_str(), 0600), 0);
    FileError error;
    EXPECT_FALSE(RecordFile::open(folder.file("FIFO"), RecordFile::Mode::read, error).isOpen());
    EXPECT_EQ(error.code, EINVAL);
    EXPECT_FALSE(RecordFile::open(folder.path(), RecordFile::Mode::read, error).isOpen());
    EXPECT_EQ(error.code, EISDIR);
    EXPECT_FALSE(RecordFile::open(folder.file("MISSING"), RecordFile::Mode::read, error).isOpen());
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(errorText(error).empty());
}

TEST(RecordFile, AppendGoesToTheEnd) {
    TempFolder folder;
    folder.write("A.DAT", "abc");
    FileError error;
    RecordFile file = RecordFile::open(folder.file("A.DAT"), RecordFile::Mode::appendOnly, error);
    ASSERT_TRUE(file.append(bytesOf("de"), error));
    file = RecordFile();
    EXPECT_EQ(folder.read("A.DAT"), "abcde");
}

TEST(RecordFile, RenameNeverReplacesAnExistingName) {
    TempFolder folder;
    folder.write("A.DAT", "new");
    folder.write("A.BAK", "old backup");
    FileError error;
    EXPECT_FALSE(renameNoReplace(folder.file("A.DAT"), folder.file("A.BAK"), error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(folder.read("A.BAK"), "old backup");
    EXPECT_EQ(folder.read("A.DAT"), "new");

    ASSERT_TRUE(removeFile(folder.file("A.BAK"), error));
    ASSERT_TRUE(renameNoReplace(folder.file("A.DAT"), folder.file("A.BAK"), error)) << errorText(error);
    EXPECT_EQ(folder.read("A.BAK"), "new");
    EXPECT_TRUE(syncFolder(folder.path(), error));
}

// Records of 8 bytes, so that the cases stay readable.
std::span<const std::uint8_t> record8(std::string_view text) {
    EXPECT_EQ(text.size(), 8u);
    return bytesOf(text);
}

TEST(RecordAppender, GoesAfterTheLastWholeRecordOverAnyPartOfOne) {
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"an empty file", "", "RECORD.1"},
        {"after two whole records", "AAAAAAAABBBBBBBB", "AAAAAAAABBBBBBBBRECORD.1"},
        {"a stray part of a record is written over", "AAAAAAAAbb", "AAAAAAAARECORD.1"},
        {"a file of only a part", "bbbbbbb", "RECORD.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("A.DAT", c.before);
        FileError error;
        RecordAppender appender;
        ASSERT_TRUE(appender.append(folder.file("A.DAT"), record8("RECORD.1"), error)) << errorText(error);
        EXPECT_EQ(folder.read("A.DAT"), c.after);
        ASSERT_TRUE(appender.append(folder.file("A.DAT"), record8("RECORD.2"), error));
        EXPECT_EQ(folder.read("A.DAT"), c.after + "RECORD.2");
    }
}

// The write stops half way through the record, as on a full disk: the file
// is cut back to its old size, and the error is the write's.
TEST(RecordAppender, AShortWriteLeavesTheOldSize) {
    const struct {
        const char* name;
        std::string before;
    } cases[] = {
        {"at a record boundary", "AAAAAAAABBBBBBBB"},
        {"over a stray part", "AAAAAAAAbb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("A.DAT", c.before);
        FileError error;
        RecordAppender appender;
        bool appended = true;
        {
            testing::FileSizeLimit limit(c.before.size() + 4 - c.before.size() % 8);
            appended = appender.append(folder.file("A.DAT"), record8("RECORD.1"), error);
        }
        EXPECT_FALSE(appended);
        EXPECT_EQ(error.code, EFBIG);
        const std::string after = folder.read("A.DAT");
        EXPECT_EQ(after.size(), c.before.size());
        EXPECT_EQ(after.substr(0, 8), "AAAAAAAA");
    }
}

// Each record looks the name up: a log renamed or removed outside the
// program is seen at the next record, a file put in its place takes the
// next record, and the old file is not written again.
TEST(RecordAppender, FollowsTheNameAtEveryRecord) {
    TempFolder folder;
    folder.write("A.DAT", "AAAAAAAA");
    FileError error;
    RecordAppender appender;
    ASSERT_TRUE(appender.append(folder.file("A.DAT"), record8("RECORD.1"), error));
    std::filesystem::rename(folder.file("A.DAT"), folder.file("A.OLD"));
    EXPECT_FALSE(appender.append(folder.file("A.DAT"), record8("RECORD.2"), error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(folder.file("A.DAT")));  // never created
    folder.write("A.DAT", "");
    ASSERT_TRUE(appender.append(folder.file("A.DAT"), record8("RECORD.3"), error));
    // Another file renamed over the name, while the appender holds the
    // one it replaces.
    folder.write("A.NEW", "BBBBBBBB");
    std::filesystem::rename(folder.file("A.NEW"), folder.file("A.DAT"));
    ASSERT_TRUE(appender.append(folder.file("A.DAT"), record8("RECORD.4"), error));
    EXPECT_EQ(folder.read("A.DAT"), "BBBBBBBBRECORD.4");
    EXPECT_EQ(folder.read("A.OLD"), "AAAAAAAARECORD.1");
    // Shortened outside the program: the next record goes after what is left.
    std::filesystem::resize_file(folder.file("A.DAT"), 4);
    ASSERT_TRUE(appender.append(folder.file("A.DAT"), record8("RECORD.5"), error));
    EXPECT_EQ(folder.read("A.DAT"), "RECORD.5");
}

// A log made read-only (or given to another owner) while the appender has
// it open is refused at the next record, as a file opened anew would be;
// once writable again it takes records again.
TEST(RecordAppender, ALogMadeReadOnlyIsRefusedAtTheNextRecord) {
    TempFolder folder;
    folder.write("A.DAT", "");
    testing::runUnprivileged(folder.path(), [&] {
        FileError error;
        RecordAppender appender;
        ASSERT_TRUE(appender.append(folder.file("A.DAT"), record8("RECORD.1"), error)) << errorText(error);
        ASSERT_EQ(chmod(folder.file("A.DAT").c_str(), 0444), 0);
        EXPECT_FALSE(appender.append(folder.file("A.DAT"), record8("RECORD.2"), error));
        EXPECT_EQ(error.code, EACCES);
        ASSERT_EQ(chmod(folder.file("A.DAT").c_str(), 0644), 0);
        ASSERT_TRUE(appender.append(folder.file("A.DAT"), record8("RECORD.3"), error)) << errorText(error);
        EXPECT_EQ(folder.read("A.DAT"), "RECORD.1RECORD.3");
    });
}

// Only a regular file takes records: a FIFO is refused without waiting for
// a reader, a device (which would swallow every record) before a write.
TEST(RecordAppender, WhatIsNoRegularFileIsRefusedWithoutBlocking) {
    TempFolder folder;
    ASSERT_EQ(mkfifo(folder.file("FIFO").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        FileError refusal;
        const char* text;
    } cases[] = {
        {"a FIFO", folder.file("FIFO"), {EINVAL, NotAFile::fifo}, "a FIFO, not a file"},
        {"/dev/null", "/dev/null", {EINVAL, NotAFile::device}, "a device, not a file"},
        {"a folder", folder.path(), {EISDIR, NotAFile::none}, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileError error;
        RecordAppender appender;
        EXPECT_FALSE(appender.append(c.path, record8("RECORD.1"), error));
        EXPECT_EQ(error, c.refusal);
        EXPECT_EQ(errorText(error), c.text);
    }
}

}  // namespace
}  // namespace molven::platform
