// MESSAGES.TXT: the 78 operator texts and the fixed-width pieces built from
// them when the file is loaded.
//
// Entries are numbered 1 to 78 as in the file; each is stored cut to its
// maximum length. Texts are bytes of code page 437.
#pragma once

#include "core/fatal.h"

#include <array>
#include <string>
#include <string_view>

namespace molven::config {

inline constexpr int messageEntryCount = 78;

struct MessageTable {
    // entries[n] is message entry n; entries[0] is unused. Entries 18, 19,
    // 20, 48 and 49 reach the screen only in their widened forms
    // (dxLogHeader, wwvLogHeader, normalModeLabel, searchResultLabel,
    // searchingLabel): the log headings line up over the records only with
    // their 4 leading blanks.
    std::array<std::string, messageEntryCount + 1> entries;

    std::array<std::string, 7> dayNames;  // 0 Sunday .. 6 Saturday
    char yesKey = 0;
    char noKey = 0;
    // yes, yes + 32, no, no + 32, Esc
    std::array<char, 5> answerKeys{};
    std::string exitLabelFill;
    std::string searchKeysFill;
    std::string browserLabel;
    std::string dxLogHeader;
    std::string wwvLogHeader;
    std::string normalModeLabel;
    std::string terminalModeLabel;
    std::string scrollBackLabel;
    std::string helpCaption;
    std::string titleText;
    std::string searchResultLabel;
    std::string searchingLabel;

    const std::string& entry(int n) const { return entries[static_cast<std::size_t>(n)]; }
};

// Maximum length of message entry n (1..78).
int messageMaxLength(int n);

// Reads MESSAGES.TXT from `folder` into `table`, building every derived
// piece. On failure the result holds the fatal line.
core::StartResult loadMessageTable(const std::string& folder, MessageTable& table);

}  // namespace molven::config
