// Any bytes as MOLVEN.CFG, read with the shipped MESSAGES.TXT loaded first.
//
// Whatever the file holds, every setting the reader filled stays within the
// bounds the program relies on (each value is checked before it is set, so
// this holds after a fatal line too); an accepted file has the speed and
// word length the port needs; a refused one gives one line that starts
// with "*** " and is no longer than its pieces allow. A file without CRs
// reads the same with its line ends written as CR LF or as CR CR LF.
#include "fuzz_support.h"
#include "support/data_files.h"

#include "config/configuration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>

namespace {

using molven::config::MessageTable;
using molven::config::Settings;
using molven::fuzz::check;
using molven::fuzz::withCrLf;

struct Read {
    molven::base::StartResult fatal;
    Settings settings;
};

const molven::testing::TempFolder& folder() {
    static const molven::testing::TempFolder shared;
    return shared;
}

const MessageTable& shippedMessages() {
    static const MessageTable table = [] {
        folder().write("MESSAGES.TXT", molven::testing::shippedFile("MESSAGES.TXT"));
        MessageTable loaded;
        check(!molven::config::loadMessageTable(folder().path(), loaded));
        return loaded;
    }();
    return table;
}

Read readAs(std::string_view content) {
    folder().write("MOLVEN.CFG", content);
    Read result;
    result.settings.bandEnabled.fill(true);
    result.fatal = molven::config::readConfiguration(folder().path(), shippedMessages(), result.settings);
    return result;
}

bool oneOf(int value, std::initializer_list<int> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// The serial line's settings: 0 until set, else one of the allowed values.
void checkLineSettings(const Settings& s) {
    check(s.port <= 4);
    check(oneOf(s.speed, {0, 110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400}));
    check(oneOf(s.dataBits, {0, 7, 8}));
    check(oneOf(s.parity, {0, 'k', 'u', 'g'}));
    check(s.stopBits <= 2);
    check(oneOf(s.handshake, {0, 'K', 'S', 'H'}));
}

void checkOtherSettings(const Settings& s) {
    check(s.soundGlyph == 0 ? !s.soundOn : s.soundGlyph == (s.soundOn ? 0x0E : 'O'));
    check(s.bandEnabled[0]);
    check(s.saverDelay <= 3600 && s.saverOn == (s.saverDelay > 0));
    check(std::isfinite(s.latitude) && std::abs(s.latitude) <= std::numbers::pi / 2);
    check(std::isfinite(s.longitude) && std::abs(s.longitude) <= std::numbers::pi);
    check(s.timeOffset >= -12 && s.timeOffset <= 12);
    // Text colours (odd places) 0 to 15, backgrounds (even places) 0 to 7.
    check(s.colours[0] == 0);
    for (std::size_t i = 1; i < s.colours.size(); ++i) check(s.colours[i] <= (i % 2 == 1 ? 15 : 7));
}

// The longest refusal: the prefix, a key and a value of 10 characters
// each, the message words it is built from and the fixed text around them.
std::size_t longestFatalLine(const MessageTable& m) {
    std::size_t words = 0;
    using molven::config::Message;
    for (Message n : {Message::rangeWord, Message::orWord, Message::forWord, Message::unknownKeyBefore,
                      Message::unknownKeyAfter, Message::notValid, Message::allowedLabel}) {
        words += m.entry(n).size();
    }
    return std::string_view("*** MOLVEN.CFG : ").size() + 2 * 10 + words + 40;
}

void checkFatalLine(const std::string& text) {
    check(text.starts_with("*** "));
    check(text.find('\n') == std::string::npos);
    check(text.size() <= longestFatalLine(shippedMessages()));
}

bool sameSettings(const Settings& a, const Settings& b) {
    return a.port == b.port && a.speed == b.speed && a.dataBits == b.dataBits && a.parity == b.parity &&
           a.stopBits == b.stopBits && a.handshake == b.handshake && a.soundOn == b.soundOn &&
           a.soundGlyph == b.soundGlyph && a.bandEnabled == b.bandEnabled && a.wwvOn == b.wwvOn && a.annOn == b.annOn &&
           a.diskOn == b.diskOn && a.mouseOn == b.mouseOn && a.saverDelay == b.saverDelay && a.saverOn == b.saverOn &&
           a.latitude == b.latitude && a.longitude == b.longitude && a.timeOffset == b.timeOffset &&
           a.colours == b.colours;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const Read read = readAs(content);
    checkLineSettings(read.settings);
    checkOtherSettings(read.settings);
    if (read.fatal) {
        checkFatalLine(read.fatal->text);
    } else {
        check(read.settings.speed != 0 && read.settings.dataBits != 0);
    }
    if (content.find('\r') == std::string_view::npos && content.find('\n') != std::string_view::npos) {
        const Read crLf = readAs(withCrLf(content));
        check(crLf.fatal == read.fatal && sameSettings(crLf.settings, read.settings));
        const Read doubled = readAs(withCrLf(withCrLf(content)));
        check(doubled.fatal == read.fatal && sameSettings(doubled.settings, read.settings));
    }
    return 0;
}
