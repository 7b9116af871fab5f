// Any bytes as cty.dat, through the converter.
//
// Checked: a conversion that succeeds writes lines of at most 80
// characters, each ended by CR LF, and every data line of it is read by
// the lookup, so the call table holds exactly the countries written; every
// prefix stands on one prefix line only, and every rule line holds a
// single "#", so the prompt's search never matches it. A conversion that
// fails writes nothing and says why.
#include "fuzz_support.h"

#include "country/call_lookup.h"
#include "country/cty_conversion.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

using molven::fuzz::check;

void checkLines(const molven::country::CtyConversion& conversion) {
    std::string_view rest = conversion.countryDat;
    std::set<std::string_view> prefixes;
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        check(end != std::string_view::npos);
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        check(line.size() <= molven::country::countryLineLength);
        check(line.find_first_of("\r\n") == std::string_view::npos);
        if (!line.starts_with('#')) continue;
        const bool rule = line.size() > 1 && std::string_view("=+-").find(line[1]) != std::string_view::npos;
        if (rule) {
            check(line.find('#', 1) == std::string_view::npos);
            continue;
        }
        check(line.ends_with('#'));
        for (auto open = std::size_t{0}; open + 1 < line.size();) {
            const auto close = line.find('#', open + 1);
            check(close > open + 1);
            check(prefixes.insert(line.substr(open + 1, close - open - 1)).second);
            open = close;
        }
    }
    check(prefixes.size() == conversion.prefixes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view cty(reinterpret_cast<const char*>(data), size);
    const auto conversion = molven::country::convertCtyDat(cty);
    if (!conversion.ok) {
        check(!conversion.error.empty() && conversion.countryDat.empty());
        return 0;
    }
    checkLines(conversion);
    const auto table = molven::country::CallTable::fromText(conversion.countryDat);
    check(table.countries() == conversion.countries);
    check(table.fullCalls() == conversion.fullCalls);
    return 0;
}
