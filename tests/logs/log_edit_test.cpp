/*
 * Exercises overtyping and purge marking on single log records held in memory. Each editor test
 * builds a record from text, gives it to an editor, drives it with cursor moves and typed
 * characters, then reads back the column and the edited copy. Columns count from 1 but text
 * indexes from 0, so column 79 is index 78. The mark test instead passes a record through the
 * toggle and keeps the record it returns.
 */
#include "logs/log_edit.h"

#include "logs/log_test_files.h"

#include <gtest/gtest.h>

namespace molven::logs {
namespace {

using testing::testRecordText;

LogRecord recordOf(std::string_view text) {
    LogRecord record;
    record.setText(text);
    return record;
}

void typeText(OvertypeEditor& editor, std::string_view text) {
    for (char c : text) EXPECT_TRUE(editor.typeCharacter(static_cast<std::uint8_t>(c)));
}

TEST(OvertypeEditor, OvertypesFromColumnOne) {
    const LogRecord original = recordOf(testRecordText(3));
    OvertypeEditor editor(original);
    EXPECT_EQ(editor.column(), 1);
    typeText(editor, "ABC");
    EXPECT_EQ(editor.column(), 4);
    std::string expected = testRecordText(3);
    expected.replace(0, 3, "ABC");
    EXPECT_EQ(editor.copy().text(), expected);
    // Overtyping replaces characters and inserts none, so the length must stay the same.
    EXPECT_EQ(editor.copy().length, original.length);
}

TEST(OvertypeEditor, InColumn79EachCharacterReplacesTheLast) {
    OvertypeEditor editor(recordOf(testRecordText(3)));
    editor.end();
    // "P" lands at index 78 and the cursor stays in column 79, so "Q" overwrites it.
    typeText(editor, "PQ");
    EXPECT_EQ(editor.column(), 79);
    std::string expected = testRecordText(3);
    expected[78] = 'Q';
    EXPECT_EQ(editor.copy().text(), expected);
}

// A WWV record of 78 characters: column 79 lies beyond its text, so what is
// typed there is neither shown nor searched nor purged.
TEST(OvertypeEditor, BeyondTheTextsLengthTheTextStaysAsItWas) {
    const std::string text = testRecordText(4).substr(0, 78);
    OvertypeEditor editor(recordOf(text));
    editor.end();
    typeText(editor, "X");
    EXPECT_EQ(editor.copy().length, 78);
    EXPECT_EQ(editor.copy().text(), text);
    EXPECT_EQ(editor.copy().chars[78], 'X');
}

TEST(OvertypeEditor, CursorMovesStopAtTheFirstAndLastColumn) {
    OvertypeEditor editor(recordOf("short"));
    editor.left();
    EXPECT_EQ(editor.column(), 1);
    // From column 1, 78 moves reach column 79; the other 22 must do nothing. The five-character
    // text does not limit the cursor.
    for (int i = 0; i < 100; ++i) editor.right();
    EXPECT_EQ(editor.column(), 79);
    editor.left();
    EXPECT_EQ(editor.column(), 78);
    editor.home();
    EXPECT_EQ(editor.column(), 1);
}

TEST(OvertypeEditor, TakesOnlyCharactersFrom32To175) {
    OvertypeEditor editor(recordOf(testRecordText(0)));
    // 31 and 176 lie just outside the accepted range. One editor serves all values, so a refused
    // one must not move the cursor.
    for (std::uint8_t refused : {0, 8, 13, 27, 31, 176, 200, 255}) {
        SCOPED_TRACE(static_cast<int>(refused));
        EXPECT_FALSE(editor.typeCharacter(refused));
        EXPECT_EQ(editor.column(), 1);
        EXPECT_EQ(editor.copy().text(), testRecordText(0));
    }
    EXPECT_TRUE(editor.typeCharacter(32));
    EXPECT_TRUE(editor.typeCharacter(175));
    // Where char is signed, 175 reads as -81, hence the cast.
    EXPECT_EQ(static_cast<unsigned char>(editor.copy().chars[1]), 175);
}

TEST(PurgeMark, IsAnyCaretInColumn69) {
    LogRecord record = recordOf(testRecordText(1));
    EXPECT_FALSE(isMarked(record));
    record = toggledMark(record);
    EXPECT_TRUE(isMarked(record));
    EXPECT_EQ(record.text()[68], '^');
    // Column 69 is index 68 of the text but byte 69 here, as one byte precedes the text.
    EXPECT_EQ(record.toBytes()[69], '^');  // where PURGE reads it from the file's bytes
    record = toggledMark(record);
    EXPECT_FALSE(isMarked(record));
    EXPECT_EQ(record.text()[68], ' ');
    // A remark that brings a "^" to that column marks the record too.
    EXPECT_TRUE(isMarked(recordOf(std::string(68, ' ') + "^ remark")));
}

}  // namespace
}  // namespace molven::logs
