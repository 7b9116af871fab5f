// SH/COUNTRY on the screen: the prompt box for a prefix or a call, the
// search of COUNTRY.DAT (for a prefix its lines list, else for the country
// of the call), and the result box or a notice. The prompt's rules, the
// file search and the result's texts are country::'s; this module puts
// them on the screen over the main screen (saved in image slot 1) and puts
// the main screen back, with the cursor shown, on every way out.
//
//     the prompt       spot-window rows 10-14, the field in yellow on black
//     the result box   columns 15-65, spot-window rows 7-16, until a key or click
//     not found        the prefixNotFound text in the title/status colours, until a key or click
//     no COUNTRY.DAT   the countryFileMissing text in white on red, 2 seconds
//     a file failure   the file and the reason in white on red, until a key or click
//
// Texts from the file (the country's name) are written cell by cell and
// cut at the box's inner edge.
#pragma once

#include "base/date_time.h"
#include "config/configuration.h"
#include "config/message_table.h"
#include "country/country_file.h"
#include "country/country_lookup.h"
#include "platform/platform.h"
#include "ui/modal_loop.h"
#include "ui/screen.h"

#include <optional>
#include <string>
#include <string_view>

namespace molven::ui {

// The operator's notice for a search of COUNTRY.DAT that failed, at most
// `width` characters: "COUNTRY.DAT cannot be read: " and the system's
// reason, or "COUNTRY.DAT, the line of DL: " and what is wrong with it.
std::string failureNotice(const config::MessageTable& messages, const country::CountrySearch& search,
                          std::string_view prefix, std::size_t width = 72);

class CountryLookupScreen {
public:
    // `clock` is the date and time the status line last read.
    CountryLookupScreen(platform::Platform& platform, Screen& screen, const config::Settings& settings,
                        const config::MessageTable& messages, const base::DateTime& clock);

    // F10: asks for a prefix or a call and shows its country. `countryFileOpen` says
    // whether COUNTRY.DAT could be opened at start-up; `countryPath` is its
    // path.
    void countryLookup(bool countryFileOpen, const std::string& countryPath);

private:
    // The prompt box and its field; what was typed, or nothing after Esc.
    std::optional<std::string> readPrefix();
    // The country of `call` by the call rules of the file at `countryPath`.
    static country::CountrySearch searchCall(const std::string& countryPath, std::string_view call);
    // One key in the prompt on field row `row`, drawn; `search` is set by an
    // Enter that searches.
    Reaction promptKey(country::PrefixPrompt& prompt, int row, platform::KeyCode key, bool& search);
    void showResult(std::string_view prefix, const country::CountryEntry& entry);
    // The main screen back from slot 1, its window and colours, the cursor shown.
    void restoreMainScreen();

    platform::Platform& platform_;
    Screen& screen_;
    const config::Settings& settings_;
    const config::MessageTable& messages_;
    const base::DateTime& clock_;
};

}  // namespace molven::ui
