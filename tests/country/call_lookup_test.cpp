#include "country/call_lookup.h"
#include "country/country_file.h"
#include "country/cty_conversion.h"
#include "support/data_files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

namespace molven::country {
namespace {

// A small COUNTRY.DAT with call rules: a full call, a one-character call
// prefix, a prefix-line entry that is no call prefix (Sardinia's IS), a
// country of full calls only, a zone override, a prefix listed twice.
const std::string ruledFile =
    "; countries for the tests\r\n"
    "#DL#DA#\r\n"
    "#=DL0XX/P=\r\n"
    "DL Germany 28 14 -1 51.0 10.0\r\n"
    "#IA#II#\r\n"
    "#+I+\r\n"
    "I Italy 28 15 -1 42.8 12.6\r\n"
    "#IS#IS0#\r\n"
    "#-IS-\r\n"
    "IS Sardinia 28 15 -1 40.2 9.3\r\n"
    "#=3Y0J=\r\n"
    "3Y/b Bouvet 67 38 -1 -54.4 3.4\r\n"
    "#KA#K1#KH#\r\n"
    "#+K+\r\n"
    "K United_States 8 5 5 37.6 -91.9\r\n"
    "#W6#\r\n"
    "K United_States 6 3 5 37.6 -91.9\r\n"
    "#KH6#\r\n"
    "#=KH6/W1AW=\r\n"
    "KH6 Hawaii 61 31 10 21.1 -157.5\r\n"
    "#DL#Y2#\r\n"
    "Y2 Old_Germany 28 14 -1 52.0 13.0\r\n"
    "#EA8#\r\n"
    "EA8 Canary_Islands 36 33 0 28.3 -15.8\r\n"
    "#BAD#\r\n"
    "B Broken 1 2 x 3 4\r\n"
    "#BAD#XY#\r\n"
    "B2 Later 1 2 3 4 5\r\n";

std::string nameOf(const CountryEntry* entry) { return entry ? entry->name : "(none)"; }

TEST(CallTable, GivesACallTheCountryOfItsLongestPrefixAndItsFullCall) {
    const CallTable table = CallTable::fromText(ruledFile);
    const struct {
        const char* call;
        const char* country;
    } cases[] = {
        {"DL1ABC", "Germany"},
        {"dl1abc", "Germany"},
        {"  DA2X ", "Germany"},
        {"IS0ABC", "Sardinia"},
        {"IS1ABC", "Italy"},  // IS is a prefix-line entry of Sardinia, no call prefix
        {"IT9ABC", "Italy"},  // by the one-character call prefix
        {"I", "Italy"},
        {"3Y0J", "Bouvet"},
        {"3Y0K", "(none)"},
        {"W6ABC", "United_States"},
        {"KH6ABC", "Hawaii"},
        {"KH1AB", "United_States"},
        {"Y2ABC", "Old_Germany"},
        {"BAD1A", "(none)"},  // its data line cannot be read, and a later country does not get it
        {"XY1A", "Later"},
        {"XX1ABC", "(none)"},
        {"", "(none)"},
        {"DL1ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "(none)"},
        // Calls away from home.
        {"DL/G4ABC", "Germany"},
        {"EA8/DL1ABC", "Canary_Islands"},
        {"DL1ABC/EA8", "Canary_Islands"},
        {"DL1ABC/P", "Germany"},
        {"DL1ABC/QRP", "Germany"},
        {"EA8/DL1ABC/P", "Canary_Islands"},
        {"DL0XX/P", "Germany"},  // a full call
        {"KH6/W1AW", "Hawaii"},
        {"W1AW/KH6", "Hawaii"},
        {"K1ABC/6", "United_States"},
        {"DL1ABC/MM", "(none)"},
        {"DL1ABC/AM", "(none)"},
        {"EA8/DL1ABC/MM", "(none)"},
        {"/MM", "(none)"},
        {"/P", "(none)"},
        {"DL1ABC/XQ", "Germany"},  // the shorter part is no prefix
        {"3Y0J/P", "Bouvet"},      // the full call without its sign
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(nameOf(table.countryOfCall(c.call)), c.country);
    }
    // The area digit moves the call into W6's zones.
    const CountryEntry* moved = table.countryOfCall("W1ABC/6");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->wazZone, 3);
}

TEST(CallTable, FindsEntriesByPrefixByNameAndByFirstWord) {
    const CallTable table = CallTable::fromText(ruledFile);
    const struct {
        const char* text;
        const char* country;
        int waz;
    } cases[] = {
        {"DL", "Germany", 14},
        {"dl", "Germany", 14},
        {"IS", "Sardinia", 15},  // as the prompt finds it
        {"W6", "United_States", 3},
        {"K", "United_States", 5},  // the first word of its first data line
        {"United_States", "United_States", 5},
        {"united states", "United_States", 5},
        {"Canary Islands", "Canary_Islands", 33},
        {"3Y/B", "Bouvet", 38},
        {"Bouvet", "Bouvet", 38},
        {"DL1", "(none)", 0},   // no prefix line lists it
        {"3Y0J", "(none)", 0},  // a full call is no name
        {"Broken", "(none)", 0},
        {"", "(none)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CountryEntry* entry = table.countryNamed(c.text);
        EXPECT_EQ(nameOf(entry), c.country);
        if (entry) {
            EXPECT_EQ(entry->wazZone, c.waz);
        }
    }
}

// A file made by hand, without rule lines: the longest entry of the
// prefix lines.
TEST(CallTable, ReadsAFileWithoutRulesByItsPrefixLines) {
    const CallTable table = CallTable::fromText(
        "#DL#DA#\nDL Germany 28 14 -1 51.0 10.0\n#K#W6#\n"
        "K United_States 8 5 5 37.6 -91.9\n#KH6#\nKH6 Hawaii 61 31 10 21.1 -157.5");
    EXPECT_EQ(nameOf(table.countryOfCall("DL1ABC")), "Germany");
    EXPECT_EQ(nameOf(table.countryOfCall("KH6XX")), "Hawaii");
    EXPECT_EQ(nameOf(table.countryOfCall("KH7XX")), "United_States");
    EXPECT_EQ(nameOf(table.countryOfCall("W6ABC")), "United_States");
    // The last data line needs no line end.
    EXPECT_EQ(table.countries(), 3u);
}

TEST(CallTable, AFileThatCannotBeReadGivesAnEmptyTableAndTheReason) {
    testing::TempFolder folder;
    std::string fault = "old";
    const CallTable none = CallTable::read(folder.file("COUNTRY.DAT"), fault);
    EXPECT_NE(fault.find("No such file"), std::string::npos) << fault;
    EXPECT_EQ(none.countries(), 0u);
    EXPECT_EQ(none.countryOfCall("DL1ABC"), nullptr);

    const CallTable folderTable = CallTable::read(folder.path(), fault);
    EXPECT_FALSE(fault.empty());
    EXPECT_EQ(folderTable.countries(), 0u);

    folder.write("COUNTRY.DAT", ruledFile);
    const CallTable read = CallTable::read(folder.file("COUNTRY.DAT"), fault);
    EXPECT_EQ(fault, "");
    EXPECT_EQ(nameOf(read.countryOfCall("DL1ABC")), "Germany");
}

// The prompt's exact search and the table agree on every prefix of the
// shipped file.
TEST(CallTable, FindsEveryPrefixOfTheShippedFileAsTheExactSearchDoes) {
    testing::TempFolder folder;
    const std::string shipped = testing::shippedFile("COUNTRY.DAT");
    folder.write("COUNTRY.DAT", shipped);
    std::string fault;
    const CallTable table = CallTable::read(folder.file("COUNTRY.DAT"), fault);
    ASSERT_EQ(fault, "");
    const std::regex entry("#([^#]+)(?=#)");
    std::size_t prefixes = 0;
    for (std::size_t start = 0; start < shipped.size();) {
        const auto end = shipped.find("\r\n", start);
        const std::string line = shipped.substr(start, end - start);
        start = end + 2;
        if (!line.starts_with('#') || line.size() < 2 || std::string_view("=+-").find(line[1]) != std::string::npos)
            continue;
        for (std::sregex_iterator it(line.begin(), line.end(), entry), stop; it != stop; ++it) {
            const std::string prefix = (*it)[1];
            SCOPED_TRACE(prefix);
            const CountrySearch search = searchCountryFile(folder.file("COUNTRY.DAT"), prefix);
            ASSERT_EQ(search.status, CountrySearch::Status::found);
            const CountryEntry* found = table.countryOfPrefix(prefix);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, search.entry);
            ++prefixes;
        }
    }
    EXPECT_GT(prefixes, 7000u);
}

const CallTable& shippedTable() {
    static const CallTable table = [] {
        testing::TempFolder folder;
        folder.write("COUNTRY.DAT", testing::shippedFile("COUNTRY.DAT"));
        std::string fault;
        return CallTable::read(folder.file("COUNTRY.DAT"), fault);
    }();
    return table;
}

// Calls of every kind and the country cty.dat gives them (its prefixes and
// full calls), with the zones where an override sets them.
TEST(ShippedCallTable, GivesCallsTheCountriesOfCtyDat) {
    const struct {
        const char* call;
        const char* country;
        int waz;  // 0: not checked
        int itu;
    } cases[] = {
        {"DL1ABC", "Fed._Rep._of_Germany", 14, 28},
        {"DL/G4ABC", "Fed._Rep._of_Germany", 14, 28},
        {"G4ABC", "England", 14, 27},
        {"G4ABC/P", "England", 14, 27},
        {"2E0ABC", "England", 0, 0},
        {"M0ABC", "England", 0, 0},
        {"GM3ABC", "Scotland", 0, 0},
        {"MM0ABC", "Scotland", 0, 0},
        {"GW4ABC", "Wales", 0, 0},
        {"GI4ABC", "Northern_Ireland", 0, 0},
        {"GD4ABC", "Isle_of_Man", 0, 0},
        {"GJ4ABC", "Jersey", 0, 0},
        {"GU4ABC", "Guernsey", 0, 0},
        {"W1AW", "United_States_of_America", 5, 8},
        {"W6ABC", "United_States_of_America", 3, 6},
        {"KH6ABC", "Hawaii", 0, 0},
        {"KH6/W1AW", "Hawaii", 0, 0},
        {"KG4AB", "Guantanamo_Bay", 0, 0},
        {"VK2ABC", "Australia", 0, 0},
        {"VK9XY", "Christmas_Island", 0, 0},
        {"IS1ABC", "Italy", 0, 0},
        {"IS0ABC", "Sardinia", 0, 0},
        {"3D2C", "Conway_Reef", 0, 0},
        {"3D2CAB", "Fiji", 0, 0},
        {"VP6D", "Ducie_Island", 0, 0},
        {"VP6AB", "Pitcairn_Island", 0, 0},
        {"R25EMW", "European_Russia", 17, 19},
        {"UA1ABC", "European_Russia", 16, 29},
        {"UA2ABC", "Kaliningrad", 0, 0},
        {"UA9ABC", "Asiatic_Russia", 0, 0},
        {"4U1ITU", "ITU_HQ", 0, 0},
        {"4U1UN", "United_Nations_HQ", 0, 0},
        {"JA1ABC", "Japan", 0, 0},
        {"BY1AA", "China", 0, 0},
        {"ZS6AB", "South_Africa", 0, 0},
        {"PY2AA", "Brazil", 0, 0},
        {"LU1AA", "Argentina", 0, 0},
        {"VE3ABCDEFG", "Canada", 4, 4},
        {"EA8ABC", "Canary_Islands", 0, 0},
        {"HB0ABC", "Liechtenstein", 0, 0},
        {"OH0ABC", "Aland_Islands", 0, 0},
        {"OJ0ABC", "Market_Reef", 0, 0},
        {"SV2ASP/A", "Mount_Athos", 0, 0},
        {"SV2ABC", "Greece", 0, 0},
        {"CE9ABC", "South_Shetland_Islands", 0, 0},
        {"KC4AAA", "Antarctica", 39, 0},
        {"KC4USV", "Antarctica", 30, 71},
        {"ZL7ABC", "Chatham_Islands", 0, 0},
        {"ZL9ABC", "N.Z._Subantarctic_Is.", 0, 0},
        {"ZD8ABC", "Ascension_Island", 0, 0},
        {"VP8ABC", "Falkland_Islands", 0, 0},
        {"VP2EAB", "Anguilla", 0, 0},
        {"9M6ABC", "East_Malaysia", 0, 0},
        {"FO0AAA", "Clipperton_Island", 0, 0},
        {"FG5ABC", "Guadeloupe", 0, 0},
        {"TM1A", "France", 0, 0},
        {"F/G4ABC", "France", 0, 0},
        {"3Y0J", "Bouvet", 0, 0},
        {"YB0ABC", "Indonesia", 0, 54},
        {"XV2A", "Vietnam", 0, 0},
        {"II0PN/MM", "Italy", 40, 0},  // a full call of cty.dat, though at sea
        {"G4ABC/MM", "(none)", 0, 0},
        {"G4ABC/AM", "(none)", 0, 0},
    };
    const CallTable& table = shippedTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const CountryEntry* entry = table.countryOfCall(c.call);
        EXPECT_EQ(nameOf(entry), c.country);
        if (entry && c.waz != 0) {
            EXPECT_EQ(entry->wazZone, c.waz);
        }
        if (entry && c.itu != 0) {
            EXPECT_EQ(entry->ituZone, c.itu);
        }
    }
}

// cty.dat read straight: every prefix and full call of it, with the name
// of its entity. A call's country is its full call's, else that of its
// longest prefix.
struct CtyRules {
    std::map<std::string, std::string> prefixes;
    std::map<std::string, std::string> fullCalls;
    std::string countryOf(const std::string& call) const {
        if (const auto full = fullCalls.find(call); full != fullCalls.end()) return full->second;
        for (std::size_t length = call.size(); length > 0; --length) {
            if (const auto found = prefixes.find(call.substr(0, length)); found != prefixes.end()) return found->second;
        }
        return "(none)";
    }
};

CtyRules readCtyRules(const std::string& cty) {
    CtyRules rules;
    std::size_t at = 0;
    while (true) {
        std::size_t head = at;
        for (int field = 0; field < 8 && head != std::string::npos; ++field) head = cty.find(':', head + (field > 0));
        const std::size_t end = head == std::string::npos ? head : cty.find(';', head);
        if (end == std::string::npos) break;
        std::string name = cty.substr(at, cty.find(':', at) - at);
        name = fieldName(name);
        std::string calls;
        for (char c : cty.substr(head + 1, end - head - 1)) {
            if (!std::isspace(static_cast<unsigned char>(c))) calls += c;
        }
        std::stringstream list(calls);
        for (std::string token; std::getline(list, token, ',');) {
            if (token.empty()) continue;
            const bool full = token.front() == '=';
            std::string call = token.substr(full ? 1 : 0);
            call = call.substr(0, call.find_first_of("([<{~"));
            for (char& c : call) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            (full ? rules.fullCalls : rules.prefixes).emplace(call, name);
        }
        at = end + 1;
    }
    return rules;
}

// The conversion and the table together give every call the country that
// cty.dat gives it: each full call, and a call made of each prefix.
TEST(ShippedCallTable, AgreesWithCtyDatOnEveryPrefixAndFullCall) {
    std::ifstream in("/usr/share/hamradio-files/cty.dat", std::ios::binary);
    const std::string cty{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(cty.empty());
    const CtyConversion conversion = convertCtyDat(cty);
    ASSERT_TRUE(conversion.ok) << conversion.error;
    const CallTable table = CallTable::fromText(conversion.countryDat);
    const CtyRules rules = readCtyRules(cty);
    ASSERT_GT(rules.fullCalls.size(), 10000u);
    std::size_t checked = 0;
    const auto check = [&](const std::string& call) {
        // Calls with "/" follow the table's own rules for calls away from
        // home, unless cty.dat lists them whole.
        if (call.find('/') != std::string::npos && !rules.fullCalls.contains(call)) return;
        SCOPED_TRACE(call);
        EXPECT_EQ(nameOf(table.countryOfCall(call)), rules.countryOf(call));
        ++checked;
    };
    for (const auto& [call, name] : rules.fullCalls) check(call);
    for (const auto& [prefix, name] : rules.prefixes) {
        check(prefix);
        check(prefix + "1A");
        check(prefix + "ZZ");
    }
    EXPECT_GT(checked, 20000u);
    EXPECT_EQ(table.fullCalls(), rules.fullCalls.size());
}

}  // namespace
}  // namespace molven::country
