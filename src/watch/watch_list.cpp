/*
 * Turns the lines of a watch file into entries, indexes them once, and then tests spots against
 * the indexes. Reading stops at the first refused line, and a list is built only when all lines
 * pass. The indexes hold positions in the list's entries, so the entries must keep their order
 * once indexed. A spot's call is upper-cased, then tried as a prefix or whole call, as a suffix,
 * as a text inside, and last by its country. A text found is not yet a match: the entry's bands
 * and mode word must also take the spot.
 */
#include "watch/watch_list.h"

#include "base/ascii.h"
#include "base/caseless_search.h"
#include "base/text_table.h"
#include "config/text_file.h"
#include "decode/band_table.h"

#include <algorithm>
#include <bit>

namespace molven::watch {

namespace {

// Far longer than any entry; the rest of a longer line is not read.
constexpr std::size_t lineChars = 200;
constexpr std::string_view prefix = "*** WATCH.TXT ";

using config::Message;

Message faultMessage(PatternFault fault) {
    switch (fault) {
    case PatternFault::starAlone: return Message::watchStarAlone;
    case PatternFault::starInside: return Message::watchStarInside;
    default: return Message::watchCallCharacters;
    }
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = base::upperAscii(c);
    return upper;
}

// Mode words are checked with the same test that finds word borders in a remark, so a mode word
// never contains a border itself. ASCII letters and digits alone count, whatever the locale.
bool wordCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The words are views into `line`, which must outlive them.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const std::size_t from = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        if (at > from) words.push_back(line.substr(from, at - from));
    }
    return words;
}

// Two digits at most, so the sum cannot overflow. "07" gives 0, then 0 * 10 + 7 = 7; "0", "00" and
// "007" are refused.
std::optional<int> zoneNumber(std::string_view text, int highest) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > highest) return std::nullopt;
    return n;
}

// One entry's words, as they are read.
class EntryReader {
public:
    EntryReader(const CountryFinder* countries, std::string_view countriesMissing, const config::MessageTable& messages)
        : countries_(countries), countriesMissing_(countriesMissing), messages_(messages) {}

    // False, with `reason`, when the word refuses the line.
    bool readWord(std::string_view word) {
        const auto equals = word.find('=');
        // A word without "=" can only be a call pattern. Otherwise the first "=" splits it, and
        // the key's case does not matter.
        if (equals == std::string_view::npos) return readCall(word);
        const std::string key = upperCase(word.substr(0, equals));
        const std::string_view value = word.substr(equals + 1);
        if (key == "COUNTRY") return readCountry(word, value);
        if (key == "WAZ") return readZone(word, value, WatchEntry::Subject::waz, wazZones, Message::watchWazRange);
        if (key == "ITU") return readZone(word, value, WatchEntry::Subject::itu, ituZones, Message::watchItuRange);
        if (key == "BANDS") return readBands(word, value);
        if (key == "MODE") return readMode(word, value);
        return refuse(word, Message::watchUnknownWord);
    }
    // False, with `reason`, when the words make no entry.
    bool finish() {
        if (!haveSubject_) return refuse({}, Message::watchNoSubject);
        return true;
    }

