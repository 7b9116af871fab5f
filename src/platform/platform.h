// The machine as the logic sees it.
//
// The logic reaches the computer through `Platform`: the text screen (a
// video memory the logic writes and the platform shows), the keyboard and
// mouse, the clock and its 18.2 Hz tick, the speaker, the printer,
// byte-wide port I/O with interrupt vectors and the interrupt flag, the
// environment, running a program and random numbers. Files are the one
// exception: the logic reads and writes the real file system itself (the
// text files with the standard library, the logs through record_file.h).
//
// There is one thread. "Interrupts" (a received byte, a timer tick, a key
// for the keyboard hook, a mouse event for the mouse hook) are delivered by
// the platform only inside its own calls that poll or wait (takeKey,
// takeMouseEvent, waitForEvent, delay, tone, runProgram), and only while
// interrupts are enabled, in the order they happened. The logic therefore
// needs no locks and tests are deterministic.
//
// The timer ticks 18.2 times a second only while a timer hook is set: a
// program without one is not woken by the clock more than once a minute.
//
// The logic's loop (ui/modal_loop.h) polls in a fixed order: each pass
// takes a key, then a mouse event, then (on the main screen) drains the
// serial ring buffer, and waits when the pass found nothing. The platform
// relies on that order to pace the emulated serial line (uart16550.h).
#pragma once

#include "base/date_time.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace molven::platform {

// The text-mode video memory and the CRT controller's cursor registers.
// The logic owns it (ui::Screen) and writes it directly; the platform shows
// whatever it holds at its next poll or wait, once the logic has drawn
// what it left for that moment (`finishDrawing`).
struct VideoMemory {
    static constexpr int columns = 80;
    static constexpr int rows = 25;
    static constexpr int bytes = columns * rows * 2;
    // Cell (c, r), counted from 1, is bytes (r-1)*160 + (c-1)*2: character
    // (code page 437), then attribute (background * 16 + foreground).
    std::array<std::uint8_t, bytes> cells{};
    std::uint8_t cursorColumn = 1;  // absolute, from 1
    std::uint8_t cursorRow = 1;     // absolute, from 1
    std::uint8_t cursorStart = 6;   // scan lines; bit 5 of the start hides it
    std::uint8_t cursorEnd = 7;
    // Set by the owner: draws into `cells` what was left to be drawn until
    // they are read (ui::Screen's late painting).
    std::function<void()> beforeRead;

    // Called by the platform before it reads the cells.
    void finishDrawing() const {
        if (beforeRead) beforeRead();
    }
};

using base::DateTime;
using base::dateTimeOf;

// A mouse event as the mouse driver reports it.
struct MouseEvent {
    static constexpr std::uint8_t press = 1;
    static constexpr std::uint8_t autoRepeat = 8;
    // The wheel, where the terminal reports it: one notch up or down.
    static constexpr std::uint8_t wheelUp = 16;
    static constexpr std::uint8_t wheelDown = 32;
    std::uint8_t kind = 0;     // press (1), auto-repeat (8), a wheel notch (16, 32), other
    std::uint8_t buttons = 0;  // 1 left, 2 right, 3 both
    std::uint8_t column = 0;   // text cell, from 0
    std::uint8_t row = 0;      // text cell, from 0
};

// The mouse driver's status: the pointer's position in its 640 x 200
// coordinates (8 to a text cell) and the buttons held down.
struct MouseState {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t buttons = 0;  // 1 left, 2 right, 4 middle
};

// Key codes: scan code * 256 + character code; extended keys have character 0.
using KeyCode = std::uint16_t;

using InterruptHandler = std::function<void()>;
// Called for every key before it is queued; returning true swallows it.
using KeyboardHook = std::function<bool(KeyCode)>;
// Called for every mouse event before it is queued (the driver's event
// handler); the event is queued whatever the hook does.
using MouseHook = std::function<void(const MouseEvent&)>;
using TimerHook = std::function<void()>;

// A change of state of the link a COM port is wired to, for the operator
// to see. `name` says what the port is wired to ("dxc.example.net:7300",
// "/dev/ttyUSB0"); `retrySeconds` is the pause before the next try, 0 when
// the link is not tried again.
struct LinkEvent {
    enum class State : std::uint8_t {
        up,           // connected, or a device back
        lost,         // a connection dropped, a device gone
        refused,      // a connection refused by the node's host
        notReached,   // no answer, or a network that cannot be reached
        nameUnknown,  // the host name could not be looked up
        flooded,      // closed by the program: the node sent or held back more than a link keeps
        // A client of the node server (port 0, `name` its address, `reason`
        // the call it logged in with) logged in, left, or was dropped for
        // not reading what it was sent.
        clientConnected,
        clientLeft,
        clientDropped,
    };
    std::uint8_t port = 0;  // COM port, 1 to 4
    State state = State::up;
    std::uint16_t retrySeconds = 0;
    std::string name;
    // Why the node closed the connection, in its own words, when it said
    // so just before (a disconnect frame's reason, its last line); empty
    // when it said nothing.
    std::string reason;
    bool operator==(const LinkEvent&) const = default;
};

