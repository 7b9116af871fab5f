// Which spots alert the operator: those the watch list matches, and those
// of the operator's own call, as DX call or as spotter (with --call),
// which need no entry. Without a watch list and an own call no spot ever
// alerts.
//
// The record path asks after the duplicate and band filters, so a spot
// shown once alerts once.
#pragma once

#include "watch/spot_fields.h"
#include "watch/watch_list.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace molven::watch {

enum class AlertReason : std::uint8_t { none, watchEntry, ownCall };

class AlertRules {
public:
    void setWatchList(WatchList list) { list_ = std::move(list); }
    // The operator's call; an SSID ("-2") is no part of it.
    void setOwnCall(std::string_view call);

    const WatchList& watchList() const { return list_; }
    const std::string& ownCall() const { return ownCall_; }
    // Whether any spot could alert.
    bool active() const { return !list_.empty() || !ownCall_.empty(); }

    AlertReason alertFor(const SpotFields& spot) const;
    // False only when no spot read from the spot-list line `line` can
    // alert: the list is empty and the line does not hold the own call in
    // any letter case (a call or spotter that is the own call is a piece
    // of the line). Most spots need not be read into fields for the own
    // call alone.
    bool mayAlert(std::string_view line) const;

private:
    WatchList list_;
    std::string ownCall_;
};

}  // namespace molven::watch
