#include "platform/linux/terminal.h"

#include "base/cp437.h"
#include "platform/linux/key_decoder.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace molven::platform {

using base::cp437Glyphs;

namespace {

// PC colour order (1 blue, 4 red) to curses order (1 red, 4 blue).
constexpr std::array<short, 8> cursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr std::string_view enlargeRequest = "Please enlarge this terminal to 80 x 25.";

// ---- putting the terminal back from a signal handler ----
//
// A signal that ends the program must leave the terminal usable. The
// handler cannot call curses, so start() records the terminal's modes and
// the bytes that leave the full-screen mode, and the handler writes them.
// This is the one piece of state outside an object: a signal handler can
// reach nothing else.
struct SignalRestore {
    volatile std::sig_atomic_t armed = 0;
    int fd = -1;
    termios modes{};
    std::array<char, 512> bytes{};
    std::size_t length = 0;
};
SignalRestore signalRestore;

// Every signal whose default action ends the process and that a handler
// can catch (SIGKILL and SIGSTOP cannot be), besides the real-time ones.
// SIGXFSZ is not among them: the platform ignores it, so that a write past
// the file size limit fails with EFBIG instead of ending the program.
constexpr std::array<int, 21> restoreSignals = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSYS,
};
// The actions found before, by signal number, and which were replaced.
std::array<struct sigaction, NSIG> previousActions{};
std::array<bool, NSIG> replaced{};

bool isFault(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGTRAP;
}

// Puts the terminal back, then lets the signal take its course with the
// action that was there before (the default, or a sanitizer's report). A
// fault of the processor comes again when the handler returns, now with
// that action and its own context; any other signal is raised again.
void restoreAndEnd(int signal, siginfo_t* info, void* /*context*/) {
    if (signalRestore.armed) {
        [[maybe_unused]] ssize_t n = write(signalRestore.fd, signalRestore.bytes.data(), signalRestore.length);
        tcsetattr(signalRestore.fd, TCSANOW, &signalRestore.modes);
    }
    sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr);
    if (info != nullptr && info->si_code > 0 && isFault(signal)) return;
    raise(signal);
}