    WatchEntry entry;
    std::string reason;

private:
    const std::string& text(Message m) const { return messages_.entry(m); }
    bool refuse(std::string_view word, Message why) { return refuse(word, std::string_view(text(why))); }
    bool refuse(std::string_view word, std::string_view why) {
        // A fault of the whole line, such as a missing subject, has no word to name, so the reason
        // then stands alone.
        reason = word.empty() ? std::string(why) : std::string(word) + " : " + std::string(why);
        return false;
    }
    // The readers call this after checking their value and before storing it. A bad second subject
    // is therefore refused for its own fault: "VP8PJ waz=50" reports the zone range, not two
    // subjects.
    bool takeSubject(std::string_view word, WatchEntry::Subject subject) {
        if (haveSubject_) return refuse(word, Message::watchTwoSubjects);
        haveSubject_ = true;
        entry.subject = subject;
        return true;
    }
    bool readCall(std::string_view word) {
        PatternFault fault = PatternFault::none;
        auto pattern = parseCallPattern(word, fault);
        if (!pattern) return refuse(word, faultMessage(fault));
        if (!takeSubject(word, WatchEntry::Subject::call)) return false;
        entry.pattern = std::move(*pattern);
        return true;
    }
    bool readCountry(std::string_view word, std::string_view value) {
        if (value.empty()) return refuse(word, Message::watchNoCountry);
        if (countries_ == nullptr) return refuse(word, countriesMissing_);
        const country::CountryEntry* found = countries_->countryNamed(value);
        if (found == nullptr) return refuse(word, Message::watchCountryUnknown);
        if (!takeSubject(word, WatchEntry::Subject::country)) return false;
        // The table's own name is stored, not what was typed, because `indexCountries` finds
        // entries by the exact name.
        entry.countryName = found->name;
        return true;
    }
    bool readZone(std::string_view word, std::string_view value, WatchEntry::Subject subject, int highest,
                  Message range) {
        const auto zone = zoneNumber(value, highest);
        if (!zone) return refuse(word, range);
        if (countries_ == nullptr) return refuse(word, countriesMissing_);
        if (!takeSubject(word, subject)) return false;
        entry.zone = *zone;
        return true;
    }
    bool readBands(std::string_view word, std::string_view value) {
        // A successful read sets at least one bit, so nonzero bands mean that the line has had its
        // bands word.
        if (entry.bands != 0) return refuse(word, Message::watchBandsTwice);
        if (value.empty()) return refuse(word, Message::watchNoBand);
        while (!value.empty()) {
            const auto comma = value.find(',');
            // Without a comma `substr` takes all that is left. "20,17," sets the bits of 20 and
            // 17, then finds nothing after the last comma and is refused; "20,,15" stops at the
            // empty name. A band named twice sets the same bit again and does no harm.
            const std::string_view name = value.substr(0, comma);
            const int band = decode::bandNamed(name);
            if (band == 0) {
                const std::string named = name.empty() ? text(Message::watchEmptyBandName) : std::string(name);
                return refuse(word, named + " " + text(Message::watchNotABand));
            }
            entry.bands |= std::uint32_t{1} << band;
            if (comma == std::string_view::npos) break;
            value.remove_prefix(comma + 1);
            if (value.empty()) return refuse(word, Message::watchTrailingComma);
        }
        return true;
    }
    bool readMode(std::string_view word, std::string_view value) {
        // An empty mode is refused below, so a nonempty one here means that an earlier word set
        // it.
        if (!entry.mode.empty()) return refuse(word, Message::watchModeTwice);
        if (value.empty() || !std::all_of(value.begin(), value.end(), wordCharacter)) {
            return refuse(word, Message::watchModeWord);
        }
        entry.mode = upperCase(value);
        return true;
    }

    const CountryFinder* countries_;
    std::string_view countriesMissing_;
    const config::MessageTable& messages_;
    bool haveSubject_ = false;
};

}  // namespace

WatchLine parseWatchLine(std::string_view line, const CountryFinder* countries, std::string_view countriesMissing,
                         const config::MessageTable& messages) {
    // With no "#", `find` gives `npos` and the whole line stays. A "#" in the middle of a word
    // cuts that word short.
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> words = wordsOf(line);
    WatchLine result;
    if (words.empty()) return result;
    EntryReader reader(countries, countriesMissing, messages);
    bool good = true;
    for (std::string_view word : words) {
        good = reader.readWord(word);
        if (!good) break;
    }
    // The closing check runs only when every word was taken, so it cannot replace the reason of
    // the word that failed.
    if (good) good = reader.finish();
    if (!good) {
        result.kind = WatchLine::Kind::refused;
        result.reason = std::move(reader.reason);
        return result;
    }
    result.kind = WatchLine::Kind::entry;
    result.entry = std::move(reader.entry);
    return result;
}

// Each place where the word stands is held against the characters around it.
bool remarkHoldsWord(std::string_view remark, std::string_view word) {
    // For CW in "CW5 UP CW", the place at 0 fails because "5" follows it. The place at 7 passes: a
    // blank stands before it and the remark ends at 9. The tests for start and end come first so
    // that no character outside the remark is read.
    return base::holdsInAnyCase(remark, word, [&](std::size_t from) {
        const std::size_t end = from + word.size();
        return (from == 0 || !wordCharacter(remark[from - 1])) && (end == remark.size() || !wordCharacter(remark[end]));
    });
}

WatchList::WatchList(std::vector<WatchEntry> entries, const CountryFinder* countries)
    : entries_(std::move(entries)), countries_(countries) {
    // This pass has to come before the test of `needsCountries_`, which `index` sets. Without a
    // country table `byCountry_` stays empty, and `matchesCountry` then answers no.
    for (std::uint32_t at = 0; at < entries_.size(); ++at) index(at);
    indexBeginnings();
    if (needsCountries_ && countries_ != nullptr) indexCountries();
}

