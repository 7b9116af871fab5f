/*
 * Checks the search that takes a prefix to its country in COUNTRY.DAT, against small files each
 * test writes for itself. A country is one or more lines of entries between "#" signs followed by
 * one data line of seven fields, so a search first matches an entry whole and then goes on to the
 * data line below it. The status tells which other part of the result counts: the entry when
 * found, the fault for a data line that cannot be read, the reason when the file itself fails. The
 * field rules are also tested on readDataLine alone, without a file.
 */
#include "country/country_file.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace molven::country {
namespace {

using Status = CountrySearch::Status;

// A small COUNTRY.DAT: comments, a country with two prefix lines, two
// countries that list DL, a prefix found only on the last line.
const std::string sampleFile =
    "; countries for the tests\r\n"
    "\r\n"
    "#EX#XE#\r\n"
    "X Examplia 27 14 -1 52.5 13.4\r\n"
    "#DL#DA#DB#DC#\r\n"
    "#DD#DJ#DK#\r\n"
    "DL Germany 28 14 -1 51.0 10.0\r\n"
    "; a second country that also lists DL\r\n"
    "#DL#Y2#\r\n"
    "Y2 Old_Germany 28 14 -1 52.0 13.0\r\n"
    "#K#KA#W6#\r\n"
    "K United_States  8   5    5    37.6   -91.87   \r\n"
    "#ZZ9Z#\r\n";

// googletest builds a new fixture for each test, so no COUNTRY.DAT is left over from another one.
// The file-failure tests depend on this: the first of them starts with no file at all.
class CountryFileTest : public ::testing::Test {
protected:
    // Writes the content anew on every call, so one test can search several files in turn. Tests
    // of a missing or unreadable file call searchCountryFile directly, since this would create the
    // file.
    CountrySearch search(const std::string& content, std::string_view prefix) {
        folder_.write("COUNTRY.DAT", content);
        return searchCountryFile(folder_.file("COUNTRY.DAT"), prefix);
    }
    testing::TempFolder folder_;
};

struct SearchCase {
    const char* name;
    const char* prefix;
    Status status;
    const char* country;  // when found
};

// A match does not mean that the data line comes next. DL matches in "#DL#DA#DB#DC#", and the
// search must pass "#DD#DJ#DK#" before it reaches Germany's data line. Case is not folded here,
// unlike in CallTable::countryNamed, which finds Germany for "dl".
TEST_F(CountryFileTest, FindsTheFirstCountryThatListsThePrefixExactly) {
    const SearchCase cases[] = {
        {"first prefix of a line", "EX", Status::found, "Examplia"},
        {"last prefix of a line", "XE", Status::found, "Examplia"},
        {"second of two prefix lines", "DK", Status::found, "Germany"},
        {"two countries list DL: the earlier wins", "DL", Status::found, "Germany"},
        {"listed by the later country only", "Y2", Status::found, "Old_Germany"},
        {"one-character entry", "K", Status::found, "United_States"},
        {"three characters do not find a two-character entry", "DLX", Status::notFound, ""},
        {"nor the front of a longer entry", "W", Status::notFound, ""},
        {"lower case is not found", "dl", Status::notFound, ""},
        {"part of an entry is not found", "L", Status::notFound, ""},
        {"a word of a data line is not a prefix", "Germany", Status::notFound, ""},
        {"found only on the file's last line", "ZZ9Z", Status::notFound, ""},
        {"not in the file", "VK", Status::notFound, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CountrySearch result = search(sampleFile, c.prefix);
        EXPECT_EQ(result.status, c.status);
        // The entry has a meaning only after a find; the other rows leave their country empty.
        if (c.status == Status::found) {
            EXPECT_EQ(result.entry.name, c.country);
        }
    }
}

TEST_F(CountryFileTest, ReadsTheFieldsOfTheDataLine) {
    const CountrySearch examplia = search(sampleFile, "EX");
    ASSERT_EQ(examplia.status, Status::found);
    // The third field is the ITU zone, the fourth the WAZ zone.
    EXPECT_EQ(examplia.entry, (CountryEntry{"Examplia", 27, 14, -1, 52.5, 13.4}));
    // This data line has runs of blanks between its fields and blanks after the longitude. Neither
    // may add a field or spoil the last number.
    const CountrySearch usa = search(sampleFile, "KA");
    ASSERT_EQ(usa.status, Status::found);
    EXPECT_EQ(usa.entry, (CountryEntry{"United_States", 8, 5, 5, 37.6, -91.87}));
}

// The longitude is the field next to the line end, so it is the one that suffers if a reader
// strips two characters for a lone LF, or drops the last one where there is no line end.
TEST_F(CountryFileTest, TakesLineEndsOfLfAloneAndAFinalLineWithoutOne) {
    const CountrySearch lf = search("#DL#\nDL Germany 28 14 -1 51.0 10.0\n#F#\n", "DL");
    EXPECT_EQ(lf.status, Status::found);
    EXPECT_EQ(lf.entry.longitude, 10.0);
    const CountrySearch unended = search("#DL#\r\nDL Germany 28 14 -1 51.0 10.0", "DL");
    EXPECT_EQ(unended.status, Status::found);
    EXPECT_EQ(unended.entry.longitude, 10.0);
    EXPECT_EQ(search("#DL#\r\nDL Germany 28 14 -1 51.0 10.0\r\n", "DL").status, Status::found);
}

TEST_F(CountryFileTest, ReadsOnlyTheFirst80CharactersOfALine) {
    const std::string filler(76, 'A');
    const std::string russia = "UA Russia 29 16 -3 55.75 37.625";
    const std::string content = "#" + filler +
                                "#DL#\r\n"  // DL in columns 79 and 80, its "#" in 81
                                "#" +
                                filler +
                                "#F#\r\n"  // F in column 79, its "#" in 80
                                "F France 27 14 -1 46.0 2.0\r\n"
                                "#UA#\r\n" +
                                russia + std::string(80 - russia.size(), ' ') + "past column 80\r\n";
    EXPECT_EQ(search(content, "DL").status, Status::notFound);
    EXPECT_EQ(search(content, "F").status, Status::found);
    // The data line is padded to exactly 80 characters. Were the text behind them read too, it
    // would follow 37.625 in the last field and make the longitude a fault.
    const CountrySearch found = search(content, "UA");
    ASSERT_EQ(found.status, Status::found);
    EXPECT_EQ(found.entry.longitude, 37.625);
}

// The first DL stands behind "#" and 9000 letters, far past column 80, so the match has to come
// from the short "#DL#" line. The rest of an overlong line must be skipped up to its line end, or
// its pieces would pass for lines of their own.
TEST_F(CountryFileTest, ReadsPastLinesLongerThanABlock) {
    const std::string content = "; " + std::string(100000, 'x') + "\r\n" + "#" + std::string(9000, 'Y') +
                                "#DL#\r\n#DL#\r\nDL Germany 28 14 -1 51.0 10.0\r\n";
    const CountrySearch result = search(content, "DL");
    ASSERT_EQ(result.status, Status::found);
    EXPECT_EQ(result.entry.name, "Germany");
}

// With no data line before the end of the file the answer is notFound, not badDataLine. An empty
// line in that place does count as a data line, and a bad one.
TEST_F(CountryFileTest, PrefixLinesRunningToTheEndFindNoCountry) {
    EXPECT_EQ(search("#DL#\r\n#DA#\r\n", "DL").status, Status::notFound);
    EXPECT_EQ(search("", "DL").status, Status::notFound);
    // A match on the second-last line with its data line last is found.
    EXPECT_EQ(search("#DL#\r\nDL Germany 28 14 -1 51.0 10.0", "DL").status, Status::found);
}

struct DataLineCase {
    const char* name;
    const char* line;
    DataLineFault fault;
};

// The leftmost bad field is the one named. In "X New Examplia 27 14 -1 52.5 13.4" the ITU zone is
// "Examplia" and the longitude "52.5 13.4", and the fault is ituZone. A leading blank makes an
// empty first field, though blanks between fields count as one separator.
TEST_F(CountryFileTest, AShortDataLineOrAFieldThatIsNoNumberIsAFailureNamingIt) {
    const DataLineCase cases[] = {
        {"six fields", "X Examplia 27 14 -1 52.5", DataLineFault::fewerThanSevenFields},
        {"six fields and trailing blanks", "X Examplia 27 14 -1 52.5   ", DataLineFault::fewerThanSevenFields},
        {"empty line where the data line must be", "", DataLineFault::fewerThanSevenFields},
        {"a name with a blank shifts the fields", "X New Examplia 27 14 -1 52.5 13.4", DataLineFault::ituZone},
        {"a leading blank shifts the fields", " X Examplia 27 14 -1 52.5 13.4", DataLineFault::ituZone},
        {"ITU zone with a fraction", "X Examplia 27.5 14 -1 52.5 13.4", DataLineFault::ituZone},
        {"WAZ zone a word", "X Examplia 27 xx -1 52.5 13.4", DataLineFault::wazZone},
        {"WAZ zone too large", "X Examplia 27 99999999999 -1 52.5 13.4", DataLineFault::wazZone},
        {"offset with a letter after it", "X Examplia 27 14 -1h 52.5 13.4", DataLineFault::timeOffset},
        {"latitude not finite", "X Examplia 27 14 -1 nan 13.4", DataLineFault::latitude},
        {"latitude beyond a double", "X Examplia 27 14 -1 1e999 13.4", DataLineFault::latitude},
        {"longitude infinite", "X Examplia 27 14 -1 52.5 inf", DataLineFault::longitude},
        {"something after the longitude", "X Examplia 27 14 -1 52.5 13.4 E", DataLineFault::longitude},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "#F#" line keeps the tested line from being the last, so the empty case is a real
        // line and not the end of the file.
        const CountrySearch result = search(std::string("#EX#\r\n") + c.line + "\r\n#F#\r\n", "EX");
        EXPECT_EQ(result.status, Status::badDataLine);
        EXPECT_EQ(result.fault, c.fault);
    }
}

TEST(ReadDataLine, TakesBlankRunsSignsAndCutsTheName) {
    CountryEntry entry;
    DataLineFault fault = DataLineFault::none;
    // A plus sign is accepted, and 014 is decimal 14, not octal 12.
    ASSERT_TRUE(readDataLine("X  Examplia   +27 014  +5.5   -33.9     +151.25", entry, fault));
    EXPECT_EQ(entry, (CountryEntry{"Examplia", 27, 14, 5.5, -33.9, 151.25}));
    const std::string name(50, 'N');
    ASSERT_TRUE(readDataLine("X " + name + " 1 2 3 4 5", entry, fault));
    EXPECT_EQ(entry.name, name.substr(0, 40));
    // A failed reading leaves the entry as it was.
    const CountryEntry before = entry;
    // The fault is in the last field, so a reader that stored each field as it went would already
    // have changed the name and the zones.
    EXPECT_FALSE(readDataLine("X Examplia 27 14 -1 52.5 east", entry, fault));
    EXPECT_EQ(entry, before);
}

TEST_F(CountryFileTest, AFileThatCannotBeOpenedIsAFailureWithTheSystemsReason) {
    EXPECT_EQ(searchCountryFile(folder_.file("COUNTRY.DAT"), "DL").reason, "No such file or directory");
    EXPECT_EQ(searchCountryFile(folder_.file("COUNTRY.DAT"), "DL").status, Status::fileFailure);
    // On Linux a directory can be opened for reading and only the read fails, so this covers an
    // error that comes after a successful open.
    std::filesystem::create_directory(folder_.file("COUNTRY.DAT"));
    const CountrySearch folder = searchCountryFile(folder_.file("COUNTRY.DAT"), "DL");
    EXPECT_EQ(folder.status, Status::fileFailure);
    EXPECT_EQ(folder.reason, "Is a directory");
}

TEST_F(CountryFileTest, AFileWithoutReadPermissionIsAFailure) {
    folder_.write("COUNTRY.DAT", sampleFile);
    std::filesystem::permissions(folder_.file("COUNTRY.DAT"), std::filesystem::perms::none);
    // Root may read a file whatever its permission bits say, so the search has to run without
    // those rights to be refused.
    testing::runUnprivileged(folder_.path(), [&] {
        const CountrySearch result = searchCountryFile(folder_.file("COUNTRY.DAT"), "DL");
        EXPECT_EQ(result.status, Status::fileFailure);
        EXPECT_EQ(result.reason, "Permission denied");
    });
}


}  // namespace
}  // namespace molven::country
