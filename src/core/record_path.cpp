#include "core/record_path.h"

#include "decode/line_assembler.h"
#include "decode/line_cleanup.h"

namespace molven::core {

using base::RecordKind;

namespace {

constexpr std::uint16_t bellHertz = 1200;
constexpr std::uint16_t bellMilliseconds = 700;
// Talk rings short and higher, so that it is told from a record's bell.
constexpr std::uint16_t talkHertz = 1500;
constexpr std::uint16_t talkMilliseconds = 100;
// An alert rings two tones, high then low, told from the bell and from talk.
constexpr std::uint16_t alertHighHertz = 1760;
constexpr std::uint16_t alertLowHertz = 880;
constexpr std::uint16_t alertToneMilliseconds = 150;

bool isSpot(RecordKind kind) { return kind == RecordKind::DxLine || kind == RecordKind::DxFrame; }

}  // namespace

void RecordPath::dispatchRecord(base::RecordKind kind, std::string& currentRecord, const decode::FrameRecord& frame) {
    base::RecentRecords& history = kind == RecordKind::WcyLine ? recentWcyReports_ : recentRecords_;
    // The filters, on the record in its 80-character display form.
    decode::fitRecord(currentRecord);
    const std::uint64_t hash = base::textHash(currentRecord);
    isDuplicate(history, currentRecord, hash);
    if (!recordIsNew_) return;
    int band = 0;
    switch (kind) {
    case RecordKind::DxLine: band = decode::bandNumberOfLine(currentRecord); break;
    case RecordKind::DxFrame: band = decode::bandNumberOfFrameSpot(frame.frequency.view()); break;
    default: break;
    }
    bandAccepted_ = !isSpot(kind) || decode::bandEnabled(band, m_.settings);
    if (!bandAccepted_) return;
    ++acceptedCount_;
    const bool alerts = spotAlerts(kind, currentRecord, band);
    // Shown: a new spot-list line, drawn unless terminal mode covers the
    // window. The bell and the printer hold the loop while the screen is
    // shown, so with either on the new line is drawn before them.
    if (alerts) {
        m_.spotList.appendSpotLine(currentRecord, config::ColourRole::alert);
        raiseAlert(watch::spotFieldsOfLine(currentRecord, band));
    } else {
        m_.spotList.appendSpotLine(currentRecord, kind);
    }
    if (!m_.terminal.isOn()) windowBehind_ = true;
    const bool alertSounds = alerts && (m_.settings.soundOn || m_.settings.alertSoundAlways);
    if (m_.settings.soundOn || alertSounds || m_.toggles.printerOn()) drawNewLines();
    // processAcceptedRecord: the bell holds the loop for its length; the
    // link's bytes wait in the ring buffer meanwhile. An alert rings its
    // own two tones in the bell's place.
    if (alertSounds) {
        m_.platform.tone(alertHighHertz, alertToneMilliseconds);
        m_.platform.tone(alertLowHertz, alertToneMilliseconds);
    } else if (m_.settings.soundOn) {
        m_.platform.tone(bellHertz, bellMilliseconds);
    }
    // The logs choose by kind (WCY reports and announcements go to none).
    if (m_.settings.diskOn) m_.logging.logAcceptedRecord(kind, currentRecord, frame.logRecord);
    // Only records that passed both filters enter the history, logged or not.
    history.push(currentRecord, hash);
    // A printer that fails in the line switches printing off and is told.
    if (m_.toggles.printerOn()) {
        m_.toggles.printerStatusTest();
        m_.toggles.printLine(currentRecord);
    }
}

bool RecordPath::spotAlerts(RecordKind kind, const std::string& currentRecord, int band) const {
    if (!isSpot(kind) || !m_.alerts.active() || !m_.alerts.mayAlert(currentRecord)) return false;
    return m_.alerts.alertFor(watch::spotFieldsForMatching(currentRecord, band)) != watch::AlertReason::none;
}

void RecordPath::raiseAlert(const watch::SpotFields& fields) {
    ++alertCount_;
    ++unseenAlerts_;
    m_.statusLine.setUnseenAlerts(unseenAlerts_);
    countBehind_ = true;
    if (!m_.platform.alertCommandGiven()) return;
    m_.platform.startAlertCommand({std::string(fields.frequency), std::string(fields.call), std::string(fields.spotter),
                                   std::string(fields.time), std::string(fields.remark),
                                   m_.alerts.countryOf(fields.call)});
}

void RecordPath::clearUnseenAlerts() {
    unseenAlerts_ = 0;
    m_.statusLine.setUnseenAlerts(0);
    countBehind_ = false;
    if (!m_.terminal.isOn()) m_.statusLine.drawAlertCount();
}

// The window first: its redraw wakes a blanked screen, whose image would
// otherwise cover the count again.
void RecordPath::drawNewLines() {
    if (windowBehind_) {
        windowBehind_ = false;
        m_.spotWindow.redrawSpotWindow();
    }
    if (countBehind_ && !m_.terminal.isOn()) {
        countBehind_ = false;
        m_.statusLine.drawAlertCount();
    }
}

void RecordPath::showTalk(std::string_view line) {
    ++talkCount_;
    m_.spotList.appendSpotLine(line, config::ColourRole::titleStatus);
    if (!m_.terminal.isOn()) windowBehind_ = true;
    if (!m_.settings.soundOn) return;
    // Seen when it is heard, as a record is.
    drawNewLines();
    m_.platform.tone(talkHertz, talkMilliseconds);
}

void RecordPath::isDuplicate(const base::RecentRecords& history, const std::string& currentRecord, std::uint64_t hash) {
    recordIsNew_ = !history.contains(currentRecord, hash);
}

}  // namespace molven::core
