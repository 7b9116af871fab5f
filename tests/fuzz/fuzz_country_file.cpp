// Any bytes as COUNTRY.DAT, read by the prompt's exact search and by the
// call table.
//
// Checked: neither fails on any file; for every text between two "#" of a
// prefix line (and a few fixed prefixes) the table's exact lookup gives
// what the search gives: the same entry when it finds one, none when it
// finds none or the data line cannot be read. The country of any call, of
// the first prefixes with call-like tails, and of names is an entry of the
// table or none; a found entry's name has no blank and at most 40
// characters.
#include "fuzz_support.h"
#include "support/temp_folder.h"

#include "country/call_lookup.h"
#include "country/country_file.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

using molven::country::CallTable;
using molven::country::CountryEntry;
using molven::country::CountrySearch;
using molven::fuzz::check;

// The texts between two "#" on the lines that begin with "#", as the search
// would find them, each once.
std::set<std::string> prefixesOf(std::string_view file) {
    std::set<std::string> prefixes;
    while (!file.empty() && prefixes.size() < 40) {
        const auto end = std::min(file.find('\n'), file.size());
        std::string_view line = file.substr(0, std::min<std::size_t>(end, molven::country::countryLineLength));
        file.remove_prefix(std::min(end + 1, file.size()));
        if (line.empty() || line.front() != '#') continue;
        for (auto open = line.find('#'); open != std::string_view::npos;) {
            const auto close = line.find('#', open + 1);
            if (close == std::string_view::npos) break;
            if (close > open + 1) prefixes.emplace(line.substr(open + 1, close - open - 1));
            open = close;
        }
    }
    return prefixes;
}

void checkEntry(const CallTable& table, const CountryEntry* entry) {
    if (entry == nullptr) return;
    check(entry->name.size() <= molven::country::countryNameLength);
    check(entry->name.find(' ') == std::string::npos);
    check(table.countries() > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const molven::testing::TempFolder folder;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    folder.write("COUNTRY.DAT", file);
    std::string fault;
    const CallTable table = CallTable::read(folder.file("COUNTRY.DAT"), fault);
    check(fault.empty());
    std::set<std::string> prefixes = prefixesOf(file);
    prefixes.insert({"DL", "K", "W6", "3D2C"});
    for (const std::string& prefix : prefixes) {
        const CountrySearch search = molven::country::searchCountryFile(folder.file("COUNTRY.DAT"), prefix);
        check(search.status != CountrySearch::Status::fileFailure);
        const CountryEntry* entry = table.countryOfPrefix(prefix);
        if (search.status == CountrySearch::Status::found) {
            check(entry != nullptr && *entry == search.entry);
        } else {
            check(entry == nullptr);
        }
        checkEntry(table, table.countryOfCall(prefix));
        checkEntry(table, table.countryOfCall(prefix + "1ABC/P"));
        checkEntry(table, table.countryOfCall("DL/" + prefix));
        checkEntry(table, table.countryNamed(prefix));
    }
    // The file's own first line as a call and as a name.
    const std::string_view first = file.substr(0, file.find('\n'));
    checkEntry(table, table.countryOfCall(first));
    checkEntry(table, table.countryNamed(first));
    return 0;
}
