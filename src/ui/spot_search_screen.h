// SHOW/DX on the screen: the prompt box of each search mode, the pages of
// matches and the answers between them. The matching and the reading of
// DXINFO.DAT are search::SearchCursor's; the rules of the prompt's field
// are search::PromptField's.
//
// Screen use while a page is shown (rows of the screen):
//
//     1      dxLogHeader in the title/status colours
//     2-24   up to 23 matches, newest first, in the browser's page colours
//     25     the status line's search form: "Enter = More" and "Exit:Esc",
//            the blinking searchingLabel at column 24 while a page is read
//
// The prompt box and the no-match box lie over the main screen; every way
// out puts the main screen back from image slot 1 with the cursor shown.
// Record texts are written cell by cell, never through the console rules
// of Screen::writeText.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "platform/platform.h"
#include "search/search_prompt.h"
#include "search/spot_search.h"
#include "ui/modal_loop.h"
#include "ui/screen.h"
#include "ui/status_line.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace molven::ui {

// "DXINFO.DAT cannot be read: " and the system's reason, or that the file
// became shorter, for the operator's notice.
std::string failureText(const config::MessageTable& messages, const search::SearchFailure& failure);

class SpotSearchScreen {
public:
    SpotSearchScreen(platform::Platform& platform, Screen& screen, StatusLine& statusLine,
                     const config::Settings& settings, const config::MessageTable& messages);

    // SHOW/DX in `mode` over the spot log at `logPath`; returns with the
    // screen as it was before.
    void spotSearch(search::SearchMode mode, const std::string& logPath);
    // SHOW/DX of the spots that alert (mode 5): no prompt, the records of
    // the spot log that `alerts` alerts for, paged as the other modes.
    void watchSearch(const watch::AlertRules& alerts, const std::string& logPath);

    // Called with a result row's record text when the operator clicks it
    // with the left button (with a rig to tune); without one such clicks
    // do nothing, as before.
    using RecordPicker = std::function<void(std::string_view recordText)>;
    void setRecordPicker(RecordPicker picker) { picker_ = std::move(picker); }

private:
    enum class Answer : std::uint8_t { enter, esc };

    // The log opened, the query of `mode` (from the prompt, or `given`),
    // the pages, and the way out.
    void runSearch(search::SearchMode mode, const std::string& logPath,
                   const std::optional<search::SearchQuery>& given);

    // Where the prompt box of a mode lies and where its field begins
    // (spot-window columns and rows).
    struct PromptBox {
        int left = 0;
        int right = 0;
        int promptColumn = 0;
        int promptRow = 0;
        int fieldColumn = 0;
        int fieldRow = 0;
    };
    PromptBox promptBox(search::SearchMode mode) const;

    // The prompt box and its field; the query, or nothing after Esc.
    std::optional<search::SearchQuery> readSearchText(search::SearchMode mode);
    // One key in the prompt, drawn; `query` is set when the text is complete.
    Reaction promptKey(search::PromptField& field, const PromptBox& box, platform::KeyCode key,
                       std::optional<search::SearchQuery>& query);
    void blankField(const PromptBox& box, search::SearchMode mode);
    // Pages until the operator leaves or the log is exhausted.
    void showPages();
    void showSearchingLabel();
    void writeResultPage(const search::ResultPage& page);
    void drawNoMatchBox(bool withText);
    // Enter (or a click on "More") or Esc (a click on the leave word, a right click).
    Answer waitForAnswer();
    static std::optional<Answer> answerForKey(platform::KeyCode key);
    std::optional<Answer> answerForClick(const platform::MouseEvent& event) const;
    void leave();

    platform::Platform& platform_;
    Screen& screen_;
    StatusLine& statusLine_;
    const config::Settings& settings_;
    const config::MessageTable& messages_;
    search::SearchCursor cursor_;
    RecordPicker picker_;
};

}  // namespace molven::ui
