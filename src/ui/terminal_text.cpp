/*
 * Keeps the terminal's rows in a ring, where a row's number modulo keptRows picks its slot.
 * beginRow alone advances the numbering, and the constructor calls it once so that write has a row
 * to store into from the start.
 */
#include "ui/terminal_text.h"

namespace molven::ui {

TerminalText::TerminalText(std::uint8_t attribute) : rows_(std::make_unique<std::array<Row, keptRows>>()) {
    beginRow(attribute);
}

void TerminalText::beginRow(std::uint8_t attribute) {
    // With 432 rows kept, row 432 reuses the slot of row 0; count_ stays at 432, so oldestKept()
    // moves on to 1.
    Row& r = (*rows_)[slot(begun_)];
    for (std::size_t k = 0; k < r.size(); k += 2) {
        r[k] = ' ';
        r[k + 1] = attribute;
    }
    ++begun_;
    if (count_ < keptRows) ++count_;
}

void TerminalText::write(std::uint8_t c, std::uint8_t attribute) {
    switch (c) {
    case '\r': column_ = 1; break;
    case '\n': beginRow(attribute); break;
    case '\b':
        if (column_ > 1) --column_;
        break;
    default: {
        Row& r = (*rows_)[slot(begun_ - 1)];
        const auto at = static_cast<std::size_t>(column_ - 1) * 2;
        r[at] = c;
        r[at + 1] = attribute;
        // The wrap comes as soon as column 80 is filled, so CR and LF straight after 80 characters
        // leave a blank row.
        if (++column_ > columns) {
            column_ = 1;
            beginRow(attribute);
        }
        break;
    }
    }
}

void TerminalText::startRow(std::uint8_t attribute) {
    column_ = 1;
    Row& r = (*rows_)[slot(begun_ - 1)];
    for (std::size_t k = 0; k < r.size(); k += 2) {
        if (r[k] != ' ') {
            beginRow(attribute);
            return;
        }
    }
    // A blank row is begun again, in the new attribute.
    for (std::size_t k = 1; k < r.size(); k += 2) r[k] = attribute;
}

void TerminalText::rewriteRow(std::uint64_t n, std::string_view text, std::uint8_t attribute) {
    // An overwritten row's slot now belongs to a newer row, which a stale number would damage.
    if (n < oldestKept() || n >= begun_) return;
    Row& r = (*rows_)[slot(n)];
    for (std::size_t k = 0; k < static_cast<std::size_t>(columns); ++k) {
        r[k * 2] = k < text.size() ? static_cast<std::uint8_t>(text[k]) : ' ';
        r[k * 2 + 1] = attribute;
    }
}

}  // namespace molven::ui
