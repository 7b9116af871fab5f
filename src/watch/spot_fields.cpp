/*
 * Cuts a spot's text into views of its fields, from a display line or a log record, without
 * copying. For a display line, the spotter's colon splits off the spotter, starts the two words
 * after it and sets how far the remark and time columns shift. A log record is read at fixed
 * columns, its spotter taken off the end of the remark. The views last no longer than the text
 * they point into.
 */
#include "watch/spot_fields.h"

#include "base/blanks.h"
#include "base/record_layout.h"
#include "decode/band_table.h"
#include "decode/spot_line.h"

namespace molven::watch {

namespace {

using Spot = base::SpotRecordLayout;

constexpr std::string_view lineHead = "DX de ";
constexpr std::size_t timeWidth = 5;

// The word of `text` that begins at or after `at`, and where it ends.
std::string_view wordFrom(std::string_view text, std::size_t& at) {
    // `at` is left just past the word, so a second call reads the next word.
    const std::size_t from = base::skipBlanks(text, at);
    at = base::nextBlank(text, from);
    return text.substr(from, at - from);
}

// Columns `first` (from 1) for `width` characters of `text`, as far as it
// reaches; `columnsOf` without the blanks around them.
std::string_view columnSpan(std::string_view text, std::size_t first, std::size_t width) {
    // Columns count from 1, so column 0 would wrap below the start. With 10 characters, column 10
    // and width 5 give min(5, 1), a single character.
    if (first == 0 || text.size() < first) return {};
    return {text.data() + first - 1, std::min(width, text.size() - first + 1)};
}

std::string_view columnsOf(std::string_view text, std::size_t first, std::size_t width) {
    return base::trimBlanks(columnSpan(text, first, width));
}

}  // namespace

SpotFields spotFieldsOfLine(std::string_view line) { return spotFieldsOfLine(line, decode::bandNumberOfLine(line)); }

namespace {

// The spotter's ":" gives where the later fields stand (spot_line.h), so
// the line is searched for it once. Only `whole` trims the remark and
// reads the time.
SpotFields fieldsOfLine(std::string_view line, int band, bool whole) {
    SpotFields fields;
    // A line without this head or without a colon gives empty fields and band 0, whatever `band`
    // was passed.
    if (!line.starts_with(lineHead)) return fields;
    const std::size_t colon = line.find(':', lineHead.size());
    if (colon == std::string_view::npos) return fields;
    fields.spotter = base::trimBlanks(line.substr(lineHead.size(), colon - lineHead.size()));
    std::size_t at = colon + 1;
    fields.frequency = wordFrom(line, at);
    fields.call = wordFrom(line, at);
    const std::size_t colonColumn = colon + 1;
    // A colon two columns past the usual one shifts remark and time by 2; one beyond the longest
    // offset shifts nothing.
    const bool moved =
        colonColumn > decode::usualColonColumn && colonColumn <= decode::usualColonColumn + decode::longestFieldOffset;
    const std::size_t offset = moved ? colonColumn - decode::usualColonColumn : 0;
    // `at` is the index just after the call, so `at + 1` is its column: a long call pushes the
    // remark's start and is not read as part of it.
    const std::size_t remarkColumn = std::max(decode::usualSpotColumns.remark + offset, at + 1);
    const std::size_t timeColumn = decode::usualSpotColumns.time + offset;
    fields.band = band;
    // Without this test the unsigned width below would wrap when the call reaches the time column.
    if (timeColumn > remarkColumn) {
        fields.remark = columnSpan(line, remarkColumn, timeColumn - remarkColumn);
        if (whole) fields.remark = base::trimBlanks(fields.remark);
    }
    if (whole) fields.time = columnsOf(line, timeColumn, timeWidth);
    return fields;
}

}  // namespace

SpotFields spotFieldsOfLine(std::string_view line, int band) { return fieldsOfLine(line, band, true); }

SpotFields spotFieldsForMatching(std::string_view line, int band) { return fieldsOfLine(line, band, false); }

SpotFields spotFieldsOfLogRecord(std::string_view text) {
    SpotFields fields;
    fields.frequency = columnsOf(text, Spot::frequency.first, Spot::frequency.width);
    fields.call = columnsOf(text, Spot::dxCall.first, Spot::dxCall.width);
    fields.time = columnsOf(text, Spot::time.first, Spot::time.width);
    std::string_view rest;
    // `substr` throws when it starts past the end, so a short record leaves the remark and spotter
    // empty.
    if (text.size() >= Spot::remark.first) rest = text.substr(Spot::remark.first - 1);
    // The last "<" counts, so one within the remark stays there: "599 <5 up <VP8PJ>" gives spotter
    // VP8PJ and remark "599 <5 up".
    const std::size_t opening = rest.rfind('<');
    if (opening != std::string_view::npos) {
        std::string_view spotter = rest.substr(opening + 1);
        if (spotter.ends_with('>')) spotter.remove_suffix(1);
        fields.spotter = base::trimBlanks(spotter);
        rest = rest.substr(0, opening);
    }
    fields.remark = base::trimBlanks(rest);
    fields.band = decode::bandNumberOfFrequency(fields.frequency);
    return fields;
}

}  // namespace molven::watch
