// The conversion reads every entity of cty.dat first (a malformed file is
// refused whole, so that a half-made COUNTRY.DAT is never written), then
// hands out the prefixes in passes: the prefixes as listed (and the
// primary prefixes) first, then the two-character prefixes that the
// one-character ones stand for, so that an entry listed anywhere in the
// file always wins over one that is only implied; last the short full
// calls of entities that have nothing else.
#include "country/cty_conversion.h"

#include "base/ascii.h"
#include "base/decimal_number.h"

#include "country/country_file.h"
#include "country/country_lookup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <type_traits>

namespace molven::country {

namespace {

// Zones, position (longitude positive east) and offset of a country.
struct Place {
    int cqZone = 0;
    int ituZone = 0;
    double latitude = 0;
    double longitude = 0;
    double offset = 0;
    bool operator==(const Place&) const = default;
};

struct Alias {
    std::string call;  // upper case, without "=" and overrides
    bool fullCall = false;
    Place place;
};

struct Entity {
    std::string name;
    std::string primary;  // as cty.dat writes it
    Place place;
    std::vector<Alias> aliases;
};

// One data line to write and the lines before it: the prefixes and the
// call rules.
struct Country {
    Place place;
    std::vector<std::string> prefixes;
    std::vector<std::string> callPrefixes;  // "#+": call prefixes not among `prefixes`
    std::vector<std::string> notPrefixes;   // "#-": entries of `prefixes` that are no call prefix
    std::vector<std::string> fullCalls;     // "#="
    bool written() const { return !prefixes.empty() || !callPrefixes.empty() || !fullCalls.empty(); }
};

constexpr std::string_view blanks = " \t\r\n";
constexpr std::string_view callCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = base::upperAscii(c);
    return result;
}

// A whole number, or a decimal number in the system's one reading.
template <typename Number>
bool readNumber(std::string_view text, Number& value) {
    text = trimmed(text);
    if constexpr (std::is_floating_point_v<Number>) {
        const auto number = base::decimalNumber(text);
        if (number) value = *number;
        return number.has_value();
    } else {
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        const auto* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        return !text.empty() && error == std::errc() && stop == end;
    }
}

// Zones, position and offset as they can be, so that a data line always
// fits in 80 characters.
bool inRange(const Place& place) {
    return place.cqZone >= 1 && place.cqZone <= 40 && place.ituZone >= 1 && place.ituZone <= 90 &&
           std::abs(place.latitude) <= 90 && std::abs(place.longitude) <= 180 && std::abs(place.offset) <= 24;
}

// A primary prefix as cty.dat writes them (1A, *4U1V, 3D2/c): it begins the
// data line, where a "#" would make it a prefix line.
bool primaryReadable(std::string_view primary) {
    return primary.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/*") ==
           std::string_view::npos;
}

// cty.dat counts longitude positive west.
bool readLongitude(std::string_view text, double& east) {
    double west = 0;
    if (!readNumber(text, west)) return false;
    east = -west + 0.0;  // + 0.0: no "-0.00" for the prime meridian
    return true;
}

// One override: "(" CQ zone ")", "[" ITU zone "]", "<" latitude "/"
// longitude ">", "~" offset "~"; "{" continent "}" is read and not kept.
bool readOverride(char open, std::string_view inside, Place& place) {
    switch (open) {
    case '(': return readNumber(inside, place.cqZone);
    case '[': return readNumber(inside, place.ituZone);
    case '<': {
        const auto slash = inside.find('/');
        return slash != std::string_view::npos && readNumber(inside.substr(0, slash), place.latitude) &&
               readLongitude(inside.substr(slash + 1), place.longitude);
    }
    case '~': return readNumber(inside, place.offset);
    case '{': return true;
    default: return false;
    }
}

constexpr char closingOf(char open) {
    switch (open) {
    case '(': return ')';
    case '[': return ']';
    case '<': return '>';
    case '{': return '}';
    default: return '~';
    }
}

// Reads the overrides after an alias's call into `place`.
bool readOverrides(std::string_view rest, Place& place) {
    while (!rest.empty()) {
        const char open = rest.front();
        const auto end = rest.find(closingOf(open), 1);
        if (end == std::string_view::npos) return false;
        if (!readOverride(open, rest.substr(1, end - 1), place)) return false;
        rest.remove_prefix(end + 1);
    }
    return true;
}

bool readAlias(std::string_view token, const Place& base, Alias& alias) {
    alias.fullCall = token.front() == '=';
    if (alias.fullCall) token.remove_prefix(1);
    const auto stop = std::min(token.find_first_of("([<{~"), token.size());
    alias.call = upper(token.substr(0, stop));
    alias.place = base;
    // A call is letters, digits and "/"; no other sign may reach a line of
    // COUNTRY.DAT, where "#" and "=" begin and part its entries.
    const bool plainCall = alias.call.find_first_not_of(callSigns) == std::string::npos;
    return !alias.call.empty() && plainCall && readOverrides(token.substr(stop), alias.place) && inRange(alias.place);
}

// Reads cty.dat entity by entity; `error` names the line of the first fault.
class CtyReader {
public:
    explicit CtyReader(std::string_view text) : text_(text) {}

    // The next entity; nothing at the end of the text or on a fault.
    std::optional<Entity> next();
    const std::string& error() const { return error_; }

private:
    std::optional<std::string_view> upTo(char end);
    std::optional<Entity> fault(const std::string& what);
    std::string readHead(Entity& entity);
    std::string readAliases(Entity& entity);

    std::string_view text_;
    std::size_t position_ = 0;
    int line_ = 1;
    int entityLine_ = 1;
    std::string error_;
};

std::optional<std::string_view> CtyReader::upTo(char end) {
    const auto stop = text_.find(end, position_);
    if (stop == std::string_view::npos) return std::nullopt;
    const auto piece = text_.substr(position_, stop - position_);
    line_ += static_cast<int>(std::count(piece.begin(), piece.end(), '\n'));
    position_ = stop + 1;
    return piece;
}

std::optional<Entity> CtyReader::fault(const std::string& what) {
    error_ = "line " + std::to_string(entityLine_) + ": " + what;
    return std::nullopt;
}

// Reads the head's eight fields; the fault, or nothing.
std::string CtyReader::readHead(Entity& entity) {
    std::string_view fields[8];
    for (auto& field : fields) {
        const auto piece = upTo(':');
        if (!piece || piece->find(';') != std::string_view::npos)
            return "not a head of eight fields, each ended by \":\"";
        field = trimmed(*piece);
    }
    entity.name = std::string(fields[0]);
    entity.primary = std::string(fields[7]);
    if (entity.name.empty() || entity.primary.empty()) return "a head without a name or a primary prefix";
    Place& place = entity.place;
    if (!readNumber(fields[1], place.cqZone)) return "the CQ zone of " + entity.name + " is not a number";
    if (!readNumber(fields[2], place.ituZone)) return "the ITU zone of " + entity.name + " is not a number";
    if (!readNumber(fields[4], place.latitude)) return "the latitude of " + entity.name + " is not a number";
    if (!readLongitude(fields[5], place.longitude)) return "the longitude of " + entity.name + " is not a number";
    if (!readNumber(fields[6], place.offset)) return "the time offset of " + entity.name + " is not a number";
    if (!inRange(place)) return "a zone, the position or the time offset of " + entity.name + " is out of range";
    if (!primaryReadable(entity.primary))
        return "the primary prefix of " + entity.name + " holds other characters than letters, digits, / and *";
    return {};
}

// Reads the list of calls up to its ";"; the fault, or nothing.
std::string CtyReader::readAliases(Entity& entity) {
    const auto list = upTo(';');
    if (!list) return "the calls of " + entity.name + " are not ended by \";\"";
    std::string calls;
    for (char c : *list) {
        if (blanks.find(c) == std::string_view::npos) calls += c;
    }
    std::string_view rest = calls;
    while (!rest.empty()) {
        const auto comma = std::min(rest.find(','), rest.size());
        const auto token = rest.substr(0, comma);
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        if (token.empty()) continue;
        Alias alias;
        if (!readAlias(token, entity.place, alias))
            return "the call " + std::string(token) + " of " + entity.name + " cannot be read";
        entity.aliases.push_back(std::move(alias));
    }
    return {};
}

std::optional<Entity> CtyReader::next() {
    const auto start = text_.find_first_not_of(blanks, position_);
    if (start == std::string_view::npos) return std::nullopt;
    const auto skipped = text_.substr(position_, start - position_);
    line_ += static_cast<int>(std::count(skipped.begin(), skipped.end(), '\n'));
    position_ = start;
    entityLine_ = line_;
    Entity entity;
    std::string what = readHead(entity);
    if (what.empty()) what = readAliases(entity);
    if (!what.empty()) return fault(what);
    return entity;
}

bool typeable(std::string_view prefix) {
    return std::all_of(prefix.begin(), prefix.end(),
                       [](char c) { return prefixCharacter(static_cast<std::uint8_t>(c)) == c; });
}

// The prefixes that `call` gives in one pass: as it stands (pass 0), or
// the two-character prefixes that a one-character one stands for (pass 1).
std::vector<std::string> prefixesOf(const std::string& call, int pass) {
    if (!typeable(call)) return {};
    if (pass == 0) {
        if (call.size() >= minSearchLength && call.size() <= maxPrefixLength) return {call};
        return {};
    }
    std::vector<std::string> result;
    if (call.size() == 1) {
        for (char c : callCharacters) result.push_back(call + c);
    }
    return result;
}

Country& countryAt(std::vector<Country>& countries, const Place& place) {
    auto country = std::find_if(countries.begin(), countries.end(), [&](const Country& c) { return c.place == place; });
    if (country == countries.end()) country = countries.insert(countries.end(), Country{place, {}, {}, {}, {}});
    return *country;
}

void addPrefix(std::vector<Country>& countries, const Place& place, std::string prefix) {
    countryAt(countries, place).prefixes.push_back(std::move(prefix));
}

std::string primaryPrefix(const Entity& entity) {
    std::string_view primary = entity.primary;
    if (primary.front() == '*') primary.remove_prefix(1);
    return upper(primary);
}

bool hasPrefixes(const std::vector<Country>& countries) {
    return std::any_of(countries.begin(), countries.end(), [](const Country& c) { return !c.prefixes.empty(); });
}

// Every prefix alias, of any entity.
std::set<std::string> listedPrefixes(const std::vector<Entity>& entities) {
    std::set<std::string> listed;
    for (const auto& entity : entities) {
        for (const auto& alias : entity.aliases) {
            if (!alias.fullCall) listed.insert(alias.call);
        }
    }
    return listed;
}

// Hands the prefixes that `call` stands for in `pass` to `countries`,
// each only when no entity has taken it yet.
void takePrefixes(std::vector<Country>& countries, std::set<std::string>& taken, const std::string& call,
                  const Place& place, int pass) {
    for (auto& prefix : prefixesOf(call, pass)) {
        if (taken.insert(prefix).second) addPrefix(countries, place, prefix);
    }
}

// One entity's prefixes of one pass: its primary prefix where no entity
// lists it as an alias, then its prefix aliases.
void takeEntityPrefixes(const Entity& entity, const std::set<std::string>& listed, std::set<std::string>& taken,
                        std::vector<Country>& countries, int pass) {
    const std::string primary = primaryPrefix(entity);
    if (!listed.contains(primary)) takePrefixes(countries, taken, primary, entity.place, pass);
    for (const auto& alias : entity.aliases) {
        if (!alias.fullCall) takePrefixes(countries, taken, alias.call, alias.place, pass);
    }
}

// Every entity's countries, each prefix handed to the first entity that
// has it in the earliest pass; last, the short full calls of the entities
// that have no prefix.
std::vector<std::vector<Country>> shareOutPrefixes(const std::vector<Entity>& entities) {
    const std::set<std::string> listed = listedPrefixes(entities);
    std::vector<std::vector<Country>> countries(entities.size());
    for (std::size_t e = 0; e < entities.size(); ++e)
        countries[e].push_back(Country{entities[e].place, {}, {}, {}, {}});
    std::set<std::string> taken;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t e = 0; e < entities.size(); ++e)
            takeEntityPrefixes(entities[e], listed, taken, countries[e], pass);
    }
    for (std::size_t e = 0; e < entities.size(); ++e) {
        if (hasPrefixes(countries[e])) continue;
        for (const auto& alias : entities[e].aliases) {
            if (alias.fullCall) takePrefixes(countries[e], taken, alias.call, alias.place, 0);
        }
    }
    return countries;
}

// cty.dat's own reading of a call by its prefixes: the entity and place
// of the longest prefix alias that begins it, the first in file order of
// an alias listed twice.
struct Owner {
    std::size_t entity = 0;
    Place place;
    bool owns(std::size_t e, const Place& p) const { return entity == e && place == p; }
};

class CtyPrefixes {
public:
    explicit CtyPrefixes(const std::vector<Entity>& entities) {
        for (std::size_t e = 0; e < entities.size(); ++e) {
            for (const auto& alias : entities[e].aliases) {
                if (alias.fullCall) continue;
                owners_.emplace(alias.call, Owner{e, alias.place});
                longest_ = std::max(longest_, alias.call.size());
            }
        }
    }
    const Owner* exact(std::string_view prefix) const {
        const auto found = owners_.find(prefix);
        return found == owners_.end() ? nullptr : &found->second;
    }
    const Owner* ofCall(std::string_view call) const {
        for (std::size_t length = std::min(call.size(), longest_); length > 0; --length) {
            if (const auto* owner = exact(call.substr(0, length))) return owner;
        }
        return nullptr;
    }

private:
    std::map<std::string, Owner, std::less<>> owners_;
    std::size_t longest_ = 0;
};

// A call or prefix that a rule line can hold: letters, digits and "/", so
// that no separator of the lines is in it.
bool ruleEntry(std::string_view call) {
    return !call.empty() && call.size() + 3 <= countryLineLength &&
           call.find_first_not_of(callSigns) == std::string_view::npos;
}

// The entries of every country's prefix lines that cty.dat would give to
// another country or none ("#-": Sardinia's IS, as IS1ABC is Italy's).
void markNotPrefixes(const CtyPrefixes& cty, std::vector<std::vector<Country>>& countries) {
    for (std::size_t e = 0; e < countries.size(); ++e) {
        for (auto& country : countries[e]) {
            for (const auto& prefix : country.prefixes) {
                const Owner* owner = cty.ofCall(prefix);
                if (owner == nullptr || !owner->owns(e, country.place)) country.notPrefixes.push_back(prefix);
            }
        }
    }
}

// The call rules of every country, so that a call read with them gets the
// country cty.dat gives it: the "#-" entries, the prefixes that its prefix
// lines lack ("#+": F, KH6ABC), and its full calls ("#=").
void addCallRules(const std::vector<Entity>& entities, std::vector<std::vector<Country>>& countries) {
    const CtyPrefixes cty(entities);
    markNotPrefixes(cty, countries);
    std::set<std::string> fullCalls;
    for (std::size_t e = 0; e < entities.size(); ++e) {
        for (const auto& alias : entities[e].aliases) {
            if (!ruleEntry(alias.call)) continue;
            Country& country = countryAt(countries[e], alias.place);
            if (alias.fullCall) {
                if (fullCalls.insert(alias.call).second) country.fullCalls.push_back(alias.call);
            } else if (cty.exact(alias.call)->owns(e, alias.place) &&  // not listed before by another
                       std::find(country.prefixes.begin(), country.prefixes.end(), alias.call) ==
                           country.prefixes.end()) {
                country.callPrefixes.push_back(alias.call);
            }
        }
    }
}

std::string fixedTwo(double value) {
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(text, end) : std::string("0.00");
}

std::string shortest(double value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value + 0.0);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

void appendLine(std::string& out, std::string_view line) {
    out += line;
    out += "\r\n";
}

// Lines of `entries`, each line begun by `head` and every entry followed
// by `separator`: "#AA#BB#", "#=K1A=W1AW=". Nothing for no entries.
void appendListLines(std::string& out, std::string_view head, char separator, const std::vector<std::string>& entries) {
    std::string line(head);
    for (const auto& entry : entries) {
        if (line.size() + entry.size() + 1 > countryLineLength) {
            appendLine(out, line);
            line = head;
        }
        line += entry + separator;
    }
    if (line.size() > head.size()) appendLine(out, line);
}

void appendCountryLines(std::string& out, const Country& country) {
    appendListLines(out, "#", '#', country.prefixes);
    appendListLines(out, "#=", '=', country.fullCalls);
    appendListLines(out, "#+", '+', country.callPrefixes);
    appendListLines(out, "#-", '-', country.notPrefixes);
}

// The data line, the name shortened where the line would pass 80.
std::string dataLine(const Entity& entity, const Place& place) {
    std::string name = fieldName(entity.name).substr(0, countryNameLength);
    const std::string tail = " " + std::to_string(place.ituZone) + " " + std::to_string(place.cqZone) + " " +
                             shortest(place.offset) + " " + fixedTwo(place.latitude) + " " + fixedTwo(place.longitude);
    // A primary prefix of cty.dat has a few characters; a longer one is cut
    // so that the name fits (the lookup does not use the word).
    const std::size_t used = tail.size() + name.size() + 1;
    const std::size_t headRoom = used < countryLineLength ? countryLineLength - used : 1;
    const std::string head = fieldName(entity.primary).substr(0, std::max<std::size_t>(headRoom, 1)) + " ";
    const std::size_t room = countryLineLength - std::min(countryLineLength - 1, head.size() + tail.size());
    if (name.size() > room) name.resize(room);
    return head + name + tail;
}

std::string versionOf(const std::vector<Entity>& entities) {
    for (const auto& entity : entities) {
        for (const auto& alias : entity.aliases) {
            const std::string_view call = alias.call;
            if (alias.fullCall && call.size() == 11 && call.starts_with("VER") &&
                call.find_first_not_of("0123456789", 3) == std::string_view::npos) {
                return alias.call;
            }
        }
    }
    return {};
}

void appendHeader(std::string& out, const std::string& version) {
    appendLine(out, "; COUNTRY.DAT of MOLVEN, made by cty_to_country from cty.dat" +
                        (version.empty() ? std::string() : " " + version) + ".");
    appendLine(out, "; Prefix lines #P#P#, then: prefix name ITU WAZ hours-behind-UTC lat long(E+).");
}

}  // namespace

std::string fieldName(std::string_view name) {
    std::string result;
    bool inBlanks = false;
    for (char c : trimmed(name)) {
        const bool blank = blanks.find(c) != std::string_view::npos;
        if (blank && !inBlanks) result += '_';
        if (!blank) result += c;
        inBlanks = blank;
    }
    return result;
}

CtyConversion convertCtyDat(std::string_view cty) {
    CtyConversion conversion;
    std::vector<Entity> entities;
    CtyReader reader(cty);
    while (auto entity = reader.next()) entities.push_back(std::move(*entity));
    if (!reader.error().empty()) {
        conversion.error = reader.error();
        return conversion;
    }
    if (entities.empty()) {
        conversion.error = "no entity in the file";
        return conversion;
    }
    conversion.entities = entities.size();
    conversion.version = versionOf(entities);
    appendHeader(conversion.countryDat, conversion.version);
    auto countries = shareOutPrefixes(entities);
    addCallRules(entities, countries);
    for (std::size_t e = 0; e < entities.size(); ++e) {
        if (!hasPrefixes(countries[e])) conversion.leftOut.push_back(entities[e].name);
        for (const auto& country : countries[e]) {
            if (!country.written()) continue;
            appendCountryLines(conversion.countryDat, country);
            appendLine(conversion.countryDat, dataLine(entities[e], country.place));
            conversion.prefixes += country.prefixes.size();
            conversion.fullCalls += country.fullCalls.size();
            ++conversion.countries;
        }
    }
    conversion.ok = true;
    return conversion;
}

}  // namespace molven::country