namespace {

constexpr std::uint32_t noBandBit = 1;  // band flags start at 1

// The bit of the spot's band among an entry's bands, or of no band.
std::uint32_t bandBit(int band) { return band > 0 && band < 32 ? std::uint32_t{1} << band : noBandBit; }

// The bands an entry takes, no band among them when it names none.
std::uint32_t bandsTaken(const WatchEntry& entry) { return entry.bands == 0 ? ~std::uint32_t{0} : entry.bands; }

}  // namespace

// An entry without a mode needs no look at the remark, so its bands go into one mask. Others share
// a pair for each mode word: CW on 20 and CW on 40 become one CW pair with both bits set.
void WatchList::CountryWatch::add(const WatchEntry& entry) {
    if (entry.mode.empty()) {
        everyRemarkBands |= bandsTaken(entry);
        return;
    }
    for (auto& [mode, bands] : modeBands) {
        if (mode == entry.mode) {
            bands |= bandsTaken(entry);
            return;
        }
    }
    modeBands.emplace_back(entry.mode, bandsTaken(entry));
}

void WatchList::indexBeginnings() {
    std::vector<std::uint64_t> hashes;
    for (const WatchEntry& e : entries_) {
        const bool beginsCalls =
            e.pattern.shape == CallPattern::Shape::whole || e.pattern.shape == CallPattern::Shape::prefix;
        if (e.subject != WatchEntry::Subject::call || !beginsCalls) continue;
        std::uint64_t hash = base::emptyKeyHash;
        // The loop stops short of the full text: VP8PJ gives the hashes of V, VP, VP8 and VP8P.
        // The steps must be the same as in `matchesPrefixOrWhole`, or its walk over the call would
        // stop too early.
        for (std::size_t length = 1; length < e.pattern.text.size(); ++length) {
            hash = base::keyHashStep(hash, e.pattern.text[length - 1]);
            hashes.push_back(hash);
        }
    }
    // Sixteen places for each hash, rounded up to a power of two and at least 64: 5 hashes ask for
    // 80 and get 128. A wrong yes from the sieve costs further steps, while a wrong no would lose
    // a match.
    beginnings_.reset(std::bit_ceil(std::max<std::size_t>(64, hashes.size() * 16)));
    for (const std::uint64_t hash : hashes) beginnings_.add(hash);
}

// The entries that name a country or a zone, by name and by zone, are
// needed only to make `byCountry_`.
void WatchList::indexCountries() {
    KeyTable names;
    // Zones index these arrays directly, so an entry's zone must lie within its range, as
    // `zoneNumber` ensures. Slot 0 then stays empty.
    std::array<Indexes, wazZones + 1> waz{};
    std::array<Indexes, ituZones + 1> itu{};
    for (std::uint32_t at = 0; at < entries_.size(); ++at) {
        const WatchEntry& e = entries_[at];
        switch (e.subject) {
        case WatchEntry::Subject::call: break;
        case WatchEntry::Subject::country: names.add(e.countryName, at); break;
        case WatchEntry::Subject::waz: waz[static_cast<std::size_t>(e.zone)].push_back(at); break;
        case WatchEntry::Subject::itu: itu[static_cast<std::size_t>(e.zone)].push_back(at); break;
        }
    }
    byCountry_.resize(countries_->countryCount());
    // A zone in the country table that is out of range is sent to the empty slot 0, so it brings
    // in no entries and cannot index past the array.
    const auto zone = [](int z, int highest) { return z >= 1 && z <= highest ? static_cast<std::size_t>(z) : 0; };
    for (std::size_t n = 0; n < byCountry_.size(); ++n) {
        const country::CountryEntry& country = countries_->countryAt(n);
        CountryWatch& watch = byCountry_[n];
        const auto addAll = [&](const Indexes& listed) {
            // An entry has one subject, so it reaches a country by its name or by one of the
            // zones, not twice. The order of merging does not change the result.
            for (const std::uint32_t at : listed) watch.add(entries_[at]);
        };
        if (const Indexes* named = names.find(country.name)) addAll(*named);
        addAll(waz[zone(country.wazZone, wazZones)]);
        addAll(itu[zone(country.ituZone, ituZones)]);
    }
}

