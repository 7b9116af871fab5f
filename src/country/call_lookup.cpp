// The table is read once, line by line as the exact search reads the file
// (a line ends in LF or CR LF, 80 characters count), and
// then answers every call from hash tables: a lookup reads no file and
// makes no copy of the call beyond a small buffer on the stack.
#include "country/call_lookup.h"

#include "base/ascii.h"

#include "platform/record_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace molven::country {

namespace {

using platform::FileError;
using platform::RecordFile;

// A COUNTRY.DAT is a few hundred kB; a file far larger is not one.
constexpr std::uint64_t largestFile = std::uint64_t{16} << 20;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A name or word as the table keeps it: upper case, "_" for every blank.
std::string nameKey(std::string_view text) {
    std::string key(trimmed(text));
    for (char& c : key) c = c == ' ' ? '_' : base::upperAscii(c);
    return key;
}

// The entries of a prefix line as the exact search finds them: each text
// between two "#" ("#AA#BB#": AA and BB; "#=K1A=" has none).
std::vector<std::string_view> prefixEntries(std::string_view line) {
    std::vector<std::string_view> entries;
    for (auto open = line.find('#'); open != std::string_view::npos;) {
        const auto close = line.find('#', open + 1);
        if (close == std::string_view::npos) break;
        if (close > open + 1) entries.push_back(line.substr(open + 1, close - open - 1));
        open = close;
    }
    return entries;
}

// The entries of a rule line without its head ("K1A=W1AW=").
std::vector<std::string_view> entriesOf(std::string_view list, char separator) {
    std::vector<std::string_view> entries;
    while (!list.empty()) {
        const auto stop = std::min(list.find(separator), list.size());
        if (stop > 0) entries.push_back(list.substr(0, stop));
        list.remove_prefix(std::min(stop + 1, list.size()));
    }
    return entries;
}

std::optional<std::string> readWhole(const std::string& path, std::string& fault) {
    FileError error;
    const RecordFile file = RecordFile::open(path, RecordFile::Mode::read, error);
    const auto size = error ? std::nullopt : file.size(error);
    if (error) {
        fault = platform::errorText(error);
        return std::nullopt;
    }
    if (*size > largestFile) {
        fault = "larger than 16 MB";
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(*size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const std::span<std::uint8_t> rest(reinterpret_cast<std::uint8_t*>(text.data()) + done, text.size() - done);
        const auto count = file.readAt(done, rest, error);
        if (error) {
            fault = platform::errorText(error);
            return std::nullopt;
        }
        if (!count || *count == 0) break;  // the file was cut meanwhile
        done += *count;
    }
    text.resize(done);
    return text;
}

// The signs after a call that say where and how a station works, not
// which country it is in.
constexpr std::array<std::string_view, 6> awaySigns = {"P", "M", "A", "QRP", "QRPP", "LH"};

bool isAwaySign(std::string_view part) {
    return std::find(awaySigns.begin(), awaySigns.end(), part) != awaySigns.end();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One of `callSigns` (base::charPairOf tells them apart).
bool isCallSign(char c) { return (c >= 'A' && c <= 'Z') || isDigit(c) || c == '/'; }

}  // namespace

// Gathers the lines of one country (its prefix and rule lines) until its
// data line comes, then enters the country.
class CallTable::Builder {
public:
    explicit Builder(CallTable& table) : table_(table) {}

    void takeLine(std::string_view line);
    void finish();

private:
    void enterCountry(std::string_view dataLine);
    static void enter(Index& index, std::string_view key, std::uint32_t entry) { index.addFirst(key, entry); }

    CallTable& table_;
    bool inGroup_ = false;
    std::vector<std::string> prefixes_, morePrefixes_, notPrefixes_, fullCalls_;
    std::vector<std::string> enteredPrefixes_;  // the call prefixes of every country so far
};

void CallTable::Builder::takeLine(std::string_view line) {
    if (line.empty() || line.front() != '#') {
        if (inGroup_) enterCountry(line);
        return;
    }
    inGroup_ = true;
    for (const auto entry : prefixEntries(line)) prefixes_.emplace_back(entry);
    const char kind = line.size() > 1 ? line[1] : '#';
    auto* rules = kind == '=' ? &fullCalls_ : kind == '+' ? &morePrefixes_ : kind == '-' ? &notPrefixes_ : nullptr;
    if (rules == nullptr) return;
    for (const auto entry : entriesOf(line.substr(2), kind)) rules->emplace_back(entry);
}

void CallTable::Builder::finish() {
    inGroup_ = false;  // prefix lines that run to the end of the file have no country
    for (const auto& prefix : enteredPrefixes_) {
        for (std::size_t length = 1; length < prefix.size(); ++length) {
            table_.callPrefixes_.addFirst(std::string_view(prefix).substr(0, length), stem);
        }
    }
    table_.pairCountries_.assign(base::charPairCount, noEntry);
    table_.pairGoesOn_.assign(base::charPairCount, false);
    const auto countryOf = [&](std::string_view prefix) {
        const std::uint32_t* index = table_.callPrefixes_.find(prefix);
        return index == nullptr || *index == stem ? noEntry : *index;
    };
    for (const char first : callSigns) {
        for (const char second : callSigns) {
            const std::array<char, 2> pair{first, second};
            const std::size_t at = base::charPairOf(first, second);
            const std::uint32_t two = countryOf({pair.data(), 2});
            table_.pairCountries_[at] = two != noEntry ? two : countryOf({pair.data(), 1});
        }
    }
    for (const auto& prefix : enteredPrefixes_) {
        if (prefix.size() > 2 && isCallSign(prefix[0]) && isCallSign(prefix[1])) {
            table_.pairGoesOn_[base::charPairOf(prefix[0], prefix[1])] = true;
        }
    }
}

// A country whose data line cannot be read still takes its prefixes and
// calls, with no entry: they are no later country's, as in the exact
// search, which reports such a line and looks no further.
void CallTable::Builder::enterCountry(std::string_view dataLine) {
    CountryEntry entry;
    DataLineFault fault = DataLineFault::none;
    std::uint32_t index = noEntry;
    if (readDataLine(dataLine, entry, fault)) {
        index = static_cast<std::uint32_t>(table_.entries_.size());
        table_.entries_.push_back(std::move(entry));
        enter(table_.names_, nameKey(table_.entries_.back().name), index);
        enter(table_.names_, nameKey(dataLine.substr(0, dataLine.find(' '))), index);
    }
    for (const auto& prefix : prefixes_) {
        enter(table_.prefixes_, prefix, index);
        if (std::find(notPrefixes_.begin(), notPrefixes_.end(), prefix) == notPrefixes_.end())
            morePrefixes_.push_back(prefix);
    }
    for (const auto& prefix : morePrefixes_) {
        enter(table_.callPrefixes_, prefix, index);
        enteredPrefixes_.push_back(prefix);
        table_.longestCallPrefix_ = std::max(table_.longestCallPrefix_, prefix.size());
    }
    for (const auto& call : fullCalls_) enter(table_.fullCalls_, call, index);
    inGroup_ = false;
    prefixes_.clear();
    morePrefixes_.clear();
    notPrefixes_.clear();
    fullCalls_.clear();
}

CallTable CallTable::read(const std::string& countryPath, std::string& fault) {
    fault.clear();
    const auto text = readWhole(countryPath, fault);
    if (!text) return {};
    return fromText(*text);
}

CallTable CallTable::fromText(std::string_view text) {
    CallTable table;
    Builder builder(table);
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // As the exact search reads a line: the CR of its CR LF, when the
        // line is no longer than what is kept of it, then 80 characters.
        if (line.size() <= countryLineLength + 1 && line.ends_with('\r')) line.remove_suffix(1);
        builder.takeLine(line.substr(0, std::min(line.size(), countryLineLength)));
    }
    builder.finish();
    return table;
}

const CountryEntry* CallTable::found(const std::uint32_t* index) const {
    return index == nullptr || *index == noEntry || *index == stem ? nullptr : &entries_[*index];
}

const CountryEntry* CallTable::find(const Index& index, std::string_view key) const { return found(index.find(key)); }

// The prefixes are tried from the shortest, each hash made from the one
// before, until one is neither a call prefix nor the beginning of one.
const CountryEntry* CallTable::longestPrefix(std::string_view call) const {
    const std::size_t longest = std::min(call.size(), longestCallPrefix_);
    const CountryEntry* longestFound = nullptr;
    std::uint64_t hash = base::emptyKeyHash;
    std::size_t length = 1;
    if (longest >= 2 && isCallSign(call[0]) && isCallSign(call[1]) && !pairCountries_.empty()) {
        const std::size_t pair = base::charPairOf(call[0], call[1]);
        longestFound = found(&pairCountries_[pair]);
        if (!pairGoesOn_[pair]) return longestFound;
        hash = base::keyHashStep(base::keyHashStep(hash, call[0]), call[1]);
        length = 3;
    }
    for (; length <= longest; ++length) {
        hash = base::keyHashStep(hash, call[length - 1]);
        const std::uint32_t* index = callPrefixes_.find(call.substr(0, length), hash);
        if (index == nullptr) break;
        if (const auto* entry = found(index)) longestFound = entry;
    }
    return longestFound;
}

namespace {

// A call cut at its "/"s, with the signs of a station away from home taken
// off its end.
struct CallParts {
    std::array<std::string_view, 8> parts;
    std::size_t count = 0;
    char areaDigit = 0;      // of a "/4" taken off, else 0
    bool noCountry = false;  // at sea or in the air, or no call before the signs
};

CallParts partsOf(std::string_view call) {
    CallParts cut;
    for (const auto part : entriesOf(call, '/')) {
        if (cut.count == cut.parts.size() || call.front() == '/') {
            cut.noCountry = true;
            return cut;
        }
        cut.parts[cut.count++] = part;
    }
    while (cut.count > 1) {
        const auto last = cut.parts[cut.count - 1];
        if (last == "MM" || last == "AM") cut.noCountry = true;
        if (last.size() == 1 && isDigit(last.front())) {
            cut.areaDigit = last.front();
        } else if (!isAwaySign(last)) {
            break;
        }
        --cut.count;
    }
    cut.noCountry = cut.noCountry || cut.count == 0;
    return cut;
}

// `home` with its call-area digit (the first digit after its first
// character) made `digit`, in `buffer`.
std::string_view movedToArea(std::string_view home, char digit, std::array<char, maxCallLength>& buffer) {
    const auto end = std::copy(home.begin(), home.end(), buffer.begin());
    const auto area = std::find_if(buffer.begin() + 1, end, isDigit);
    if (area != end) *area = digit;
    return {buffer.data(), home.size()};
}

}  // namespace

// Steps 2 to 5 of a call that is no full call.
const CountryEntry* CallTable::countryOfParts(std::string_view call) const {
    const CallParts cut = partsOf(call);
    if (cut.noCountry) return nullptr;
    std::string_view home = cut.parts[0];
    if (cut.count >= 2) {
        const bool firstShorter = cut.parts[0].size() <= cut.parts[1].size();
        if (const auto* entry = longestPrefix(cut.parts[firstShorter ? 0 : 1])) return entry;
        home = cut.parts[firstShorter ? 1 : 0];
    }
    std::array<char, maxCallLength> moved{};
    if (cut.areaDigit != 0) home = movedToArea(home, cut.areaDigit, moved);
    if (home.size() != call.size()) {
        if (const auto* entry = find(fullCalls_, home)) return entry;
    }
    return longestPrefix(home);
}

const CountryEntry* CallTable::countryOfCall(std::string_view call) const {
    call = trimmed(call);
    if (call.empty() || call.size() > maxCallLength) return nullptr;
    std::array<char, maxCallLength> upper{};
    std::transform(call.begin(), call.end(), upper.begin(), base::upperAscii);
    return countryOfUpperCall({upper.data(), call.size()});
}

const CountryEntry* CallTable::countryOfUpperCall(std::string_view call) const {
    if (call.empty() || call.size() > maxCallLength) return nullptr;
    if (const auto* entry = find(fullCalls_, call)) return entry;
    // Most calls are in one part: their longest prefix decides.
    if (call.find('/') == std::string_view::npos) return longestPrefix(call);
    return countryOfParts(call);
}

const CountryEntry* CallTable::countryOfPrefix(std::string_view prefix) const { return find(prefixes_, prefix); }

const CountryEntry* CallTable::countryNamed(std::string_view nameOrPrefix) const {
    const std::string key = nameKey(nameOrPrefix);
    if (key.empty()) return nullptr;
    if (const auto* entry = find(prefixes_, key)) return entry;
    return find(names_, key);
}

}  // namespace molven::country
