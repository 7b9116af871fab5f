/*
 * Checks the way a received line takes into the log files: it is fed to a DecodeRig, laid out as
 * an 80-byte record, appended to the spot or the WWV log and read back from disk. Most tests that
 * log call prepare first, because an append does not create a missing log. The later tests then
 * spoil the file and look at the failure notice, which is raised once for an outage and handed out
 * once by takeAppendFailureNotice. The layout tests tie the stored columns to the spans named in
 * base/record_layout.h.
 */
#include "base/record_layout.h"
#include "logs/log_test_files.h"
#include "logs/logging.h"
#include "support/decode_rig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace molven::logs {
namespace {

namespace fs = std::filesystem;
using testing::columns;
using testing::DecodeRig;
using Lines = std::vector<std::string>;

// These lines carry the bells and the line end of a received line, as feed takes them. The tests
// of the build functions pass bare text without them.
const std::string spotLine = "DX de K2INJ:     14025.0  K1ABC        test                           2323Z\a\a\r\n";
const std::string allLine = "To ALL de K1ABC <2323Z> : contest this weekend\a\r\n";
const std::string wwvLine = "WWV de VE7CC <10>:   SFI=170, A=12, K= 3, quiet\a\r\n";

// Truncates first, so the file holds exactly these bytes whatever stood there before; the tests
// also bring a removed log back with it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readBytes(const std::string& path) { return testing::fileBytes(path); }

LogRecord recordOf(std::string_view text) {
    LogRecord record;
    record.setText(text);
    return record;
}

// The 80 bytes that a record with this text takes in a log, so that expected file contents can be
// made by joining them.
std::string storedRecord(std::string_view text) {
    const auto bytes = recordOf(text).toBytes();
    return {bytes.begin(), bytes.end()};
}

TEST(LogRecord, HoldsALengthByteAnd79TextBytes) {
    LogRecord record;
    // Text beyond 79 characters is cut, and the length says 79, not 100.
    record.setText(std::string(100, 'a'));
    EXPECT_EQ(record.length, 79);
    EXPECT_EQ(record.text(), std::string(79, 'a'));
    // The shorter text must wipe the longer one: byte 79 is checked below to be a blank and not a
    // left-over letter.
    record.setText("short");
    const auto bytes = record.toBytes();
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 6), "short");
    EXPECT_EQ(bytes[79], ' ');
    auto wild = bytes;
    wild[0] = 200;  // a reader takes a length above 79 as 79
    EXPECT_EQ(LogRecord::fromBytes(wild).text().size(), 79u);
}

TEST(PrepareLogFiles, CreatesMissingLogsAndKeepsExistingOnes) {
    DecodeRig rig;
    // Two whole records, 160 bytes, which preparing must not truncate.
    const std::string kept = storedRecord("first") + storedRecord("second");
    writeBytes(rig.path(LogFile::DxInfo), kept);
    EXPECT_FALSE(rig.prepare());
    EXPECT_EQ(readBytes(rig.path(LogFile::DxInfo)), kept);
    ASSERT_TRUE(fs::exists(rig.path(LogFile::WwvInfo)));
    EXPECT_EQ(fs::file_size(rig.path(LogFile::WwvInfo)), 0u);
}

TEST(PrepareLogFiles, WwvLogOnlyWithWwvOn) {
    auto settings = testing::everythingOn();
    settings.wwvOn = false;
    DecodeRig rig(settings);
    EXPECT_FALSE(rig.prepare());
    EXPECT_TRUE(fs::exists(rig.path(LogFile::DxInfo)));
    EXPECT_FALSE(fs::exists(rig.path(LogFile::WwvInfo)));
}

TEST(PrepareLogFiles, ALogThatCannotBeCreatedIsFatal) {
    {
        SCOPED_TRACE("no such folder");
        DecodeRig rig;
        // Neither log can be created in a folder that is not there, but a single fatal line comes
        // back, and it names DXINFO.DAT.
        rig.logging.setLogFolder(rig.folder.path() + "/missing");
        EXPECT_EQ(rig.prepare(), base::FatalLine{"DXINFO.DAT cannot be created"});
    }
    {
        SCOPED_TRACE("WWVINFO.DAT is a folder");
        DecodeRig rig;
        fs::create_directory(rig.path(LogFile::WwvInfo));
        EXPECT_EQ(rig.prepare(), base::FatalLine{"WWVINFO.DAT cannot be created"});
    }
}