// How the far end of a COM port's link takes what the operator types. A
// cluster node over TCP (and the demo node) edits nothing: the program
// edits each line and sends it whole, typed characters in UTF-8. A TNC or
// modem on a serial device or pty edits its own lines and takes each key
// as it is typed, as a code page 437 byte.
struct LinkTraits {
    bool lineMode = false;
    bool utf8 = false;
    // The link keeps what is not taken from it (a pty, a TCP connection,
    // the demo node): a receiver that stops taking loses nothing. A serial
    // device's wire does not wait.
    bool holdsUnread = false;
    bool operator==(const LinkTraits&) const = default;
};

// The system's error code of a start that failed for lack of memory.
inline constexpr int notEnoughMemory = 8;

// What taking over the terminal came to. The screen needs standard input
// and standard output to be a terminal, and a terminal type (TERM) that
// the system knows; `problem` says which was missing.
struct ScreenStart {
    enum class Problem : std::uint8_t {
        none,
        inputNotATerminal,   // standard input is not a terminal
        outputNotATerminal,  // standard output is not a terminal
        neitherATerminal,    // neither of the two is
        unknownTerminal,     // both are, but the terminal type is not known
    };
    Problem problem = Problem::none;
    explicit operator bool() const { return problem == Problem::none; }
};

// Printer status bytes as the BIOS printer service reports them: not busy
// and selected (ready), selected alone (a character accepted), and the two
// failures (bit 0 time-out, bit 3 I/O error).
inline constexpr std::uint8_t printerReady = 0x90;
inline constexpr std::uint8_t printerAccepted = 0x10;
inline constexpr std::uint8_t printerTimeOut = 0x01;
inline constexpr std::uint8_t printerIoError = 0x08;

// How a printer command ended while its job was open: with an exit
// status, or stopped by a signal.
struct PrinterCommandEnd {
    enum class Kind : std::uint8_t { exited, signalled };
    Kind kind = Kind::exited;
    int number = 0;  // the exit status or the signal's number
    bool operator==(const PrinterCommandEnd&) const = default;
};

class Platform {
public:
    virtual ~Platform() = default;

    // --- console and process ---
    // One line on standard output (the screen is not in use).
    virtual void printLine(std::string_view line) = 0;
    // The folder the program was started in, without a trailing "/".
    virtual std::string currentDirectory() = 0;
    virtual std::optional<std::string> environmentVariable(std::string_view name) = 0;
    // Runs the program at `path` with an empty command line and waits for
    // it to end, the terminal handed over to it; interrupts are delivered
    // meanwhile. The result is 0 when it started (its own exit status is
    // not reported), else the system's error code of the start:
    // `notEnoughMemory` exactly when memory was lacking.
    virtual int runProgram(const std::string& path) = 0;
    virtual std::uint32_t randomNumber(std::uint32_t range) = 0;

    // --- text screen ---
    // BIOS equipment word; bits 4 and 5 both set mean a monochrome display.
    virtual std::uint16_t equipmentWord() = 0;
    // Takes over the terminal and shows `video` from now on; false, with
    // the reason, when there is no terminal that can show it.
    virtual ScreenStart startScreen(const VideoMemory& video) = 0;
    // Puts the terminal back as it was found. Safe to call more than once.
    virtual void endScreen() = 0;

    // --- keyboard and mouse ---
    virtual std::optional<KeyCode> takeKey() = 0;
    virtual std::optional<MouseEvent> takeMouseEvent() = 0;
    virtual void startMouse() = 0;  // start event reporting, pointer shown
    virtual void stopMouse() = 0;   // stop reporting, pointer hidden
    virtual void showMousePointer() = 0;
    virtual void hideMousePointer() = 0;
    virtual void setMousePosition(std::uint16_t x, std::uint16_t y) = 0;
    virtual MouseState mouseState() = 0;
    // The hooks, each empty when none is set; a hook that is installed
    // over another one passes on to it and puts it back when removed.
    virtual void setKeyboardHook(KeyboardHook hook) = 0;
    virtual KeyboardHook keyboardHook() const = 0;
    virtual void setMouseHook(MouseHook hook) = 0;
    virtual MouseHook mouseHook() const = 0;
    virtual void setTimerHook(TimerHook hook) = 0;
    virtual TimerHook timerHook() const = 0;
    // Said by the timer hook as it runs: of the ticks that follow, only the
    // `ticks`-th needs to come on time; those before it change nothing the
    // operator could see (the hook counts them), so the platform need not
    // wake for them: they are still delivered, in order, at the next
    // delivery point. A new hook starts with 1, every tick on time.
    virtual void setTimerSlack(std::uint16_t ticks) = 0;

