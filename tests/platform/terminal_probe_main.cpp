// A small program on the real terminal platform, for the tests that run it
// in tmux: it shows a known screen, then writes every key, mouse event and
// tone it sees to a log file, one line each, until the key q.
//
//   terminal_probe LOG [--mouse]
//
// The screen: rows 2-5 the 256 characters (64 a row, attribute 07h), rows
// 6-13 an "X" in each of the 16 x 8 colours (column fg+1, row 6+bg), a
// blinking "B" at row 14, "#" in the bottom right cell, the last key code
// in hex at row 25, the cursor at column 10, row 20. The key code is drawn
// late, by the video memory's `beforeRead`, which the platform runs before
// it shows the cells.
// Keys: h hides the cursor, t sounds a 1000 Hz tone of 100 ms, r times
// the drawing of 200 whole-screen changes and of 200 one-cell changes, z is
// swallowed by the keyboard hook, b makes the loop busy (its passes poll
// for a key and a mouse event and never wait, as under a burst from the
// node; each key then logged as "busy key") until the key e, 10 s at most.
#include "platform/linux/linux_platform.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using molven::platform::KeyCode;
using molven::platform::LinuxPlatform;
using molven::platform::VideoMemory;

namespace {

struct Log {
    std::FILE* file;
    void line(const std::string& text) {
        std::fprintf(file, "%s\n", text.c_str());
        std::fflush(file);
    }
};

void put(VideoMemory& video, int column, int row, std::uint8_t character, std::uint8_t attribute) {
    auto at = static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
    video.cells[at] = character;
    video.cells[at + 1] = attribute;
}

void drawPattern(VideoMemory& video) {
    for (int c = 0; c < 256; ++c) put(video, 1 + c % 64, 2 + c / 64, static_cast<std::uint8_t>(c), 0x07);
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) put(video, fg + 1, 6 + bg, 'X', static_cast<std::uint8_t>(bg * 16 + fg));
    put(video, 1, 14, 'B', 0xC7);
    put(video, 80, 25, '#', 0x1F);
    video.cursorColumn = 10;
    video.cursorRow = 20;
}

// Microseconds per frame drawn at the next poll, for `frames` frames of
// `cellsPerFrame` changed cells each.
long timeRendering(LinuxPlatform& platform, VideoMemory& video, int frames, int cellsPerFrame) {
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < cellsPerFrame; ++i)
            put(video, 1 + i % 80, 1 + i / 80, static_cast<std::uint8_t>('a' + f % 26),
                static_cast<std::uint8_t>(f % 128));
        platform.takeKey();
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    return static_cast<long>(elapsed.count()) / frames;
}

std::string hex4(unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFF);
    return buffer;
}

// Passes that never wait, until the key e or 10 s.
void runBusy(LinuxPlatform& platform, Log& log) {
    log.line("busy start");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (bool busy = true; busy && std::chrono::steady_clock::now() < end;) {
        if (auto key = platform.takeKey()) {
            log.line("busy key " + hex4(*key));
            busy = *key != 0x1265;
        }
        platform.takeMouseEvent();
    }
    log.line("busy end");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Log log{std::fopen(argv[1], "a")};
    if (!log.file) return 2;
    bool mouse = argc > 2 && std::strcmp(argv[2], "--mouse") == 0;

    LinuxPlatform platform;
    VideoMemory video;
    drawPattern(video);
    std::string lastKey;
    video.beforeRead = [&] {
        for (std::size_t i = 0; i < lastKey.size(); ++i)
            put(video, 1 + static_cast<int>(i), 25, static_cast<std::uint8_t>(lastKey[i]), 0x70);
        lastKey.clear();
    };
    log.line("equipment " + hex4(platform.equipmentWord()));
    platform.setKeyboardHook([&](KeyCode key) {
        if (key != 0x2C7A) return false;
        log.line("hook " + hex4(key));
        return true;
    });
    if (!platform.startScreen(video)) {
        log.line("no terminal");
        return 1;
    }
    if (mouse) platform.startMouse();
    log.line("ready " + std::to_string(getpid()));

    for (bool running = true; running;) {
        platform.waitForEvent();
        while (auto key = platform.takeKey()) {
            log.line("key " + hex4(*key));
            lastKey = hex4(*key);
            if (*key == 0x1071) running = false;
            if (*key == 0x2368) video.cursorStart |= 0x20;
            if (*key == 0x3062) runBusy(platform, log);
            if (*key == 0x1372) {
                long full = timeRendering(platform, video, 200, 2000);
                long one = timeRendering(platform, video, 200, 1);
                log.line("render " + std::to_string(full) + " " + std::to_string(one));
            }
            if (*key == 0x1474) {
                auto start = std::chrono::steady_clock::now();
                platform.tone(1000, 100);
                auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
                log.line("tone " + std::to_string(ms.count()));
            }
        }
        while (auto event = platform.takeMouseEvent())
            log.line("mouse " + std::to_string(event->kind) + " " + std::to_string(event->buttons) + " " +
                     std::to_string(event->column) + " " + std::to_string(event->row));
    }
    platform.endScreen();
    log.line("done");
    std::fclose(log.file);
    return 0;
}
