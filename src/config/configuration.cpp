// Reading MOLVEN.CFG.
//
// Every line is cut to 80 characters; a line that is empty or has "#" in
// column 1 is skipped; all blanks are removed and letters upper-cased; key
// and value are the texts around the first "=", each cut to 10 characters.
// Keys beginning with "B" or "T" are colour lines; the others are looked up
// in `keyRules`. The first problem ends the reading with its fatal line.
#include "config/configuration.h"

#include "base/ascii.h"
#include "base/decimal_number.h"
#include "config/text_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string_view>

namespace molven::config {

namespace {

constexpr std::size_t lineChars = 80;
// The longest key, ALERTSOUND, has exactly 10 characters; a longer one added to `keyRules` could
// never match, because splitLine cuts the key first. The same limit on the value lets wholeNumber
// work without an overflow check.
constexpr std::size_t fieldChars = 10;
const std::string prefix = "*** MOLVEN.CFG : ";

// The operator's words that the fatal lines are made of.
struct Words {
    // A reference, so the table must outlive this object and must be loaded before a fatal line is
    // put together from it.
    const MessageTable& m;
    const std::string& between() const { return m.entry(Message::rangeWord); }  // "1 to 4"
    const std::string& orLast() const { return m.entry(Message::orWord); }      // "0, 1 or 2"
    const std::string& forKey() const { return m.entry(Message::forWord); }     // "... for DXREJECT"
    const std::string& unknownBefore() const { return m.entry(Message::unknownKeyBefore); }
    const std::string& unknownAfter() const { return m.entry(Message::unknownKeyAfter); }
    const std::string& invalid() const { return m.entry(Message::notValid); }
    const std::string& allowed() const { return m.entry(Message::allowedLabel); }
};

// An optional sign followed by decimal digits, and nothing else.
std::optional<long long> wholeNumber(std::string_view text) {
    // Steps over one sign. Empty text and a lone sign both leave i at the end, so the next line
    // refuses them; this also makes text[0] in the final return valid.
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
        value = value * 10 + (text[k] - '0');  // at most 10 digits: no overflow
    }
    return text[0] == '-' ? -value : value;
}

struct Line {
    std::string key;
    std::string value;
};

Line splitLine(std::string line) {
    // Blanks go before the "=" is looked for, so "My Lat = 48.5" becomes "MYLAT=48.5" and the 10
    // characters of a field are counted without blanks.
    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    for (char& c : line) c = base::upperAscii(c);
    std::size_t equals = line.find('=');
    // An empty key matches no rule, so applyLine answers a line without "=" with the unknown-key
    // line.
    if (equals == std::string::npos) return {"", line.substr(0, fieldChars)};
    // Only the first "=" divides: "A=B=C" gives the value "B=C". When "=" is the last character,
    // equals + 1 is the length of the line, which substr accepts, and the value is empty.
    return {line.substr(0, std::min(equals, fieldChars)), line.substr(equals + 1, fieldChars)};
}

// One key of the table: applies the value or returns the fatal line.
using Rule = base::StartResult (*)(const std::string& value, const Words& w, Settings& s);

// The tail follows the value directly, so callers begin it with a blank.
base::FatalLine bad(const std::string& key, const std::string& value, const std::string& tail) {
    return {prefix + key + " = " + value + tail};
}

// "(allowed 0 or 1) !" style endings.
std::string choiceTail(const Words& w, std::string_view first, std::string_view last, bool bang) {
    return " " + w.invalid() + " (" + w.allowed() + std::string(first) + w.orLast() + std::string(last) + ")" +
           (bang ? " !" : "");
}

// Compares text, not a number: "01", "+1" and an empty value are refused, and `flag` then keeps
// its state.
base::StartResult onOff(const std::string& key, const std::string& value, const Words& w, bool& flag) {
    if (value != "0" && value != "1") return bad(key, value, choiceTail(w, " 0", " 1", true));
    flag = value == "1";
    return std::nullopt;
}

base::StartResult rulePort(const std::string& v, const Words& w, Settings& s) {
    // The exact comparison leaves a single digit in v, so v[0] - '0' is the port itself: "3" gives
    // 3.
    if (v != "1" && v != "2" && v != "3" && v != "4")
        return bad("PORT", v, " " + w.invalid() + " (" + w.allowed() + " 1 " + w.between() + " 4) !");
    s.port = static_cast<std::uint8_t>(v[0] - '0');
    return std::nullopt;
}

base::StartResult ruleSpeed(const std::string& v, const Words& w, Settings& s) {
    constexpr std::array<long long, 10> speeds = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
    // wholeNumber takes a sign and leading zeros, so "+9600" and "09600" both find 9600 in the
    // list. The highest speed, 38400, fits the unsigned 16-bit field; one above 65535 would need a
    // wider field.
    auto n = wholeNumber(v);
    if (!n || std::find(speeds.begin(), speeds.end(), *n) == speeds.end()) return bad("SPEED", v, " Bd " + w.invalid());
    s.speed = static_cast<std::uint16_t>(*n);
    return std::nullopt;
}

base::StartResult ruleParity(const std::string& v, const Words& w, Settings& s) {
    if (v != "0" && v != "1" && v != "2") return bad("PARITY", v, choiceTail(w, " 0, 1 ", " 2", true));
    // The check above keeps the index within the three letters: "0" picks 'k', "1" picks 'u' and
    // "2" picks 'g'.
    s.parity = "kug"[v[0] - '0'];
    return std::nullopt;
}

base::StartResult ruleStopBits(const std::string& v, const Words& w, Settings& s) {
    if (v != "1" && v != "2") return bad("STOPBITS", v, choiceTail(w, " 1 ", " 2", true));
    s.stopBits = static_cast<std::uint8_t>(v[0] - '0');
    return std::nullopt;
}

base::StartResult ruleDataBits(const std::string& v, const Words& w, Settings& s) {
    if (v != "7" && v != "8") return bad("DATABITS", v, choiceTail(w, " 7", " 8", true));
    s.dataBits = static_cast<std::uint8_t>(v[0] - '0');
    return std::nullopt;
}

base::StartResult ruleHandshake(const std::string& v, const Words& w, Settings& s) {
    if (v != "0" && v != "1" && v != "2") return bad("HANDSHAKE", v, choiceTail(w, " 0, 1 ", " 2", true));
    // Same lookup as in ruleParity, with the index again held to 0..2: "1" picks 'S'.
    s.handshake = "KSH"[v[0] - '0'];
    return std::nullopt;
}

base::StartResult ruleSound(const std::string& v, const Words& w, Settings& s) {
    if (v != "0" && v != "1") return bad("SOUND", v, choiceTail(w, " 0", " 1", false));
    s.soundOn = v == "1";
    // The mark has to change together with the flag, which onOff would not do.
    s.soundGlyph = s.soundOn ? soundOnGlyph : soundOffGlyph;
    return std::nullopt;
}

base::StartResult ruleDxReject(const std::string& v, const Words& w, Settings& s) {
    // Flags are only cleared here, which is why they must come in true. Repeated letters do no
    // harm, several DXREJECT lines add up, and an empty value rejects no band. As a value is cut
    // to 10 characters, one line names ten bands at most.
    for (char c : v) {
        // Letters arrive in upper case from splitLine. A separator such as a comma is refused like
        // any other wrong character.
        if (c < 'A' || c > lastBandLetter)
            return base::FatalLine{prefix + std::string(1, c) + " " + w.invalid() + " " + w.forKey() + " DXREJECT (" +
                                   w.allowed() + " A " + w.between() + " " + std::string(1, lastBandLetter) + ")"};
        // 'A' clears element 1 and 'W' clears element 23.
        s.bandEnabled[static_cast<std::size_t>(c - 'A') + 1] = false;
    }
    return std::nullopt;
}

// Wrappers like this one give onOff the shape of a Rule by fixing the key and the flag. The key
// text serves only the fatal line, so it has to be kept equal to the one in `keyRules`.
base::StartResult ruleWwv(const std::string& v, const Words& w, Settings& s) { return onOff("WWV", v, w, s.wwvOn); }
base::StartResult ruleAnn(const std::string& v, const Words& w, Settings& s) { return onOff("ANN", v, w, s.annOn); }
base::StartResult ruleDisk(const std::string& v, const Words& w, Settings& s) { return onOff("DISK", v, w, s.diskOn); }
base::StartResult ruleMouse(const std::string& v, const Words& w, Settings& s) {
    return onOff("MOUSE", v, w, s.mouseOn);
}

base::StartResult ruleAlertSound(const std::string& v, const Words& w, Settings& s) {
    return onOff("ALERTSOUND", v, w, s.alertSoundAlways);
}

base::StartResult ruleSaver(const std::string& v, const Words& w, Settings& s) {
    auto n = wholeNumber(v);
    if (!n || *n < 0 || *n > 3600)
        return bad("SCRSAVER", v, " " + w.invalid() + " (" + w.allowed() + " 0" + w.between() + " 3600 [s])");
    s.saverDelay = static_cast<std::uint16_t>(*n);
    // 0 is a valid value and leaves the saver off; a delay from 1 to 3600 turns it on.
    s.saverOn = *n > 0;
    return std::nullopt;
}

base::StartResult degrees(const char* key, const std::string& v, const Words& w, double limit, double& radians) {
    auto n = base::decimalNumber(v);
    if (!n || *n < -limit || *n > limit) return bad(key, v, " " + w.invalid() + " !");
    radians = *n * std::numbers::pi / 180.0;
    return std::nullopt;
}

base::StartResult ruleLatitude(const std::string& v, const Words& w, Settings& s) {
    return degrees("MYLAT", v, w, 90, s.latitude);
}
base::StartResult ruleLongitude(const std::string& v, const Words& w, Settings& s) {
    return degrees("MYLONG", v, w, 180, s.longitude);
}

base::StartResult ruleTime(const std::string& v, const Words& w, Settings& s) {
    // Whole hours only: wholeNumber refuses the point in "5.5", while "+1" and "-12" pass.
    auto n = wholeNumber(v);
    if (!n || *n < -12 || *n > 12) return bad("MYTIME", v, " " + w.invalid() + " !");
    s.timeOffset = static_cast<std::int16_t>(*n);
    return std::nullopt;
}

struct KeyRule {
    std::string_view key;
    Rule rule;
};

// In the order the keys are compared.
constexpr std::array<KeyRule, 17> keyRules = {{
    {"PORT", rulePort},
    {"SPEED", ruleSpeed},
    {"PARITY", ruleParity},
    {"STOPBITS", ruleStopBits},
    {"DATABITS", ruleDataBits},
    {"HANDSHAKE", ruleHandshake},
    {"SOUND", ruleSound},
    {"DXREJECT", ruleDxReject},
    {"WWV", ruleWwv},
    {"ANN", ruleAnn},
    {"DISK", ruleDisk},
    {"MOUSE", ruleMouse},
    {"SCRSAVER", ruleSaver},
    {"MYLAT", ruleLatitude},
    {"MYLONG", ruleLongitude},
    {"MYTIME", ruleTime},
    {"ALERTSOUND", ruleAlertSound},
}};

// Colour keys by role, without their "T" (foreground) or "B" (background).
constexpr std::array<std::string_view, colourRoleCount> colourNames = {
    "COL", "COLUTI", "COLLNK", "COLSTA", "COLMON", "COLSHOW", "COLFILE", "COLSHW", "COLALERT"};

// Returns the fatal line, or nothing with `accepted` telling whether the key was known.
base::StartResult colourLine(const Line& line, const Words& w, Settings& s, bool& accepted) {
    // front() needs a key that is not empty, which applyLine makes sure of.
    bool text = line.key.front() == 'T';
    long long top = text ? 15 : 7;
    auto n = wholeNumber(line.value);
    // The number is checked before the name, so an unknown colour key with a wrong number is
    // reported for its number.
    if (!n || *n < 0 || *n > top)
        return base::FatalLine{prefix + line.key + "=" + line.value + " " + w.invalid() + " (" + w.allowed() + " 0 " +
                               w.between() + " " + std::to_string(top) + ")"};
    std::string_view name = std::string_view(line.key).substr(1);
    for (std::size_t k = 0; k < colourNames.size(); ++k) {
        if (colourNames[k] == name) {
            // Role k owns two neighbouring elements: TCOLLNK has k = 2 and sets element 5, BCOLLNK
            // sets element 6. Settings::pair reads them by ColourRole, so `colourNames` must keep
            // the order of that enumeration.
            s.colours[2 * k + (text ? 1 : 2)] = static_cast<std::uint8_t>(*n);
            accepted = true;
        }
    }
    return std::nullopt;
}

base::StartResult applyLine(const Line& line, const Words& w, Settings& s) {
    bool accepted = false;
    // The first letter alone decides, so a key in `keyRules` that began with "B" or "T" would
    // never be reached.
    if (!line.key.empty() && (line.key.front() == 'B' || line.key.front() == 'T')) {
        if (auto fatal = colourLine(line, w, s, accepted)) return fatal;
    } else {
        for (const KeyRule& rule : keyRules) {
            if (rule.key == line.key) {
                if (auto fatal = rule.rule(line.value, w, s)) return fatal;
                accepted = true;
                break;
            }
        }
    }
    if (!accepted) return base::FatalLine{prefix + w.unknownBefore() + " " + line.key + " " + w.unknownAfter()};
    return std::nullopt;
}

// A port cannot be set up without a speed and a word length; the file
// format leaves those keys optional, so their absence is reported here.
base::StartResult checkLineSettings(const Settings& s) {
    // ruleSpeed and ruleDataBits never store 0, so 0 means that the key did not occur, provided
    // the record came in with 0.
    if (s.speed == 0) return base::FatalLine{prefix + "SPEED is missing...program aborted"};
    if (s.dataBits == 0) return base::FatalLine{prefix + "DATABITS is missing...program aborted"};
    return std::nullopt;
}

}  // namespace

// Lines take effect one by one: a repeated key overwrites its earlier value, except that DXREJECT
// adds up, and after a fatal line `settings` keeps what the lines before it set.
base::StartResult readConfiguration(const std::string& folder, const MessageTable& messages, Settings& settings) {
    TextFile file = readTextFile(folder + "/MOLVEN.CFG", lineChars);
    if (file.status == TextFile::Status::notFound)
        return base::FatalLine{"*** Configuration file MOLVEN.CFG not found...program aborted"};
    if (file.status == TextFile::Status::openError)
        return base::FatalLine{
            withReason("*** Error opening the configuration file MOLVEN.CFG...program aborted", file)};

    const Words words{messages};
    for (const std::string& raw : file.lines) {
        // The "#" is looked for before splitLine removes blanks, so one behind a leading blank
        // starts no comment.
        if (raw.empty() || raw.front() == '#') continue;
        if (auto fatal = applyLine(splitLine(raw), words, settings)) return fatal;
    }
    return checkLineSettings(settings);
}

}  // namespace molven::config
