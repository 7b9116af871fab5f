/*
 * Checks the conversion of a cty.dat into the COUNTRY.DAT that the country lookup reads, from the
 * text in memory up to the command-line program. Most tests convert the sample below and look at
 * the resulting lines, either directly or by writing them to a temporary folder and searching that
 * file as the prompt would. The program is run through the shell with its output caught in a file,
 * and each failing run must leave the old COUNTRY.DAT as it was. The last test reads the
 * COUNTRY.DAT that ships with the data, without converting anything. The sample is shared, so a
 * change to one entity can move the results of several tests.
 */
#include "country/country_file.h"
#include "country/country_lookup.h"
#include "country/cty_conversion.h"
#include "support/data_files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace molven::country {
namespace {

using Status = CountrySearch::Status;

// Entries in the form of cty.dat, each standing for one of the cases the
// conversion decides: one-character prefixes, a prefix listed twice, a
// primary prefix that another entity lists, entities of full calls only,
// zone overrides, a prefix longer than four characters.
const std::string sampleCty =
    "Sov Mil Order of Malta:   15:  28:  EU:   41.90:   -12.43:    -1.0:  1A:\n"
    "    1A;\n"
    "Timor - Leste:            28:  54:  OC:   -8.80:  -126.05:    -9.0:  4W:\n"
    "    4W,=4U1ET;\n"
    "Antarctica:               13:  74:  SA:  -90.00:     0.00:     0.0:  CE9:\n"
    "    =KC4/W3ASA,AY1Z[73],AY2Z[73],\n"
    "    AX0(39)[69],=CE9ABC[73];\n"
    "Conway Reef:              32:  56:  OC:  -22.00:  -175.00:   -12.0:  3D2/c:\n"
    "    =3D20CR,=3D2C;\n"
    "South Orkney Islands:     13:  73:  SA:  -60.60:    45.50:     3.0:  VP8/o:\n"
    "    =VP8ABC,=VP8XYZ/P;\n"
    "ITU HQ:                   14:  28:  EU:   46.17:    -6.05:    -1.0:  4U1I:\n"
    "    =4U1ITU;\n"
    "Vienna Intl Ctr:          15:  28:  EU:   48.20:   -16.30:    -1.0:  *4U1V:\n"
    "    =4U1VIC,=C7A;\n"
    "Sardinia:                 15:  28:  EU:   40.15:    -9.27:    -1.0:  IS:\n"
    "    IM0,IS0;\n"
    "France:                   14:  27:  EU:   46.00:    -2.00:    -1.0:  F:\n"
    "    F,TM,=TX9;\n"
    "United States of America: 05:  08:  NA:   37.60:    91.87:     5.0:  K:\n"
    "    AA,K,W,=K1A,KH6ABC,\n"
    "    AA0(4)[7],W6(3)[6],W0<40.0/100.0>~6.0~{NA};\n"
    "Hawaii:                   31:  61:  OC:   21.12:   157.48:    10.0:  KH6:\n"
    "    KH6,KA;\n"
    "Canada:                   05:  09:  NA:   44.35:    78.75:     5.0:  VE:\n"
    "    VE,=VER20230502;\n"
    "South Shetland Islands:   13:  73:  SA:  -62.08:    58.67:     4.0:  VP8/h:\n"
    "    CE9,XR9;\n"
    "Second Malta:             15:  28:  EU:   41.90:   -12.43:    -1.0:  1B:\n"
    "    1A,1B;\n";

// A failed conversion is reported with its own message, but the result is still returned: a
// function with a return value cannot use the ASSERT macros, so the caller's checks run as well.
CtyConversion converted(const std::string& cty = sampleCty) {
    CtyConversion conversion = convertCtyDat(cty);
    EXPECT_TRUE(conversion.ok) << conversion.error;
    return conversion;
}

// Splits at CR LF and drops the pair. A text that ends in CR LF gives no empty last line, while a
// last piece without one is kept. A lone LF does not split, so it would stay inside a line and
// show up in the comparisons.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The data line that follows the prefix line listing `prefix`, or "".
std::string dataLineOf(const std::string& countryDat, const std::string& prefix) {
    // The "#" on both sides makes the match a whole prefix: "KA" is not found in "#KAB#". The
    // first prefix line that matches decides. From there the loop passes the country's remaining
    // lines that begin with "#", rule lines included, to reach its data line.
    const auto lines = linesOf(countryDat);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].starts_with('#') && lines[k].find("#" + prefix + "#") != std::string::npos) {
            while (k < lines.size() && lines[k].starts_with('#')) ++k;
            return k < lines.size() ? lines[k] : "";
        }
    }
    return "";
}

