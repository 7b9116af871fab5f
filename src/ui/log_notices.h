// The steps the log views share on the screen: the log browser and the
// spot search both tell the operator that the logs are not in use, that a
// log holds no record or that it cannot be read, and both leave the same
// way, with the main screen they saved in image slot 1 put back.
//
// The notices are framed boxes in white on red over whatever is shown,
// with two tones. The ones with texts of MESSAGES.TXT stay 2 seconds; a file
// that cannot be read names itself and the system's reason, and stays
// until a key or a click, so that the operator can read it.
#pragma once

#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/screen.h"

#include <functional>
#include <string_view>

namespace molven::ui {

// The two-line notice that DISK is off (logsNotInUse, logsHowToUse); puts
// the main screen back from slot 1 afterwards.
void showLogsOffNotice(Screen& screen, platform::Platform& platform, const config::MessageTable& messages);

// A one-line notice in white on red for 2 seconds; the screen stays as it
// is afterwards.
void showTimedNotice(Screen& screen, platform::Platform& platform, std::string_view text);

// A file that cannot be opened or read: `text` names the file and the
// reason (cut to what the box holds); waits for a key or a click.
void showFileFailure(Screen& screen, std::string_view text);

// Closes the view's log with `closeLog` and puts the main screen back: the
// spot window as output window in its colours, the screen and cursor of
// slot 1, the hardware cursor shown.
void leaveLogView(Screen& screen, const std::function<void()>& closeLog);

}  // namespace molven::ui
