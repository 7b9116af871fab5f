#include "platform/record_file.h"

#include "logs/log_test_files.h"
#include "support/temp_folder.h"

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

TEST(AppendWholeRecord, GoesAfterTheLastWholeRecordOverAnyPartOfOne) {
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
        ASSERT_TRUE(appendWholeRecord(folder.file("A.DAT"), record8("RECORD.1"), error)) << errorText(error);
        EXPECT_EQ(folder.read("A.DAT"), c.after);
        ASSERT_TRUE(appendWholeRecord(folder.file("A.DAT"), record8("RECORD.2"), error));
        EXPECT_EQ(folder.read("A.DAT"), c.after + "RECORD.2");
    }
}

// The write stops half way through the record, as on a full disk: the file
// is cut back to its old size, and the error is the write's.
TEST(AppendWholeRecord, AShortWriteLeavesTheOldSize) {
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
        bool appended = true;
        {
            testing::FileSizeLimit limit(c.before.size() + 4 - c.before.size() % 8);
            appended = appendWholeRecord(folder.file("A.DAT"), record8("RECORD.1"), error);
        }
        EXPECT_FALSE(appended);
        EXPECT_EQ(error.code, EFBIG);
        const std::string after = folder.read("A.DAT");
        EXPECT_EQ(after.size(), c.before.size());
        EXPECT_EQ(after.substr(0, 8), "AAAAAAAA");
    }
}

// Each record opens the file by name: a log renamed or removed outside the
// program is seen at the next record, and the old file is not written.
TEST(AppendWholeRecord, OpensTheFileByNameForEachRecord) {
    TempFolder folder;
    folder.write("A.DAT", "AAAAAAAA");
    FileError error;
    ASSERT_TRUE(appendWholeRecord(folder.file("A.DAT"), record8("RECORD.1"), error));
    std::filesystem::rename(folder.file("A.DAT"), folder.file("A.OLD"));
    EXPECT_FALSE(appendWholeRecord(folder.file("A.DAT"), record8("RECORD.2"), error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(folder.file("A.DAT")));  // never created
    folder.write("A.DAT", "");
    ASSERT_TRUE(appendWholeRecord(folder.file("A.DAT"), record8("RECORD.3"), error));
    EXPECT_EQ(folder.read("A.DAT"), "RECORD.3");
    EXPECT_EQ(folder.read("A.OLD"), "AAAAAAAARECORD.1");
}

// Only a regular file takes records: a FIFO is refused without waiting for
// a reader, a device (which would swallow every record) before a write.
TEST(AppendWholeRecord, WhatIsNoRegularFileIsRefusedWithoutBlocking) {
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
        EXPECT_FALSE(appendWholeRecord(c.path, record8("RECORD.1"), error));
        EXPECT_EQ(error, c.refusal);
        EXPECT_EQ(errorText(error), c.text);
    }
}

}  // namespace
}  // namespace molven::platform
