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

}  // namespace

void RecordPath::dispatchRecord(base::RecordKind kind, std::string& currentRecord, const decode::FrameRecord& frame) {
    base::RecentRecords& history = kind == RecordKind::WcyLine ? recentWcyReports_ : recentRecords_;
    // The filters, on the record in its 80-character display form.
    decode::fitRecord(currentRecord);
    const std::uint64_t hash = base::textHash(currentRecord);
    isDuplicate(history, currentRecord, hash);
    if (!recordIsNew_) return;
    switch (kind) {
    case RecordKind::DxLine: bandAccepted_ = decode::bandOf(currentRecord, m_.settings); break;
    case RecordKind::DxFrame: bandAccepted_ = decode::bandOfFrameSpot(frame.frequency.view(), m_.settings); break;
    default: bandAccepted_ = true; break;
    }
    if (!bandAccepted_) return;
    ++acceptedCount_;
    // Shown: a new spot-list line, drawn unless terminal mode covers the
    // window. The bell and the printer hold the loop while the screen is
    // shown, so with either on the new line is drawn before them.
    m_.spotList.appendSpotLine(currentRecord, kind);
    if (!m_.terminal.isOn()) windowBehind_ = true;
    if (m_.settings.soundOn || m_.toggles.printerOn()) drawNewLines();
    // processAcceptedRecord: the bell holds the loop for its length; the
    // link's bytes wait in the ring buffer meanwhile.
    if (m_.settings.soundOn) m_.platform.tone(bellHertz, bellMilliseconds);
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

void RecordPath::drawNewLines() {
    if (!windowBehind_) return;
    windowBehind_ = false;
    m_.spotWindow.redrawSpotWindow();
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
