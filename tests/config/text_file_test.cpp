// Reading MOLVEN.CFG and MESSAGES.TXT as lines: only a regular file of a
// sane size is read, whatever stands under the name, and at once; a UTF-8
// byte-order mark is not part of the first line.
#include "config/text_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace molven::config {
namespace {

namespace fs = std::filesystem;
using molven::testing::TempFolder;
using Lines = std::vector<std::string>;

// A file of `size` bytes of comment lines ("#...#" CR LF), `size` at least 3.
std::string commentLines(std::size_t size) {
    // Each full line is 80 marks plus CR LF, 82 bytes. The loop adds one only while it fits whole,
    // so the text never grows past `size` and the unsigned subtraction after it cannot wrap round.
    std::string text;
    while (text.size() + 82 <= size) text += "#" + std::string(79, '#') + "\r\n";
    // Between 0 and 81 bytes remain, filled by a last line without a line end. For `size` 100 that
    // is one full line and 18 more marks, so the result has exactly the size asked for, which the
    // two cases at the limit depend on.
    const std::size_t rest = size - text.size();
    if (rest > 0) text += std::string(rest, '#');
    return text;
}

TEST(TextFile, OnlyARegularFileOfSaneSizeIsRead) {
    using Status = TextFile::Status;
    // One thing that can stand under the name, with the outcome expected of reading it.
    struct Case {
        const char* name;
        // Puts something under the name NAME in the folder.
        std::function<void(const TempFolder&)> place;
        Status status;
        // Compared whole. It is empty for `notFound` as well as for `ok`; in this table only
        // `openError` carries a text.
        std::string reason;
    };
    // Links are judged by what they lead to: a dangling one counts as no file, one to a device is
    // refused, one to a regular file is read. The limit itself is still allowed: `textFileLimit`
    // bytes are read, one byte more is refused.
    const Case cases[] = {
        {"nothing", [](const TempFolder&) {}, Status::notFound, ""},
        {"a link to nothing", [](const TempFolder& f) { fs::create_symlink(f.file("gone"), f.file("NAME")); },
         Status::notFound, ""},
        {"a folder", [](const TempFolder& f) { fs::create_directory(f.file("NAME")); }, Status::openError,
         "a folder, not a file"},
        {"a FIFO nobody writes to (the open must not wait for a writer)",
         [](const TempFolder& f) { ASSERT_EQ(mkfifo(f.file("NAME").c_str(), 0600), 0); }, Status::openError,
         "a FIFO, not a file"},
        {"a link to /dev/zero (endless bytes)",
         [](const TempFolder& f) { fs::create_symlink("/dev/zero", f.file("NAME")); }, Status::openError,
         "a device, not a file"},
        {"a 50 MB file (sparse)",
         [](const TempFolder& f) {
             // The file starts with a good entry, so only its size can be the ground for refusing
             // it.
             f.write("NAME", "PORT=1\r\n");
             fs::resize_file(f.file("NAME"), 50u * 1024 * 1024);
         },
         Status::openError, "larger than 1 MB"},
        {"one byte more than 1 MB", [](const TempFolder& f) { f.write("NAME", commentLines(textFileLimit + 1)); },
         Status::openError, "larger than 1 MB"},
        {"exactly 1 MB", [](const TempFolder& f) { f.write("NAME", commentLines(textFileLimit)); }, Status::ok, ""},
        {"a link to a regular file",
         [](const TempFolder& f) {
             f.write("real", "PORT=1\r\n");
             fs::create_symlink(f.file("real"), f.file("NAME"));
         },
         Status::ok, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case: `NAME` must not exist yet, or creating the link, folder or
        // FIFO would fail.
        TempFolder folder;
        // A failed ASSERT inside the lambda returns from the lambda only; the failure is recorded
        // and the checks below still run.
        c.place(folder);
        // The test sets no time limit of its own: an open that waited for a FIFO's writer would
        // show as a hang here, not as a failed check.
        const TextFile file = readTextFile(folder.file("NAME"), 80);
        EXPECT_EQ(file.status, c.status);
        EXPECT_EQ(file.reason, c.reason);
        // A refused file must not hand over part of its text. For files that are read, this test
        // leaves the lines unchecked.
        if (c.status != Status::ok) {
            EXPECT_TRUE(file.lines.empty());
        }
    }
}

TEST(TextFile, TheFatalLineCarriesTheReason) {
    // Filled in by hand, since `withReason` needs only the result and no file.
    TextFile refused;
    refused.status = TextFile::Status::openError;
    refused.reason = "a FIFO, not a file";
    EXPECT_EQ(withReason("*** Error opening X...program aborted", refused),
              "*** Error opening X...program aborted (a FIFO, not a file)");
    // A default `TextFile` has an empty reason, so the message comes back unchanged, without empty
    // brackets.
    EXPECT_EQ(withReason("*** Error opening X...program aborted", TextFile{}), "*** Error opening X...program aborted");
}

TEST(TextFile, ALeadingByteOrderMarkIsNotPartOfTheFirstLine) {
    // Kept as a string of its own: a hex escape takes in every hex digit that follows, so a "b" or
    // "a" written right after it in one literal would become part of the escape.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string utf16Mark = "\xFF\xFE";
    struct Case {
        const char* name;
        std::string content;
        Lines lines;
    };
    // If the mark counted towards the 80 characters, its three bytes would leave only 77 of the
    // x's.
    const Case cases[] = {
        {"mark before a comment", bom + "# comment\r\nPORT=1\r\n", {"# comment", "PORT=1"}},
        {"mark before an entry, LF line ends", bom + "Sun\nY\n", {"Sun", "Y"}},
        {"the 80 characters count after the mark", bom + std::string(85, 'x') + "\r\n", {std::string(80, 'x')}},
        {"a file of the mark alone has no line", bom, {}},
        {"a mark on a later line stays", "a\r\n" + bom + "b\r\n", {"a", bom + "b"}},
        {"half a mark stays", bom.substr(0, 2) + "a\r\n", {bom.substr(0, 2) + "a"}},
        {"the UTF-16 mark is not UTF-8's", utf16Mark + "a\r\n", {utf16Mark + "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("NAME", c.content);
        const TextFile file = readTextFile(folder.file("NAME"), 80);
        EXPECT_EQ(file.status, TextFile::Status::ok);
        // For the mark alone the list must be empty, not hold one empty line.
        EXPECT_EQ(file.lines, c.lines);
    }
}

// A file converted twice ends its lines in CR CR LF: any run of CRs
// before a LF is one line end, never part of the line.
TEST(TextFile, AnyRunOfCrsBeforeALfIsOneLineEnd) {
    struct Case {
        const char* name;
        std::string content;
        Lines lines;
    };
    // Only a LF turns the CRs before it into a line end, so a CR before another character, or at
    // the end of the file, stays in the text. A line of nothing but CRs and a LF still counts as
    // an empty line.
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"CR CR LF", "a\r\r\nb\r\r\n", {"a", "b"}},
        {"three CRs", "a\r\r\r\n", {"a"}},
        {"an empty line of CRs", "a\r\n\r\r\nb\n", {"a", "", "b"}},
        {"a CR inside a line stays", "a\rb\r\r\n", {"a\rb"}},
        {"the 80 characters count before the CRs", std::string(85, 'x') + "\r\r\n", {std::string(80, 'x')}},
        {"a last line without a LF keeps its CR", "a\r\nb\r", {"a", "b\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("NAME", c.content);
        const TextFile file = readTextFile(folder.file("NAME"), 80);
        EXPECT_EQ(file.status, TextFile::Status::ok);
        EXPECT_EQ(file.lines, c.lines);
    }
}

}  // namespace
}  // namespace molven::config
