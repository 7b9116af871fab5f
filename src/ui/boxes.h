// Framed boxes over the screen, the places of boxes centred on their text,
// and the notices: the middle layer of the screen, between the window
// writer below (ui/screen.h) and the screens above that draw dialogs.
//
// Boxes place themselves in spot-window rows (row r is screen row r + 1)
// and screen columns. A box centred on its text is centred on column 40:
// for lines of width w its frame runs from column 38 - w div 2 to
// 42 + w div 2, and a line of length n written from column 40 - n div 2 is
// centred in it. The notice, the log browser's dialogs, the SHOW/DX and
// SH/COUNTRY prompts, the exit question and the shell's failure box all
// take their columns from `centredBox` and `centredColumn`.
//
// A notice is a centred box with its lines on spot-window rows 12 to
// 11 + lines, which then holds the screen as its kind says: the pointer
// shown or not, its tones, and a fixed time or a key or a click. A notice
// that waits for a key or a click says so on its last line (the key
// prompt of MESSAGES.TXT); one that stands for a fixed time closes on its
// own. The kinds are a table, so that every notice of one kind sounds and
// lasts alike. Nothing here keeps state; the screen's is in Screen.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/fixed_colours.h"
#include "ui/screen.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace molven::ui {

enum class FrameStyle : std::uint8_t { single = 1, double_ = 2 };

// A cleared, framed box over spot-window rows top..bottom in `colours`,
// with a shadow on a colour display when `shadow`; left with the spot
// window as output window, the box colours current, cursor and pointer
// hidden.
void drawBox(Screen& screen, int left, int top, int right, int bottom, FrameStyle style, bool shadow,
             config::ColourPair colours);

// --- centred boxes ---

inline constexpr int centreColumn = 40;

// The first column of a line of `length` characters centred on column 40.
constexpr int centredColumn(int length) { return centreColumn - length / 2; }

// The frame's columns of a box centred on lines of `width` characters:
// two columns between the frame and the widest line's centred place.
struct BoxColumns {
    int left = 0;
    int right = 0;
    bool operator==(const BoxColumns&) const = default;
};
constexpr BoxColumns centredBox(int width) { return {centredColumn(width) - 2, centreColumn + width / 2 + 2}; }

// --- notices ---

enum class Notice : std::uint8_t;

// The longest line a notice holds: its box still stands on the screen.
inline constexpr std::size_t noticeTextWidth = 72;
inline constexpr int noticeTop = 11;  // spot-window row of the frame's top

// The box of a notice for `lines` (cut to noticeTextWidth), sized by the
// widest, without the text.
void drawNoticeBox(Screen& screen, std::span<const std::string_view> lines, config::ColourPair colours);
inline void drawNoticeBox(Screen& screen, std::initializer_list<std::string_view> lines, config::ColourPair colours) {
    drawNoticeBox(screen, std::span(lines.begin(), lines.size()), colours);
}
// The box and its lines, each centred on a row of its own.
void drawNotice(Screen& screen, std::span<const std::string_view> lines, config::ColourPair colours);
inline void drawNotice(Screen& screen, std::initializer_list<std::string_view> lines, config::ColourPair colours) {
    drawNotice(screen, std::span(lines.begin(), lines.size()), colours);
}
// `lines` and, when `notice` waits for the operator, the key prompt
// (pressAnyKey) after them.
void drawNotice(Screen& screen, const config::MessageTable& messages, Notice notice,
                std::initializer_list<std::string_view> lines, config::ColourPair colours);

struct Tone {
    std::uint16_t hertz = 0;
    std::uint16_t milliseconds = 0;
};

// How a notice of one kind looks, sounds and lasts.
struct NoticeKind {
    FixedColour colours;
    std::array<Tone, 2> tones;   // one after the other, after the notice is drawn
    bool pointerShown;           // the pointer is shown while it stands (else it stays hidden)
    std::uint16_t milliseconds;  // how long it stands; 0: until a key or a mouse press
};

enum class Notice : std::uint8_t {
    logTimed,       // a log view's notice of MESSAGES.TXT: the logs are off, a log is empty
    logFailure,     // a file that cannot be read or written, named with the reason
    deviceFailure,  // the printer is not ready, a record could not be logged
};

inline constexpr std::array<NoticeKind, 3> noticeKinds = {{
    {FixedColour::notice, {{{1200, 150}, {1000, 150}}}, true, 2000},  // logTimed
    {FixedColour::notice, {{{1200, 150}, {1000, 150}}}, true, 0},     // logFailure
    // The program does nothing else meanwhile, about 3.4 s; the link's
    // bytes wait in the ring buffer.
    {FixedColour::notice, {{{1000, 700}, {800, 700}}}, false, 2000},  // deviceFailure
}};
static_assert(noticeKinds.size() == static_cast<std::size_t>(Notice::deviceFailure) + 1);

constexpr const NoticeKind& noticeKind(Notice notice) { return noticeKinds[static_cast<std::size_t>(notice)]; }

// What follows the drawing of a notice of kind `notice` (drawn here or as
// a dialog box): the pointer, the tones, then the time or the wait.
void holdNotice(Screen& screen, platform::Platform& platform, Notice notice);

// A centred notice of `lines` in its kind's colours (with the key prompt
// when it waits), held as its kind says; the screen stays as it is
// afterwards.
void showNotice(Screen& screen, platform::Platform& platform, const config::MessageTable& messages, Notice notice,
                std::initializer_list<std::string_view> lines);

// A notice over whatever the main screen shows, which is saved in image
// slot 1 and put back after it, with the main screen's window (the
// terminal's rows when `terminalMode`) and the text cursor shown.
void showNoticeOverMainScreen(Screen& screen, platform::Platform& platform, const config::MessageTable& messages,
                              Notice notice, std::initializer_list<std::string_view> lines, bool terminalMode);

}  // namespace molven::ui
