/*
 * Runs a modal box in which the operator fills in a frequency, a call and a remark and sends them
 * as one "DX" line. runSpotBox saves the screen, draws the box and hands keys, mouse events and
 * the end of each pass to a SpotBox until one of them asks to leave. Enter builds the line through
 * spotLineToSend and offers it to the caller's send function; a refusal at either stage keeps the
 * box open with its text. The caller gets the line only if it was sent, otherwise nothing.
 */
#include "ui/spot_box.h"

#include "base/control_chars.h"
#include "platform/key_codes.h"
#include "rig/spot_tuning.h"
#include "ui/boxes.h"
#include "ui/cell_text.h"
#include "ui/modal_loop.h"

#include <array>

namespace molven::ui {

namespace {

namespace scan = platform::scan;

constexpr int boxLeft = 14;
constexpr int boxRight = 66;
constexpr int boxTop = 8;  // spot-window rows
constexpr int boxBottom = 15;
constexpr int labelColumn = boxLeft + 3;
// Column 27. The widest field, the remark, fills columns 27 to 56, and the cursor after a full one
// stands on 57, still inside the frame at 66.
constexpr int fieldColumn = labelColumn + 10;
constexpr int messageRow = boxBottom;  // on the screen: the row above the frame

using config::Message;

// Cells are written in screen rows and the cursor is placed in spot-window rows, so drawing adds 1
// to `row` and placeCursor does not: the frequency's row 11 is drawn on screen row 12.
struct Field {
    Message label;
    std::size_t width;
    int row;  // spot-window row (screen row - 1)
};
constexpr std::array<Field, 3> fields = {{
    {Message::spotBoxFrequency, 10, boxTop + 3},
    {Message::spotBoxCall, 12, boxTop + 4},
    {Message::spotBoxRemark, 30, boxTop + 5},
}};
// These values index `fields`, `text_` and `touched_` alike, so their order must follow that of
// `fields`.
enum FieldIndex : std::size_t { frequencyField = 0, callField = 1, remarkField = 2 };


char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr char none = '\0';

// What a field takes of a typed character, as it is stored; none for nothing.
char accepted(std::size_t field, std::uint8_t c) {
    const auto typed = static_cast<char>(c);
    switch (field) {
    // Characters are checked singly, so "1.2.3" can be typed; the number as a whole is judged only
    // on Enter.
    case frequencyField: return (typed >= '0' && typed <= '9') || typed == '.' ? typed : none;
    case callField: {
        const char u = upper(typed);
        return (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '/' ? u : none;
    }
    // The comparison is on the unsigned byte, so codes from DEL upwards are refused.
    default: return c >= 0x20 && c < base::ascii::DEL ? typed : none;
    }
}

class SpotBox {
public:
    SpotBox(Screen& screen, const config::MessageTable& messages, const SpotBoxParts& parts)
        : screen_(screen), messages_(messages), parts_(parts) {}

    void draw() {
        drawBox(screen_, boxLeft, boxTop, boxRight, boxBottom, FrameStyle::single, true, fixedPair(FixedColour::alert));
        const std::uint8_t box = attributeOf(fixedPair(FixedColour::alert));
        const std::string& title = messages_.entry(Message::spotBoxTitle);
        writeCells(screen_, centredColumn(static_cast<int>(title.size())), boxTop + 2, title, box);
        for (const Field& f : fields) writeCells(screen_, labelColumn, f.row + 1, messages_.entry(f.label) + ":", box);
        showMessage(messages_.entry(Message::spotBoxKeys));
        for (std::size_t i = 0; i < fields.size(); ++i) drawField(i);
        placeCursor();
    }

    Reaction onKey(platform::KeyCode key) {
        const std::uint8_t c = platform::characterOf(key);
        const std::uint8_t scanCode = platform::scanCodeOf(key);
        if (key == platform::key::esc) return Reaction::leave;
        if (key == platform::key::enter) return trySend();
        // An arrow counts only with character 0; a key that shares its scan code but carries a
        // character, such as a keypad digit, is taken as text.
        if (c == base::ascii::HT || (c == 0 && (scanCode == scan::down || scanCode == scan::up))) {
            // Up steps by 2 modulo 3, which is one field back without going below 0: from the
            // call, (1 + 2) % 3 = 0, the frequency.
            const std::size_t step = c == 0 && scanCode == scan::up ? fields.size() - 1 : 1;
            focus_ = (focus_ + step) % fields.size();
        } else if (c == base::ascii::BS) {
            if (!text_[focus_].empty()) text_[focus_].pop_back();
            // Set even when there was nothing to delete, so a backspace in an empty frequency also
            // keeps the rig's answer out.
            touched_[focus_] = true;
        } else if (const char stored = c == 0 ? none : accepted(focus_, c);
                   stored != none && text_[focus_].size() < fields[focus_].width) {
            text_[focus_] += stored;
            touched_[focus_] = true;
        } else {
            return Reaction::handled;
        }
        drawField(focus_);
        placeCursor();
        return Reaction::handled;
    }

    // The rig's answer fills the frequency the operator has not typed in.
    Reaction takeFrequency() {
        if (!parts_.takeFrequency) return Reaction::none;
        auto kilohertz = parts_.takeFrequency();
        if (!kilohertz) return Reaction::none;
        if (!touched_[frequencyField]) {
            // The field stays untouched here, so a later answer may replace this one until the
            // operator edits it.
            text_[frequencyField] = kilohertz->substr(0, fields[frequencyField].width);
            drawField(frequencyField);
            placeCursor();
        }
        return Reaction::handled;
    }

    const std::optional<std::string>& sent() const { return sent_; }

private:
    Reaction trySend() {
        SpotProblem problem = SpotProblem::none;
        auto line = spotLineToSend(text_[frequencyField], text_[callField], text_[remarkField], problem);
        if (!line) {
            // The frequency is checked first, so with both wrong the message and the focus go to
            // the frequency, and the call's turn comes at the next Enter.
            const bool call = problem == SpotProblem::call;
            showMessage(messages_.entry(call ? Message::spotBoxBadCall : Message::spotBoxBadFrequency));
            focus_ = call ? callField : frequencyField;
            placeCursor();
            return Reaction::handled;
        }
        if (!parts_.send(*line)) {
            showMessage(messages_.entry(Message::spotBoxNotSent));
            placeCursor();
            return Reaction::handled;
        }
        // Stored only after a successful send, so leaving by Esc or the right button returns an
        // empty result.
        sent_ = std::move(*line);
        return Reaction::leave;
    }

    void drawField(std::size_t i) {
        std::string shown = text_[i];
        shown.resize(fields[i].width, ' ');
        writeCells(screen_, fieldColumn, fields[i].row + 1, shown, attributeOf(fixedPair(FixedColour::field)));
    }

    void showMessage(std::string_view text) {
        // Cut and padded to 48 cells, columns 17 to 64: a long text stays off the frame, and a
        // short one wipes out the message before it.
        std::string line(text.substr(0, boxRight - labelColumn - 1));
        line.resize(boxRight - labelColumn - 1, ' ');
        writeCells(screen_, labelColumn, messageRow, line, attributeOf(fixedPair(FixedColour::alert)));
    }

    void placeCursor() {
        // moveCursor counts from the output window's corner, so the spot window must be selected
        // first.
        screen_.selectSpotWindow();
        screen_.moveCursor(fieldColumn + static_cast<int>(text_[focus_].size()), fields[focus_].row);
    }

    Screen& screen_;
    const config::MessageTable& messages_;
    const SpotBoxParts& parts_;
    std::array<std::string, 3> text_{};
    std::array<bool, 3> touched_{};
    std::size_t focus_ = callField;
    std::optional<std::string> sent_;
};

}  // namespace

std::optional<std::string> spotLineToSend(std::string_view kilohertz, std::string_view call, std::string_view remark,
                                          SpotProblem& problem) {
    const auto hertz = rig::hertzOfKilohertz(kilohertz);
    problem = !hertz ? SpotProblem::frequency : !rig::isPlausibleCall(call) ? SpotProblem::call : SpotProblem::none;
    if (problem != SpotProblem::none) return std::nullopt;
    // The frequency is written from the parsed value, not as typed. Trailing spaces of the remark
    // are dropped, and a remark of spaces alone adds nothing, not even the separating space.
    std::string line = "DX " + rig::kilohertzText(hertz.value_or(0)) + " " + std::string(call);
    while (!remark.empty() && remark.back() == ' ') remark.remove_suffix(1);
    if (!remark.empty()) line += " " + std::string(remark);
    return line;
}

std::optional<std::string> runSpotBox(Screen& screen, platform::Platform& platform,
                                      const config::MessageTable& messages, const SpotBoxParts& parts) {
    // Must come before the box is drawn. Slot 1 has to stay untouched until the restore below, or
    // another picture would come back.
    screen.saveScreen(1);
    SpotBox box(screen, messages, parts);
    box.draw();
    screen.showCursor();
    screen.showMouse();
    const ModalScreen view{
        .onKey = [&](platform::KeyCode key) { return box.onKey(key); },
        .onMouse =
            [](const platform::MouseEvent& event) {
                const bool right = event.kind == platform::MouseEvent::press && event.buttons == 2;
                return right ? Reaction::leave : Reaction::handled;
            },
        .endPass = [&] { return box.takeFrequency(); },
    };
    runModal(platform, view);
    screen.restoreScreen(1);
    screen.selectColors(config::ColourRole::spotWindow);
    screen.showCursor();
    return box.sent();
}

}  // namespace molven::ui
