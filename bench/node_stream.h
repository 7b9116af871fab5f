// The stream of a busy node, made the same for every run: spots (an
// eighth of them repeats of the last one, for the duplicate filter), WWV
// reports, announcements, node frames with both endings, prompts, chat and
// other node traffic.
#pragma once

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace molven::bench {

// Builds one long text in memory, whole line after whole line, and shares it with every caller
// through nodeStream. Each line is either the last spot again or a kind picked by a weighted draw,
// filled in by the small helpers for calls, frequencies and times. All draws come from one
// generator, so adding, dropping or reordering a draw changes the bytes that follow it.
constexpr std::size_t streamBytes = 12u << 20;

class StreamMaker {
public:
    std::string make(std::size_t bytes) {
        std::string stream;
        // The loop stops after the line that reaches the wanted size, so the result may run over
        // by part of a line; the spare 256 bytes hold that without a reallocation.
        stream.reserve(bytes + 256);
        while (stream.size() < bytes) stream += nextLine();
        return stream;
    }

private:
    std::string call() {
        static constexpr const char* prefixes[] = {"K", "W", "N", "VE", "G", "DL", "JA", "PY", "VK", "ZS", "EA", "I"};
        std::string c = prefixes[random_() % std::size(prefixes)];
        c += static_cast<char>('0' + random_() % 10);
        // One to three letters, so a call has at most six characters, such as VE7ABC.
        for (unsigned n = 1 + random_() % 3; n > 0; --n) c += static_cast<char>('A' + random_() % 26);
        return c;
    }
    std::string frequency() {
        static constexpr unsigned bases[] = {1820, 3505, 7010, 10110, 14025, 18075, 21030, 24900, 28020, 50110, 144300};
        const unsigned khz = bases[random_() % std::size(bases)] + random_() % 200;
        return std::to_string(khz) + "." + std::to_string(random_() % 10);
    }
    std::string time() {
        char t[6];
        std::snprintf(t, sizeof t, "%02u%02uZ", static_cast<unsigned>(random_() % 24),
                      static_cast<unsigned>(random_() % 60));
        return t;
    }
    // Only ever lengthens: without the max, resize would cut a longer text.
    static std::string pad(std::string s, std::size_t width) {
        s.resize(std::max(s.size(), width), ' ');
        return s;
    }
    std::string spotLine() {
        // The frequency ends in column 24, then the call, comment and time.
        std::string line = "DX de " + call() + ":";
        const std::string f = frequency();
        // For "DX de K1ABC:" (12) and "14025.0" (7) this adds 5 blanks, 24 in all. The comparison
        // comes first because the unsigned subtraction would wrap if the two were longer.
        line += std::string(line.size() + f.size() < 24 ? 24 - line.size() - f.size() : 0, ' ') + f;
        line += "  " + pad(call(), 12) + " " + pad("CQ " + std::to_string(random_() % 100) + " dB", 31);
        return line + time() + "\a\a\r\n";
    }
    std::string spotFrame(bool originated) {
        std::string f =
            "PC11^" + frequency() + "^" + call() + "^21-Dec-2026^" + time() + "^tnx QSO^" + call() + "^GB7TST^H";
        return originated ? f + "30\r\n" : f + "28^~\r\n";
    }
    std::string nextLine() {
        // Until the first spotLine there is nothing to repeat, and the empty check then skips the
        // draw too. PC11 frames are never kept here.
        if (!lastSpot_.empty() && random_() % 8 == 0) return lastSpot_;  // a repeat: the duplicate filter's case
        // The number of case labels is the weight: 5 in 20 are new spots, 2 in 20 each frame
        // ending.
        switch (random_() % 20) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: return lastSpot_ = spotLine();
        case 5:
        case 6: return spotFrame(false);
        case 7:
        case 8: return spotFrame(true);
        case 9: return "\aWWV de VE7CC <" + std::to_string(random_() % 24) + "00Z>:   SFI=70, A=5, K= 2, No Storms\r\n";
        case 10: return "WWV de W1AW <18>:   SFI=" + std::to_string(60 + random_() % 100) + ", A=5, K= 2, quiet\a\r\n";
        case 11:
            return "PC23^21-Dec-2026^" + std::to_string(random_() % 24) + "^70^5^2^No Storms^" + call() +
                   "^GB7TST^H27^~\r\n";
        case 12: return "To ALL de " + call() + " <2323Z> : contest " + std::to_string(random_()) + "\a\r\n";
        case 13: return "To LOCAL de " + call() + " <2323Z> : club meeting\a\r\n";
        case 14: return "PC12^" + call() + "^*^QSL via bureau " + std::to_string(random_()) + "^ ^GB7TST^0^H29^~\r\n";
        case 15: return "K2INJ de GB7TST 21-Dec-2026 " + time() + " dxspider >\r\n";
        case 16: return call() + ": anyone on 6 m tonight? " + std::to_string(random_()) + "\r\n";
        case 17: return "PC50^GB7TST^" + std::to_string(random_() % 500) + "^H99^\r\n";
        case 18: return "PC92^GB7TST^" + std::to_string(random_()) + "^A^^5" + call() + ":5.0^H99^\r\n";
        default: return "PC51^GB7TST^GB7XYZ^1^\r\n";
        }
    }

    // The fixed seed restarts the sequence for each StreamMaker; a second make on the same object
    // would continue it.
    std::mt19937 random_{20261221};
    std::string lastSpot_;
};

// The first call pays for building the text, so it belongs before any timing.
inline const std::string& nodeStream() {
    static const std::string stream = StreamMaker().make(streamBytes);
    return stream;
}

}  // namespace molven::bench
