// The alerts' files and state as the program holds them: WATCH.TXT, the
// country table of COUNTRY.DAT that its country and zone entries (and the
// alert command's country field) need, and the operator's own call.
//
// Both files are read from the start folder, at start-up and again after
// the command shell, where the operator may have edited them. COUNTRY.DAT
// is read only when WATCH.TXT is there or an alert command wants the
// country: without WATCH.TXT, --call and --on-alert nothing is read and
// nothing changes. A file that is refused after the shell leaves the
// rules read before in force.
#pragma once

#include "base/start_result.h"
#include "config/message_table.h"
#include "watch/alert_rules.h"
#include "watch/country_finder.h"

#include <memory>
#include <string>
#include <string_view>

namespace molven::watch {

class AlertSetup {
public:
    // Reads the files in `folder`; `ownCall` is the operator's call (empty
    // for none), `wantCountries` whether the country of every alert is
    // wanted. On a refused WATCH.TXT: its fatal line, and the rules as
    // they were.
    base::StartResult readWatchFiles(const std::string& folder, std::string_view ownCall, bool wantCountries,
                                     const config::MessageTable& messages);

    bool active() const { return rules_.active(); }
    const AlertRules& rules() const { return rules_; }
    AlertReason alertFor(const SpotFields& spot) const { return rules_.alertFor(spot); }
    bool mayAlert(std::string_view line) const { return rules_.mayAlert(line); }
    // The name of the call's country; empty when there is no table or no
    // country has the call.
    std::string countryOf(std::string_view call) const;

private:
    std::unique_ptr<CountryFinder> countries_;
    AlertRules rules_;
};

}  // namespace molven::watch
