// What the watch list asks of the country table: the country of a call
// (longest prefix, exceptions first) and the country a WATCH.TXT line
// names (by its COUNTRY.DAT name or one of its prefixes), answered by
// country/call_lookup.h's table of the whole file.
#pragma once

#include "country/country_file.h"

#include <memory>
#include <string>
#include <string_view>

namespace molven::watch {

class CountryFinder {
public:
    virtual ~CountryFinder() = default;
    // Nothing when no country has the call.
    virtual const country::CountryEntry* countryOfCall(std::string_view call) const = 0;
    // The same for a call in upper case without blanks around it.
    virtual const country::CountryEntry* countryOfUpperCall(std::string_view call) const = 0;
    virtual const country::CountryEntry* countryNamed(std::string_view nameOrPrefix) const = 0;
    // The entries of the table, numbered from 0; every entry the two
    // questions give is one of them.
    virtual std::size_t countryCount() const = 0;
    virtual const country::CountryEntry& countryAt(std::size_t number) const = 0;
    virtual std::size_t numberOf(const country::CountryEntry& entry) const = 0;
};

// The country table of COUNTRY.DAT at `path`; nothing when the file is
// not there (`fault` empty) or cannot be read (`fault` the system's words).
std::unique_ptr<CountryFinder> readCountryTable(const std::string& path, std::string& fault);

}  // namespace molven::watch
