/*
 * Checks how MOLVEN.CFG is turned into Settings, and which fatal line stops the start when it
 * cannot be. Most tests hand a text to readConfig, which writes it into a temporary folder, runs
 * readConfiguration on that folder and returns the fatal line together with the settings. Tests of
 * bad lines go through fatalOf, which puts the required SPEED and DATABITS lines in front and
 * returns the message alone. The expected messages are built with the short words of words(), so
 * they depend on the spacing used there. Two tests read the shipped example from MOLVEN_DATA_DIR
 * instead.
 */
#include "config/configuration.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <tuple>

#include <sys/stat.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace molven::config {
namespace {

using molven::testing::TempFolder;

// The words carry no blanks of their own. Where the program puts an entry directly after a digit,
// the expected lines show it, as in "7or 8" or "0to 3600"; a blank added to an entry here would
// change those texts.
MessageTable words() {
    MessageTable m;
    m.entries[4] = "to";
    m.entries[5] = "or";
    m.entries[6] = "for";
    m.entries[11] = "Key";
    m.entries[12] = "unknown";
    m.entries[14] = "is wrong";
    m.entries[15] = "allowed";
    return m;
}

// The lines every test file starts with, so that the port can be set up.
const std::string base = "SPEED=9600\r\nDATABITS=8\r\n";

// An empty fatal means that the file was accepted. The settings are kept in both cases, because a
// rejected file may already have changed some of them.
struct Read {
    base::StartResult fatal;
    Settings settings;
};

Read readConfig(const std::string& content) {
    TempFolder folder;
    folder.write("MOLVEN.CFG", content);
    Read result;
    // All bands start enabled, so a band found disabled afterwards was switched off by the
    // reading.
    result.settings.bandEnabled.fill(true);
    result.fatal = readConfiguration(folder.path(), words(), result.settings);
    return result;
}

std::string fatalOf(const std::string& lines) {
    Read r = readConfig(base + lines);
    // The placeholder makes a wrongly accepted line fail as an ordinary text mismatch, instead of
    // reading through an empty optional.
    return r.fatal ? r.fatal->text : std::string("(accepted)");
}

TEST(Configuration, MissingOrUnreadableFile) {
    TempFolder folder;
    Settings settings;
    MessageTable m = words();
    EXPECT_EQ(readConfiguration(folder.path(), m, settings)->text,
              "*** Configuration file MOLVEN.CFG not found...program aborted");
    // A folder of that name exists but cannot be read as a file, so the message differs from the
    // one for a missing file and gives the reason in brackets.
    std::filesystem::create_directory(folder.file("MOLVEN.CFG"));
    EXPECT_EQ(readConfiguration(folder.path(), m, settings)->text,
              "*** Error opening the configuration file MOLVEN.CFG...program aborted (a folder, not a file)");
    TempFolder withFifo;
    // Opening a FIFO for reading normally waits until somebody writes to it. Nobody does here, so
    // a plain blocking open would hang the test rather than fail it.
    ASSERT_EQ(mkfifo(withFifo.file("MOLVEN.CFG").c_str(), 0600), 0);
    EXPECT_EQ(readConfiguration(withFifo.path(), m, settings)->text,
              "*** Error opening the configuration file MOLVEN.CFG...program aborted (a FIFO, not a file)");
}

// Editors on other systems begin a file with a byte-order mark.
TEST(Configuration, AByteOrderMarkIsSkipped) {
    // The mark will stand directly before the "#". If it were kept, the line would no longer begin
    // with "#" and would be taken for a key line, which is fatal.
    const std::string file = "# settings\r\n" + base + "PORT=2\r\nWWV=1\r\n";
    const Read plain = readConfig(file);
    const Read marked = readConfig("\xEF\xBB\xBF" + file);
    ASSERT_FALSE(plain.fatal);
    // The message after << is evaluated only when the assertion fails, and then fatal holds a
    // value, so the dereference is sound.
    ASSERT_FALSE(marked.fatal) << marked.fatal->text;
    EXPECT_EQ(marked.settings.port, 2);
    EXPECT_TRUE(marked.settings.wwvOn);
    // Without the comment the mark would stand before the first key.
    EXPECT_FALSE(readConfig("\xEF\xBB\xBF" + base).fatal);
}

TEST(Configuration, BadValuesGiveTheirKeysLines) {
    struct Case {
        std::string line;
        std::string fatal;
    };
    // The value is quoted as the reader sees it: blanks removed and letters in upper case. A "#"
    // after a value starts no comment, so "1 # comment" becomes the value "1#COMMENT". For
    // DXREJECT the message names the offending letter, not the whole value. The last rows show
    // that a key beginning with T or B has its value checked as a colour before its name is looked
    // up: BAUD=9600 is reported as outside 0 to 7, not as an unknown key.
    const Case cases[] = {
        {"PORT=5", "*** MOLVEN.CFG : PORT = 5 is wrong (allowed 1 to 4) !"},
        {"PORT=01", "*** MOLVEN.CFG : PORT = 01 is wrong (allowed 1 to 4) !"},
        {"PORT=+1", "*** MOLVEN.CFG : PORT = +1 is wrong (allowed 1 to 4) !"},
        {"PORT=1 # comment", "*** MOLVEN.CFG : PORT = 1#COMMENT is wrong (allowed 1 to 4) !"},
        {"SPEED=9601", "*** MOLVEN.CFG : SPEED = 9601 Bd is wrong"},
        {"SPEED=", "*** MOLVEN.CFG : SPEED =  Bd is wrong"},
        {"SPEED=96OO", "*** MOLVEN.CFG : SPEED = 96OO Bd is wrong"},
        {"PARITY=3", "*** MOLVEN.CFG : PARITY = 3 is wrong (allowed 0, 1 or 2) !"},
        {"STOPBITS=0", "*** MOLVEN.CFG : STOPBITS = 0 is wrong (allowed 1 or 2) !"},
        {"DATABITS=6", "*** MOLVEN.CFG : DATABITS = 6 is wrong (allowed 7or 8) !"},
        {"HANDSHAKE=x", "*** MOLVEN.CFG : HANDSHAKE = X is wrong (allowed 0, 1 or 2) !"},
        {"SOUND=2", "*** MOLVEN.CFG : SOUND = 2 is wrong (allowed 0or 1)"},
        {"WWV=yes", "*** MOLVEN.CFG : WWV = YES is wrong (allowed 0or 1) !"},
        {"ANN=", "*** MOLVEN.CFG : ANN =  is wrong (allowed 0or 1) !"},
        {"DISK=11", "*** MOLVEN.CFG : DISK = 11 is wrong (allowed 0or 1) !"},
        {"MOUSE=-1", "*** MOLVEN.CFG : MOUSE = -1 is wrong (allowed 0or 1) !"},
        {"SCRSAVER=3601", "*** MOLVEN.CFG : SCRSAVER = 3601 is wrong (allowed 0to 3600 [s])"},
        {"SCRSAVER=-1", "*** MOLVEN.CFG : SCRSAVER = -1 is wrong (allowed 0to 3600 [s])"},
        {"MYLAT=90.001", "*** MOLVEN.CFG : MYLAT = 90.001 is wrong !"},
        {"MYLAT=48,5", "*** MOLVEN.CFG : MYLAT = 48,5 is wrong !"},
        {"MYLAT=.5", "*** MOLVEN.CFG : MYLAT = .5 is wrong !"},
        {"MYLAT=5.", "*** MOLVEN.CFG : MYLAT = 5. is wrong !"},
        {"MYLAT=1E", "*** MOLVEN.CFG : MYLAT = 1E is wrong !"},
        {"MYLONG=-180.5", "*** MOLVEN.CFG : MYLONG = -180.5 is wrong !"},
        {"MYTIME=13", "*** MOLVEN.CFG : MYTIME = 13 is wrong !"},
        {"MYTIME=1.5", "*** MOLVEN.CFG : MYTIME = 1.5 is wrong !"},
        {"DXREJECT=AZ", "*** MOLVEN.CFG : Z is wrong for DXREJECT (allowed A to W)"},
        {"DXREJECT=A1B", "*** MOLVEN.CFG : 1 is wrong for DXREJECT (allowed A to W)"},
        {"DXREJECT=WX", "*** MOLVEN.CFG : X is wrong for DXREJECT (allowed A to W)"},
        {"ALERTSOUND=2", "*** MOLVEN.CFG : ALERTSOUND = 2 is wrong (allowed 0or 1) !"},
        {"TCOLXYZ=99", "*** MOLVEN.CFG : TCOLXYZ=99 is wrong (allowed 0 to 15)"},
        {"BCOL=8", "*** MOLVEN.CFG : BCOL=8 is wrong (allowed 0 to 7)"},
        {"TCOL=16", "*** MOLVEN.CFG : TCOL=16 is wrong (allowed 0 to 15)"},
        {"BAUD=9600", "*** MOLVEN.CFG : BAUD=9600 is wrong (allowed 0 to 7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(fatalOf(c.line + "\r\n"), c.fatal);
    }
}

TEST(Configuration, UnknownKeysAndLinesWithoutAKey) {
    struct Case {
        std::string line;
        std::string fatal;
    };
    // TCOLXYZ=5 has a value that fits a colour, so here the name is what fails. A line without "="
    // has an empty key, hence the two blanks in "Key  unknown"; that includes a line of blanks,
    // whereas a truly empty line is skipped. Only blanks are removed, so a tab stays in the key.
    // Keys are cut to ten characters after that: " # indented comment" leaves "#INDENTEDC".
    const Case cases[] = {
        {"COLOUR=1", "*** MOLVEN.CFG : Key COLOUR unknown"},
        {"TCOLXYZ=5", "*** MOLVEN.CFG : Key TCOLXYZ unknown"},
        {"T=5", "*** MOLVEN.CFG : Key T unknown"},
        {"   ", "*** MOLVEN.CFG : Key  unknown"},
        {"PORT", "*** MOLVEN.CFG : Key  unknown"},
        {" # indented comment=1", "*** MOLVEN.CFG : Key #INDENTEDC unknown"},
        {"\tPORT=1", "*** MOLVEN.CFG : Key \tPORT unknown"},
        {"PORTNUMBERX=1", "*** MOLVEN.CFG : Key PORTNUMBER unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(fatalOf(c.line + "\r\n"), c.fatal);
    }
}

TEST(Configuration, ReadingStopsAtTheFirstBadLine) {
    // Both lines are bad, and only the first is reported.
    EXPECT_EQ(fatalOf("PORT=9\r\nSOUND=7\r\n"), "*** MOLVEN.CFG : PORT = 9 is wrong (allowed 1 to 4) !");
}

TEST(Configuration, AcceptedValues) {
    // Keys may be in any case and hold blanks, and SPEED is compared as a number, so 09600 passes
    // although PORT=01 does not. Several values sit exactly on their limits: 3600 seconds, -90 and
    // 180 degrees, -12 hours, colours 15 and 7.
    Read r = readConfig(
        "# a comment\r\n"
        "\r\n"
        "po rt = 2\r\n"
        "speed=09600\r\n"
        "DATABITS=7\r\n"
        "PARITY=2\r\n"
        "STOPBITS=2\r\n"
        "handshake=1\r\n"
        "SOUND=1\r\n"
        "WWV=1\r\nANN=1\r\nDISK=1\r\nMOUSE=1\r\n"
        "SCRSAVER=3600\r\n"
        "MYLAT=-90\r\n"
        "MYLONG=1.8E2\r\n"
        "MYTIME=-12\r\n"
        "TCOL=15\r\nBCOL=7\r\nTCOLSHW=3\r\nBCOLSHW=4\r\n"
        "ALERTSOUND=1\r\nTCOLALERT=0\r\nbcolalert=2\r\n");
    ASSERT_FALSE(r.fatal.has_value()) << r.fatal->text;
    const Settings& s = r.settings;
    EXPECT_EQ(s.port, 2);
    EXPECT_EQ(s.speed, 9600);
    EXPECT_EQ(s.dataBits, 7);
    EXPECT_EQ(s.parity, 'g');
    EXPECT_EQ(s.stopBits, 2);
    EXPECT_EQ(s.handshake, 'S');
    EXPECT_TRUE(s.soundOn);
    EXPECT_EQ(s.soundGlyph, 0x0E);
    EXPECT_TRUE(s.wwvOn && s.annOn && s.diskOn && s.mouseOn);
    EXPECT_TRUE(s.saverOn);
    EXPECT_EQ(s.saverDelay, 3600);
    // Degrees in the file become radians in the settings: -90 gives -pi/2 and 1.8E2, which is 180,
    // gives pi.
    EXPECT_DOUBLE_EQ(s.latitude, -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(s.longitude, std::numbers::pi);
    EXPECT_EQ(s.timeOffset, -12);
    EXPECT_EQ(s.colours[1], 15);
    EXPECT_EQ(s.colours[2], 7);
    EXPECT_EQ(s.colours[15], 3);
    EXPECT_EQ(s.colours[16], 4);
    EXPECT_TRUE(s.alertSoundAlways);
    EXPECT_EQ(s.pair(config::ColourRole::alert), (config::ColourPair{0, 2}));
}

TEST(Configuration, SwitchesAndTheirDefaults) {
    // Zero is accepted for SCRSAVER but leaves the saver off; the glyph for SOUND=0 is a visible
    // letter, while no SOUND line at all leaves it at 0.
    Read off = readConfig(base + "SOUND=0\r\nSCRSAVER=0\r\n");
    ASSERT_FALSE(off.fatal.has_value());
    EXPECT_FALSE(off.settings.soundOn);
    EXPECT_EQ(off.settings.soundGlyph, 'O');
    EXPECT_FALSE(off.settings.saverOn);

    Read none = readConfig(base);
    ASSERT_FALSE(none.fatal.has_value());
    EXPECT_EQ(none.settings.port, 0);
    EXPECT_EQ(none.settings.parity, 0);
    EXPECT_EQ(none.settings.handshake, 0);
    EXPECT_EQ(none.settings.soundGlyph, 0);
    EXPECT_FALSE(none.settings.alertSoundAlways);
    // No colour lines: black on black in every pair of old; the alert pair
    // has colours of its own that stand out.
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(none.settings.colours[static_cast<std::size_t>(i)], 0);
    EXPECT_EQ(none.settings.pair(config::ColourRole::alert),
              (config::ColourPair{config::alertForegroundDefault, config::alertBackgroundDefault}));
    // Equal defaults would make alerts invisible for users whose file has no alert colours.
    EXPECT_NE(config::alertForegroundDefault, config::alertBackgroundDefault);
}

TEST(Configuration, EveryColourKeyHasItsIndex) {
    const char* names[] = {"COL", "COLUTI", "COLLNK", "COLSTA", "COLMON", "COLSHOW", "COLFILE", "COLSHW", "COLALERT"};
    std::string lines;
    // The values stay within both ranges, 7 to 15 for the T keys and 0 to 7 for the B keys. The T
    // values all differ, so two foreground keys that swapped their places would be noticed.
    for (int k = 0; k < 9; ++k) {
        lines += std::string("T") + names[k] + "=" + std::to_string(k + 7) + "\r\n";
        lines += std::string("B") + names[k] + "=" + std::to_string(k % 8) + "\r\n";
    }
    Read r = readConfig(base + lines);
    ASSERT_FALSE(r.fatal.has_value()) << r.fatal->text;
    for (std::size_t k = 0; k < 9; ++k) {
        SCOPED_TRACE(names[k]);
        // Each name owns two neighbouring places, foreground first: COL has 1 and 2, COLSHW with k
        // = 7 has 15 and 16, and COLALERT has 17 and 18. Index 0 belongs to none of these keys.
        EXPECT_EQ(r.settings.colours[2 * k + 1], k + 7);
        EXPECT_EQ(r.settings.colours[2 * k + 2], k % 8);
    }
}

TEST(Configuration, DxRejectAccumulatesAndIsCutToTenLetters) {
    struct Case {
        std::string lines;
        std::vector<int> rejected;
    };
    // A letter stands for the band of its place in the alphabet: A is 1, M is 13, W is 23. The cut
    // applies to each line's value, so A to M in one line rejects bands 1 to 10 only, and further
    // letters need a second DXREJECT line. Naming a band twice keeps it rejected; it does not
    // switch it back on.
    const Case cases[] = {
        {"DXREJECT=\r\n", {}},
        {"DXREJECT=ABCDEFGHIJKLM\r\n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"DXREJECT=k l\r\nDXREJECT=M\r\n", {11, 12, 13}},
        {"DXREJECT=AB\r\nDXREJECT=B\r\n", {1, 2}},
        // The later bands, 60 m to 3 cm, have the letters after M.
        {"DXREJECT=NOPQRSTUVW\r\n", {14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {"DXREJECT=mw\r\n", {13, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        Read r = readConfig(base + c.lines);
        ASSERT_FALSE(r.fatal.has_value()) << r.fatal->text;
        // Going through all the bands also catches a letter that disables a band it does not stand
        // for.
        for (int band = 1; band <= bandCount; ++band) {
            bool rejected = std::find(c.rejected.begin(), c.rejected.end(), band) != c.rejected.end();
            EXPECT_EQ(r.settings.bandEnabled[static_cast<std::size_t>(band)], !rejected) << "band " << band;
        }
    }
    // The letters before a bad one have done their work when the start stops.
    Read bad = readConfig(base + "DXREJECT=AZ\r\n");
    ASSERT_TRUE(bad.fatal.has_value());
    EXPECT_FALSE(bad.settings.bandEnabled[1]);
    EXPECT_TRUE(bad.settings.bandEnabled[2]);
}

TEST(Configuration, LaterLinesOverrideEarlierOnes) {
    // A repeated key replaces the earlier value, unlike DXREJECT, which adds to it. The tests of
    // bad values need this rule too, since they put a second SPEED or DATABITS line after the base
    // lines.
    Read r = readConfig(base + "PORT=1\r\nPORT=3\r\nTCOL=1\r\nTCOL=9\r\n");
    ASSERT_FALSE(r.fatal.has_value());
    EXPECT_EQ(r.settings.port, 3);
    EXPECT_EQ(r.settings.colours[1], 9);
}

TEST(Configuration, LinesAreCutTo80CharactersAndFieldsTo10) {
    // "2" is the 80th character of the line; the 81st, "9", is dropped.
    std::string longKey = "PORT" + std::string(67, ' ') + "=" + std::string(7, ' ') + "2" + "9";
    // 4 + 67 + 1 + 7 + 2 characters make 81. The line has to be cut before its blanks are removed:
    // without them it is only "PORT=29", which no cut at 80 would shorten and which is no valid
    // port.
    ASSERT_EQ(longKey.size(), 81u);
    Read r = readConfig(base + longKey + "\r\n");
    ASSERT_FALSE(r.fatal.has_value()) << r.fatal->text;
    EXPECT_EQ(r.settings.port, 2);

    Read cut = readConfig(base + "MYLAT=12.34567890123\r\n");
    ASSERT_FALSE(cut.fatal.has_value());
    // Ten characters of the value are "12.3456789". The digits dropped amount to 1.23e-9 degrees,
    // just more than the tolerance, so an uncut value would fail.
    EXPECT_NEAR(cut.settings.latitude * 180 / std::numbers::pi, 12.3456789, 1e-9);
}

TEST(Configuration, MissingSpeedOrDataBitsStopsTheStart) {
    EXPECT_EQ(readConfig("DATABITS=8\r\n").fatal->text, "*** MOLVEN.CFG : SPEED is missing...program aborted");
    EXPECT_EQ(readConfig("SPEED=1200\r\n").fatal->text, "*** MOLVEN.CFG : DATABITS is missing...program aborted");
}

// The shipped example with an empty line, converted twice (CR CR LF line
// ends), reads as it is.
TEST(Configuration, DoubledLineEndsReadAsTheFileIs) {
    std::ifstream in(std::string(MOLVEN_DATA_DIR) + "/MOLVEN.CFG", std::ios::binary);
    const std::string shipped =
        std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()} + "\r\nWWV=1\r\n";
    std::string doubled;
    // Putting a CR before each LF turns CR LF into CR CR LF. A leftover CR would make an empty
    // line look filled, and the WWV line added at the end shows that reading gets past it.
    for (char c : shipped) doubled += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const Read plain = readConfig(shipped);
    const Read twice = readConfig(doubled);
    ASSERT_FALSE(plain.fatal) << plain.fatal->text;
    ASSERT_FALSE(twice.fatal) << twice.fatal->text;
    const auto fields = [](const Settings& s) {
        // The tie holds references into the settings passed in, so both must outlive the
        // comparison. A field added to Settings is compared only once it is listed here.
        return std::tie(s.port, s.speed, s.dataBits, s.parity, s.stopBits, s.handshake, s.soundOn, s.bandEnabled,
                        s.wwvOn, s.annOn, s.diskOn, s.mouseOn, s.saverDelay, s.saverOn, s.latitude, s.longitude,
                        s.timeOffset, s.colours);
    };
    EXPECT_TRUE(fields(twice.settings) == fields(plain.settings));
}

TEST(Configuration, ShippedExampleIsAccepted) {
    MessageTable m = words();
    Settings s;
    s.bandEnabled.fill(true);
    // No base lines are added, so the shipped file has to give SPEED and DATABITS itself.
    auto fatal = readConfiguration(MOLVEN_DATA_DIR, m, s);
    ASSERT_FALSE(fatal.has_value()) << fatal->text;
    // Without colour lines these pairs are black on black. The places are those of TCOL with BCOL,
    // and of TCOLSTA with BCOLSTA.
    EXPECT_NE(s.colours[1], s.colours[2]);
    EXPECT_NE(s.colours[7], s.colours[8]);
}

}  // namespace
}  // namespace molven::config