// Calls `each` with every signal that restoreAndEnd takes.
template <typename Each>
void forEachRestoreSignal(Each each) {
    for (int signal : restoreSignals) each(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

void appendCapability(const char* name) {
    char* text = tigetstr(name);
    // tigetstr answers (char*) -1 for a name that is no string capability.
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return;  // NOLINT(performance-no-int-to-ptr)
    std::size_t n = std::strlen(text);
    if (signalRestore.length + n > signalRestore.bytes.size()) return;
    std::memcpy(signalRestore.bytes.data() + signalRestore.length, text, n);
    signalRestore.length += n;
}

// The bytes of endwin: attributes off, keypad and mouse reporting off, the
// cursor shown, the normal screen back.
void recordRestoreBytes(bool mouseOn) {
    signalRestore.length = 0;
    appendCapability("sgr0");
    appendCapability("rmkx");
    if (mouseOn) {
        constexpr std::string_view mouseOff = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";
        std::memcpy(signalRestore.bytes.data() + signalRestore.length, mouseOff.data(), mouseOff.size());
        signalRestore.length += mouseOff.size();
    }
    appendCapability("cnorm");
    appendCapability("rmcup");
}

// Installed before curses starts, so that curses keeps its own hands off
// these signals (it only takes those still at their defaults). A signal
// that was ignored when the program started (nohup) stays ignored.
void installSignalRestore() {
    forEachRestoreSignal([](int signal) {
        const auto at = static_cast<std::size_t>(signal);
        struct sigaction action {};
        action.sa_sigaction = restoreAndEnd;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        replaced[at] = sigaction(signal, nullptr, &previousActions[at]) == 0 &&
                       previousActions[at].sa_handler != SIG_IGN && sigaction(signal, &action, nullptr) == 0;
    });
}

void removeSignalRestore() {
    signalRestore.armed = 0;
    forEachRestoreSignal([](int signal) {
        const auto at = static_cast<std::size_t>(signal);
        if (replaced[at]) sigaction(signal, &previousActions[at], nullptr);
        replaced[at] = false;
    });
}

// Curses needs a UTF-8 character type to draw the glyphs; a terminal
// started with no locale gets C.UTF-8. Only LC_CTYPE is taken from the
// environment, so that number formatting stays the same everywhere.
void chooseUtf8Ctype() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Home and End as terminals really send them, whatever terminfo says.
void defineKeyVariants() {
    for (const char* home : {"\033[1~", "\033[7~", "\033[H", "\033OH"}) define_key(home, KEY_HOME);
    for (const char* end : {"\033[4~", "\033[8~", "\033[F", "\033OF"}) define_key(end, KEY_END);
}

// ---- keys ----

struct CursesKey {
    int code;
    NamedKey key;
    std::uint8_t modifiers;
};
constexpr std::array<CursesKey, 29> cursesKeys = {{
    {KEY_HOME, NamedKey::Home, modNone},
    {KEY_FIND, NamedKey::Home, modNone},
    {KEY_A1, NamedKey::Home, modNone},
    {KEY_END, NamedKey::End, modNone},
    {KEY_SELECT, NamedKey::End, modNone},
    {KEY_C1, NamedKey::End, modNone},
    {KEY_UP, NamedKey::Up, modNone},
    {KEY_DOWN, NamedKey::Down, modNone},
    {KEY_LEFT, NamedKey::Left, modNone},
    {KEY_RIGHT, NamedKey::Right, modNone},
    {KEY_PPAGE, NamedKey::PageUp, modNone},
    {KEY_A3, NamedKey::PageUp, modNone},
    {KEY_NPAGE, NamedKey::PageDown, modNone},
    {KEY_C3, NamedKey::PageDown, modNone},
    {KEY_IC, NamedKey::Insert, modNone},
    {KEY_DC, NamedKey::Delete, modNone},
    {KEY_BACKSPACE, NamedKey::Backspace, modNone},
    {KEY_BTAB, NamedKey::BackTab, modNone},
    {KEY_ENTER, NamedKey::KeypadEnter, modNone},
    {KEY_SHOME, NamedKey::Home, modShift},
    {KEY_SEND, NamedKey::End, modShift},
    {KEY_SLEFT, NamedKey::Left, modShift},
    {KEY_SRIGHT, NamedKey::Right, modShift},
    {KEY_SR, NamedKey::Up, modShift},
    {KEY_SF, NamedKey::Down, modShift},
    {KEY_SPREVIOUS, NamedKey::PageUp, modShift},
    {KEY_SNEXT, NamedKey::PageDown, modShift},
    {KEY_SIC, NamedKey::Insert, modShift},
    {KEY_SDC, NamedKey::Delete, modShift},
}};

// The extended names terminfo gives modified cursor keys ("kUP5" is
// Ctrl-Up); the digit is xterm's modifier parameter.
struct ExtendedName {
    std::string_view prefix;
    NamedKey key;
};
constexpr std::array<ExtendedName, 10> extendedNames = {{
    {"kUP", NamedKey::Up},
    {"kDN", NamedKey::Down},
    {"kLFT", NamedKey::Left},
    {"kRIT", NamedKey::Right},
    {"kHOM", NamedKey::Home},
    {"kEND", NamedKey::End},
    {"kPRV", NamedKey::PageUp},
    {"kNXT", NamedKey::PageDown},
    {"kIC", NamedKey::Insert},
    {"kDC", NamedKey::Delete},
}};
// xterm modifier parameter 2..8 to our modifiers.
constexpr std::array<std::uint8_t, 9> xtermModifiers = {0,
                                                        0,
                                                        modShift,
                                                        modAlt,
                                                        modShift | modAlt,
                                                        modCtrl,
                                                        modCtrl | modShift,
                                                        modCtrl | modAlt,
                                                        modCtrl | modShift | modAlt};

std::optional<TerminalKey> fromExtendedName(int code) {
    const char* name = keyname(code);
    if (name == nullptr) return std::nullopt;
    std::string_view text(name);
    for (const ExtendedName& e : extendedNames) {
        if (text.size() != e.prefix.size() + 1 || !text.starts_with(e.prefix)) continue;
        char digit = text.back();
        if (digit < '2' || digit > '8') return std::nullopt;
        return TerminalKey::of(e.key, xtermModifiers[static_cast<std::size_t>(digit - '0')]);
    }
    return std::nullopt;
}

// A curses key code as a terminal key; F13 and up are the modified
// function keys (12 each with Shift, Ctrl, Ctrl-Shift, Alt).
std::optional<TerminalKey> fromCurses(int code) {
    if (code >= KEY_F(1) && code <= KEY_F(60)) {
        int n = code - KEY_F(1);
        constexpr std::array<std::uint8_t, 5> groups = {modNone, modShift, modCtrl, modCtrl | modShift, modAlt};
        return TerminalKey::of(static_cast<NamedKey>(n % 12), groups[static_cast<std::size_t>(n / 12)]);
    }
    for (const CursesKey& k : cursesKeys) {
        if (k.code == code) return TerminalKey::of(k.key, k.modifiers);
    }
    if (code > KEY_MAX) return fromExtendedName(code);
    return std::nullopt;
}

// Which of standard input and output is not a terminal, if any.
ScreenStart::Problem terminalsMissing() {
    const bool input = isatty(STDIN_FILENO) == 1;
    const bool output = isatty(STDOUT_FILENO) == 1;
    if (input && output) return ScreenStart::Problem::none;
    if (input) return ScreenStart::Problem::outputNotATerminal;
    return output ? ScreenStart::Problem::inputNotATerminal : ScreenStart::Problem::neitherATerminal;
}

}  // namespace

Terminal::~Terminal() { end(); }

ScreenStart Terminal::start() {
    if (started()) return {};
    if (const auto missing = terminalsMissing(); missing != ScreenStart::Problem::none) return {missing};
    chooseUtf8Ctype();
    tcgetattr(STDIN_FILENO, &signalRestore.modes);
    signalRestore.fd = STDOUT_FILENO;
    installSignalRestore();
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        removeSignalRestore();
        return {ScreenStart::Problem::unknownTerminal};
    }
    set_term(screen_);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    set_escdelay(25);
    defineKeyVariants();
    setUpColours();
    recordRestoreBytes(false);
    signalRestore.armed = 1;
    erase();
    frameValid_ = false;
    requestShown_ = false;
    cursorShown_ = -1;
    return {};
}