TEST(PrepareLogFiles, RecordsWhetherTheCountryFileOpens) {
    DecodeRig rig;
    // A missing COUNTRY.DAT is not fatal. Each further prepare looks again, so the flag follows
    // the file as it comes and goes.
    ASSERT_FALSE(rig.prepare());
    EXPECT_FALSE(rig.logging.countryFileOpen());
    writeBytes(rig.folder.path() + "/COUNTRY.DAT", "K:\n");
    ASSERT_FALSE(rig.prepare());
    EXPECT_TRUE(rig.logging.countryFileOpen());
    // A folder of that name opens on Linux but gives no text to read.
    fs::remove(rig.folder.path() + "/COUNTRY.DAT");
    fs::create_directory(rig.folder.path() + "/COUNTRY.DAT");
    ASSERT_FALSE(rig.prepare());
    EXPECT_FALSE(rig.logging.countryFileOpen());
}

// A FIFO nobody writes to under any of the names: a blocking open would
// wait for a writer for ever. The start goes on, COUNTRY.DAT counts as
// missing, and a log that is no file is left to the appends' notice.
TEST(PrepareLogFiles, AFifoUnderAnyNameNeverHoldsUpTheStart) {
    for (const char* name : {"COUNTRY.DAT", "DXINFO.DAT", "WWVINFO.DAT"}) {
        SCOPED_TRACE(name);
        DecodeRig rig;
        const std::string path = rig.folder.file(name);
        // Made before prepare, which must neither fail on it nor put a regular file in its place.
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        EXPECT_FALSE(rig.prepare());
        EXPECT_FALSE(rig.logging.countryFileOpen());
        EXPECT_TRUE(fs::is_fifo(path));
    }
}

TEST(ProcessAcceptedRecord, RunsBellLogHistoryAndPrintInThisOrder) {
    DecodeRig rig;
    rig.settings.soundOn = true;
    rig.toggles.switchPrinterOn();
    ASSERT_FALSE(rig.prepare());
    int printed = 0;
    // The hook runs for each printed byte but checks only at the first, when the tone, the log
    // record and the history entry must all be there already. The other bytes are just counted, 82
    // for the one record.
    rig.platform.setPrintHook([&](std::uint8_t) {
        if (printed++ > 0) return;
        EXPECT_EQ(rig.platform.tones().size(), 1u);
        EXPECT_EQ(rig.loggedTexts(LogFile::DxInfo).size(), 1u);
        EXPECT_EQ(rig.records.recentRecords().slot(1).substr(0, 12), "DX de K2INJ:");
    });
    rig.feed(spotLine);
    ASSERT_EQ(printed, 82);
    EXPECT_EQ(rig.platform.tones(), (std::vector<platform::FakePlatform::Tone>{{1200, 700}}));
}

TEST(ProcessAcceptedRecord, SoundsForEveryAcceptedRecordOnly) {
    DecodeRig rig;
    rig.settings.soundOn = true;
    ASSERT_FALSE(rig.prepare());
    rig.feed(spotLine + spotLine + allLine);  // the second is a duplicate
    // Differs from spotLine in its frequency alone and is not accepted. Of the four lines the
    // first spot and the announcement sound, which makes two tones.
    rig.feed("DX de K2INJ:      5500.0  K1ABC        test                           2323Z\a\a\r\n");
    EXPECT_EQ(rig.platform.tones().size(), 2u);
}

TEST(ProcessAcceptedRecord, WithDiskOffNoFileIsTouched) {
    auto settings = testing::everythingOn();
    settings.diskOn = false;
    settings.soundOn = true;
    DecodeRig rig(settings);
    rig.toggles.switchPrinterOn();
    // No prepare has run, so the folder starts empty and a file found in it would come from the
    // feed.
    rig.feed(spotLine + wwvLine);
    EXPECT_TRUE(fs::is_empty(rig.folder.path()));
    EXPECT_EQ(rig.platform.tones().size(), 2u);
    // Slot 1 holds the newest record, here the WWV one, so the spot has moved on to slot 2.
    EXPECT_EQ(rig.records.recentRecords().slot(2).substr(0, 12), "DX de K2INJ:");
    EXPECT_EQ(rig.platform.printerOutput().size(), 2u * 82u);
}

