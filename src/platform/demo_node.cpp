/*
 * Plays the far end of a cluster session: made-up traffic and the answers to typed lines gather in
 * output_, which the caller drains with takeOutput. connect has to come first, because type and
 * advance do nothing before it. A call accepted at the login prompt fills user_, and that opens
 * both the command path and the timed traffic. From then on advance emits what is due by the
 * caller's clock, while type collects bytes and acts at each line end. Both paths feed
 * recentSpots_, so sh/dx mixes generated spots with the user's own. bye sets ended_, which
 * silences both until the next connect.
 */
#include "platform/demo_node.h"

#include "base/control_chars.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace molven::platform {

namespace {

// Where spots are found, in tenths of a kHz, with the share of spots of
// each (the HF bands busiest, as on a real node) and typical remarks.
struct Segment {
    // The range is half open: makeSpot adds random_(high - low) to the low end, so highTenths
    // itself is never drawn and must lie above lowTenths.
    std::uint32_t lowTenths;
    std::uint32_t highTenths;
    // Relative to the sum of all weights, which makeSpot adds up itself, so a row can change
    // without rebalancing the others.
    std::uint32_t weight;
    // Picks the remark list in makeSpot: cwRemarks when true, phoneRemarks when false.
    bool cw;
};
// The weights add up to 96, so the 140000 row with weight 14 gets about 15 percent of the
// generated spots.
constexpr std::array<Segment, 20> segments{{
    {18000, 18400, 2, true},      {18400, 20000, 1, false},    // 160 m
    {35000, 35600, 4, true},      {36000, 38000, 3, false},    // 80 m
    {70000, 70400, 8, true},      {70740, 70760, 4, false},    // 40 m (FT8 at 7074)
    {101000, 101500, 5, true},                                 // 30 m
    {140000, 140700, 14, true},   {140740, 140760, 6, false},  // 20 m
    {141500, 143500, 10, false},                               //
    {180680, 181100, 4, true},    {181100, 181680, 3, false},  // 17 m
    {210000, 210700, 8, true},    {212000, 214500, 6, false},  // 15 m
    {248900, 249300, 3, true},                                 // 12 m
    {280000, 280700, 5, true},    {283000, 290000, 4, false},  // 10 m
    {500000, 503000, 3, false},                                // 6 m
    {1440500, 1443500, 2, false},                              // 2 m
    {4321000, 4322000, 1, false},                              // 70 cm
}};
constexpr std::array<std::string_view, 14> cwRemarks{
    "CW",       "cw 599",          "up 1", "UP 2",    "tnx QSO",   "5NN TU", "loud", "CQ CQ", "weak but ok",
    "QSX up 5", "CW 24 dB 28 WPM", "",     "pse QRZ", "big pileup"};
constexpr std::array<std::string_view, 12> phoneRemarks{"SSB",     "FT8 -12 dB",   "FT8 +03dB",   "59 in EU", "up 5-10",
                                                        "tnx QSO", "listening up", "loud signal", "FT4",      "RTTY",
                                                        "",        "QSX 14.210"};
// These texts become a field of the PC12 frame, where "^" separates the fields, so none may
// contain that character. The same holds for the spot and WWV remarks above and below.
constexpr std::array<std::string_view, 10> announcements{"Contest this weekend, please keep the cluster clean",
                                                         "Good conditions to JA on 20m right now",
                                                         "New node software installed, report problems to sysop",
                                                         "DXpedition QSL cards are on the way",
                                                         "10m open to South America",
                                                         "Please use sh/dx before spotting",
                                                         "Local club meeting Thursday 19:30",
                                                         "Aurora alert, watch 6m",
                                                         "Beacon test on 50.080 tonight",
                                                         "Sporadic E on 6m towards southern Europe"};
constexpr std::array<std::string_view, 8> talks{
    "hi, are you QRV tonight?", "tnx for the spot",         "gm, did you work the DXpedition?",
    "73 and good DX",           "can you hear him on 40m?", "the pileup is huge",
    "qsl via bureau ok",        "see you in the contest"};
constexpr std::array<std::string_view, 6> wwvRemarks{"No Storms -> No Storms", "Minor -> No Storms",
                                                     "No Storms -> Minor",     "Quiet -> Quiet",
                                                     "Active -> Unsettled",    "Strong -> Minor"};
// Stands in for an empty call list and is the last resort of callSign. No entry is longer than 6
// characters, the smallest limit callSign is given; a longer one could push a spot line out of its
// columns.
constexpr std::array<std::string_view, 12> builtInCalls{"DL1ABC", "G4XYZ",  "JA1AAA", "K1AR",   "W6XX",  "VK2DEF",
                                                        "ZS6BK",  "PY2ABC", "UA9XYZ", "EA5GHI", "OH2AB", "LU1XY"};

std::string padRight(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// A negative count gives no blanks. Without the test the cast to size_t would turn it into a huge
// length.
std::string blanks(int count) { return count > 0 ? std::string(static_cast<std::size_t>(count), ' ') : ""; }

std::string lowerTrimmed(const std::string& text) {
    std::string out;
    for (char c : text) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Only blanks at the ends are removed, those between words stay. A text of blanks alone is
    // already empty here, so the search finds nothing and the result is empty.
    std::size_t start = out.find_first_not_of(' ');
    return start == std::string::npos ? "" : out.substr(start);
}

}  // namespace

// The day has no leading zero, so the 5th gives "5-Dec-2026", one character shorter than the 22nd;
// showWwv pads the date to 11 for that reason.
std::string clusterDate(const DateTime& time) {
    char text[24];
    // The std::string copy gives %s a terminated text and lives until snprintf has returned.
    std::snprintf(text, sizeof text, "%d-%s-%04d", time.day, std::string(base::monthName(time.month)).c_str(),
                  time.year);
    return text;
}

std::string clusterTime(const DateTime& time) {
    char text[8];
    // The remainders keep both numbers at two digits, so the result has five characters, as the
    // end of a spot line expects.
    std::snprintf(text, sizeof text, "%02d%02dZ", time.hour % 24, time.minute % 60);
    return text;
}

DemoNode::DemoNode(std::vector<std::string> calls, Random random)
    : calls_(std::move(calls)), random_(std::move(random)) {
    // pick asks random_ for a number below the list size, which has no answer for an empty list,
    // so calls_ must never be empty.
    if (calls_.empty()) calls_.assign(builtInCalls.begin(), builtInCalls.end());
}

std::vector<std::string> DemoNode::loadCalls(const std::string& path) {
    std::vector<std::string> calls;
    std::ifstream file(path);
    std::string line;
    // A file that did not open ends this loop at once; the empty result then makes the constructor
    // use its built-in calls.
    while (std::getline(file, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // The length is tested after the CR and trailing blanks are gone, so a call of 10
        // characters in a file with CR LF line ends is kept.
        if (line.empty() || line[0] == '#' || line.size() > 10) continue;
        // Only upper-case letters, digits and "/" pass. A line with a lower-case letter, a hyphen
        // or an inner blank is dropped whole, not repaired.
        bool plain = true;
        for (char c : line)
            plain = plain && (std::isupper(static_cast<unsigned char>(c)) ||
                              std::isdigit(static_cast<unsigned char>(c)) || c == '/');
        if (plain) calls.push_back(line);
    }
    return calls;
}

// Resets the login, the half-typed line, the beeps and the burst. The recent spots and WWV reports
// stay, so sh/dx in a new session can still list those of the one before.
void DemoNode::connect(std::uint64_t nowMs) {
    user_.clear();
    typed_.clear();
    ended_ = false;
    started_ = true;
    beep_ = true;
    // The first item falls due 1.5 seconds from now, but advance holds it back until the login is
    // done.
    nextEventMs_ = nowMs + 1500;
    burstLeft_ = 0;
    send("\r\nWelcome to the MOLVEN demo node " + std::string(nodeCall) + "\r\n\r\nlogin: ");
}

std::string DemoNode::takeOutput() {
    std::string out = std::move(output_);
    // A moved-from string has no guaranteed content, so it is cleared before the next send appends
    // to it.
    output_.clear();
    return out;
}

std::string DemoNode::pick(const std::vector<std::string>& list) {
    return list[random_(static_cast<std::uint32_t>(list.size()))];
}

std::string DemoNode::pick(std::initializer_list<std::string_view> list) {
    return std::string(list.begin()[random_(static_cast<std::uint32_t>(list.size()))]);
}

std::string DemoNode::callSign(std::size_t maxLength) {
    // Draws again until a call fits. The limit of 20 tries keeps a list holding only longer calls
    // from looping forever; after that a built-in call is used, which fits every limit passed in
    // this code.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string call = pick(calls_);
        if (call.size() <= maxLength) return call;
    }
    return std::string(builtInCalls[random_(builtInCalls.size())]);
}

DemoNode::Spot DemoNode::makeSpot(const DateTime& utc) {
    std::uint32_t total = 0;
    for (const Segment& s : segments) total += s.weight;
    // Weighted choice: the roll is reduced by each row's weight until it falls inside one. A roll
    // of 5 passes the weights 2 and 1, leaving 2, which is below 4, so the 35000 row is taken.
    std::uint32_t roll = random_(total);
    const Segment* segment = &segments[0];
    for (const Segment& s : segments) {
        if (roll < s.weight) {
            segment = &s;
            break;
        }
        roll -= s.weight;
    }
    std::uint32_t tenths = segment->lowTenths + random_(segment->highTenths - segment->lowTenths);
    Spot spot;
    char frequency[16];
    // Whole-number tenths avoid rounding: 140253 becomes "14025.3".
    std::snprintf(frequency, sizeof frequency, "%u.%u", tenths / 10, tenths % 10);
    spot.frequency = frequency;
    spot.dx = callSign(12);
    // Spotter calls of up to 8 characters keep the frequency in its columns.
    spot.spotter = callSign(random_(4) == 0 ? 6 : 8);
    // A suffix adds two characters, "-1" to "-9", so it goes only on calls of up to 6 and the
    // limit of 8 still holds.
    if (random_(6) == 0 && spot.spotter.size() <= 6) spot.spotter += "-" + std::to_string(1 + random_(9));
    spot.comment = segment->cw ? std::string(cwRemarks[random_(cwRemarks.size())])
                               : std::string(phoneRemarks[random_(phoneRemarks.size())]);
    spot.time = utc;
    return spot;
}

// Shared by generated spots and those of the user. Its layout counts on a spotter and frequency of
// together at most 17 characters, and a DX call of at most 12.
std::string DemoNode::dxLine(const Spot& spot) const {
    // The frequency ends in column 24, the DX call fills columns 27-38,
    // the remark 40-70 and the time starts in column 71.
    int fill = 17 - static_cast<int>(spot.spotter.size()) - static_cast<int>(spot.frequency.size());
    // "DX de " and the colon take 7 columns and the 17 above make 24. With G4XYZ and 14025.3 the
    // fill is 17 - 5 - 7 = 5. The remark is cut to 30 but padded to 31, so a blank always precedes
    // the time.
    return "DX de " + spot.spotter + ":" + blanks(fill) + spot.frequency + "  " + padRight(spot.dx, 12) + " " +
           padRight(spot.comment.substr(0, 30), 31) + clusterTime(spot.time) + bells();
}

std::string DemoNode::frameEnd(bool relayed) {
    // A frame this node makes ends with its hop count; a relayed one "^~".
    std::string count = "H" + std::to_string(relayed ? 90 + random_(9) : 99);
    return relayed ? count + "^~\r\n" : count + "^\r\n";
}

// Stops after the origin node's field; the caller adds frameEnd with the same relayed value, so
// that origin and hop count agree.
std::string DemoNode::spotFrame(const Spot& spot, bool relayed) const {
    std::string text = "PC11^" + spot.frequency + "^" + spot.dx + "^" + clusterDate(spot.time) + "^" +
                       clusterTime(spot.time) + "^" + spot.comment + "^" + spot.spotter + "^" +
                       (relayed ? "GB7RLY" : std::string(nodeCall)) + "^";
    return text;
}

DemoNode::Wwv DemoNode::makeWwv(const DateTime& utc) {
    Wwv wwv;
    wwv.sfi = 65 + static_cast<int>(random_(160));
    wwv.a = static_cast<int>(random_(30));
    wwv.k = static_cast<int>(random_(6));
    wwv.remark = std::string(wwvRemarks[random_(wwvRemarks.size())]);
    wwv.call = pick({"W0MU", "VE7CC", "DK0WCY", "K1TTT", "W1AW"});
    wwv.time = utc;
    // Rounds down to a three-hour step, so a report made at 14 UTC carries hour 12. Only the hour
    // changes, the minutes stay as they were.
    wwv.time.hour = static_cast<std::uint16_t>(utc.hour - utc.hour % 3);
    return wwv;
}

std::string DemoNode::wwvLine(const Wwv& wwv, bool bellFirst) const {
    char hour[4];
    std::snprintf(hour, sizeof hour, "%02d", wwv.time.hour % 24);
    // The leading bell also obeys unset/beep: bellFirst alone does not ring.
    return std::string(bellFirst && beep_ ? "\a" : "") + "WWV de " + wwv.call + " <" + hour +
           ">:   SFI=" + std::to_string(wwv.sfi) + ", A=" + std::to_string(wwv.a) + ", K=" + std::to_string(wwv.k) +
           ", " + wwv.remark + bells();
}

std::string DemoNode::wwvFrame(const Wwv& wwv, bool relayed) const {
    // The hour goes out without a leading zero here, "3" where wwvLine writes "03".
    return "PC23^" + clusterDate(wwv.time) + "^" + std::to_string(wwv.time.hour % 24) + "^" + std::to_string(wwv.sfi) +
           "^" + std::to_string(wwv.a) + "^" + std::to_string(wwv.k) + "^" + wwv.remark + "^" + wwv.call + "^" +
           (relayed ? "GB7RLY" : std::string(nodeCall)) + "^";
}

void DemoNode::remember(const Spot& spot) {
    recentSpots_.push_front(spot);
    // 100 is also the largest count that countOr lets through, so a full list can answer the
    // longest sh/dx.
    if (recentSpots_.size() > 100) recentSpots_.pop_back();
}

// One roll from 0 to 99 chooses the kind. Each bound is the running total of the shares: 50
// percent spot lines, then 14 percent PC11 frames (50 to 63), 4 percent WWV lines, and so on;
// changing one share means moving the bounds after it.
void DemoNode::emitTraffic(const DateTime& utc) {
    std::uint32_t roll = random_(100);
    if (roll < 50) {
        Spot spot = makeSpot(utc);
        remember(spot);
        send(dxLine(spot));
    } else if (roll < 64) {
        Spot spot = makeSpot(utc);
        remember(spot);
        bool relayed = random_(5) != 0;
        send(spotFrame(spot, relayed) + frameEnd(relayed));
    } else if (roll < 68) {
        Wwv wwv = makeWwv(utc);
        recentWwv_.push_front(wwv);
        if (recentWwv_.size() > 20) recentWwv_.pop_back();
        send(wwvLine(wwv, random_(2) == 0));
    } else if (roll < 71) {
        bool relayed = random_(4) != 0;
        // This report is not put in recentWwv_, so sh/wwv lists only reports that went out as "WWV
        // de " lines.
        send(wwvFrame(makeWwv(utc), relayed) + frameEnd(relayed));
    } else if (roll < 78) {
        std::string caller = callSign(10);
        std::string text(announcements[random_(announcements.size())]);
        if (random_(2) == 0) {
            send("To ALL de " + caller + " <" + clusterTime(utc) + "> : " + text + bells());
        } else {
            send("To ALL de " + caller + ": " + text + bells());
        }
    } else if (roll < 81) {
        send("To LOCAL de " + callSign(10) + ": " + std::string(announcements[random_(announcements.size())]) +
             bells());
    } else if (roll < 88) {
        bool sysop = random_(5) == 0;
        bool relayed = random_(4) != 0;
        send("PC12^" + callSign(10) + "^*^" + std::string(announcements[random_(announcements.size())]) + "^" +
             (sysop ? "*" : " ") + "^" + (relayed ? "GB7RLY" : std::string(nodeCall)) + "^0^" + frameEnd(relayed));
    } else if (roll < 95) {
        // Addressed to the logged-in user; user_ is filled here because advance makes no traffic
        // before the login.
        send(user_ + " de " + callSign(10) + ": " + std::string(talks[random_(talks.size())]) + "\r\n");
    } else {
        // Node chatter that carries nothing for the monitor.
        send("PC51^" + callSign(10) + "^" + std::string(nodeCall) + "^1^\r\n");
    }
}

void DemoNode::advance(std::uint64_t nowMs, const DateTime& utc) {
    if (!started_ || !loggedIn() || ended_) return;
    int made = 0;
    // Works off all that has fallen due since the last call, at most 40 items, so a long gap
    // cannot produce an endless run. Items made in one call share the same utc.
    while (nextEventMs_ <= nowMs && made < 40) {
        emitTraffic(utc);
        ++made;
        // Inside a burst the gaps are 40 to 289 ms, otherwise 400 to 4399 ms. About 8 in 100 items
        // outside a burst start one, and 4 to 15 more items then follow at the short pace.
        if (burstLeft_ > 0) {
            --burstLeft_;
            nextEventMs_ += 40 + random_(250);
        } else if (random_(100) < 8) {
            burstLeft_ = 4 + static_cast<int>(random_(12));  // a contest station or a DXpedition pile-up
            nextEventMs_ += 40 + random_(250);
        } else {
            nextEventMs_ += 400 + random_(4000);
        }
    }
    // Held back (RTS off) or asleep: go on from now rather than flood.
    if (nextEventMs_ < nowMs) nextEventMs_ = nowMs + 200;
}

std::optional<std::uint64_t> DemoNode::nextEventMs() const {
    // The same condition as in advance, so a caller that sleeps until this time is not woken for
    // traffic that advance would refuse to make.
    if (!started_ || !loggedIn() || ended_) return std::nullopt;
    return nextEventMs_;
}

void DemoNode::prompt(const DateTime& utc) {
    send(user_ + " de " + std::string(nodeCall) + " " + clusterDate(utc) + " " + clusterTime(utc) + " demo >\r\n");
}

void DemoNode::type(std::uint8_t byte, const DateTime& utc) {
    if (!started_ || ended_) return;
    if (byte == base::ascii::CR || byte == base::ascii::LF) {
        // Without this the LF would count as a second, empty line and bring an extra prompt or
        // login question. An LF after typed text does end the line.
        if (byte == base::ascii::LF && typed_.empty()) return;  // the LF of a CR LF
        // The line is taken out of typed_ before it is acted on, so the next byte starts a fresh
        // one.
        std::string line = std::move(typed_);
        typed_.clear();
        if (loggedIn()) {
            runCommand(line, utc);
        } else {
            logIn(line, utc);
        }
        return;
    }
    if (byte == base::ascii::BS || byte == base::ascii::DEL) {
        if (!typed_.empty()) typed_.pop_back();
        return;
    }
    // Past 200 characters further bytes are dropped, but the line can still be ended or shortened,
    // as those keys are handled above.
    if (byte < 32 || typed_.size() >= 200) return;  // Ctrl-C and other controls
    typed_.push_back(static_cast<char>(byte));
}

void DemoNode::logIn(const std::string& line, const DateTime& utc) {
    std::string call;
    for (char c : line) {
        // Other characters are skipped rather than refused: " g4xyz " logs in as G4XYZ. The length
        // is judged on what remains.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-') {
            call.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    if (call.size() < 3 || call.size() > 12) {
        send("\r\nlogin: ");
        return;
    }
    // From here loggedIn() is true, so the next line goes to runCommand and advance may send
    // traffic.
    user_ = call;
    send("Hello " + user_ + ", this is " + std::string(nodeCall) + ", the MOLVEN demo node.\r\n");
    send("Cluster: 312 nodes, 4127 local / 23516 total users  Uptime 41 12:07\r\n");
    prompt(utc);
}

void DemoNode::showDx(int count) {
    int shown = 0;
    for (const Spot& spot : recentSpots_) {
        // The list is newest first, so this shows the latest ones. The counter moves even when the
        // loop breaks, so it stays 0 only for an empty list, which the message below relies on.
        if (shown++ >= count) break;
        char line[160];
        std::snprintf(line, sizeof line, "%9s  %-12s %s %s %-30s <%s>\r\n", spot.frequency.c_str(), spot.dx.c_str(),
                      clusterDate(spot.time).c_str(), clusterTime(spot.time).c_str(), spot.comment.c_str(),
                      spot.spotter.c_str());
        send(line);
    }
    if (shown == 0) send("No spots yet\r\n");
}

void DemoNode::showWwv(int count) {
    send("Date        Hour   SFI   A   K Forecast                               Logger\r\n");
    int shown = 0;
    for (const Wwv& wwv : recentWwv_) {
        if (shown++ >= count) break;
        char line[160];
        std::snprintf(line, sizeof line, "%-11s   %02d %5d %3d %3d %-38s <%s>\r\n", clusterDate(wwv.time).c_str(),
                      wwv.time.hour, wwv.sfi, wwv.a, wwv.k, wwv.remark.c_str(), wwv.call.c_str());
        send(line);
    }
}

namespace {

// The count after a show command (1 to 100), or `fallback` when there is
// none or it is not a number.
int countOr(const std::string& rest, int fallback) {
    int n = 0;
    for (char c : rest) {
        // Testing n before each further digit keeps it at 1009 or less, so a long run of digits
        // cannot overflow. "500" ends as 100 through the min, while "12345" stops at 1234 and
        // gives the fallback, as "0" does.
        if (!std::isdigit(static_cast<unsigned char>(c)) || n > 100) return fallback;
        n = n * 10 + (c - '0');
    }
    return n > 0 ? std::min(n, 100) : fallback;
}

}  // namespace

// dx FREQUENCY CALL [REMARK], as a user spots.
void DemoNode::spotFromUser(const std::string& rest, const DateTime& utc) {
    std::string frequency = rest.substr(0, rest.find(' '));
    // When the frequency is the whole input there is nothing to cut off; dxCall then stays empty
    // and the usage line is sent.
    std::string after = frequency.size() < rest.size() ? lowerTrimmed(rest.substr(frequency.size())) : "";
    std::string dxCall = after.substr(0, after.find(' '));
    std::string remark = dxCall.size() < after.size() ? lowerTrimmed(after.substr(dxCall.size())) : "";
    bool good = !frequency.empty() && frequency.size() <= 9 &&
                frequency.find_first_not_of("0123456789.") == std::string::npos && !dxCall.empty();
    if (!good) {
        send("Usage: dx FREQUENCY CALL remark\r\n");
        return;
    }
    // runCommand has put the whole line in lower case, so the call is raised again here; the
    // remark stays in lower case.
    for (char& c : dxCall) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The cuts keep the columns of dxLine: a frequency of up to 9 and a spotter of up to 8 make 17
    // at most, so the fill never falls below 0. A login call may have 12 characters, hence the cut
    // of user_.
    Spot spot{frequency, dxCall.substr(0, 12), remark.substr(0, 30), user_.substr(0, 8), utc};
    remember(spot);
    send(dxLine(spot));
}

void DemoNode::runCommand(const std::string& typed, const DateTime& utc) {
    // Lower case makes the commands match however they are typed; "SH/DX 20" splits into the word
    // "sh/dx" and the rest "20".
    std::string line = lowerTrimmed(typed);
    std::string word = line.substr(0, line.find(' '));
    std::string rest = line.size() > word.size() ? lowerTrimmed(line.substr(word.size())) : "";
    if (line.empty()) {
        // nothing typed: the prompt again
    } else if (word == "sh/dx" || word == "show/dx") {
        showDx(countOr(rest, 10));
    } else if (word == "sh/wwv" || word == "show/wwv") {
        showWwv(countOr(rest, 5));
    } else if (word == "set/beep" || word == "unset/beep") {
        beep_ = word == "set/beep";
        send(beep_ ? "Beeps are now on\r\n" : "Beeps are now off\r\n");
    } else if (word == "dx") {
        spotFromUser(rest, utc);
    } else if (word == "help" || word == "?" || word == "h") {
        send("Commands: sh/dx [n]  sh/wwv [n]  dx FREQ CALL remark  set/beep  unset/beep  bye\r\n");
    } else if (word == "bye" || word == "quit" || word == "b" || word == "q") {
        send("73 de " + std::string(nodeCall) + ", thank you for using the demo node\r\n");
        ended_ = true;
        // Leaves without the prompt that ends the other answers. The farewell is already in
        // output_ and can still be taken after the session has ended.
        return;
    } else {
        send("Sorry, command not known: " + word + " (try help)\r\n");
    }
    prompt(utc);
}

}  // namespace molven::platform