void WatchList::index(std::uint32_t at) {
    const WatchEntry& e = entries_[at];
    // A shift by 64 or more would be undefined, so longer texts share bit 63. Nothing is lost:
    // calls over `longestCall` are turned away, so a text that long cannot match.
    constexpr std::size_t longest = 63;  // the bits of a length mask
    const std::string& text = e.pattern.text;
    switch (e.subject) {
    case WatchEntry::Subject::call:
        switch (e.pattern.shape) {
        case CallPattern::Shape::whole: wholeCalls_.add(text, at); break;
        case CallPattern::Shape::prefix:
            prefixes_.add(text, at);
            prefixLengths_ |= std::uint64_t{1} << std::min(text.size(), longest);
            break;
        case CallPattern::Shape::suffix:
            // Stored backwards, a suffix becomes a prefix of the reversed call: "/MM" is kept as
            // "MM/". Its length is the same either way.
            suffixes_.add(std::string(text.rbegin(), text.rend()), at);
            suffixLengths_ |= std::uint64_t{1} << std::min(text.size(), longest);
            break;
        case CallPattern::Shape::inside:
            insides_.add(text, at);
            insideLengths_ |= std::uint64_t{1} << std::min(text.size(), longest);
            break;
        }
        break;
    case WatchEntry::Subject::country:
    case WatchEntry::Subject::waz:
    case WatchEntry::Subject::itu: needsCountries_ = true; break;
    }
}

bool WatchList::takes(const WatchEntry& e, const SpotFields& spot) {
    // The band test is two masks, so it goes before the search through the remark.
    if ((bandsTaken(e) & bandBit(spot.band)) == 0) return false;
    return e.mode.empty() || remarkHoldsWord(spot.remark, e.mode);
}

bool WatchList::anyTakes(const Indexes* candidates, const SpotFields& spot) const {
    // The same text may be listed by several entries with different limits, so the search goes on
    // until one of them takes the spot.
    return candidates != nullptr && std::any_of(candidates->begin(), candidates->end(),
                                                [&](std::uint32_t at) { return takes(entries_[at], spot); });
}

// The hashes of the call's prefixes, and of its suffixes read backwards,
// each made from the one before: a length that no entry lists costs one
// step of the hash. The texts inside the call the same from each of its
// characters, as far as the longest listed. Each search is left out where
// the first two characters begin no key of its table.
bool WatchList::matchesCall(std::string_view call, const SpotFields& spot) const {
    // The first search that succeeds ends the rest. All three rely on `matches` for a call of 1 to
    // `longestCall` characters, which also keeps their shifts by a length below 64.
    return matchesPrefixOrWhole(call, spot) || matchesSuffix(call, spot) || matchesInside(call, spot);
}

bool WatchList::matchesPrefixOrWhole(std::string_view call, const SpotFields& spot) const {
    if (!wholeCalls_.mayBegin(call) && !prefixes_.mayBegin(call)) return false;
    std::uint64_t hash = base::emptyKeyHash;
    for (std::size_t length = 1; length <= call.size(); ++length) {
        hash = base::keyHashStep(hash, call[length - 1]);
        // This comes before the sieve test because a listed prefix is not among its own
        // beginnings. With 3Y* alone listed, 3Y0J passes the sieve at "3" and is looked up at
        // "3Y". If the entry refuses the band, the walk can stop there.
        if ((prefixLengths_ >> length & 1) != 0 && anyTakes(prefixes_.find(call.substr(0, length), hash), spot)) {
            return true;
        }
        // No whole call or longer prefix listed begins so.
        if (length < call.size() && !beginnings_.mayHold(hash)) return false;
    }
    // The loop has run to the end, so `hash` is now that of the whole call.
    return anyTakes(wholeCalls_.find(call, hash), spot);
}

bool WatchList::matchesSuffix(std::string_view call, const SpotFields& spot) const {
    if (suffixLengths_ == 0) return false;
    std::array<char, longestCall> backwards{};
    // The buffer holds `longestCall` characters, and a longer call would be written past its end.
    // VP8PJ/MM becomes "MM/JP8PV", whose first three characters find a listed "/MM".
    std::reverse_copy(call.begin(), call.end(), backwards.begin());
    const std::string_view reversed(backwards.data(), call.size());
    if (!suffixes_.mayBegin(reversed)) return false;
    std::uint64_t hash = base::emptyKeyHash;
    for (std::size_t length = 1; length <= reversed.size(); ++length) {
        hash = base::keyHashStep(hash, reversed[length - 1]);
        if ((suffixLengths_ >> length & 1) != 0 && anyTakes(suffixes_.find(reversed.substr(0, length), hash), spot)) {
            return true;
        }
    }
    return false;
}

