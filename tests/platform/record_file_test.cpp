#include "platform/record_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>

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

}  // namespace
}  // namespace molven::platform
