// The screen work of one accepted record and of the clock: the spot
// window redraw with a full list, a page of the scroll-back view's kind
// (the redraw's copies), and the status line.
#include "../tests/support/screen_support.h"
#include "platform/fake/fake_platform.h"
#include "ui/spot_window.h"
#include "ui/status_line.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace molven;

struct ScreenRig {
    ScreenRig() {
        screen.allocateImages();
        spots.fillInitialLines(0x17);
        std::string line = "DX de K2INJ:     14025.0  K1ABC        test                           2323Z";
        line.resize(80, ' ');
        for (int n = 0; n < ui::SpotList::maxSpotLines; ++n) spots.appendSpotLine(line, base::RecordKind::DxLine);
        screen.setWindow(1, 2, 80, 24);
        status.refreshClock();
    }
    platform::FakePlatform fake;
    config::Settings settings = molven::testing::testSettings();
    config::MessageTable messages = molven::testing::testMessages();
    ui::Screen screen{fake, settings};
    ui::SpotList spots{settings};
    ui::ScreenSaver saver;
    ui::TerminalMode terminal;
    ui::SpotWindow window{fake, screen, spots, saver, terminal, messages};
    ui::Toggles toggles{fake, settings, screen, messages, terminal};
    ui::StatusLine status{fake, screen, messages, settings, terminal, toggles};
};

void BM_RedrawSpotWindow(benchmark::State& state) {
    ScreenRig rig;
    for (auto _ : state) {
        rig.window.redrawSpotWindow();
        benchmark::DoNotOptimize(rig.screen.screenCells().data());
    }
}
BENCHMARK(BM_RedrawSpotWindow);

void BM_DrawStatusLine(benchmark::State& state) {
    ScreenRig rig;
    for (auto _ : state) {
        rig.status.drawStatusLine(ui::StatusMode::normal);
        benchmark::DoNotOptimize(rig.screen.screenCells().data());
    }
}
BENCHMARK(BM_DrawStatusLine);

void BM_WriteTextScrollingWindow(benchmark::State& state) {
    ScreenRig rig;
    rig.screen.setWindow(1, 1, 80, 24);
    const std::string text(80, 'x');
    for (auto _ : state) {
        rig.screen.writeText(text);  // one row: wraps and scrolls the 24-row window
        benchmark::DoNotOptimize(rig.screen.screenCells().data());
    }
}
BENCHMARK(BM_WriteTextScrollingWindow);

}  // namespace
