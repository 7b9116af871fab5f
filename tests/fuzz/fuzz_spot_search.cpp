// Any bytes as the spot log DXINFO.DAT, searched by SHOW/DX.
//
// The first byte chooses the mode, the bytes up to a byte FFh are what the
// operator typed (at most 13 are taken), the rest is the log. Checked: the
// pages list, newest first, exactly the records that match by themselves
// (`recordMatches` on each record of the file), 23 to a page, every page
// but the last full, and the search ends.
#include "fuzz_support.h"
#include "support/temp_folder.h"

#include "search/spot_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using molven::base::LogRecord;
using molven::fuzz::check;
using molven::search::SearchCursor;
using molven::search::SearchMode;

LogRecord recordAt(std::string_view log, std::size_t index) {
    std::array<std::uint8_t, LogRecord::size> bytes{};
    std::memcpy(bytes.data(), log.data() + index * LogRecord::size, LogRecord::size);
    return LogRecord::fromBytes(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const molven::testing::TempFolder folder;
    if (size < 1) return 0;
    const auto mode = static_cast<SearchMode>(1 + data[0] % 4);
    const auto* end = std::find(data + 1, data + size, std::uint8_t{0xFF});
    const std::string_view typed(reinterpret_cast<const char*>(data + 1), static_cast<std::size_t>(end - data - 1));
    const std::string_view log = end == data + size ? std::string_view()
                                                    : std::string_view(reinterpret_cast<const char*>(end + 1),
                                                                       static_cast<std::size_t>(data + size - end - 1));
    folder.write("DXINFO.DAT", log);
    const auto query = molven::search::makeQuery(mode, typed);
    std::vector<std::string> expected;
    for (std::size_t index = log.size() / LogRecord::size; index-- > 0;) {
        const LogRecord record = recordAt(log, index);
        if (molven::search::recordMatches(query, record.text())) expected.emplace_back(record.text());
    }
    SearchCursor cursor;
    check(!cursor.openLog(folder.file("DXINFO.DAT")));
    check(!cursor.beginSearch(query));
    std::vector<std::string> found;
    bool lastPage = false;
    while (!cursor.exhausted()) {
        check(!lastPage);  // only the last page may be short
        check(!cursor.searchPage());
        const auto& page = cursor.resultPage();
        for (std::size_t row = 1; row <= page.size(); ++row) found.emplace_back(page.line(row));
        lastPage = !page.full();
        check(found.size() <= expected.size());
    }
    check(found == expected);
    return 0;
}
