/*
 * Tells the operator that the logs are off, or closes a log view, and either way puts the main
 * screen back from image slot 1.
 */
#include "ui/log_notices.h"

#include "ui/boxes.h"

namespace molven::ui {

void showLogsOffNotice(Screen& screen, platform::Platform& platform, const config::MessageTable& messages) {
    showNotice(screen, platform, messages, Notice::logTimed,
               {messages.entry(config::Message::logsNotInUse), messages.entry(config::Message::logsHowToUse)});
    screen.selectColors(config::ColourRole::spotWindow);
    screen.restoreScreen(1);
    screen.showCursor();
}

void leaveLogView(Screen& screen, const std::function<void()>& closeLog) {
    // Called untested, so closeLog must hold a function.
    closeLog();
    screen.selectSpotWindow();
    screen.selectColors(config::ColourRole::spotWindow);
    screen.restoreScreen(1);
    screen.showCursor();
}

}  // namespace molven::ui
