// The decoding chain and the record path as the program wires them, on the
// fake platform, with the logs in a temporary folder: bytes in; spot-list
// lines, the spot window, log records, tones and printer output out.
#pragma once

#include "core/record_path.h"
#include "decode/line_assembler.h"
#include "logs/logging.h"
#include "platform/fake/fake_platform.h"
#include "temp_folder.h"
#include "ui/screen.h"
#include "ui/screen_saver.h"
#include "ui/spot_window.h"
#include "ui/terminal_mode.h"
#include "ui/toggles.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace molven::testing {

// An 80-character line with each text placed at its column (from 1).
inline std::string columns(std::initializer_list<std::pair<int, std::string_view>> pieces, std::size_t width = 80) {
    std::string line(width, ' ');
    for (const auto& [column, text] : pieces) {
        const auto at = static_cast<std::size_t>(column - 1);
        if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
        line.replace(at, text.size(), text);
    }
    return line;
}

inline config::Settings everythingOn() {
    config::Settings settings;
    settings.bandEnabled.fill(true);
    settings.bandEnabled[0] = false;
    settings.wwvOn = true;
    settings.annOn = true;
    settings.diskOn = true;
    // Each pair of the file's table in colours of its own; the alert pair
    // keeps its own colours.
    for (std::size_t i = 1; i <= 16; ++i) settings.colours[i] = static_cast<std::uint8_t>(i - 1);
    return settings;
}

// Every byte of a file (none when it cannot be read).
inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The whole records of a log file, each exactly as stored.
inline std::vector<std::string> storedRecords(const std::string& path) {
    const std::string bytes = fileBytes(path);
    std::vector<std::string> records;
    for (std::size_t at = 0; at + 80 <= bytes.size(); at += 80) records.push_back(bytes.substr(at, 80));
    return records;
}

struct DecodeRig {
    explicit DecodeRig(config::Settings start = everythingOn()) : settings(start) {
        messages.entries[40] = "DXINFO.DAT cannot be created";
        messages.entries[42] = "WWVINFO.DAT cannot be created";
        logging.setLogFolder(folder.path());
        screen.allocateImages();
        screen.selectSpotWindow();
    }

    base::StartResult prepare() { return logging.prepareLogFiles(); }

    // The bytes as one drain of the link: the window is drawn after them.
    void feed(std::string_view bytes) {
        assembler.feedBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        records.drawNewLines();
    }
    // The bytes as the main loop takes them, `drainBytes` at a time.
    void feedInDrains(std::string_view bytes, std::size_t drainBytes) {
        for (std::size_t at = 0; at < bytes.size(); at += drainBytes) feed(bytes.substr(at, drainBytes));
    }

    // The characters of every spot-list line in use, oldest first.
    std::vector<std::string> shownLines() const {
        std::vector<std::string> lines;
        for (int i = 1; i <= spots.spotLineCount(); ++i) {
            const auto& cells = spots.line(i);
            std::string text;
            for (std::size_t k = 0; k < cells.size(); k += 2) text.push_back(static_cast<char>(cells[k]));
            lines.push_back(text);
        }
        return lines;
    }

    std::string path(logs::LogFile file) const { return logging.filePath(file); }

    // The texts of a log's records; each stored record must be 80 bytes
    // with a length byte of at most 79 and the file a whole number of them.
    std::vector<std::string> loggedTexts(logs::LogFile file) const {
        std::vector<std::string> texts;
        for (const auto& stored : storedRecords(path(file))) {
            texts.push_back(stored.substr(1, static_cast<unsigned char>(stored[0])));
        }
        return texts;
    }

    // The characters of spot-window row r (screen row r + 1).
    std::string windowRow(int r) const {
        std::string text;
        for (int c = 1; c <= ui::screenColumns; ++c) {
            text.push_back(static_cast<char>(screen.screenCells()[static_cast<std::size_t>(ui::cellOffset(c, r + 1))]));
        }
        return text;
    }

    TempFolder folder;
    platform::FakePlatform platform{folder.path()};
    config::Settings settings;
    config::MessageTable messages;
    base::DateTime clock{2026, 12, 21, 1, 23, 23};
    ui::Screen screen{platform, settings};
    ui::TerminalMode terminal;
    ui::ScreenSaver saver;
    ui::Toggles toggles{platform, settings, screen, messages, terminal};
    ui::SpotList spots{settings};
    ui::SpotWindow window{platform, screen, spots, saver, terminal, messages};
    logs::Logging logging{settings, messages, clock};
    ui::StatusLine statusLine{platform, screen, messages, settings, terminal, toggles};
    watch::AlertSetup alerts;
    core::RecordPath records{{platform, settings, spots, window, terminal, toggles, logging, statusLine, alerts}};
    decode::LineAssembler assembler{settings, records};
};

}  // namespace molven::testing
