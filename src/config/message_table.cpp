// Loading MESSAGES.TXT.
//
// Entry lines are taken strictly in file order by `MessageReader`
// (nextMessageLine); comments ("#" in column 1) and empty lines between
// them are skipped. Each entry is cut to its maximum length, and the
// fixed-width pieces are built from it as soon as it is read. The added
// entries (79 on) are taken the same way while the file has lines; where
// it has none left, or gives an empty line, the entry is the text of
// `addedEntries`.
#include "config/message_table.h"

#include "base/ascii.h"
#include "base/control_chars.h"
#include "config/text_file.h"

#include <algorithm>

namespace molven::config {

namespace {

// No entry has a maximum above 80, so this cut takes nothing that the entry's own limit would have
// kept.
constexpr std::size_t lineChars = 80;

// Maximum length of each entry; the yes and no letters keep one character.
constexpr std::array<int, messageEntryCount + 1> maxLengths = {
    0,                                       // index 0: unused, entries count from 1
    21, 1,  1,  5,  8,  8,  6,  6,  13, 13,  // 1-10
    12, 15, 6,  20, 15, 20, 40, 75, 74, 18,  // 11-20
    18, 18, 5,  30, 30, 30, 25, 25, 25, 25,  // 21-30
    50, 50, 50, 50, 25, 51, 25, 50, 50, 80,  // 31-40
    50, 80, 50, 70, 60, 70, 70, 31, 31, 40,  // 41-50
    40, 60, 60, 30, 25, 50, 50, 50, 50, 50,  // 51-60
    50, 50, 50, 50, 50, 50, 50, 25, 40, 40,  // 61-70
    40, 50, 50, 50, 50, 50, 50, 30,          // 71-78
};

// The entries after the `messageEntryCount` that every file holds: the
// maximum length and the program's own text of each, in file order
// (`Message::logNotShown` first). Texts
// follow the names of the files and steps they stand after, so that a
// translation keeps a readable order.
struct AddedEntry {
    // Also applied to the program's own text, because loadMessageTable cuts the line after
    // choosing its source.
    int maxLength;
    std::string_view text;
};
// Row 0 is entry 79 and row 75 is entry 154: the row is the entry number less 79. Rows must
// therefore stand in the order of `Message`; a new entry goes at the end, with its enumerator and
// a higher `addedEntryCount`.
constexpr std::array<AddedEntry, addedEntryCount> addedEntries = {{
    {50, "The log cannot be shown."},                       // 79
    {50, "The record was not changed."},                    // 80
    {40, "The old log is kept in"},                         // 81
    {40, "cannot be opened"},                               // 82
    {40, "cannot be read"},                                 // 83
    {40, "cannot be written"},                              // 84
    {40, "cannot be made"},                                 // 85
    {40, "cannot be created"},                              // 86
    {40, "cannot be flushed to the disk"},                  // 87
    {40, "cannot be renamed back"},                         // 88
    {40, "cannot be removed"},                              // 89
    {40, "record not logged"},                              // 90
    {50, "the file became shorter during the search"},      // 91
    {20, "the line of"},                                    // 92
    {40, "fewer than seven fields"},                        // 93
    {25, "is not a number"},                                // 94
    {20, "the ITU zone"},                                   // 95
    {20, "the WAZ zone"},                                   // 96
    {20, "the time offset"},                                // 97
    {20, "the latitude"},                                   // 98
    {20, "the longitude"},                                  // 99
    {12, "*** Link"},                                       // 100
    {30, "up"},                                             // 101
    {30, "lost"},                                           // 102
    {30, "refused"},                                        // 103
    {30, "not reached"},                                    // 104
    {30, "unknown name"},                                   // 105
    {30, "closed: node overran the link"},                  // 106
    {20, "next try in"},                                    // 107
    {40, "*** Not sent, the link is down:"},                // 108
    {60, "*** The link is down: typed keys are not sent"},  // 109
    {50, "The printer command ended with status"},          // 110
    {50, "The printer command was stopped by signal"},      // 111

    {60, "a PURGE or TRIM was cut short; the log is as it was."},  // 112
    {40, "cannot take the log's name"},                            // 113
    {12, "*** Rig"},                                               // 114
    {12, "Rig"},                                                   // 115
    {30, "rig not reached"},                                       // 116
    {30, "rig refused the frequency"},                             // 117
    {12, "split"},                                                 // 118
    {30, "no split on this rig"},                                  // 119
    {30, "mode refused"},                                          // 120
    {40, "Send a spot to the node"},                               // 121
    {8, "kHz"},                                                    // 122
    {8, "DX call"},                                                // 123
    {8, "Remark"},                                                 // 124
    {48, "Tab: next field   Enter: send   Esc: cancel"},           // 125
    {48, "Not a call: letters, digits, /, 3 to 12, a digit"},      // 126
    {48, "The frequency is not a number of kHz"},                  // 127
    {48, "Not sent: the link to the node is down"},                // 128
    {52, "rig to spot (newest; a click; F2) / send a spot"},       // 129
    {12, "*** Client"},                                            // 130
    {20, "connected as"},                                          // 131
    {20, "left"},                                                  // 132
    {30, "dropped: over 256 kB unread"},                           // 133
    {51, "TCP: edited, Enter sends; TNC: each key; PgUp back"},    // 134
    {10, "line"},                                                  // 135
    {60, "a * alone is no call"},                                  // 136
    {60, "a * stands only before or after a call"},                // 137
    {60, "a call holds letters, digits and / only"},               // 138
    {60, "unknown word (country=, waz=, itu=, bands=, mode=)"},    // 139
    {60, "no call, country or zone"},                              // 140
    {60, "one call, country or zone to a line"},                   // 141
    {60, "no country after country="},                             // 142
    {60, "no such country or prefix in COUNTRY.DAT"},              // 143
    {60, "a WAZ zone is 1 to 40"},                                 // 144
    {60, "an ITU zone is 1 to 90"},                                // 145
    {60, "bands= once to a line"},                                 // 146
    {60, "no band after bands="},                                  // 147
    {40, "is no band"},                                            // 148
    {40, "an empty name"},                                         // 149
    {60, "no band after the last comma"},                          // 150
    {60, "mode= once to a line"},                                  // 151
    {60, "a mode is one word of letters and digits"},              // 152
    {60, "COUNTRY.DAT is not there"},                              // 153
    {14, "watch list"},                                            // 154
}};
// Ties the count to the last enumerator: 78 + 76 = 154. Only the count is compared, so two rows in
// the wrong order would still compile.
static_assert(messageEntryCount + addedEntries.size() == static_cast<std::size_t>(Message::helpWatchList));

// Follows the F1 label in the title line. These 68 characters and the label's 10 columns make 78,
// which stays within the cut at 79.
constexpr std::string_view titleKeys = "F2=SH/D (F4=cs F5=QRG F6=rem F7=fm)  F3=SH/W  F9=sh   F10=SH/COUNTRY";

// Ends the program's start when one of the first 78 entries is lacking. For an added entry the
// same result only tells loadMessageTable to use the program's own text.
const base::FatalLine missingLines{"*** Missing line(s) in MESSAGES.TXT, cannot run MOLVEN ***"};

// The test for an empty line must come first, since front() needs at least one character.
bool isComment(const std::string& line) { return !line.empty() && line.front() == '#'; }

// The entry lines of MESSAGES.TXT, one after the other.
class MessageReader {
public:
    // Keeps a reference to the lines, not a copy, so they must outlive the reader.
    explicit MessageReader(const std::vector<std::string>& lines) : lines_(lines) {}

