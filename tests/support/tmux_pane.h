// Running a program in a private tmux server: start a pane, type with
// send-keys, read the screen back with capture-pane (with its colours).
// For tests of the real terminal and of the real program.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace molven::testing {

inline std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// One cell of `capture-pane -e` output: its glyph and the SGR state.
struct Cell {
    std::string glyph;
    int fg = -1;  // ANSI colour 0-15, -1 the default
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

// The rows of a whole capture; tmux carries the SGR state from one row to
// the next.
inline std::vector<std::vector<Cell>> parseSgrScreen(const std::string& line) {
    std::vector<std::vector<Cell>> rows(1);
    Cell state;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '\n') {
            rows.emplace_back();
            ++i;
            continue;
        }
        if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
            std::size_t end = line.find('m', i);
            std::vector<int> params;
            std::stringstream in(line.substr(i + 2, end - i - 2));
            for (std::string p; std::getline(in, p, ';');) params.push_back(p.empty() ? 0 : std::stoi(p));
            if (params.empty()) params.push_back(0);
            for (std::size_t k = 0; k < params.size(); ++k) {
                int p = params[k];
                if (p == 0) state = Cell{};
                else if (p == 1) state.bold = true;
                else if (p == 5) state.blink = true;
                else if (p == 7) state.reverse = true;
                else if (p == 27) state.reverse = false;
                else if (p == 22) state.bold = false;
                else if (p == 25) state.blink = false;
                else if (p >= 30 && p <= 37) state.fg = p - 30;
                else if (p == 39) state.fg = -1;
                else if (p >= 40 && p <= 47) state.bg = p - 40;
                else if (p == 49) state.bg = -1;
                else if (p >= 90 && p <= 97) state.fg = p - 90 + 8;
                else if (p >= 100 && p <= 107) state.bg = p - 100 + 8;
                else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
                    (p == 38 ? state.fg : state.bg) = params[k + 2];
                    k += 2;
                }
            }
            i = end + 1;
            continue;
        }
        std::size_t length = 1;
        auto lead = static_cast<unsigned char>(line[i]);
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        Cell cell = state;
        cell.glyph = line.substr(i, length);
        rows.back().push_back(cell);
        i += length;
    }
    return rows;
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline bool tmuxInstalled() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// A private tmux server with one session "n"; killed when the pane object goes.
class TmuxPane {
public:
    explicit TmuxPane(const std::string& name) {
        static int counter = 0;
        socket_ = name + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    }
    ~TmuxPane() { kill(); }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    const std::string& socket() const { return socket_; }
    // A private server with no configuration, also when the tests run inside tmux.
    std::string tmux() const { return "env -u TMUX tmux -L " + socket_ + " -f /dev/null"; }

    // Returns once the server is gone: kill-server returns while it still
    // shuts down, and a session started meanwhile on the same socket
    // reaches the dying server ("server exited unexpectedly").
    void kill() const {
        run(tmux() + " kill-server 2>/dev/null");
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             std::chrono::steady_clock::now() < end;) {
            if (std::system((tmux() + " list-sessions >/dev/null 2>&1").c_str()) != 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void start(const std::string& command, int width = 80, int height = 25) const {
        run(tmux() + " new-session -d -s n -x " + std::to_string(width) + " -y " + std::to_string(height) + " " +
            shellQuoted(command));
    }
    std::string capture(const std::string& flags = "") const { return run(tmux() + " capture-pane -t n -p " + flags); }
    // Waits until the screen (as captured with `flags`) contains `text`.
    bool waitForScreen(const std::string& text, const std::string& flags = "",
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (capture(flags).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string display(const std::string& format) const {
        std::string out = run(tmux() + " display -p -t n " + shellQuoted(format));
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // Each key in its own write, so that no two arrive together.
    void sendKey(const std::string& key) const {
        run(tmux() + " send-keys -t n " + shellQuoted(key));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    void sendBytes(const std::string& bytes) const {
        run(tmux() + " send-keys -t n -l " + shellQuoted(bytes));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }

private:
    std::string socket_;
};

}  // namespace molven::testing