TEST(ProcessAcceptedRecord, AnnouncementsEnterTheHistoryButNoLog) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.feed(allLine);
    // The history text leaves out the bracketed time of the line.
    EXPECT_EQ(rig.records.recentRecords().slot(1), columns({{1, "To ALL de K1ABC : contest this weekend"}}));
    EXPECT_EQ(fs::file_size(rig.path(LogFile::DxInfo)), 0u);
    EXPECT_EQ(fs::file_size(rig.path(LogFile::WwvInfo)), 0u);
}

// The frequency is placed by its point, which ends up in column 8 in each case. Line column 16
// answers to record column 1, so 14025.0 from line column 18 starts in column 3. The point of
// 1296200.0 would fall in column 9, so the number moves from column 2 to column 1.
TEST(BuildSpotLogRecord, LaysTheLineOutInTheSpotColumns) {
    // The usual line columns hold while the colon is no further right than column 15, where a
    // spotter of 8 characters puts it. A longer one pushes the fields along: 12 characters put the
    // colon in column 19, so each field is read 19 - 15 = 4 places later. In the record the
    // spotter closes in column 79, so its "<" stands at 78 minus its length: 73 for K2INJ, 66 for
    // 12 characters.
    const struct {
        const char* name;
        std::string line;
        base::DateTime clock;
        std::string record;
    } cases[] = {
        {"point in the 8th place is kept",
         columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, "K1ABC"}, {40, "test"}, {71, "2323Z"}}),
         {2026, 12, 21, 1, 0, 0},
         columns({{3, "14025.0"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {40, "test"}, {73, "<K2INJ>"}}, 79)},
        {"point in the 9th place moves one left, a blank fills the end",
         columns({{1, "DX de K2INJ:"}, {17, "1296200.0"}, {27, "K1ABC"}, {40, "eme"}, {71, "0101Z"}}),
         {2007, 1, 5, 5, 0, 0},
         columns({{1, "1296200.0"}, {12, "K1ABC"}, {24, " 5-Jan-07"}, {34, "0101Z"}, {40, "eme"}, {73, "<K2INJ>"}},
                 79)},
        {"a 12-character spotter: the fields stand 4 places right, the spotter covers the end of the remark",
         columns({{1, "DX de VE7ABC/VE3XX:"},
                  {23, "7005.0"},
                  {31, "JA1XX"},
                  {44, "abcdefghijklmnopqrstuvwxyz01234"},
                  {75, "0001Z"}}),
         {2026, 12, 21, 1, 0, 0},
         columns({{4, "7005.0"},
                  {12, "JA1XX"},
                  {24, "21-Dec-26"},
                  {34, "0001Z"},
                  {40, "abcdefghijklmnopqrstuvwxyz0"},
                  {66, "<VE7ABC/VE3XX>"}},
                 79)},
        {"a 9-character spotter: the fields stand 1 place right",
         columns({{1, "DX de VE3/G4ABC:"}, {20, "7005.0"}, {28, "K5XYZ"}, {41, "cq"}, {72, "0759Z"}}),
         {2026, 12, 21, 1, 0, 0},
         columns({{4, "7005.0"}, {12, "K5XYZ"}, {24, "21-Dec-26"}, {34, "0759Z"}, {40, "cq"}, {69, "<VE3/G4ABC>"}},
                 79)},
        {"a 9-character spotter and a point in the 9th place",
         columns({{1, "DX de DL1ABC-12:"}, {18, "1296200.0"}, {28, "K1ABC"}, {41, "eme"}, {72, "0101Z"}}),
         {2026, 12, 21, 1, 0, 0},
         columns({{1, "1296200.0"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "0101Z"}, {40, "eme"}, {69, "<DL1ABC-12>"}},
                 79)},
        {"an 8-character spotter: the colon in column 15, the usual columns",
         columns({{1, "DX de DL1ABC-1:"}, {19, "7005.0"}, {27, "K5XYZ"}, {40, "cq"}, {71, "0759Z"}}),
         {2026, 12, 21, 1, 0, 0},
         columns({{4, "7005.0"}, {12, "K5XYZ"}, {24, "21-Dec-26"}, {34, "0759Z"}, {40, "cq"}, {70, "<DL1ABC-1>"}}, 79)},
        {"no colon: empty spotter",
         columns({{1, "DX de K2INJ"}, {18, "14025.0"}, {27, "K1ABC"}, {71, "2323Z"}}),
         {2026, 12, 21, 1, 0, 0},
         columns({{3, "14025.0"}, {12, "K1ABC"}, {24, "21-Dec-26"}, {34, "2323Z"}, {78, "<>"}}, 79)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeRig rig;
        // The date comes from the clock and the time from the line, and the two are not matched:
        // at 1 o'clock on 21 December a spot of 2323Z is dated 21-Dec-26, not the day before.
        rig.clock = c.clock;
        rig.logging.buildSpotLogRecord(c.line);
        EXPECT_EQ(rig.logging.pendingLogRecord().text(), c.record);
    }
}