TEST(CtyConversion, WritesPrefixLinesAndDataLinesInTheLookupsFormat) {
    const auto conversion = converted();
    // The order of the fields changes on the way: cty.dat has the CQ zone before the ITU zone and
    // the primary prefix last, while a data line begins with the primary prefix and has the ITU
    // zone first. So "15: 28" becomes "28 15".
    const std::string malta = "#1A#\r\n1A Sov_Mil_Order_of_Malta 28 15 -1 41.90 12.43\r\n";
    const std::string timor = "#4W#\r\n#=4U1ET=\r\n4W Timor_-_Leste 54 28 -9 -8.80 126.05\r\n";
    // The two countries are searched for as one string, which also checks that they follow each
    // other in the order of the input with nothing between them.
    EXPECT_NE(conversion.countryDat.find(malta + timor), std::string::npos) << conversion.countryDat;
    // Comment lines first, none beginning with "#".
    const auto lines = linesOf(conversion.countryDat);
    EXPECT_TRUE(lines[0].starts_with("; ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("; ")) << lines[1];
    EXPECT_EQ(lines[2], "#1A#");
    // The version comes from the entry =VER20230502 in Canada's list, which is written like a full
    // call.
    EXPECT_EQ(conversion.version, "VER20230502");
    EXPECT_NE(lines[0].find("VER20230502"), std::string::npos);
}

// Antarctica is the case for the zero: negating a floating-point 0.0 gives a negative zero, which
// would print with its sign.
TEST(CtyConversion, ChangesTheSignOfLongitudesAndKeepsTheOffsets) {
    const auto conversion = converted();
    // cty.dat: longitude 91.87 west, 5 hours behind UTC; Timor 9 hours ahead.
    EXPECT_EQ(dataLineOf(conversion.countryDat, "AA"), "K United_States_of_America 8 5 5 37.60 -91.87");
    EXPECT_EQ(dataLineOf(conversion.countryDat, "4W"), "4W Timor_-_Leste 54 28 -9 -8.80 126.05");
    // The prime meridian stays 0.00, never -0.00.
    EXPECT_EQ(dataLineOf(conversion.countryDat, "AY1Z"), "CE9 Antarctica 73 13 0 -90.00 0.00");
}

// The whole data line is compared, so a case fails both when a prefix lands with the wrong country
// and when it gets the wrong set of overrides.
struct PrefixCase {
    const char* name;
    const char* prefix;
    const char* dataLine;  // "" when the prefix must be on no prefix line
};

TEST(CtyConversion, DecidesWhichPrefixesGoOnACountrysLines) {
    const auto conversion = converted();
    // An override replaces single values and leaves the others to the entity: (4)[7] on AA0
    // changes the CQ zone to 4 and the ITU zone to 7, which the data line shows as "7 4".
    // W0<40.0/100.0>~6.0~{NA} takes the position and the offset instead, its longitude changes
    // sign too, and the continent appears nowhere in the line. Entries with equal overrides, such
    // as AY1Z[73] and AY2Z[73], share one data line.
    const PrefixCase cases[] = {
        {"a primary prefix that no entity lists", "IS", "IS Sardinia 28 15 -1 40.15 9.27"},
        {"the aliases with it", "IS0", "IS Sardinia 28 15 -1 40.15 9.27"},
        {"a primary prefix that another entity lists goes to that one", "CE9",
         "VP8/h South_Shetland_Islands 73 13 4 -62.08 -58.67"},
        {"a primary without its star", "4U1V", "*4U1V Vienna_Intl_Ctr 28 15 -1 48.20 16.30"},
        {"an entity of full calls only gets its primary", "4U1I", "4U1I ITU_HQ 28 14 -1 46.17 6.05"},
        {"and with a primary too long to type, its short full calls", "3D2C",
         "3D2/c Conway_Reef 56 32 -12 -22.00 175.00"},
        {"but not its full calls longer than four", "3D20CR", ""},
        {"the primary label itself is too long", "3D2/C", ""},
        {"full calls of an entity with prefixes are left out", "TX9", ""},
        {"even where they are short", "K1A", ""},
        {"prefixes longer than four are left out", "KH6ABC", ""},
        {"a one-character prefix is written as two", "FA", "F France 27 14 -1 46.00 2.00"},
        {"with digits", "F5", "F France 27 14 -1 46.00 2.00"},
        {"never as one character, which the prompt cannot search", "F", ""},
        {"an implied prefix gives way to one listed later in the file", "KA", "KH6 Hawaii 61 31 10 21.12 -157.48"},
        {"and to one listed with overrides by the same entity", "W6", "K United_States_of_America 6 3 5 37.60 -91.87"},
        {"the rest of the letter stays with it", "KH", "K United_States_of_America 8 5 5 37.60 -91.87"},
        {"a prefix listed twice goes to the first entity", "1A", "1A Sov_Mil_Order_of_Malta 28 15 -1 41.90 12.43"},
        {"the second keeps its other prefixes", "1B", "1B Second_Malta 28 15 -1 41.90 12.43"},
        {"zone overrides make a country of their own", "AA0", "K United_States_of_America 7 4 5 37.60 -91.87"},
        {"so do position and offset overrides", "W0", "K United_States_of_America 8 5 6 40.00 -100.00"},
        {"overrides of an entity's whole list", "AY2Z", "CE9 Antarctica 73 13 0 -90.00 0.00"},
        {"another set of overrides, another country", "AX0", "CE9 Antarctica 69 39 0 -90.00 0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dataLineOf(conversion.countryDat, c.prefix), c.dataLine);
    }
    // VP8/o cannot be typed and both of its full calls are longer than four characters, so no
    // prefix line is possible. The entity still gets a rule line and a data line, as the test of
    // the call rules shows.
    EXPECT_EQ(conversion.leftOut, std::vector<std::string>{"South Orkney Islands"});
}

TEST(CtyConversion, EveryPrefixOnceAndEveryLineWithin80Characters) {
    // A primary prefix of 90 characters is cut so that its data line fits.
    std::string many = "Long Primary: 14: 27: EU: 46.00: -2.00: -1.0: " + std::string(90, 'L') + ":\n    LP;\n";
    // The rest of the line, from the blank before the name, takes 33 characters, which leaves 47
    // of the 90 for the primary prefix: 47 + 33 = 80.
    EXPECT_EQ(dataLineOf(converted(many).countryDat, "LP"), std::string(47, 'L') + " Long_Primary 27 14 -1 46.00 2.00");
    many += "Many Prefixes: 14: 27: EU: 46.00: -2.00: -1.0: MP:\n    ";
    // k % 90 runs from 0 to 89 and then from 0 to 9 again, so MP10 to MP99 are listed once and
    // MP10 to MP19 a second time. That gives more prefixes than one line can hold, and repeats
    // within one entity.
    for (int k = 0; k < 100; ++k) many += "MP" + std::to_string(10 + k % 90) + (k < 99 ? "," : ";\n");
    const auto conversion = converted(sampleCty + many);
    std::set<std::string> seen;
    for (const auto& line : linesOf(conversion.countryDat)) {
        SCOPED_TRACE(line);
        EXPECT_LE(line.size(), countryLineLength);
        // Data lines, comments and rule lines are held to the line length only. Rule lines may
        // hold one-character prefixes and long calls, which the limits below would reject.
        if (!line.starts_with('#') || std::string_view("=+-").find(line[1]) != std::string_view::npos) continue;
        EXPECT_TRUE(line.ends_with('#'));
        // Without the leading "#" the split gives no empty first piece, and getline gives none
        // after the closing "#" either: "1A#1B#" yields 1A and 1B.
        std::stringstream prefixes(line.substr(1));
        for (std::string prefix; std::getline(prefixes, prefix, '#');) {
            // The set covers the whole file, so a prefix that stands with two different countries
            // is caught as well as one repeated on a line.
            EXPECT_TRUE(seen.insert(prefix).second) << prefix << " twice";
            EXPECT_GE(prefix.size(), minSearchLength);
            EXPECT_LE(prefix.size(), maxPrefixLength);
        }
    }
    // The count that the conversion reports must be that of the prefixes on prefix lines, without
    // those on rule lines.
    EXPECT_EQ(seen.size(), conversion.prefixes);
    EXPECT_TRUE(seen.contains("MP99"));
}

// The lines of a country that give whole calls their country, and which
// the prompt's search never matches.
TEST(CtyConversion, WritesTheCallRulesAmongACountrysPrefixLines) {
    const auto conversion = converted();
    // The sign after "#" tells the kind of rule: "=" for full calls, "+" for prefixes of calls
    // that no prefix line can hold as they are, and "-" for a prefix that can be typed at the
    // prompt but does not begin the country's calls. F is on no prefix line, being written out as
    // FA, F5 and so on, so "#+F+" keeps it. IS was added from the primary prefix alone, so "#-IS-"
    // takes it back for calls.
    const struct {
        const char* name;
        const char* lines;  // from the first prefix or rule line to the data line
    } cases[] = {
        {"full calls", "#4W#\r\n#=4U1ET=\r\n4W Timor_-_Leste"},
        {"a one-character prefix and its full calls", "#=TX9=\r\n#+F+\r\nF France"},
        {"a primary prefix that is no call prefix", "#IS#IM0#IS0#\r\n#-IS-\r\nIS Sardinia"},
        {"the short full calls of an entity without prefixes", "#3D2C#\r\n#=3D20CR=3D2C=\r\n#-3D2C-\r\n3D2/c"},
        {"prefixes longer than four", "#=K1A=\r\n#+K+W+KH6ABC+\r\nK United_States_of_America 8 5"},
        {"a country of full calls only", "#=VP8ABC=VP8XYZ/P=\r\nVP8/o South_Orkney_Islands"},
        {"a full call with its overrides", "#=CE9ABC=\r\nCE9 Antarctica 73 13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(conversion.countryDat.find(c.lines), std::string::npos) << conversion.countryDat;
    }
    // The sample has 13 entries that begin with "=", and =VER20230502 is counted among them.
    EXPECT_EQ(conversion.fullCalls, 13u);
    // A rule line holds one "#": the search for a typed prefix passes it.
    testing::TempFolder folder;
    folder.write("COUNTRY.DAT", conversion.countryDat);
    // Each of these stands in the file, but on a rule line, so the search must pass it and answer
    // notFound.
    for (const char* call : {"TX9", "VP8ABC", "K1A", "KH6ABC"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(searchCountryFile(folder.file("COUNTRY.DAT"), call).status, Status::notFound);
    }
}

// The way round through a real file: what the conversion writes must come back from the search
// with the same values. Names keep their underscores, since the search does not turn them back
// into blanks.
TEST(CtyConversion, TheLookupFindsWhatTheConversionWrote) {
    testing::TempFolder folder;
    folder.write("COUNTRY.DAT", converted().countryDat);
    const struct {
        const char* prefix;
        const char* name;
        int itu;
        int waz;
        double offset;
        double latitude;
        double longitude;
    } cases[] = {
        {"1A", "Sov_Mil_Order_of_Malta", 28, 15, -1, 41.9, 12.43},
        {"KB", "United_States_of_America", 8, 5, 5, 37.6, -91.87},
        {"W6", "United_States_of_America", 6, 3, 5, 37.6, -91.87},
        {"KA", "Hawaii", 61, 31, 10, 21.12, -157.48},
        {"CE9", "South_Shetland_Islands", 73, 13, 4, -62.08, -58.67},
        {"3D2C", "Conway_Reef", 56, 32, -12, -22, 175},
        {"1B", "Second_Malta", 28, 15, -1, 41.9, 12.43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const CountrySearch search = searchCountryFile(folder.file("COUNTRY.DAT"), c.prefix);
        // ASSERT ends the test here, so an entry is compared only after a search that found one.
        ASSERT_EQ(search.status, Status::found);
        EXPECT_EQ(search.entry, (CountryEntry{c.name, c.itu, c.waz, c.offset, c.latitude, c.longitude}));
    }
}

// Blanks separate the fields of a data line, so a name has to be a single field. Tabs count as
// blanks, and blanks at either end are dropped instead of becoming underscores.
TEST(FieldName, PutsOneUnderscoreForEveryRunOfBlanks) {
    const struct {
        const char* name;
        const char* field;
    } cases[] = {
        {"Monaco", "Monaco"},
        {"Sov Mil Order of Malta", "Sov_Mil_Order_of_Malta"},
        {"Timor - Leste", "Timor_-_Leste"},
        {"Amsterdam & St. Paul Is.", "Amsterdam_&_St._Paul_Is."},
        {"Cocos (Keeling) Islands", "Cocos_(Keeling)_Islands"},
        {"  Two   blanks\tand a tab  ", "Two_blanks_and_a_tab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fieldName(c.name), c.field);
    }
}

TEST(CtyConversion, RefusesAMalformedFileWholeNamingTheLine) {
    const std::string malta = "Malta: 15: 28: EU: 41.90: -12.43: -1.0: 1A:\n    1A;\n";
    const struct {
        const char* name;
        std::string cty;
        const char* error;
    } cases[] = {
        {"no entity at all", "\n  \n", "no entity in the file"},
        {"calls not ended by a semicolon", malta + "Monaco: 14: 27: EU: 43.73: -7.40: -1.0: 3A:\n    3A,\n",
         "line 3: the calls of Monaco are not ended by \";\""},
        {"a head of seven fields", malta + "\nMonaco: 14: 27: EU: 43.73: -7.40: 3A:\n    3A;\n",
         "line 4: not a head of eight fields, each ended by \":\""},
        {"a zone that is no number", "Monaco: 1x: 27: EU: 43.73: -7.40: -1.0: 3A:\n    3A;\n",
         "line 1: the CQ zone of Monaco is not a number"},
        {"a longitude that is no number", "Monaco: 14: 27: EU: 43.73: west: -1.0: 3A:\n    3A;\n",
         "line 1: the longitude of Monaco is not a number"},
        {"an override left open", "Monaco: 14: 27: EU: 43.73: -7.40: -1.0: 3A:\n    3A(14;\n",
         "line 1: the call 3A(14 of Monaco cannot be read"},
        {"an override that is no number", "Monaco: 14: 27: EU: 43.73: -7.40: -1.0: 3A:\n    3A[x];\n",
         "line 1: the call 3A[x] of Monaco cannot be read"},
        // Values no data line of 80 characters could hold.
        {"a latitude beyond the pole", "Monaco: 14: 27: EU: 1e300: -7.40: -1.0: 3A:\n    3A;\n",
         "line 1: a zone, the position or the time offset of Monaco is out of range"},
        {"a zone of eleven digits", "Monaco: 14: 27: EU: 43.73: -7.40: -1.0: 3A:\n    3A(12345678901);\n",
         "line 1: the call 3A(12345678901) of Monaco cannot be read"},
        {"an override's offset beyond a day", "Monaco: 14: 27: EU: 43.73: -7.40: -1.0: 3A:\n    3A~99~;\n",
         "line 1: the call 3A~99~ of Monaco cannot be read"},
        // "=" begins a rule line where it begins a prefix line's first entry.
        {"a call with other signs", "Monaco: 14: 27: EU: 43.73: -7.40: -1.0: 3A:\n    ==3A;\n",
         "line 1: the call ==3A of Monaco cannot be read"},
        // A data line that begins with "#" would be read as a prefix line.
        {"a primary prefix with a #", "Monaco: 14: 27: EU: 43.73: -7.40: -1.0: #3A:\n    3A;\n",
         "line 1: the primary prefix of Monaco holds other characters than letters, digits, / and *"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called directly, since converted() would report the failure that is expected here.
        const auto conversion = convertCtyDat(c.cty);
        EXPECT_FALSE(conversion.ok);
        EXPECT_EQ(conversion.error, c.error);
        // A fault leaves no partial text, not even the entities before it, so a caller has nothing
        // incomplete to write.
        EXPECT_TRUE(conversion.countryDat.empty());
    }
}

// The program an operator runs: a new COUNTRY.DAT replaces the old one only
// when the whole input was read.
TEST(CtyToCountry, WritesTheFileAndLeavesTheOldOneOnAFault) {
    testing::TempFolder folder;
    folder.write("cty.dat", sampleCty);
    const std::string tool = MOLVEN_CTY_TO_COUNTRY;
    // Both output streams go to out.txt, which the shell empties at the start of each run, so the
    // checks read the messages of the latest run only.
    const std::string run = tool + " " + folder.file("cty.dat") + " " + folder.file("COUNTRY.DAT") + " >" +
                            folder.file("out.txt") + " 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << folder.read("out.txt");
    // The program must write exactly the bytes that the conversion gives in memory, CR LF
    // included.
    EXPECT_EQ(folder.read("COUNTRY.DAT"), converted().countryDat);
    EXPECT_NE(folder.read("out.txt").find("left out, no prefix that the lookup could find: South Orkney Islands"),
              std::string::npos)
        << folder.read("out.txt");

    // The fault comes after the whole valid sample, so a program that wrote while it was reading
    // would already have changed COUNTRY.DAT.
    folder.write("cty.dat", sampleCty + "Monaco: 14: 27: EU\n");
    EXPECT_NE(std::system(run.c_str()), 0);
    EXPECT_EQ(folder.read("COUNTRY.DAT"), converted().countryDat);
    EXPECT_NE(folder.read("out.txt").find("left as it was"), std::string::npos) << folder.read("out.txt");
    // A failed run must not leave a half-made file beside the old one either.
    EXPECT_FALSE(std::filesystem::exists(folder.file("COUNTRY.DAT.new")));

    std::filesystem::remove(folder.file("cty.dat"));
    EXPECT_NE(std::system(run.c_str()), 0);
    EXPECT_NE(folder.read("out.txt").find("No such file or directory"), std::string::npos) << folder.read("out.txt");
}

// Input that is no cty.dat, or a result far smaller than the file it would
// replace: a message, exit status 1, and the old COUNTRY.DAT as it was.
TEST(CtyToCountry, RefusesInputThatIsNoFileOrTooLargeAndAShrunkenResult) {
    testing::TempFolder folder;
    // The shipped file serves as the old COUNTRY.DAT: it has several hundred countries, so a
    // result of ten falls under the limit of one half.
    const std::string shipped = testing::shippedFile("COUNTRY.DAT");
    std::filesystem::create_directory(folder.file("folder"));
    {
        // The inner block closes the file, and so writes it out, before the program is run on it.
        std::ofstream big(folder.file("big.dat"), std::ios::binary);
        // 16 shifted left by 20 is 16 MB. Moving one byte past that and writing a single character
        // gives a file of 16777218 bytes, just over the limit, without having to write all of
        // them.
        big.seekp((std::streamoff{16} << 20) + 1);
        big.put('x');
    }
    // The first ten entities of a real cty.dat, cut cleanly after a ";".
    std::ifstream in("/usr/share/hamradio-files/cty.dat", std::ios::binary);
    std::string cut{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t end = 0;
    // Every entity ends with ";", and each search begins after the one found before. After ten
    // rounds end is just behind the tenth, so the cut text is well formed and can be refused for
    // its size alone.
    for (int k = 0; k < 10; ++k) end = cut.find(';', end) + 1;
    folder.write("cut.dat", cut.substr(0, end) + "\n");
    // The path of COUNTRY.DAT is added after these arguments, so "a b c" makes four. /dev/zero
    // never ends, so it has to be refused by its kind before any attempt to read it whole.
    const struct {
        const char* name;
        std::string arguments;
        const char* message;
    } cases[] = {
        {"a device", "/dev/zero", "/dev/zero: not a regular file"},
        {"a folder", folder.file("folder"), "folder: not a regular file"},
        {"larger than 16 MB", folder.file("big.dat"), "big.dat: larger than 16 MB"},
        {"ten countries in place of hundreds", folder.file("cut.dat"), "fewer than half"},
        {"an unknown option", "--fast " + folder.file("cut.dat"), "usage: cty_to_country"},
        {"too many arguments", "a b c", "usage: cty_to_country"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so that one case that damages the file does not make the
        // next ones fail too.
        folder.write("COUNTRY.DAT", shipped);
        const std::string run = std::string(MOLVEN_CTY_TO_COUNTRY) + " " + c.arguments + " " +
                                folder.file("COUNTRY.DAT") + " >" + folder.file("out.txt") + " 2>&1";
        const int status = std::system(run.c_str());
        // std::system returns a wait status here, not the exit code itself, so the code has to be
        // taken out with WEXITSTATUS, which is valid only after a normal exit.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(folder.read("out.txt").find(c.message), std::string::npos) << folder.read("out.txt");
        EXPECT_EQ(folder.read("COUNTRY.DAT"), shipped);
    }
    // --force takes the small result all the same.
    const std::string forced = std::string(MOLVEN_CTY_TO_COUNTRY) + " --force " + folder.file("cut.dat") + " " +
                               folder.file("COUNTRY.DAT") + " >" + folder.file("out.txt") + " 2>&1";
    ASSERT_EQ(std::system(forced.c_str()), 0) << folder.read("out.txt");
    // --force lifts the refusal but does not change the result, which is the same as that of
    // converting the cut text directly.
    EXPECT_EQ(folder.read("COUNTRY.DAT"), converted(cut.substr(0, end) + "\n").countryDat);
}

// The COUNTRY.DAT that ships in data/: its lines are what the lookup
// reads, and the prefixes an operator types most find their countries.
TEST(ShippedCountryFile, IsReadableByTheLookupThroughout) {
    const std::string shipped = testing::shippedFile("COUNTRY.DAT");
    ASSERT_FALSE(shipped.empty());
    const auto lines = linesOf(shipped);
    // Set by any line that begins with "#" and cleared by the data line that follows. Comment
    // lines at the top come while it is still false and are not read as data.
    bool afterPrefixes = false;
    std::size_t countries = 0;
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_LE(line.size(), countryLineLength);
        if (line.starts_with('#')) {
            afterPrefixes = true;
            continue;
        }
        if (!afterPrefixes) continue;
        CountryEntry entry;
        DataLineFault fault = DataLineFault::none;
        // A country with rule lines alone is read here too, since those also begin with "#". The
        // fault is shown as a number when a line cannot be read.
        EXPECT_TRUE(readDataLine(line, entry, fault)) << static_cast<int>(fault);
        afterPrefixes = false;
        ++countries;
    }
    // Guards against a file in which the loop found little to check: without it, a text of comment
    // lines alone would pass this far.
    EXPECT_GT(countries, 300u);

    testing::TempFolder folder;
    folder.write("COUNTRY.DAT", shipped);
    // These names are written as in the file, with underscores for blanks and their full stops
    // kept. CE9 stands for the case where a prefix goes to the entity that lists it and not to the
    // one that has it as its primary.
    const struct {
        const char* prefix;
        const char* name;
    } cases[] = {
        {"DL", "Fed._Rep._of_Germany"},
        {"G4", "England"},
        {"F5", "France"},
        {"UA", "European_Russia"},
        {"W6", "United_States_of_America"},
        {"VK", "Australia"},
        {"JA", "Japan"},
        {"CE9", "South_Shetland_Islands"},
        {"ZL7", "Chatham_Islands"},
        {"VP6D", "Ducie_Island"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const CountrySearch search = searchCountryFile(folder.file("COUNTRY.DAT"), c.prefix);
        ASSERT_EQ(search.status, Status::found);
        EXPECT_EQ(search.entry.name, c.name);
    }
}

}  // namespace
}  // namespace molven::country
