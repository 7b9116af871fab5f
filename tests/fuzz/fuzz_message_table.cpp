// Any bytes as MESSAGES.TXT.
//
// A table that loads has every entry within its maximum length and every
// fixed-width piece at the width the screen draws it with: the program
// puts those pieces at fixed columns, so one character more overwrites
// its neighbour. A file that does not load gives one of its three fatal
// lines. A file without CRs loads the same with its line ends written as
// CR LF or as CR CR LF.
#include "fuzz_support.h"
#include "support/temp_folder.h"

#include "config/message_table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using molven::config::MessageTable;
using molven::fuzz::check;
using molven::fuzz::withCrLf;

struct Load {
    molven::base::StartResult fatal;
    MessageTable table;
};

Load loadAs(std::string_view content) {
    static const molven::testing::TempFolder folder;
    folder.write("MESSAGES.TXT", content);
    Load result;
    result.fatal = molven::config::loadMessageTable(folder.path(), result.table);
    return result;
}

void checkEntries(const MessageTable& t) {
    check(t.entries[0].empty());
    for (int n = 1; n <= molven::config::messageEntryCount; ++n) {
        check(static_cast<int>(t.entries[static_cast<std::size_t>(n)].size()) <= molven::config::messageMaxLength(n));
        check(t.entries[static_cast<std::size_t>(n)].find('\n') == std::string::npos);
    }
    for (const std::string& day : t.dayNames) check(day.size() <= 3);
}

void checkAnswerKeys(const MessageTable& t) {
    check(t.answerKeys[0] == t.yesKey && t.answerKeys[2] == t.noKey && t.answerKeys[4] == 27);
    check(t.answerKeys[1] == static_cast<char>(t.yesKey + 32) && t.answerKeys[3] == static_cast<char>(t.noKey + 32));
    check(t.yesKey < 'a' || t.yesKey > 'z');
    check(t.noKey < 'a' || t.noKey > 'z');
}

void checkPieceWidths(const MessageTable& t) {
    check(t.entry(molven::config::Message::leaveWord).size() + t.exitLabelFill.size() <= 7);
    check(t.entry(molven::config::Message::leaveWord).size() + t.entry(molven::config::Message::moreWord).size() +
                  t.searchKeysFill.size() >=
              15 ||
          t.searchKeysFill.empty());
    check(t.searchKeysFill.size() <= 15);
    check(t.browserLabel.size() == 6);
    check(t.dxLogHeader.size() == 79 && t.wwvLogHeader.size() == 79);
    check(t.dxLogHeader.starts_with("    ") && t.wwvLogHeader.starts_with("    "));
    check(t.normalModeLabel.size() == 18 && t.terminalModeLabel.size() == 18 && t.scrollBackLabel.size() == 18);
    check(t.helpCaption.size() <= 10);
    check(t.titleText.size() <= 79 && t.titleText.starts_with(" F1="));
    check(t.searchResultLabel.size() == 31 && t.searchingLabel.size() == 31);
}

void checkFatalLine(const std::string& text) {
    check(text == "*** Missing line(s) in MESSAGES.TXT, cannot run MOLVEN ***" ||
          text == "*** Configuration file MESSAGES.TXT not found...program aborted" ||
          text == "*** Error opening the configuration file MESSAGES.TXT...program aborted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const Load load = loadAs(content);
    if (load.fatal) {
        checkFatalLine(load.fatal->text);
    } else {
        checkEntries(load.table);
        checkAnswerKeys(load.table);
        checkPieceWidths(load.table);
    }
    if (content.find('\r') == std::string_view::npos && content.find('\n') != std::string_view::npos) {
        const Load crLf = loadAs(withCrLf(content));
        check(crLf.fatal == load.fatal && crLf.table.entries == load.table.entries);
        const Load doubled = loadAs(withCrLf(withCrLf(content)));
        check(doubled.fatal == load.fatal && doubled.table.entries == load.table.entries);
    }
    return 0;
}
