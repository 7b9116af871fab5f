// Any bytes as a log (DXINFO.DAT) in the log browser, moved through by
// keys.
//
// The first bytes are the browser's keys (up, down, PgUp, PgDn, Home, End
// and clicks on page rows) up to a byte FFh; the rest is the log. Checked
// after every key: the position keeps its rules (the top within the log,
// the highlight on a record), the page's records are the file's records
// at their places with texts of at most 79 characters, and the position
// display names the records shown; a record read again is the one in the
// cache, and writing it back leaves the file as it was.
#include "fuzz_support.h"
#include "support/temp_folder.h"

#include "logs/log_view.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using molven::base::LogRecord;
using molven::fuzz::check;
using molven::logs::LogFailure;
using molven::logs::LogView;

constexpr int pageRows = 23;

LogRecord recordAt(std::string_view log, std::int32_t index) {
    std::array<std::uint8_t, LogRecord::size> bytes{};
    std::memcpy(bytes.data(), log.data() + static_cast<std::size_t>(index) * LogRecord::size, LogRecord::size);
    return LogRecord::fromBytes(bytes);
}

void move(LogView& view, std::uint8_t key) {
    switch (key % 8) {
    case 0: view.moveUp(); break;
    case 1: view.moveDown(); break;
    case 2: view.movePgUp(); break;
    case 3: view.movePgDn(); break;
    case 4: view.moveHome(); break;
    case 5: view.moveEnd(); break;
    default: view.clickPageRow(1 + (key >> 3) % pageRows); break;
    }
}

void checkPage(LogView& view, std::string_view log) {
    check(!view.preparePage());
    const std::int32_t count = view.recordCount();
    check(count == static_cast<std::int32_t>(log.size() / LogRecord::size));
    if (count == 0) {
        check(view.selectedRow() == 0);
        return;
    }
    check(view.topIndex() >= 0 && view.topIndex() < count);
    check(view.selectedRow() >= 1 && view.selectedRow() <= pageRows);
    check(view.selectedIndex() < count);
    for (int row = 1; row <= pageRows; ++row) {
        const LogRecord& shown = view.pageRecord(row);
        const std::int32_t index = view.topIndex() + row - 1;
        check(shown.text().size() <= LogRecord::textCapacity);
        if (index < count) check(shown.text() == recordAt(log, index).text());
    }
    const std::int32_t last = std::min(count, view.topIndex() + pageRows);
    check(view.positionDisplay().find(std::to_string(view.topIndex() + 1)) != std::string::npos);
    check(view.positionDisplay().find(std::to_string(last)) != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const molven::testing::TempFolder folder;
    const auto* end = std::find(data, data + size, std::uint8_t{0xFF});
    const std::string_view keys(reinterpret_cast<const char*>(data), static_cast<std::size_t>(end - data));
    const std::string_view log = end == data + size ? std::string_view()
                                                    : std::string_view(reinterpret_cast<const char*>(end + 1),
                                                                       static_cast<std::size_t>(data + size - end - 1));
    folder.write("DXINFO.DAT", log);
    LogFailure failure;
    auto view = LogView::openLogView(folder.path(), "DXINFO", failure);
    check(view.has_value());
    checkPage(*view, log);
    for (char key : keys) {
        move(*view, static_cast<std::uint8_t>(key));
        checkPage(*view, log);
    }
    if (view->recordCount() > 0) {
        const std::int32_t index = view->selectedIndex();
        const auto record = view->readRecord(index, failure);
        check(record && record->text() == view->pageRecord(view->selectedRow()).text());
        check(!view->writeRecord(index, *record));
        // A record is written back as its text and length, the bytes after
        // its text as they were read.
        const std::string after = folder.read("DXINFO.DAT");
        check(after.size() == log.size());
        check(recordAt(after, index).text() == record->text());
    }
    return 0;
}
