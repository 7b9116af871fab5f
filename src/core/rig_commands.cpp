// The rig on the main screen: what tunes it, what is sent from it, and how
// its answers reach the operator.
//
// Keys and clicks (only with a rig; outside terminal mode):
//   Alt-T                 tunes the newest spot of the spot window
//   a left click on a spot line of the spot window tunes that spot
//   in the scroll-back    Enter or a left click on a row: that line
//   in the log browser    Alt-T: the highlighted record
//   in SHOW/DX            a left click on a result row
//   Alt-S                 the box that sends the operator's own spot
// None of them is a key or a click the screens had before: the main
// screen's keys are Alt-P, Alt-G, Alt-X, Alt-M, F1 to F10, Home, Up and
// PgUp, its clicks are on rows 1 and 25; the scroll-back's keys are Esc,
// Home, End, Up, Down, PgUp, PgDn, its clicks on row 25; the browser's are
// Esc, F2 to F5 and the moving keys (a click on a row only highlights it);
// SHOW/DX takes Enter, Esc and clicks on row 25.
//
// The rig answers later, on its own thread; the main loop takes its
// results at the end of each pass. A tune shows on the status line's
// columns 15 to 55 for a few seconds ("Rig 14025.0 kHz CW"); a rig that
// could not be opened at start gives one line in the spot window, in the
// manner of a link's change of state.
#include "core/molven.h"
#include "platform/key_codes.h"
#include "ui/spot_box.h"

#include <utility>

