// The path of every record the line assembler completes, in one place:
// fit it to its display width, drop a repeat of the last 20 accepted
// records and a spot outside the enabled bands, show it, then the steps of
// an accepted record: the bell, the log, the history, the printer.
//
// WCY reports have a history of their own, the last 20 of them, so that
// they neither push spots out of the records' history nor are ever taken
// for a repeat of one; the logs take none of them.
//
// Talk addressed to the operator is no record: it is shown on a spot-list
// line in the title and status line's colours, drawn as records are, with
// a short tone when the sound is on; it is never logged, printed, kept in
// a history or counted.
//
// A spot that passed both filters may be one the operator waits for (the
// watch list, the operator's own call: watch/alert_rules.h); it then
// alerts: its line in the alert colours, two tones in place of the bell
// (with the sound on, or always with ALERTSOUND = 1), the title row's count
// of unseen alerts one up, and the operator's alert command started with
// the spot's fields. A repeat is dropped before, so it never alerts twice.
//
// The modules it calls know nothing of each other: decode gives the
// record, watch says whether it alerts, ui shows and prints it, logs
// keeps it.
#pragma once

#include "base/records.h"
#include "config/configuration.h"
#include "decode/record_sink.h"
#include "logs/logging.h"
#include "platform/platform.h"
#include "ui/spot_window.h"
#include "ui/status_line.h"
#include "ui/terminal_mode.h"
#include "ui/toggles.h"
#include "watch/alert_setup.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace molven::core {

class RecordPath final : public decode::RecordSink {
public:
    struct Modules {
        platform::Platform& platform;
        const config::Settings& settings;
        ui::SpotList& spotList;
        ui::SpotWindow& spotWindow;
        const ui::TerminalMode& terminal;
        ui::Toggles& toggles;
        logs::Logging& logging;
        ui::StatusLine& statusLine;
        const watch::AlertSetup& alerts;
    };

    explicit RecordPath(const Modules& modules) : m_(modules) {}

    void dispatchRecord(base::RecordKind kind, std::string& currentRecord, const decode::FrameRecord& frame) override;
    void showTalk(std::string_view line) override;

    // The spot window brought up to the lines accepted since it was last
    // drawn. Within one drain of the link nothing looks at the screen, so
    // the main loop draws the window once, after the drain, however many
    // records the drain held.
    void drawNewLines();

    // Every slot empty (start-up).
    void clearHistory() {
        recentRecords_.clear();
        recentWcyReports_.clear();
    }

    const base::RecentRecords& recentRecords() const { return recentRecords_; }
    const base::RecentRecords& recentWcyReports() const { return recentWcyReports_; }
    // What the filters found for the last record dispatched.
    bool recordIsNew() const { return recordIsNew_; }
    bool bandAccepted() const { return bandAccepted_; }
    // Records that passed both filters since start-up.
    std::uint64_t acceptedCount() const { return acceptedCount_; }
    // Lines of talk shown since start-up.
    std::uint64_t talkCount() const { return talkCount_; }
    // Spots that alerted since start-up.
    std::uint64_t alertCount() const { return alertCount_; }
    // The operator has seen the alerts (the scroll-back, the spot log):
    // the title row's count goes.
    void clearUnseenAlerts();

private:
    // Whether the accepted spot alerts; `band` is its band.
    bool spotAlerts(base::RecordKind kind, const std::string& currentRecord, int band) const;
    // The count one up, and the alert command started with the spot's fields.
    void raiseAlert(const watch::SpotFields& fields);
    // `hash` is the record's textHash.
    void isDuplicate(const base::RecentRecords& history, const std::string& currentRecord, std::uint64_t hash);

    Modules m_;
    base::RecentRecords recentRecords_;
    base::RecentRecords recentWcyReports_;
    bool recordIsNew_ = false;
    bool bandAccepted_ = false;
    // Lines were added to the spot list that the window does not show yet.
    bool windowBehind_ = false;
    // The title row's count changed since it was last drawn.
    bool countBehind_ = false;
    int unseenAlerts_ = 0;
    std::uint64_t alertCount_ = 0;
    std::uint64_t acceptedCount_ = 0;
    std::uint64_t talkCount_ = 0;
};

}  // namespace molven::core