    // --- time and sound ---
    virtual DateTime now() = 0;
    // Waits until something may have happened: a key, a mouse event, an
    // interrupt, a timer tick, the next minute of the clock. Returns at
    // once if something is pending.
    virtual void waitForEvent() = 0;
    // The waits that follow end no later than `milliseconds` from now (a
    // notice that goes by itself); a platform whose waits are short anyway
    // need not keep it.
    virtual void wakeWithin(std::uint32_t milliseconds) { (void)milliseconds; }
    virtual void delay(std::uint16_t milliseconds) = 0;
    virtual void tone(std::uint16_t hertz, std::uint16_t milliseconds) = 0;
    // Shows the video memory now, without waiting: for a screen drawn
    // before a long step that polls and waits for nothing (the copy of a
    // large log), which would otherwise reach the display only after it.
    virtual void presentScreen() = 0;
    // Drops the keys and mouse presses that arrived and were not taken (a
    // key typed during a long step is not the answer to what follows it).
    // The hooks have seen them as they arrived.
    virtual void discardInput() = 0;

    // --- printer (BIOS service of the first parallel port) ---
    // Printing is being switched on: the printer is made ready if it can
    // be (a device or file opened, a spooler command started). What follows
    // up to `endPrintJob` is one print job.
    virtual void beginPrintJob() = 0;
    // Printing is off: the job is handed over as it stands.
    virtual void endPrintJob() = 0;
    // The status byte: exactly `printerReady` when the printer can take characters.
    virtual std::uint8_t printerStatus() = 0;
    // Prints one character; exactly `printerAccepted` when the printer took it.
    virtual std::uint8_t printCharacter(std::uint8_t c) = 0;
    // How the spooler command of the job begun last ended, once it has
    // ended with its job still open (a command that ends at once is seen
    // when the job begins); empty otherwise, and for a device or a file.
    virtual std::optional<PrinterCommandEnd> printerCommandEnd() = 0;

    // --- port I/O and interrupts ---
    virtual std::uint8_t inByte(std::uint16_t port) = 0;
    virtual void outByte(std::uint16_t port, std::uint8_t value) = 0;
    // A polled run: while `statusPort` shows `readyMask`, a byte of
    // `dataPort`, at most out.size() of them; how many were read. The
    // reads are exactly those of that loop (status, data, status, data,
    // ... and the status read that ends it when fewer came); a machine may
    // make them in one step.
    virtual std::size_t inBytesWhileReady(std::uint16_t statusPort, std::uint8_t readyMask, std::uint16_t dataPort,
                                          std::span<std::uint8_t> out) {
        std::size_t count = 0;
        while (count < out.size() && (inByte(statusPort) & readyMask)) out[count++] = inByte(dataPort);
        return count;
    }
    virtual InterruptHandler interruptVector(std::uint8_t vector) = 0;
    virtual void setInterruptVector(std::uint8_t vector, InterruptHandler handler) = 0;
    virtual void disableInterrupts() = 0;
    virtual void enableInterrupts() = 0;

    // --- the links behind the COM ports ---
    // The oldest change of a link's state not yet taken; empty when none.
    // The platform keeps the last few changes only.
    virtual std::optional<LinkEvent> takeLinkEvent() = 0;
    // How the link of COM port `port` (1 to 4) takes typed text; a port
    // whose link is not open yet, or has none, counts as a serial line.
    virtual LinkTraits linkTraits(std::uint8_t port) = 0;
    // The operator's call sign (upper case, as given on the command line);
    // empty when none was given.
    virtual std::string operatorCall() = 0;

    // --- the operator's alert command (--on-alert) ---
    // Whether the operator named one.
    virtual bool alertCommandGiven() = 0;
    // Starts it with `fields` as its last arguments, never through a shell,
    // and does not wait for it to end.
    virtual void startAlertCommand(const std::vector<std::string>& fields) = 0;
};

}  // namespace molven::platform