TEST(BuildWwvLogRecord, LaysTheLineOutInTheWwvColumns) {
    // Flux and A stand flush right in three columns each, 20 to 22 and 24 to 26: 70 starts in
    // column 21 and 5 stands in 26. Longer values keep their first three characters, and K keeps
    // one, in column 30. The reporter closes in column 78, so "<VE7CC>" starts in 72 and a name
    // cut to 9 characters in 68.
    const struct {
        const char* name;
        std::string line;
        std::string record;
    } cases[] = {
        {"fixed-width values, with blanks after the = signs",
         columns({{1, "WWV de VE7CC <09>:   SFI=170, A= 12, K= 3, quiet"}}),
         columns({{2, " 5-Jan-2007"}, {15, "09"}, {20, "170"}, {25, "12"}, {30, "3"}, {33, "quiet"}, {72, "<VE7CC>"}},
                 78)},
        {"values right after the = signs, as today's nodes write them",
         columns({{1, "WWV de VE7CC <09>:   SFI=70, A=5, K=3, Active -> Unsettled"}}),
         columns({{2, " 5-Jan-2007"},
                  {15, "09"},
                  {21, "70"},
                  {26, "5"},
                  {30, "3"},
                  {33, "Active -> Unsettled"},
                  {72, "<VE7CC>"}},
                 78)},
        {"empty remark gives blanks then the reporter", columns({{1, "WWV de W1AW <21>:   SFI=70, A=5, K= 2"}}),
         columns({{2, " 5-Jan-2007"}, {15, "21"}, {21, "70"}, {26, "5"}, {30, "2"}, {73, "<W1AW>"}}, 78)},
        {"no K index", columns({{1, "WWV de W1AW <21>:   SFI=70, A=5"}}),
         columns({{2, " 5-Jan-2007"}, {15, "21"}, {21, "70"}, {26, "5"}, {73, "<W1AW>"}}, 78)},
        {"long values are cut", columns({{1, "WWV de W1AW <21>:   SFI=12345, A=123456, K=789, x"}}),
         columns({{2, " 5-Jan-2007"}, {15, "21"}, {20, "123"}, {24, "123"}, {30, "7"}, {33, "x"}, {73, "<W1AW>"}}, 78)},
        {"reporter cut to 9", columns({{1, "WWV de VE7ABCDEFG <12>:   SFI=70, A=5, K= 2, x"}}),
         columns({{2, " 5-Jan-2007"}, {15, "12"}, {21, "70"}, {26, "5"}, {30, "2"}, {33, "x"}, {68, "<VE7ABCDEF>"}},
                 78)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeRig rig;
        // The line carries an hour but no date, so the record's date is this clock's.
        rig.clock = {2007, 1, 5, 5, 0, 0};
        rig.logging.buildWwvLogRecord(c.line);
        EXPECT_EQ(rig.logging.pendingLogRecord().text(), c.record);
    }
}

// Each way into a log, a user-format line and a node frame, puts every
// field in the span that the layout names for it, where the search and
// the browser read it.
TEST(RecordLayout, NamesTheColumnsWhereEveryWayIntoTheSpotLogPutsItsFields) {
    using Spot = base::SpotRecordLayout;
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.feed(spotLine);
    // The same spot as a frame, with a time one minute later, so that the time span tells which
    // way a record came. The frame carries a date; the line before it has none and takes the
    // clock's.
    rig.feed("PC11^14025.0^K1ABC^21-Dec-2026^2324Z^test^K2INJ^GB7TST^H28^~\r\n");
    const Lines logged = rig.loggedTexts(LogFile::DxInfo);
    // The loop below indexes logged by the rows of ways, so the test has to stop here if a record
    // is missing.
    ASSERT_EQ(logged.size(), 2u);
    const struct {
        const char* way;
        std::string_view time;
    } ways[] = {{"DX de line", "2323Z"}, {"PC11 frame", "2324Z"}};
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(ways[i].way);
        const std::string_view record = logged[i];
        EXPECT_EQ(record.size(), Spot::closing);
        // Spans are compared at full width, blanks included, so a field that stands one column off
        // fails.
        EXPECT_EQ(base::spanText(record, Spot::frequency), "  14025.0  ");
        EXPECT_EQ(record[LogRecord::textIndex(Spot::frequencyPoint)], '.');
        EXPECT_EQ(base::spanText(record, Spot::bandLabel), "  14");
        EXPECT_EQ(base::spanText(record, Spot::dxCall), "K1ABC       ");
        EXPECT_EQ(base::spanText(record, Spot::date), "21-Dec-26");
        EXPECT_EQ(base::spanText(record, Spot::blankAfterDate), " ");
        EXPECT_EQ(base::spanText(record, Spot::time), ways[i].time);
        EXPECT_EQ(base::spanText(record, Spot::blankAfterTime), " ");
        EXPECT_EQ(base::spanText(record, Spot::remark), "test" + std::string(27, ' '));
        EXPECT_EQ(record[LogRecord::textIndex(Spot::spotterOpening(5))], '<');
        EXPECT_EQ(base::spanText(record, Spot::spotter(5)), "K2INJ");
        EXPECT_EQ(record[LogRecord::textIndex(Spot::closing)], '>');
    }
}