bool WatchList::matchesInside(std::string_view call, const SpotFields& spot) const {
    // An empty mask must leave here: with no bit set, `longest` would be 63 - 64, which wraps to a
    // huge length.
    if (insideLengths_ == 0) return false;
    // The lowest and highest set bits are the shortest and longest lengths. With lengths 2 and 4
    // the mask is 20: 2 zeros below give 2, and 59 above give 63 - 59 = 4.
    const auto shortest = static_cast<std::size_t>(std::countr_zero(insideLengths_));
    const auto longest = static_cast<std::size_t>(63 - std::countl_zero(insideLengths_));
    // Written as a sum because `call.size() - shortest` would wrap for a call shorter than every
    // listed text. A call of 6 with a shortest text of 2 is tried from 0 to 4.
    for (std::size_t from = 0; from + shortest <= call.size(); ++from) {
        const std::string_view rest = call.substr(from);
        // Only this start is ruled out; a listed text may still begin further on in the call.
        if (!insides_.mayBegin(rest)) continue;
        const std::size_t reach = std::min(longest, rest.size());
        std::uint64_t hash = base::emptyKeyHash;
        for (std::size_t length = 1; length <= reach; ++length) {
            hash = base::keyHashStep(hash, rest[length - 1]);
            if ((insideLengths_ >> length & 1) != 0 && anyTakes(insides_.find(rest.substr(0, length), hash), spot)) {
                return true;
            }
        }
    }
    return false;
}

bool WatchList::matchesCountry(std::string_view call, const SpotFields& spot) const {
    // Empty when no entry names a country or zone, or when there is no table. Past this test
    // `countries_` is set, as `indexCountries` has used it.
    if (byCountry_.empty()) return false;
    const country::CountryEntry* found = countries_->countryOfUpperCall(call);
    if (found == nullptr) return false;
    // This relies on `numberOf` giving the same numbers that `countryAt` was asked for when the
    // entries were merged.
    const CountryWatch& watch = byCountry_[countries_->numberOf(*found)];
    const std::uint32_t bit = bandBit(spot.band);
    // An entry without a mode settles the spot here, before any search of the remark.
    if ((watch.everyRemarkBands & bit) != 0) return true;
    return std::any_of(watch.modeBands.begin(), watch.modeBands.end(), [&](const auto& modeBands) {
        return (modeBands.second & bit) != 0 && remarkHoldsWord(spot.remark, modeBands.first);
    });
}

bool WatchList::matches(const SpotFields& spot) const {
    // The length limit protects the fixed buffers here and in `matchesSuffix`.
    if (entries_.empty() || spot.call.empty() || spot.call.size() > longestCall) return false;
    // Calls as nodes write them are upper case already.
    std::array<char, longestCall> upper{};
    for (std::size_t k = 0; k < spot.call.size(); ++k) upper[k] = base::upperAscii(spot.call[k]);
    // The view points into the local `upper`, so it must not be kept after this call. The spot
    // keeps its own spelling.
    const std::string_view call(upper.data(), spot.call.size());
    return matchesCall(call, spot) || matchesCountry(call, spot);
}

WatchFile readWatchList(const std::string& path, const CountryFinder* countries, std::string_view countriesMissing,
                        const config::MessageTable& messages) {
    WatchFile result;
    const config::TextFile file = config::readTextFile(path, lineChars);
    if (file.status == config::TextFile::Status::notFound) return result;
    // Set before the open error is handled: a file that exists but cannot be read is a fault,
    // while a missing one returns above with no fault.
    result.present = true;
    if (file.status == config::TextFile::Status::openError) {
        result.fault = base::FatalLine{config::withReason("*** WATCH.TXT cannot be read...program aborted", file)};
        return result;
    }
    std::vector<WatchEntry> entries;
    for (std::size_t n = 0; n < file.lines.size(); ++n) {
        WatchLine line = parseWatchLine(file.lines[n], countries, countriesMissing, messages);
        if (line.kind == WatchLine::Kind::refused) {
            // Blank and comment lines are counted too, so the number is the line's place in the
            // file, starting from 1.
            result.fault = base::FatalLine{std::string(prefix) + messages.entry(Message::watchLineWord) + " " +
                                           std::to_string(n + 1) + " : " + line.reason};
            return result;
        }
        if (line.kind == WatchLine::Kind::entry) entries.push_back(std::move(line.entry));
    }
    // Reached only when no line was refused, so a fault leaves the list empty. The indexes are
    // positions, not pointers, and stay right when the list is moved into the result.
    result.list = WatchList(std::move(entries), countries);
    return result;
}

}  // namespace molven::watch