namespace molven::core {

namespace {

namespace scan = platform::scan;
using ui::Reaction;

// How long a rig notice stays, in hundredths of a second.
constexpr std::uint32_t noticeHundredths = 500;
constexpr std::uint32_t hundredthsPerDay = 24U * 60U * 60U * 100U;

std::uint32_t hundredthsOfDay(const base::DateTime& t) {
    return ((t.hour * 60U + t.minute) * 60U + t.second) * 100U + t.hundredths;
}

using config::Message;

// "Rig 14025.0 kHz"
std::string noticeHead(const config::MessageTable& m, std::int64_t hertz) {
    return m.entry(Message::rigNotice) + " " + rig::kilohertzText(hertz) + " kHz";
}

// "Rig 14025.0 kHz CW, split 14027.0"
std::string tunedText(const config::MessageTable& m, const rig::RigResult& result, bool& noSplitTold) {
    std::string text = noticeHead(m, result.tune.hertz);
    if (!result.mode.empty()) text += " " + result.mode;
    if (result.modeRefused) text += ", " + m.entry(Message::rigModeRefused);
    if (result.splitSet && result.tune.splitHertz) {
        text += ", " + m.entry(Message::rigSplit) + " " + rig::kilohertzText(*result.tune.splitHertz);
    }
    if (result.splitUnsupported && !noSplitTold) {
        text += ", " + m.entry(Message::rigNoSplit);
        noSplitTold = true;
    }
    return text;
}

// "Rig 14025.0 kHz: rig not reached"
std::string failedText(const config::MessageTable& m, const rig::RigResult& result) {
    const Message why = result.failure == rig::RigResult::Failure::refusedFrequency ? Message::rigRefusedFrequency
                                                                                    : Message::rigNotReached;
    return noticeHead(m, result.tune.hertz) + ": " + m.entry(why);
}

}  // namespace

void Molven::attachRig(rig::RigControl& rig, rig::ModeSetting modes) {
    rig_ = &rig;
    rigModes_ = modes;
    spotWindow_.setSpotPicker([this](std::string_view line) { tuneToSpot(rig::spotLineFields(line)); });
    logBrowser_.setRecordPicker([this](std::string_view text) { tuneToSpot(rig::spotRecordFields(text)); });
    spotSearch_.setRecordPicker([this](std::string_view text) { tuneToSpot(rig::spotRecordFields(text)); });
}

std::optional<Reaction> Molven::handleRigKey(std::uint8_t scanCode) {
    if (scanCode == scan::altT) {
        tuneNewestSpot();
        return Reaction::handled;
    }
    if (scanCode == scan::altS) {
        sendOwnSpot();
        return Reaction::handled;
    }
    return std::nullopt;
}

// A left click on a row of the spot window that shows a line.
std::optional<Reaction> Molven::handleRigClick(int row) {
    const int line = spotWindow_.lineAtRow(row);
    if (line == 0) return std::nullopt;
    const std::string text = spotList_.lineText(line);
    tuneToSpot(rig::spotLineFields(text));
    return Reaction::handled;
}

// A line that is no spot (a WWV report, a link's line), or a spot whose
// frequency cannot be read, tunes nothing.
void Molven::tuneToSpot(const std::optional<rig::SpotFields>& spot) {
    if (!spot) return;
    if (auto tune = rig::tuneOfSpot(*spot, rigModes_)) rig_->requestTune(*tune);
}

void Molven::tuneNewestSpot() {
    for (int line = spotList_.spotLineCount(); line >= 1; --line) {
        const std::string text = spotList_.lineText(line);
        const auto spot = rig::spotLineFields(text);
        if (spot && rig::tuneOfSpot(*spot, rigModes_)) {
            tuneToSpot(spot);
            return;
        }
    }
}

void Molven::sendOwnSpot() {
    frequencyForBox_.reset();
    boxWaitsForFrequency_ = true;
    rig_->requestFrequency();
    const ui::SpotBoxParts parts{
        .takeFrequency =
            [this] {
                takeRigResults();
                return std::exchange(frequencyForBox_, std::nullopt);
            },
        .send = [this](std::string_view line) { return sendLineToNode(line); },
    };
    ui::runSpotBox(screen_, platform_, messages_, parts);
    boxWaitsForFrequency_ = false;
}

// As terminal mode sends a typed line on the link: its characters, then CR.
bool Molven::sendLineToNode(std::string_view line) {
    if (!serial_.carrierPresent()) return false;
    for (char c : line) serial_.sendByte(static_cast<std::uint8_t>(c));
    serial_.sendByte(base::ascii::CR);
    return true;
}

bool Molven::takeRigResults() {
    bool any = false;
    while (auto result = rig_->takeResult()) {
        any = true;
        showRigResult(*result);
    }
    return any;
}

void Molven::showRigResult(const rig::RigResult& result) {
    using Kind = rig::RigResult::Kind;
    switch (result.kind) {
    case Kind::opened: break;
    case Kind::notReached: {
        const std::string line = messages_.entry(Message::rigWord) + " " + rig_->name() + " " +
                                 messages_.entry(Message::linkNotReached) + ": " + result.reason;
        spotList_.appendSpotLine(line, config::ColourRole::titleStatus);
        if (terminal_.isOn()) {
            terminal_.showOwnLine(terminalParts_, line);
        } else {
            spotWindow_.redrawSpotWindow();
        }
        break;
    }
    case Kind::tuned: showRigNotice(tunedText(messages_, result, noSplitTold_)); break;
    case Kind::tuneFailed: showRigNotice(failedText(messages_, result)); break;
    case Kind::frequency:
        if (boxWaitsForFrequency_) frequencyForBox_ = rig::kilohertzText(result.hertz);
        break;
    case Kind::frequencyFailed:
        if (boxWaitsForFrequency_) frequencyForBox_ = "";
        break;
    }
}

void Molven::showRigNotice(const std::string& text) {
    statusLine_.setNotice(text);
    statusLine_.drawStatusLine(ui::StatusMode::normal);
    rigNoticeSince_ = hundredthsOfDay(platform_.now());
    platform_.wakeWithin(noticeHundredths * 10);
}

void Molven::expireRigNotice() {
    if (!rigNoticeSince_) return;
    const std::uint32_t now = hundredthsOfDay(platform_.now());
    const std::uint32_t shown = (now + hundredthsPerDay - *rigNoticeSince_) % hundredthsPerDay;
    if (shown < noticeHundredths) return;
    rigNoticeSince_.reset();
    statusLine_.setNotice("");
    statusLine_.drawStatusLine(ui::StatusMode::normal);
}

}  // namespace molven::core