// The same for the WWV log; a frame's K field of two characters fills the
// K span as the line's one character after a blank does.
TEST(RecordLayout, NamesTheColumnsWhereEveryWayIntoTheWwvLogPutsItsFields) {
    using Wwv = base::WwvRecordLayout;
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    rig.feed(wwvLine);
    rig.feed("PC23^21-Dec-2026^09^170^12^13^quiet^VE7CC^GB7TST^H27^~\r\n");
    const Lines logged = rig.loggedTexts(LogFile::WwvInfo);
    ASSERT_EQ(logged.size(), 2u);
    const struct {
        const char* way;
        std::string_view kIndex;
    } ways[] = {{"WWV de line", " 3"}, {"PC23 frame", "13"}};
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(ways[i].way);
        const std::string_view record = logged[i];
        EXPECT_EQ(record.size(), Wwv::closing);
        EXPECT_EQ(base::spanText(record, Wwv::date), "21-Dec-2026");
        EXPECT_EQ(base::spanText(record, Wwv::hour), "09");  // the line's "<10>" rounded down to a multiple of 3
        EXPECT_EQ(base::spanText(record, Wwv::flux), "170");
        EXPECT_EQ(base::spanText(record, Wwv::aIndex), " 12");
        EXPECT_EQ(base::spanText(record, Wwv::kIndex), ways[i].kIndex);
        // The tail is 5 + 34 + 7 = 46 characters, columns 33 to 78: the remark opens it and the
        // reporter stands flush right.
        EXPECT_EQ(base::spanText(record, Wwv::tail), "quiet" + std::string(34, ' ') + "<VE7CC>");
        // These are the gaps between the fields; checking them too catches a field that spills out
        // of its span.
        for (const base::ColumnSpan blanks : {Wwv::blankBeforeDate, Wwv::blanksAfterDate, Wwv::blanksAfterHour,
                                              Wwv::blankAfterFlux, Wwv::blanksAfterA, Wwv::blanksAfterK}) {
            EXPECT_EQ(base::spanText(record, blanks), std::string(blanks.width, ' ')) << "from column " << blanks.first;
        }
    }
}

TEST(AppendLogRecord, WritesWholeRecordsAfterTheLastWholeOne) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    // A stray partial record at the end is written over, never added to.
    writeBytes(rig.path(LogFile::DxInfo), storedRecord("old") + "12345");
    EXPECT_TRUE(rig.logging.appendLogRecord(LogFile::DxInfo, recordOf("new")));
    EXPECT_EQ(readBytes(rig.path(LogFile::DxInfo)), storedRecord("old") + storedRecord("new"));
}

