// From cty.dat (the country file of Debian's hamradio-files, also published
// in newer editions by its maintainers) to COUNTRY.DAT.
//
// cty.dat: one entry per DXCC entity, a head of eight fields each ended by
// ":" and then a list of calls ended by ";", separated by "," and free to
// run over several lines:
//
//     name: CQ zone: ITU zone: continent: latitude: longitude: offset: primary:
//         alias,alias(cq)[itu],=FULLCALL,...;
//
// Latitude is positive north, longitude positive WEST, the offset counts
// the hours local time is behind UTC (as COUNTRY.DAT does). The primary
// prefix may carry a "*" (an entity of a regional award list only) or be a
// label such as "3D2/c". An alias is a prefix, or with "=" one full call;
// either may be followed by overrides: (CQ zone), [ITU zone],
// <latitude/longitude>, {continent}, ~offset~.
//
// What becomes of it in COUNTRY.DAT, where the lookup matches what the
// operator types (two to four characters, "*" and "/" to "Z") exactly:
// - each prefix alias of two to four characters; longer ones can never be
//   typed and are left out;
// - each one-character prefix (F, G, K ...) as the 36 two-character
//   prefixes it stands for (FA to FZ, F0 to F9), each unless some entry of
//   the file lists it itself: a one-character entry could never be
//   searched for, and cty.dat gives its entity to every call it begins;
// - the primary prefix without its "*", in upper case, where it fits and no
//   entity lists it as an alias (European Russia gets UA, Sardinia IS;
//   Antarctica does not get CE9, which South Shetland lists);
// - full calls go on the rule lines of their country ("#=", see
//   call_lookup.h); only an entity that has no prefix at all is also given
//   its full calls of two to four characters on its prefix lines (Ducie
//   Island VP6D, Conway Reef 3D2C), where no prefix of the file is the same;
// - the rule lines "#+" and "#-" make the call prefixes those of cty.dat:
//   "#+" the prefixes the prefix lines lack (F, KH6ABC), "#-" the entries
//   of the prefix lines that cty.dat gives no call beginning with them
//   (Sardinia's IS: IS1ABC is Italy's);
// - every prefix appears once, for the first entity in file order that
//   lists it, which is the one the lookup would find anyway;
// - prefixes with zone, position or offset overrides form their own
//   country, with the same name and the overridden values (W6 is WAZ 3,
//   ITU 6);
// - an entity without prefix lines is named in `leftOut`; a country of
//   rule lines alone is written all the same.
//
// The data line: the primary prefix as cty.dat writes it (a word the lookup
// does not use), the name with every run of blanks as one "_" (a name can
// hold no blank), ITU zone, WAZ zone, offset, latitude, longitude positive
// east. Lines end in CR LF and hold at most 80 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace molven::country {

struct CtyConversion {
    bool ok = false;
    std::string error;                 // when not ok: what is wrong, and on which line
    std::string countryDat;            // the new COUNTRY.DAT
    std::string version;               // cty.dat's version call (VER20230502), if it lists one
    std::size_t entities = 0;          // entities read
    std::size_t countries = 0;         // data lines written
    std::size_t prefixes = 0;          // prefixes written on prefix lines
    std::size_t fullCalls = 0;         // full calls written on "#=" lines
    std::vector<std::string> leftOut;  // entities without a prefix
};

CtyConversion convertCtyDat(std::string_view cty);

// A country name as a COUNTRY.DAT field: every run of blanks as one "_".
std::string fieldName(std::string_view name);

}  // namespace molven::country