void Terminal::end() {
    if (!started()) return;
    lent_ = false;
    stopMouse();
    signalRestore.armed = 0;
    endwin();
    std::fflush(stdout);
    delscreen(screen_);
    screen_ = nullptr;
    removeSignalRestore();
}

int Terminal::inputFd() const { return STDIN_FILENO; }

namespace {

// The 16 PC colours as 8 curses colours, each with its bright form through
// colours 8 to 15, in pairs 1 + background * 16 + foreground.
void initSixteenColourPairs() {
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            init_pair(static_cast<short>(1 + bg * 16 + fg),
                      static_cast<short>(cursesColour[static_cast<std::size_t>(fg & 7)] + (fg & 8)),
                      cursesColour[static_cast<std::size_t>(bg)]);
        }
    }
}

// 64 pairs: with exactly 64 the first is pair 0, which only
// assume_default_colors can set.
void initEightColourPairs() {
    const bool roomy = COLOR_PAIRS > 64;
    if (!roomy) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 8; ++fg) {
            const int pair = bg * 8 + fg + (roomy ? 1 : 0);
            if (pair == 0) continue;
            init_pair(static_cast<short>(pair), cursesColour[static_cast<std::size_t>(fg)],
                      cursesColour[static_cast<std::size_t>(bg)]);
        }
    }
}

}  // namespace

void Terminal::setUpColours() {
    mode_ = ColourMode::mono;
    if (has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS >= 129) mode_ = ColourMode::sixteen;
        else if (COLORS >= 8 && COLOR_PAIRS >= 64) mode_ = ColourMode::eight;
    }
    if (mode_ == ColourMode::sixteen) initSixteenColourPairs();
    if (mode_ == ColourMode::eight) initEightColourPairs();
    for (int a = 0; a < 256; ++a) styles_[static_cast<std::size_t>(a)] = styleFor(static_cast<std::uint8_t>(a));
}

