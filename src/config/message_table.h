// MESSAGES.TXT: the operator texts and the fixed-width pieces built from
// them when the file is loaded.
//
// Entries are numbered from 1 as in the file and named by `Message` where
// the program uses them; each is stored cut to its maximum length. Texts
// are bytes of code page 437.
//
// Every file holds at least the first 78 entries; a file with fewer does
// not start the program. The entries after them (79 on) were added later:
// a file that ends before one of them, or gives it as an empty line, gets
// the program's own English text for it, so that an older MESSAGES.TXT
// still works and a translated one changes every text the operator reads.
#pragma once

#include "base/start_result.h"

#include <array>
#include <string>
#include <string_view>

namespace molven::config {

// The entries every MESSAGES.TXT must hold.
inline constexpr int messageEntryCount = 78;
// The entries after them, each with its text in the program.
inline constexpr int addedEntryCount = 76;
// All entries the program reads.
inline constexpr int messageTableSize = messageEntryCount + addedEntryCount;

// The entries the program names, by their line in MESSAGES.TXT.
enum class Message : int {
    dayNames = 1,              // the seven three-letter day names, Sunday first
    yesLetter = 2,             // the letter that answers yes
    noLetter = 3,              // the letter that answers no
    rangeWord = 4,             // "to", as in "1 to 4"
    orWord = 5,                // " or", as in "0, 1 or 2"
    forWord = 6,               // "for", as in "... for DXREJECT"
    leaveWord = 7,             // "Exit": the way out on the status lines
    moreWord = 8,              // "More": the next page of a search
    latitudeLabel = 9,         // the country screen's latitude label
    longitudeLabel = 10,       // ... and its longitude label
    unknownKeyBefore = 11,     // "The key", before an unknown configuration key
    unknownKeyAfter = 12,      // "is not known", after it
    browserWord = 13,          // "Log": the browser's status-line label
    notValid = 14,             // "is not valid"
    allowedLabel = 15,         // "allowed:"
    portSilent = 16,           // "does not answer": the probed COM port
    quitQuestion = 17,         // the exit dialogue's question
    dxLogHeading = 18,         // the spot log's column heading
    wwvLogHeading = 19,        // the WWV log's column heading
    monitorLabel = 20,         // the status line's label in the main screen
    terminalLabel = 21,        // ... in terminal mode
    scrollBackLabel = 22,      // ... in the scroll-back view
    helpWord = 23,             // "Help": the title line's F1 label
    helpSound = 24,            // help page: what Alt-G does
    helpTerminal = 25,         // help page: what terminal mode is for
    helpPrinter = 26,          // help page: what Alt-P does
    helpLineBack = 27,         // help page: what Up does in the scroll-back
    helpPageBack = 28,         // help page: what PgUp does
    helpOldest = 29,           // help page: what Home does
    helpBrowse = 30,           // help page: what F2 does
    helpByCall = 31,           // help page: the search of F4
    helpByBand = 32,           // help page: the search of F5
    helpByRemark = 33,         // help page: the search of F6
    helpBySpotter = 34,        // help page: the search of F7
    helpShell = 35,            // help page: what F9 does
    helpCountry = 36,          // help page: what F10 does
    helpClosing = 37,          // help page: its closing line (how to leave it)
    logsNotInUse = 38,         // first line of the notice that DISK is off
    logsHowToUse = 39,         // its second line
    dxInfoNotCreated = 40,     // fatal: DXINFO.DAT cannot be created
    dxLogEmpty = 41,           // the spot log holds no record
    wwvInfoNotCreated = 42,    // fatal: WWVINFO.DAT cannot be created
    wwvLogEmpty = 43,          // the WWV log holds no record
    searchCallPrompt = 44,     // the search prompts: by DX call sign (F4),
    searchBandPrompt = 45,     // by band (F5; its field follows on the same line),
    searchRemarkPrompt = 46,   // by a word of the remark (F6),
    searchSpotterPrompt = 47,  // by spotter (F7)
    searchResultWord = 48,     // the search pages' status-line label
    searchingWord = 49,        // the label that blinks while the log is searched
    noMatchFound = 50,         // first line of the notice that the search found nothing
    noMatchWhere = 51,         // its second line
    shellNote = 52,            // shown above the command interpreter's prompt
    shellFailed = 53,          // the command interpreter could not be started
    shellNoMemory = 54,        // ... for lack of memory (system error 8)
    shellErrorLabel = 55,      // ... label before the system's error code
    prefixPrompt = 56,         // the country lookup's prompt for a prefix
    prefixNotFound = 57,       // no country has the prefix
    countryFileMissing = 58,   // COUNTRY.DAT is not available
    editFirst = 59,            // EDIT: the two instruction lines
    editSecond = 60,
    editQuestion = 61,  // EDIT: store the edited record?
    markFirst = 62,     // MARK: the two lines of the question
    markSecond = 63,
    unmarkQuestion = 64,  // MARK on a marked record: remove the mark?
    purgeFirst = 65,      // PURGE: the two lines of the question
    purgeSecond = 66,
    trimQuestion = 67,  // TRIM: the first question
    trimSure = 68,      // TRIM: the second question
    backupFailed = 69,  // after "NAME.BAK ": the backup could not be made
    logUnchanged = 70,  // the log was not changed
    copyingFirst = 71,  // the working notice of PURGE and TRIM: three lines
    copyingSecond = 72,
    copyingThird = 73,
    rewrittenFirst = 74,  // the done notice: three lines
    rewrittenSecond = 75,
    rewrittenThird = 76,
    pressAnyKey = 77,      // notices that wait: press a key or click
    printerNotReady = 78,  // the notice of a printer that is not ready or failed
    // --- entries with a text in the program when the file has none ---
    logNotShown = 79,      // a log the browser cannot show
    recordUnchanged = 80,  // EDIT or MARK did not change the record
    oldLogKeptIn = 81,     // before "NAME.BAK.": where the old log stays
    cannotBeOpened = 82,   // after a file's name: what could not be done with it
    cannotBeRead = 83,
    cannotBeWritten = 84,
    cannotBeMade = 85,  // the backup NAME.BAK
    cannotBeCreated = 86,
    cannotBeFlushed = 87,       // written to the disk (fsync)
    cannotBeRenamedBack = 88,   // NAME.BAK to NAME.DAT
    cannotBeRemoved = 89,       // a partial new NAME.DAT
    recordNotLogged = 90,       // after "NAME.DAT cannot be written:"
    fileShortened = 91,         // the log became shorter while it was searched
    lineOfPrefix = 92,          // "COUNTRY.DAT, the line of DL: ..."
    fewerThanSevenFields = 93,  // a COUNTRY.DAT data line that is too short
    isNotANumber = 94,          // after the field's name
    ituZoneField = 95,          // the fields of a COUNTRY.DAT data line
    wazZoneField = 96,
    timeOffsetField = 97,
    latitudeField = 98,
    longitudeField = 99,
    linkWord = 100,  // "*** Link COM1 ...": a link's state line
    linkUp = 101,    // the states of a link
    linkLost = 102,
    linkRefused = 103,
    linkNotReached = 104,
    linkNameUnknown = 105,
    linkFlooded = 106,
    nextTryIn = 107,       // ", next try in 32 s"
    lineNotSent = 108,     // terminal mode: a typed line the link down did not take
    keysNotSent = 109,     // terminal mode: typed keys the link down did not take
    printerEnded = 110,    // the printer command ended; its status follows
    printerStopped = 111,  // the printer command was stopped; its signal follows