TEST(AppendLogRecord, AFailureIsReportedOnceAndTheProgramGoesOn) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    // Removed after prepare, so the append meets a missing log; it must fail and not create the
    // file anew.
    fs::remove(rig.path(LogFile::DxInfo));
    rig.feed(spotLine);
    EXPECT_EQ(rig.spots.spotLineCount(), 1);  // shown all the same
    EXPECT_FALSE(fs::exists(rig.path(LogFile::DxInfo)));
    EXPECT_EQ(rig.logging.takeAppendFailureNotice(),
              (AppendFailure{LogFile::DxInfo, rig.path(LogFile::DxInfo), "No such file or directory"}));
    EXPECT_EQ(rig.logging.takeAppendFailureNotice(), std::nullopt);

    const LogRecord again = recordOf("again");
    // failedAppendCount goes up with each failure, while a notice comes only with the first
    // failure of an outage.
    EXPECT_FALSE(rig.logging.appendLogRecord(LogFile::DxInfo, again));
    EXPECT_EQ(rig.logging.takeAppendFailureNotice(), std::nullopt);  // still the same outage
    EXPECT_EQ(rig.logging.failedAppendCount(), 2);

    writeBytes(rig.path(LogFile::DxInfo), "");
    // A successful append ends the outage, so the next failure raises a notice again.
    EXPECT_TRUE(rig.logging.appendLogRecord(LogFile::DxInfo, again));
    EXPECT_EQ(readBytes(rig.path(LogFile::DxInfo)), storedRecord("again"));
    fs::remove(rig.path(LogFile::DxInfo));
    EXPECT_FALSE(rig.logging.appendLogRecord(LogFile::DxInfo, again));
    EXPECT_TRUE(rig.logging.takeAppendFailureNotice().has_value());  // a new outage
}

// The disk fills half way through a record: the log keeps its old size
// and its records, the notice is raised once, and the next record after
// the disk has room again goes right after the last whole one.
TEST(AppendLogRecord, AShortWriteIsUndoneAndNoticedOnce) {
    DecodeRig rig;
    ASSERT_FALSE(rig.prepare());
    const std::string path = rig.path(LogFile::DxInfo);
    writeBytes(path, storedRecord("old"));
    {
        // The log has 80 bytes and the limit is 120, so 40 bytes of a record get in before the
        // append fails. They must go again, or the file would not end at byte 80 when the limit is
        // lifted.
        testing::FileSizeLimit limit(80 + 40);
        EXPECT_FALSE(rig.logging.appendLogRecord(LogFile::DxInfo, recordOf("first")));
        EXPECT_FALSE(rig.logging.appendLogRecord(LogFile::DxInfo, recordOf("second")));
    }
    EXPECT_EQ(readBytes(path), storedRecord("old"));
    EXPECT_EQ(rig.logging.takeAppendFailureNotice(), (AppendFailure{LogFile::DxInfo, path, "File too large"}));
    EXPECT_EQ(rig.logging.takeAppendFailureNotice(), std::nullopt);
    EXPECT_TRUE(rig.logging.appendLogRecord(LogFile::DxInfo, recordOf("third")));
    EXPECT_EQ(readBytes(path), storedRecord("old") + storedRecord("third"));
}

// A log that is a device takes every record and keeps none, and a FIFO
// keeps them for whoever reads it: neither is a log. Each refuses every
// append with one notice that says what stands there; the other log goes on.
TEST(AppendLogRecord, ALogThatIsNoFileIsRefusedWithItsReason) {
    const struct {
        const char* name;
        const char* target;  // a device to link to; a FIFO without one
        const char* reason;
    } cases[] = {
        {"a link to /dev/null", "/dev/null", "a device, not a file"},
        {"a link to /dev/zero", "/dev/zero", "a device, not a file"},
        {"a link to /dev/full", "/dev/full", "a device, not a file"},
        {"a FIFO", nullptr, "a FIFO, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeRig rig;
        ASSERT_FALSE(rig.prepare());
        const std::string path = rig.path(LogFile::WwvInfo);
        // prepare has made a regular file here, and both the link and the FIFO need the name to be
        // free.
        fs::remove(path);
        if (c.target) {
            fs::create_symlink(c.target, path);
        } else {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        // One WWV record reaches the append and fails; the direct call below adds the second
        // failure that failedAppendCount shows. The refused log keeps neither the line from being
        // shown nor the spot from its own log.
        rig.feed(wwvLine + spotLine + wwvLine);
        EXPECT_EQ(rig.spots.spotLineCount(), 2);  // the repeat of the WWV line is dropped
        EXPECT_EQ(rig.loggedTexts(LogFile::DxInfo).size(), 1u);
        EXPECT_FALSE(rig.logging.appendLogRecord(LogFile::WwvInfo, recordOf("again")));
        EXPECT_EQ(rig.logging.failedAppendCount(), 2);
        EXPECT_EQ(rig.logging.takeAppendFailureNotice(), (AppendFailure{LogFile::WwvInfo, path, c.reason}));
        EXPECT_EQ(rig.logging.takeAppendFailureNotice(), std::nullopt);
    }
}

}  // namespace
}  // namespace molven::logs
