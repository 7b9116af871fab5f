// The steps the log views share on the screen: the log browser and the
// spot search both tell the operator that the logs are not in use, and
// both leave the same way, with the main screen they saved in image slot 1
// put back. Their other notices (a log that holds no record, a file that
// cannot be read) are the notices of ui/boxes.h.
#pragma once

#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/screen.h"

#include <functional>

namespace molven::ui {

// The two-line notice that DISK is off (logsNotInUse, logsHowToUse) for 2
// seconds; puts the main screen back from slot 1 afterwards.
void showLogsOffNotice(Screen& screen, platform::Platform& platform, const config::MessageTable& messages);

// Closes the view's log with `closeLog` and puts the main screen back: the
// spot window as output window in its colours, the screen and cursor of
// slot 1, the hardware cursor shown.
void leaveLogView(Screen& screen, const std::function<void()>& closeLog);

}  // namespace molven::ui
