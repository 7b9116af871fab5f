// A small COUNTRY.DAT for the watch list's tests: plain prefix lines, so
// that a call's country is the one of its longest listed prefix. W6 is a
// region of the United States with zones of its own.
#pragma once

#include "support/temp_folder.h"
#include "watch/country_finder.h"

#include <memory>
#include <string>

namespace molven::testing {

inline constexpr const char* smallCountryFile =
    "#3Y#\r\n"
    "3Y Bouvet_Island 67 38 -1 -54.42 3.38\r\n"
    "#VP8#\r\n"
    "VP8 Falkland_Islands 16 13 4 -51.63 58.72\r\n"
    "#VP8G#VP8H#\r\n"
    "VP8H South_Shetland_Islands 73 13 4 -62.08 58.67\r\n"
    "#W6#\r\n"
    "W6 United_States 6 3 8 37.00 -122.00\r\n"
    "#K#W#\r\n"
    "K United_States 8 5 5 38.00 -97.00\r\n"
    "#DL#\r\n"
    "DL Fed._Rep._of_Germany 28 14 -1 51.00 10.00\r\n";

// The table of `smallCountryFile`, read from a file as the program reads it.
struct SmallCountries {
    SmallCountries() {
        folder.write("COUNTRY.DAT", smallCountryFile);
        std::string fault;
        table = watch::readCountryTable(folder.file("COUNTRY.DAT"), fault);
    }
    TempFolder folder;
    std::unique_ptr<watch::CountryFinder> table;
};

}  // namespace molven::testing
