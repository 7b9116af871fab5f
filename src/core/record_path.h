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
// The modules it calls know nothing of each other: decode gives the
// record, ui shows and prints it, logs keeps it.
#pragma once

#include "base/records.h"
#include "config/configuration.h"
#include "decode/record_sink.h"
#include "logs/logging.h"
#include "platform/platform.h"
#include "ui/spot_window.h"
#include "ui/terminal_mode.h"
#include "ui/toggles.h"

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

private:
    // `hash` is the record's textHash.
    void isDuplicate(const base::RecentRecords& history, const std::string& currentRecord, std::uint64_t hash);

    Modules m_;
    base::RecentRecords recentRecords_;
    base::RecentRecords recentWcyReports_;
    bool recordIsNew_ = false;
    bool bandAccepted_ = false;
    // Lines were added to the spot list that the window does not show yet.
    bool windowBehind_ = false;
    std::uint64_t acceptedCount_ = 0;
    std::uint64_t talkCount_ = 0;
};

}  // namespace molven::core