// Attribute bits: 0-3 foreground, 4-6 background, 7 blink.
Terminal::Style Terminal::styleFor(std::uint8_t attribute) const {
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x07;
    unsigned blink = (attribute & 0x80) ? A_BLINK : 0;
    switch (mode_) {
    case ColourMode::sixteen: return {static_cast<short>(1 + bg * 16 + fg), blink};
    case ColourMode::eight: {
        int pair = bg * 8 + (fg & 7) + (COLOR_PAIRS > 64 ? 1 : 0);
        return {static_cast<short>(pair), blink | ((fg & 8) ? A_BOLD : 0u)};
    }
    case ColourMode::mono: break;
    }
    // As a monochrome display shows it: a light background is reverse
    // video, the intensity bit bold, foreground 1 on black underlined.
    unsigned attributes = blink | ((fg & 8) ? A_BOLD : 0u);
    if (bg != 0 && bg > (fg & 7)) attributes |= A_REVERSE;
    else if ((fg & 7) == 1 && bg == 0) attributes |= A_UNDERLINE;
    return {0, attributes};
}

bool Terminal::fits() const { return LINES >= VideoMemory::rows && COLS >= VideoMemory::columns; }

void Terminal::showEnlargeRequest() {
    erase();
    Style style = styles_[0x07];
    attr_set(static_cast<attr_t>(style.attributes), style.pair, nullptr);
    mvaddnstr(0, 0, enlargeRequest.data(), std::min<int>(COLS, static_cast<int>(enlargeRequest.size())));
    attr_set(A_NORMAL, 0, nullptr);
    curs_set(0);
    cursorShown_ = 0;
    refresh();
    requestShown_ = true;
}

void Terminal::drawCell(int column, int row, std::uint8_t character, std::uint8_t attribute) {
    const Style& style = styles_[attribute];
    wchar_t glyph[2] = {static_cast<wchar_t>(cp437Glyphs[character]), 0};
    cchar_t cell;
    setcchar(&cell, glyph, static_cast<attr_t>(style.attributes), style.pair, nullptr);
    // Drawing the terminal's bottom right cell reports ERR, yet the glyph is
    // drawn and nothing scrolls.
    mvadd_wch(row, column, &cell);
}

// The PC cursor is hidden by bit 5 of its start line; a tall shape (a
// block) is shown as the terminal's very visible cursor.
void Terminal::placeCursor(const VideoMemory& video) {
    int column = video.cursorColumn - 1;
    int row = video.cursorRow - 1;
    bool visible = !(video.cursorStart & 0x20) && column >= 0 && column < VideoMemory::columns && row >= 0 &&
                   row < VideoMemory::rows;
    int shape = !visible ? 0 : (video.cursorEnd - (video.cursorStart & 0x1F) >= 4 ? 2 : 1);
    if (shape != cursorShown_) {
        curs_set(shape);
        cursorShown_ = shape;
    }
    if (visible) move(row, column);
}

void Terminal::render(const VideoMemory& video) {
    if (!started() || lent_) return;
    if (!fits()) {
        if (!requestShown_) showEnlargeRequest();
        return;
    }
    if (requestShown_) {
        erase();
        requestShown_ = false;
        frameValid_ = false;
    }
    std::array<std::uint8_t, 4> cursor = {video.cursorColumn, video.cursorRow, video.cursorStart, video.cursorEnd};
    // The common case, many times a second: nothing changed.
    if (frameValid_ && cursor == cursor_ && frame_ == video.cells) return;
    for (int i = 0; i < VideoMemory::bytes; i += 2) {
        auto at = static_cast<std::size_t>(i);
        if (frameValid_ && frame_[at] == video.cells[at] && frame_[at + 1] == video.cells[at + 1]) continue;
        drawCell((i / 2) % VideoMemory::columns, (i / 2) / VideoMemory::columns, video.cells[at], video.cells[at + 1]);
    }
    frame_ = video.cells;
    frameValid_ = true;
    cursor_ = cursor;
    placeCursor(video);
    refresh();
}

MouseReport Terminal::readMouse() const {
    MEVENT event{};
    MouseReport report;
    if (getmouse(&event) != OK) return report;
    report.column = event.x;
    report.row = event.y;
    struct Button {
        mmask_t pressed, released, clicked;
        std::uint8_t bit;
    };
    // Curses numbers the buttons left 1, middle 2, right 3.
    constexpr std::array<Button, 3> buttons = {{
        {BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED, 1},
        {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED, 2},
        {BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED | BUTTON2_TRIPLE_CLICKED, 4},
    }};
    if (event.bstate & BUTTON4_PRESSED) report.wheel = -1;
    if (event.bstate & BUTTON5_PRESSED) report.wheel = 1;
    for (const Button& b : buttons) {
        if (event.bstate & b.pressed) report.pressed |= b.bit;
        if (event.bstate & b.released) report.released |= b.bit;
        if (event.bstate & b.clicked) report.clicked |= b.bit;
    }
    return report;
}

