// The watch list's country table: COUNTRY.DAT read whole into the call
// table of country/, behind the two questions the watch list asks.
#include "country/call_lookup.h"
#include "watch/country_finder.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace molven::watch {

namespace {

// Answers each question by handing it on to the call table that it owns, so users of CountryFinder
// depend on the interface and not on the table's type.
class CallTableFinder final : public CountryFinder {
public:
    explicit CallTableFinder(country::CallTable table) : table_(std::move(table)) {}
    const country::CountryEntry* countryOfCall(std::string_view call) const override {
        return table_.countryOfCall(call);
    }
    const country::CountryEntry* countryOfUpperCall(std::string_view call) const override {
        return table_.countryOfUpperCall(call);
    }
    const country::CountryEntry* countryNamed(std::string_view nameOrPrefix) const override {
        return table_.countryNamed(nameOrPrefix);
    }
    std::size_t countryCount() const override { return table_.countries(); }
    const country::CountryEntry& countryAt(std::size_t number) const override { return table_.country(number); }
    std::size_t numberOf(const country::CountryEntry& entry) const override { return table_.numberOf(entry); }

private:
    country::CallTable table_;
};

}  // namespace

// Both failures return null, and only `fault` tells them apart, so callers must look at it before
// they word a message.
std::unique_ptr<CountryFinder> readCountryTable(const std::string& path, std::string& fault) {
    std::error_code error;
    // Asked before reading, so that a file that is not there is not reported as unreadable. A
    // failed check counts as not there too.
    if (!std::filesystem::exists(path, error)) {
        fault.clear();
        return nullptr;
    }
    country::CallTable table = country::CallTable::read(path, fault);
    // Any text in `fault` after the read means failure, and the table is dropped even if part of
    // it was filled.
    if (!fault.empty()) return nullptr;
    return std::make_unique<CallTableFinder>(std::move(table));
}

}  // namespace molven::watch