    // Hands out the next entry and moves past it, so the number of calls made so far decides which
    // entry a line becomes. From "# x", "" and "Yes" one call takes all three and gives "Yes".
    // After a failure `line` may hold the comment the file ended on and must not be used.
    base::StartResult nextMessageLine(std::string& line) {
        if (atEnd()) return missingLines;
        line = lines_[next_++];
        while ((line.empty() || isComment(line)) && !atEnd()) line = lines_[next_++];
        // A file that ends on a comment has no entry left; one that ends on
        // an empty line gives that empty line as the entry.
        if (isComment(line)) return missingLines;
        return std::nullopt;
    }

private:
    bool atEnd() const { return next_ >= lines_.size(); }

    const std::vector<std::string>& lines_;
    // Index of the first line not yet taken; it only grows, so once the end is reached each
    // further call fails.
    std::size_t next_ = 0;
};

// `text` written over `width` blanks from the left.
std::string overBlanks(const std::string& text, std::size_t width) {
    std::string result(width, ' ');
    std::copy_n(text.begin(), std::min(text.size(), width), result.begin());
    return result;
}

// Unlike overBlanks this never shortens, so the callers' widths hold only because the entries were
// cut to their maximum before.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Entry n must already be stored and cut, because the widths below rely on its maximum length. A
// case may also use entries with a lower number, but none with a higher one, which are not loaded
// yet.
void buildDerivedPieces(int n, MessageTable& t) {
    const std::string& e = t.entries[static_cast<std::size_t>(n)];
    switch (static_cast<Message>(n)) {
    case Message::dayNames:
        // Name k starts at character 3k, so Tuesday, k = 2, is characters 6 to 8. The size test
        // gives an empty name where the entry is too short; substr would throw for a start beyond
        // the end.
        for (std::size_t k = 0; k < 7; ++k) t.dayNames[k] = k * 3 < e.size() ? e.substr(k * 3, 3) : std::string();
        break;
    case Message::yesLetter:
        t.yesKey = e.empty() ? '\0' : base::upperAscii(e.front());
        t.answerKeys[0] = t.yesKey;
        // In ASCII a small letter lies 32 above its capital: 'Y' is 89 and 'y' is 121. Both are
        // stored, so a key can be compared without changing its case.
        t.answerKeys[1] = static_cast<char>(t.yesKey + 32);
        break;
    case Message::noLetter:
        t.noKey = e.empty() ? '\0' : base::upperAscii(e.front());
        t.answerKeys[2] = t.noKey;
        t.answerKeys[3] = static_cast<char>(t.noKey + 32);
        t.answerKeys[4] = static_cast<char>(base::ascii::ESC);
        break;
    // Word and fill together take 7 columns: "Exit" gets 3 blanks. The unsigned subtraction cannot
    // wrap, because this entry is cut to 6 characters; a higher maximum would need a wider field
    // here.
    case Message::leaveWord: t.exitLabelFill = std::string(std::min<std::size_t>(6, 7 - e.size()), ' '); break;
    case Message::moreWord: {
        // Works because leaveWord is entry 7 and moreWord entry 8, so the first is already stored.
        // The two words and the fill take 15 columns: "Exit" and "More" use 8 and leave 7 blanks.
        std::size_t used = t.entry(Message::leaveWord).size() + e.size();
        t.searchKeysFill = std::string(used < 15 ? 15 - used : 0, ' ');
        break;
    }
    case Message::browserWord: t.browserLabel = overBlanks(e, 6); break;
    // The entry holds at most 75 characters, so with the 4 blanks the header is exactly 79 wide.
    // The WWV heading, at most 74, comes to the same width by padding.
    case Message::dxLogHeading: t.dxLogHeader = padded("    " + e, 79); break;
    case Message::wwvLogHeading: t.wwvLogHeader = padded("    " + e, 79); break;
    case Message::monitorLabel: t.normalModeLabel = overBlanks(e, 18); break;
    case Message::terminalLabel: t.terminalModeLabel = overBlanks(e, 18); break;
    case Message::scrollBackLabel: t.scrollBackLabel = overBlanks(e, 18); break;
    case Message::helpWord: {
        std::string caption = " ";
        // The braces make a string of two characters, the letter and a blank. With parentheses it
        // would be c copies of a blank.
        for (char c : e) caption += std::string{c, ' '};
        // "Help" becomes " H e l p " with 9 characters. Five letters, the maximum, make 11, and
        // the cut then drops only the last blank.
        t.helpCaption = caption.substr(0, 10);
        // Keeps the key texts in the same column for labels of one to five letters: "Help" gets 2
        // blanks, and " F1=", label and fill take 10 columns. The maximum of 5 letters keeps 6 -
        // e.size() from wrapping.
        std::string title = " F1=" + e + std::string(std::min<std::size_t>(5, 6 - e.size()), ' ');
        title += titleKeys;
        t.titleText = title.substr(0, 79);
        break;
    }
    case Message::searchResultWord: t.searchResultLabel = padded(e, 31); break;
    case Message::searchingWord: t.searchingLabel = padded(e, 31); break;
    // The other entries need no fixed width here and are read straight from `entries`.
    default: break;
    }
}

}  // namespace

int messageMaxLength(int n) {
    // Entry 79 is row 0 of the added entries, hence the extra 1. There is no range check, so n
    // must lie within the table.
    if (n > messageEntryCount) return addedEntries[static_cast<std::size_t>(n - messageEntryCount - 1)].maxLength;
    return maxLengths[static_cast<std::size_t>(n)];
}

std::string_view defaultMessage(int n) {
    // Valid only for added entries: an n of 78 or less would give an index far outside the array.
    return addedEntries[static_cast<std::size_t>(n - messageEntryCount - 1)].text;
}

base::StartResult loadMessageTable(const std::string& folder, MessageTable& table) {
    TextFile file = readTextFile(folder + "/MESSAGES.TXT", lineChars);
    if (file.status == TextFile::Status::notFound)
        return base::FatalLine{"*** Configuration file MESSAGES.TXT not found...program aborted"};
    if (file.status == TextFile::Status::openError)
        return base::FatalLine{
            withReason("*** Error opening the configuration file MESSAGES.TXT...program aborted", file)};

    // Refers to `file.lines`, so `file` has to stay alive and unchanged during the loop.
    MessageReader reader(file.lines);
    // Rising order is required twice over: the reader gives lines only in file order, and the fill
    // for moreWord needs leaveWord first. When a fatal line ends the loop, the entries before it
    // stay in `table`.
    for (int n = 1; n <= messageTableSize; ++n) {
        std::string line;
        if (n <= messageEntryCount) {
            if (auto fatal = reader.nextMessageLine(line)) return fatal;
        } else if (reader.nextMessageLine(line) || line.empty()) {
            // Reached when the lines have run out or the file's last line is empty. The reader's
            // fatal result is dropped, since an added entry may be absent, and the assignment
            // replaces a comment that may be left in `line`.
            line = defaultMessage(n);
        }
        // The minimum makes resize only shorten; without it short entries would be filled up with
        // null characters.
        line.resize(std::min(line.size(), static_cast<std::size_t>(messageMaxLength(n))));
        // Stored before the next call, which reads the entry from the table and not from `line`.
        table.entries[static_cast<std::size_t>(n)] = line;
        buildDerivedPieces(n, table);
    }
    return std::nullopt;
}

}  // namespace molven::config
