// A WATCH.TXT of 1000 entries for the benchmarks that decode with a watch
// list.
#pragma once

#include <iterator>
#include <string>

namespace molven::bench {

// 1000 entries, of every kind or (`callsOnly`) of call patterns alone.
// The calls are made like the stream's (a prefix, a digit, letters), so
// that the look-ups meet the same shapes; few of them are in the stream.
inline std::string thousandWatchEntries(bool callsOnly) {
    static constexpr const char* prefixes[] = {"K", "W", "N", "VE", "G", "DL", "JA", "PY", "VK", "ZS", "EA", "I"};
    static constexpr const char* countries[] = {
        "Bouvet", "Falkland_Islands", "VP8", "3Y/P", "Peter_1_Island", "ZL9", "FT5W", "VK0H", "Heard_Island", "KH1"};
    static constexpr const char* limits[] = {"", " bands=20,17,15", " mode=CW", " bands=6,4,2 mode=FT8"};
    std::string text = "# 1000 entries\n";
    for (int n = 0; n < 1000; ++n) {
        const std::string prefix = prefixes[n % std::size(prefixes)];
        const std::string call = prefix + std::to_string(n % 10) + static_cast<char>('Q' + n % 10) +
                                 static_cast<char>('A' + (n / 10) % 26) + static_cast<char>('A' + (n / 260) % 26);
        std::string subject;
        switch (callsOnly ? n % 16 : n % 20) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7: subject = call; break;
        case 8:
        case 9:
        case 10:
        case 11: subject = call.substr(0, call.size() - 1) + "*"; break;
        case 12:
        case 13:
        case 14: subject = "*/" + call.substr(0, 2 + n % 3); break;
        case 15: subject = "*" + call.substr(1, 3) + "*"; break;
        case 16:
        case 17: subject = std::string("country=") + countries[n % std::size(countries)]; break;
        case 18: subject = "waz=" + std::to_string(1 + n % 40); break;
        default: subject = "itu=" + std::to_string(1 + n % 90); break;
        }
        text += subject + limits[n % std::size(limits)] + "\n";
    }
    return text;
}

}  // namespace molven::bench