    rewriteCutShort = 112,     // after "NAME.DAT: ", at start: a PURGE or TRIM was cut short
    cannotTakeLogsName = 113,  // after "NAME.TMP": the new log cannot be renamed over NAME.DAT
    // The rig (--rig): its lines, its notices, the Alt-S box, its help line.
    rigWord = 114,
    rigNotice = 115,
    rigNotReached = 116,
    rigRefusedFrequency = 117,
    rigSplit = 118,
    rigNoSplit = 119,
    rigModeRefused = 120,
    spotBoxTitle = 121,
    spotBoxFrequency = 122,
    spotBoxCall = 123,
    spotBoxRemark = 124,
    spotBoxKeys = 125,
    spotBoxBadCall = 126,
    spotBoxBadFrequency = 127,
    spotBoxNotSent = 128,
    helpRig = 129,
    // The node server's clients (--serve).
    clientWord = 130,         // "*** Client 127.0.0.1:51234 ...": a node server client's line
    clientConnectedAs = 131,  // before the call it logged in with
    clientLeft = 132,         // after "(CALL)"
    clientDropped = 133,      // after "(CALL)": it read too little of what it was sent
    helpTerminalKeys = 134,   // help page: who edits what is typed in terminal mode
    // WATCH.TXT: "*** WATCH.TXT line 3 : " and why the line is no entry
    watchLineWord = 135,
    watchStarAlone = 136,
    watchStarInside = 137,
    watchCallCharacters = 138,
    watchUnknownWord = 139,
    watchNoSubject = 140,
    watchTwoSubjects = 141,
    watchNoCountry = 142,
    watchCountryUnknown = 143,
    watchWazRange = 144,
    watchItuRange = 145,
    watchBandsTwice = 146,
    watchNoBand = 147,
    watchNotABand = 148,  // after the band's name
    watchEmptyBandName = 149,
    watchTrailingComma = 150,
    watchModeTwice = 151,
    watchModeWord = 152,
    watchCountriesMissing = 153,
    helpWatchList = 154,  // after "F8 : SHOW/DX ", on the line of F3
};

struct MessageTable {
    // entries[n] is message entry n; entries[0] is unused. The log headings,
    // the monitor label and the two search labels reach the screen only in
    // their widened forms (dxLogHeader, wwvLogHeader, normalModeLabel,
    // searchResultLabel, searchingLabel): the log headings line up over the
    // records only with their 4 leading blanks.
    std::array<std::string, messageTableSize + 1> entries;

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

    const std::string& entry(Message m) const { return entries[static_cast<std::size_t>(m)]; }
};

// Maximum length of message entry n (1..messageTableSize).
int messageMaxLength(int n);

// The program's own text of added entry n (messageEntryCount + 1 ..
// messageTableSize), used when MESSAGES.TXT does not give it.
std::string_view defaultMessage(int n);

// Reads MESSAGES.TXT from `folder` into `table`, building every derived
// piece. On failure the result holds the fatal line.
base::StartResult loadMessageTable(const std::string& folder, MessageTable& table);

}  // namespace molven::config