void Terminal::readInput(std::vector<KeyCode>& keys, std::vector<MouseReport>& mouse) {
    if (!started() || lent_) return;
    std::vector<TerminalKey> arrived;
    wint_t c = 0;
    for (int kind; (kind = get_wch(&c)) != ERR;) {
        if (kind != KEY_CODE_YES) {
            arrived.push_back(TerminalKey::of(static_cast<char32_t>(c)));
        } else if (c == KEY_RESIZE) {
            // Curses has resized its screen; draw everything anew.
            erase();
            clearok(curscr, TRUE);
            frameValid_ = false;
            requestShown_ = false;
            cursorShown_ = -1;
        } else if (c == KEY_MOUSE) {
            MouseReport report = readMouse();
            if (mouseOn_) mouse.push_back(report);
        } else if (auto key = fromCurses(static_cast<int>(c))) {
            arrived.push_back(*key);
        }
    }
    std::vector<KeyCode> decoded = decodeKeys(arrived);
    keys.insert(keys.end(), decoded.begin(), decoded.end());
}

void Terminal::bell() {
    if (!started()) return;
    beep();
}

void Terminal::startMouse() {
    if (!started() || mouseOn_) return;
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    // Presses are reported at once; a press and release that arrive in one
    // read still come as a click.
    mouseinterval(0);
    mouseOn_ = true;
    recordRestoreBytes(true);
}

void Terminal::stopMouse() {
    if (!started() || !mouseOn_) return;
    mousemask(0, nullptr);
    mouseOn_ = false;
    recordRestoreBytes(false);
}

void Terminal::suspend() {
    if (!started() || lent_) return;
    mouseOnBeforeLending_ = mouseOn_;
    stopMouse();
    signalRestore.armed = 0;
    def_prog_mode();
    endwin();
    std::fflush(stdout);
    lent_ = true;
}

void Terminal::resume() {
    if (!started() || !lent_) return;
    lent_ = false;
    reset_prog_mode();
    clearok(curscr, TRUE);
    frameValid_ = false;
    cursorShown_ = -1;
    refresh();
    if (mouseOnBeforeLending_) startMouse();
    signalRestore.armed = 1;
}

}  // namespace molven::platform

// term.h last: it defines a macro for every terminfo capability name
// (lines, columns, buttons, tone, ...), which would clash with the names above.
#include <term.h>

namespace molven::platform {

// The escape sequences come from terminfo (setaf, setab, bold, clear), as
// curses would send them; they go out before the lent screen's text.
void Terminal::clearLentScreen(std::uint8_t attribute) {
    if (!lent_) return;
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    // A capability the terminal lacks is a null pointer or (char*)-1.
    auto capability = [](const char* name) -> const char* {
        const char* sequence = tigetstr(name);
        return reinterpret_cast<std::intptr_t>(sequence) == -1 ? nullptr : sequence;
    };
    if (mode_ != ColourMode::mono) {
        const int colours = tigetnum("colors");
        const bool bright = (fg & 8) != 0;
        const int foreground = cursesColour[static_cast<std::size_t>(fg & 7)] + (bright && colours >= 16 ? 8 : 0);
        const char* bold = capability("bold");
        if (bright && colours < 16 && bold) putp(bold);
        if (const char* setaf = capability("setaf")) putp(tiparm(setaf, foreground));
        if (const char* setab = capability("setab")) putp(tiparm(setab, cursesColour[static_cast<std::size_t>(bg)]));
    }
    if (const char* clear = capability("clear")) putp(clear);
    std::fflush(stdout);
}

bool Terminal::hasColours() const {
    if (started()) return mode_ != ColourMode::mono;
    // Before start: ask terminfo for the terminal named by TERM.
    TERMINAL* saved = cur_term;
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
    int colours = tigetnum("colors");
    TERMINAL* probe = set_curterm(saved);
    del_curterm(probe);
    return colours >= 8;
}

}  // namespace molven::platform
