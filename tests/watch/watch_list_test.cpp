// WATCH.TXT: its lines (entries and the reasons a line is refused), what
// the entries match (calls, countries by the longest prefix, zones, bands,
// modes), and the file as the program reads it.
#include "watch/watch_list.h"

#include "decode/band_table.h"
#include "support/country_fixture.h"
#include "support/data_files.h"
#include "support/temp_folder.h"
#include "watch/alert_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace molven::watch {
namespace {

using testing::SmallCountries;
using testing::TempFolder;

// The reasons as the shipped MESSAGES.TXT gives them.
const config::MessageTable& messages() {
    // Made at the first call and kept to the end of the program, so the reference returned stays
    // good and the tests share one table.
    static const config::MessageTable table = testing::shippedMessageTable();
    return table;
}

// Sets bit n for band number n: {5, 6, 7} gives 32 + 64 + 128 = 224. A number must lie between 0
// and 31, since a shift by 32 or more is undefined for this type.
std::uint32_t bandsOf(std::initializer_list<int> flags) {
    std::uint32_t bits = 0;
    for (int f : flags) bits |= std::uint32_t{1} << f;
    return bits;
}

TEST(WatchLine, EntriesAsTheyAreWritten) {
    SmallCountries countries;
    // The expected entries set only what their lines say. Comparing whole entries therefore also
    // shows that the parser left the other fields at their defaults.
    WatchEntry vp8pj;
    vp8pj.pattern = {CallPattern::Shape::whole, "VP8PJ"};
    WatchEntry bouvet;
    bouvet.subject = WatchEntry::Subject::country;
    // The name is spelled as the country table has it. Another letter case or a mere prefix on the
    // line, as in COUNTRY=3Y, must end up as this same name.
    bouvet.countryName = "Bouvet_Island";
    WatchEntry limited;
    limited.pattern = {CallPattern::Shape::prefix, "3Y0"};
    // Bands 20, 17 and 15 have the numbers 5, 6 and 7, whether or not the line writes an "m" after
    // them.
    limited.bands = bandsOf({5, 6, 7});
    limited.mode = "CW";
    WatchEntry zone;
    zone.subject = WatchEntry::Subject::waz;
    zone.zone = 2;
    // The numbers of 70cm, 60 and 3cm: the bits go by band number, not by metres or centimetres.
    zone.bands = bandsOf({12, 14, 23});
    WatchEntry itu;
    itu.subject = WatchEntry::Subject::itu;
    itu.zone = 90;
    const struct {
        const char* line;
        WatchLine::Kind kind;
        WatchEntry entry;
    } cases[] = {
        {"VP8PJ", WatchLine::Kind::entry, vp8pj},
        {"  vp8pj\t  # the one I need", WatchLine::Kind::entry, vp8pj},
        {"country=Bouvet_Island", WatchLine::Kind::entry, bouvet},
        {"country=bouvet_island", WatchLine::Kind::entry, bouvet},
        {"COUNTRY=3Y", WatchLine::Kind::entry, bouvet},  // by a prefix of it
        {"3Y0* bands=20,17,15 mode=cw", WatchLine::Kind::entry, limited},
        {"mode=CW Bands=20m,17M,15 3y0*", WatchLine::Kind::entry, limited},  // words in any order
        {"waz=2 bands=70cm,60,3cm", WatchLine::Kind::entry, zone},
        {"itu=90", WatchLine::Kind::entry, itu},
        {"", WatchLine::Kind::none, {}},
        {"   \t ", WatchLine::Kind::none, {}},
        {"# VP8PJ", WatchLine::Kind::none, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const WatchLine line = parseWatchLine(c.line, countries.table.get(), "", messages());
        // A wrong kind ends the test here, because the entry of such a line would say nothing; the
        // reason is printed to show why the parser refused it.
        ASSERT_EQ(line.kind, c.kind) << line.reason;
        // Blank and comment lines have no entry worth comparing, only their kind counts.
        if (c.kind == WatchLine::Kind::entry) {
            EXPECT_EQ(line.entry, c.entry);
        }
    }
}

TEST(WatchLine, RefusedLinesSayWhy) {
    SmallCountries countries;
    // A reason starts with the word at fault, which for a second call or a repeated bands= is the
    // later one. A line that lacks a call, country or zone has no such word, so its reason stands
    // alone.
    const struct {
        const char* line;
        bool withCountries;
        const char* reason;
    } cases[] = {
        {"3Y*0", true, "3Y*0 : a * stands only before or after a call"},
        {"*", true, "* : a * alone is no call"},
        {"VP8PJ 3Y0*", true, "3Y0* : one call, country or zone to a line"},
        {"VP8PJ waz=2", true, "waz=2 : one call, country or zone to a line"},
        {"bands=20 mode=CW", true, "no call, country or zone"},
        {"VP8PJ bands=11", true, "bands=11 : 11 is no band"},
        {"VP8PJ bands=20,", true, "bands=20, : no band after the last comma"},
        {"VP8PJ bands=20,,17", true, "bands=20,,17 : an empty name is no band"},
        {"VP8PJ bands=", true, "bands= : no band after bands="},
        {"VP8PJ bands=20 bands=17", true, "bands=17 : bands= once to a line"},
        {"VP8PJ mode=C-W", true, "mode=C-W : a mode is one word of letters and digits"},
        {"VP8PJ mode=", true, "mode= : a mode is one word of letters and digits"},
        {"waz=0", true, "waz=0 : a WAZ zone is 1 to 40"},
        {"waz=41", true, "waz=41 : a WAZ zone is 1 to 40"},
        {"itu=91", true, "itu=91 : an ITU zone is 1 to 90"},
        {"itu=x", true, "itu=x : an ITU zone is 1 to 90"},
        {"country=Atlantis", true, "country=Atlantis : no such country or prefix in COUNTRY.DAT"},
        {"country=", true, "country= : no country after country="},
        {"country=3Y", false, "country=3Y : COUNTRY.DAT is not there"},
        {"waz=2", false, "waz=2 : COUNTRY.DAT is not there"},
        {"VP8PJ size=3", true, "size=3 : unknown word (country=, waz=, itu=, bands=, mode=)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Without a table the text in the third argument comes back as the reason, behind the word
        // that needed the table. Zones need it as countries do: waz=2 is refused without it.
        const WatchLine line = parseWatchLine(c.line, c.withCountries ? countries.table.get() : nullptr,
                                              "COUNTRY.DAT is not there", messages());
        EXPECT_EQ(line.kind, WatchLine::Kind::refused);
        EXPECT_EQ(line.reason, c.reason);
    }
}

// A spot as the watch list sees it.
SpotFields spot(std::string_view call, std::string_view frequency = "14025.0", std::string_view remark = "") {
    SpotFields fields;
    fields.call = call;
    fields.frequency = frequency;
    fields.remark = remark;
    // A spotter that is none of the own calls used below, so that an alert for the own call can
    // come only from the DX call unless a test changes the spotter.
    fields.spotter = "K2INJ";
    // The band is worked out from the frequency, so a case cannot give two that disagree: 14025.0
    // is band 5, the one that bands=20 stands for.
    fields.band = decode::bandNumberOfFrequency(frequency);
    return fields;
}

WatchList listOf(const std::vector<std::string>& lines, const CountryFinder* countries) {
    std::vector<WatchEntry> entries;
    for (const std::string& text : lines) {
        WatchLine line = parseWatchLine(text, countries, "no table", messages());
        // ASSERT cannot be used in a function that returns a value. A refused line is reported and
        // the list is still built, so look at this message before any mismatch that follows it.
        EXPECT_EQ(line.kind, WatchLine::Kind::entry) << text << ": " << line.reason;
        entries.push_back(line.entry);
    }
    // The list gets the same table that the lines were read with. Null will do when no line names
    // a country or a zone.
    return WatchList(std::move(entries), countries);
}

TEST(WatchList, WhatTheEntriesMatch) {
    SmallCountries countries;
    // The cases with two limited entries show that limits are not mixed. With "waz=38 mode=CW" and
    // "country=3Y bands=20", 3Y0J matches in FT8 on 14074.0 by the second entry and in CW on
    // 7005.0 by the first, but not in FT8 on 7074.0. Joining both limits would lose the first two;
    // dropping them would let in the third.
    const struct {
        const char* name;
        std::vector<std::string> entries;
        // Has the name of the function above, but only inside this struct: the rows of the table
        // still call the function.
        SpotFields spot;
        bool matches;
    } cases[] = {
        {"a whole call", {"VP8PJ"}, spot("VP8PJ"), true},
        {"a whole call, in the spot's case", {"VP8PJ"}, spot("vp8pj"), true},
        {"a whole call is not its portable", {"VP8PJ"}, spot("VP8PJ/P"), false},
        {"a prefix", {"3Y0*"}, spot("3Y0J"), true},
        {"a prefix of another length too", {"3Y0J*", "K*", "DL1*"}, spot("DL1ABC"), true},
        {"a prefix longer than the call", {"DL1ABCDEF*"}, spot("DL1ABC"), false},
        {"a whole call beside a longer prefix it begins", {"DL1ABC", "DL1ABCD*"}, spot("DL1ABC"), true},
        {"... and a call that leaves both after their common part", {"DL1ABC", "DL1ABCD*"}, spot("DL1ABX"), false},
        {"a short prefix beside long ones", {"VP8PJX*", "VP8*", "VP8PJY"}, spot("VP8ABC"), true},
        {"a suffix", {"*/MM"}, spot("DL1ABC/MM"), true},
        {"a suffix is not a prefix", {"*/MM"}, spot("MM/DL1ABC"), false},
        {"a run inside", {"*KH0*"}, spot("AH0/KH0XY"), true},
        {"a country by its longest prefix", {"country=Bouvet_Island"}, spot("3Y0J"), true},
        {"the longest prefix wins", {"country=Falkland_Islands"}, spot("VP8HZZ"), false},
        {"the longest prefix gives its own country", {"country=South_Shetland_Islands"}, spot("VP8HZZ"), true},
        {"the shorter prefix where the longer is not listed", {"country=VP8"}, spot("VP8PJ"), true},
        {"a call of no country", {"country=3Y"}, spot("XX9XX"), false},
        {"a region's entry is its country", {"country=United_States"}, spot("W6XYZ"), true},
        {"a WAZ zone from the call's country", {"waz=38"}, spot("3Y0J"), true},
        {"a region's own WAZ zone", {"waz=3"}, spot("W6XYZ"), true},
        {"not the zone of the country's main entry", {"waz=5"}, spot("W6XYZ"), false},
        {"an ITU zone", {"itu=28"}, spot("DL1ABC"), true},
        {"another ITU zone", {"itu=27"}, spot("DL1ABC"), false},
        {"on one of its bands", {"3Y0* bands=20,17"}, spot("3Y0J", "18075.0"), true},
        {"on none of its bands", {"3Y0* bands=20,17"}, spot("3Y0J", "7005.0"), false},
        {"a band of the later ones", {"3Y0* bands=60,4"}, spot("3Y0J", "5357.0"), true},
        {"a spot in no band never meets a band limit", {"3Y0* bands=20"}, spot("3Y0J", "4000.0"), false},
        {"the mode word in the remark", {"3Y0* mode=CW"}, spot("3Y0J", "14025.0", "up 2 cw 599"), true},
        {"the mode word between signs", {"3Y0* mode=CW"}, spot("3Y0J", "14025.0", "CW/SSB"), true},
        {"the mode word only inside a word", {"3Y0* mode=CW"}, spot("3Y0J", "14025.0", "CWT contest"), false},
        {"no mode word", {"3Y0* mode=CW"}, spot("3Y0J", "14025.0", "FT8 -12"), false},
        {"band and mode both", {"country=3Y bands=20 mode=FT8"}, spot("3Y0J", "14074.0", "FT8 -12"), true},
        // The entries of one country are merged by mode word: each keeps its own bands.
        {"a zone entry with a mode, a country entry with a band: the band",
         {"waz=38 mode=CW", "country=3Y bands=20"},
         spot("3Y0J", "14074.0", "FT8 -12"),
         true},
        {"... the mode on another band", {"waz=38 mode=CW", "country=3Y bands=20"}, spot("3Y0J", "7005.0", "cw"), true},
        {"... neither", {"waz=38 mode=CW", "country=3Y bands=20"}, spot("3Y0J", "7074.0", "FT8"), false},
        {"one mode word on two entries' bands",
         {"country=3Y bands=40 mode=CW", "waz=38 bands=20 mode=CW"},
         spot("3Y0J", "14025.0", "cw"),
         true},
        {"... not on a third band",
         {"country=3Y bands=40 mode=CW", "waz=38 bands=20 mode=CW"},
         spot("3Y0J", "21025.0", "cw"),
         false},
        {"... nor with another word",
         {"country=3Y bands=40 mode=CW", "waz=38 bands=20 mode=CW"},
         spot("3Y0J", "7025.0", "rtty"),
         false},
        {"a zone without bands takes a spot in no band", {"waz=38"}, spot("3Y0J", "4000.0"), true},
        {"a zone with bands does not", {"waz=38 bands=20"}, spot("3Y0J", "4000.0"), false},
        {"a later entry matches where an earlier one's limits do not",
         {"3Y0J bands=40", "3Y0J bands=20"},
         spot("3Y0J"),
         true},
        {"nothing for an empty call", {"*/MM"}, spot(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each case, so that no entry of one case can make another match.
        const WatchList list = listOf(c.entries, countries.table.get());
        EXPECT_EQ(list.matches(c.spot), c.matches);
    }
}

// The mode word as a word of its own, against the plain reading (words
// are the runs of letters and digits), at every place of remarks that put
// it at their start and end, at each side of an eight-byte boundary, in
// either case, inside longer words and beside other signs.
TEST(RemarkHoldsWord, AgreesWithReadingTheRemarkWordByWord) {
    // The slow, plain reading that the real function is held against. The word must be in capitals
    // and not empty: an empty one would be found at the first sign that follows another.
    const auto plain = [](std::string_view remark, std::string_view word) {
        const auto isWordCharacter = [](char c) {
            // Written out as ranges so that the locale plays no part and a byte such as \xE9 parts
            // words like any other sign.
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        };
        std::string current;
        // Runs one place past the end, so that a word closing the remark is compared too: in "up
        // cw" the "CW" is complete only at place 5.
        for (std::size_t at = 0; at <= remark.size(); ++at) {
            if (at < remark.size() && isWordCharacter(remark[at])) {
                // Small letters lie 32 above their capitals in ASCII, so "cw" is gathered as "CW".
                current += static_cast<char>(remark[at] >= 'a' && remark[at] <= 'z' ? remark[at] - 32 : remark[at]);
                continue;
            }
            // Compared only when a run has ended, so "CWT" is never taken for "CW".
            if (current == word) return true;
            current.clear();
        }
        return false;
    };
    // "x", "1", "CW" and "cwt" lengthen a word they touch, the others part it or leave it alone.
    // Eight blanks move it by a whole eight-byte step.
    const std::string fillers[] = {"", " ", "x", "CW", "cwt", "-", "\xE9", "1", "        ", "QSX 2 up/"};
    // "C" also begins the filler "CW", and "8" behind the filler "1" becomes "18": one-character
    // words must not be found there.
    const std::string words[] = {"CW", "FT8", "RTTY", "C", "8"};
    for (const std::string& word : words) {
        for (const std::string& before : fillers) {
            for (const std::string& after : fillers) {
                // Ten widths put the word at each of the eight places within eight bytes, whatever
                // stands before it.
                for (std::size_t pad = 0; pad < 10; ++pad) {
                    std::string lower = word;
                    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
                    // The first two may be joined to a filler. The third is a longer word that
                    // must not count by itself, and the last, between its own slashes, is found
                    // beside any filler.
                    for (const std::string& middle : {word, lower, word + "x", "/" + lower + "/"}) {
                        const std::string remark = std::string(pad, ' ') + before + middle + after;
                        EXPECT_EQ(remarkHoldsWord(remark, word), plain(remark, word)) << remark << " / " << word;
                    }
                }
            }
        }
    }
}

// The rules with the operator's own call: as DX call or as spotter, with
// no watch entry at all.
TEST(AlertRules, OwnCallAlertsAsDxCallOrSpotter) {
    AlertRules rules;
    // Without an own call and without a list there is nothing to alert for.
    EXPECT_FALSE(rules.active());
    EXPECT_EQ(rules.alertFor(spot("N0CALL")), AlertReason::none);
    // Set in small letters and with an SSID, yet N0CALL/P and N0CALL-2 below count as the same
    // operator: neither the case nor the SSID of the setting matters.
    rules.setOwnCall("n0call-1");
    EXPECT_TRUE(rules.active());
    SpotFields bySelf = spot("VP8PJ");
    bySelf.spotter = "N0CALL-2";
    EXPECT_EQ(rules.alertFor(spot("N0CALL/P")), AlertReason::ownCall);
    // The DX call here is VP8PJ, which alone gives no alert two lines on, so this one comes from
    // the spotter.
    EXPECT_EQ(rules.alertFor(bySelf), AlertReason::ownCall);
    EXPECT_EQ(rules.alertFor(spot("VP8PJ")), AlertReason::none);
    // The own call stays set beside the list. The reason returned tells the two apart: a listed
    // call gives watchEntry, not ownCall.
    rules.setWatchList(listOf({"VP8PJ"}, nullptr));
    EXPECT_EQ(rules.alertFor(spot("VP8PJ")), AlertReason::watchEntry);
}

// Without a list a line may alert only when it holds the own call in some
// letter case: found at every place of lines of every length, missed when
// one character differs; and every spot line whose fields alert is one
// that may.
TEST(AlertRules, WithoutAListOnlyALineHoldingTheOwnCallMayAlert) {
    AlertRules rules;
    rules.setOwnCall("N0CALL");
    for (std::size_t length = 1; length <= 100; ++length) {
        // Written as a sum because the numbers are unsigned: length - 6 would wrap round for
        // lengths below 6, which have no place for the call and are passed over.
        for (std::size_t at = 0; at + 6 <= length; ++at) {
            SCOPED_TRACE("length " + std::to_string(length) + ", place " + std::to_string(at));
            // At even places the line is filled with the call's own first letter, so a search
            // meets many false beginnings before and after the true one.
            std::string line(length, at % 2 == 0 ? 'n' : 'x');
            line.replace(at, 6, at % 3 == 0 ? "n0CaLl" : "N0CALL");
            EXPECT_TRUE(rules.mayAlert(line));
            // Spoils one character of the call, a different one as the place moves on. At place 7
            // the call fills 7 to 12 and 7 + 5 - 1 = 11 is its fifth character; at place 6 it is
            // the last. A 9 occurs nowhere in N0CALL, so the call is always broken.
            line[at + 5 - at % 6] = '9';
            EXPECT_FALSE(rules.mayAlert(line));
        }
    }
    const std::string calls[] = {"N0CALL", "n0call-2", "N0CALL/P", "PA/N0CALL", "N0CAL", "XN0CALL", "K1ABC", "N0CALLS"};
    for (const std::string& call : calls) {
        for (const std::string& spotter : calls) {
            const std::string line = "DX de " + spotter + ":     14025.0  " + call + "  up 2";
            const SpotFields fields = spotFieldsOfLine(line);
            SCOPED_TRACE(line);
            // Holds in one direction only. A line with XN0CALL may pass mayAlert and still give no
            // alert, which costs just a closer look; a line turned away whose fields do alert
            // would be an alert lost.
            EXPECT_TRUE(rules.alertFor(fields) == AlertReason::none || rules.mayAlert(line));
        }
    }
    EXPECT_FALSE(rules.mayAlert("DX de K1ABC:     14025.0  K2XYZ  up 2"));
    rules.setWatchList(listOf({"VP8PJ"}, nullptr));
    // The line that was turned away just before now passes, though it holds neither the own call
    // nor VP8PJ: with a list set, the search for the own call can no longer rule a line out.
    EXPECT_TRUE(rules.mayAlert("DX de K1ABC:     14025.0  K2XYZ  up 2"));
}

TEST(WatchFile, ReadWholeOrRefusedWithItsLine) {
    TempFolder folder;
    const std::string path = folder.file("WATCH.TXT");
    // The file has not been written yet. A missing WATCH.TXT is no fault: it gives an empty list,
    // and only "present" tells it from a file without entries.
    const WatchFile none = readWatchList(path, nullptr, "", messages());
    EXPECT_FALSE(none.present);
    EXPECT_FALSE(none.fault);
    EXPECT_TRUE(none.list.empty());

    // Line ends of both kinds, a comment and an empty line; of the five lines three are entries.
    folder.write("WATCH.TXT", "# wanted\r\nVP8PJ\r\n\r\n3Y0* bands=20\r\n*/MM\n");
    const WatchFile good = readWatchList(path, nullptr, "", messages());
    EXPECT_TRUE(good.present);
    // The text after << is evaluated only when the check fails, that is, when there is a fault to
    // read it from.
    ASSERT_FALSE(good.fault) << good.fault->text;
    EXPECT_EQ(good.list.size(), 3u);
    // Call patterns alone need no country table, which is why null was enough above.
    EXPECT_FALSE(good.list.needsCountries());

    folder.write("WATCH.TXT", "VP8PJ\r\n# next\r\n3Y0* bands=11\r\nK1ABC\r\n");
    const WatchFile bad = readWatchList(path, nullptr, "", messages());
    ASSERT_TRUE(bad.fault);
    EXPECT_EQ(bad.fault->text, "*** WATCH.TXT line 3 : bands=11 : 11 is no band");
    // One refused line refuses the file: neither VP8PJ before it nor K1ABC after it is kept.
    EXPECT_TRUE(bad.list.empty());
}

// The shipped example watches nothing as it stands, and each of its
// examples, its "#" taken away, is an entry with the shipped COUNTRY.DAT.
TEST(WatchFile, TheShippedExampleAndItsEntries) {
    TempFolder folder;
    folder.write("WATCH.TXT", testing::shippedFile("WATCH.TXT"));
    folder.write("COUNTRY.DAT", testing::shippedFile("COUNTRY.DAT"));
    std::string fault;
    const auto countries = readCountryTable(folder.file("COUNTRY.DAT"), fault);
    ASSERT_TRUE(countries) << fault;
    const WatchFile shipped = readWatchList(folder.file("WATCH.TXT"), countries.get(), "", messages());
    ASSERT_FALSE(shipped.fault) << shipped.fault->text;
    EXPECT_TRUE(shipped.present);
    EXPECT_TRUE(shipped.list.empty());

    const std::string text = testing::shippedFile("WATCH.TXT");
    // The heading must stay in the shipped file: without it find gives npos and substr throws.
    const std::string examples = text.substr(text.find("# Examples"));
    std::string uncommented;
    // Looks for a "#" right after a line end, so the heading itself, at the very start of the
    // text, is not taken. The search goes on from at + 1 and thus still sees the line end that two
    // neighbouring examples share.
    for (std::size_t at = examples.find("\n#"); at != std::string::npos; at = examples.find("\n#", at + 1)) {
        const std::size_t end = examples.find('\n', at + 1);
        // Skips the line end and the "#": in "\n#VP8PJ\n" the next line end is at 7, so 7 - 0 - 2
        // = 5 characters are taken from place 2. If the last line has no end, substr stops at the
        // end of the text.
        uncommented += examples.substr(at + 2, end - at - 2) + "\n";
    }
    folder.write("WATCH.TXT", uncommented);
    const WatchFile entries = readWatchList(folder.file("WATCH.TXT"), countries.get(), "", messages());
    ASSERT_FALSE(entries.fault) << entries.fault->text;
    // Must be changed along with the examples. A remark starting with "#" below the heading would
    // also be read as an entry here, and its refusal would fail the test.
    EXPECT_EQ(entries.list.size(), 5u);
}

}  // namespace
}  // namespace molven::watch
