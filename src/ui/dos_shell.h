// The command shell (F9): the operator works at the system's command
// interpreter without ending the monitor, and comes back to the main
// screen when it ends.
//
// The interpreter is the program named by COMSPEC when that is set (also
// when it is set to nothing, which fails to start), else by SHELL when
// that names one, else /bin/sh; it runs with an empty command line and the terminal handed over
// to it. Meanwhile the saver's hooks are out and the serial link keeps
// filling its buffer, whose flow control holds the node back; what
// arrived is decoded once the main loop runs again. A start that fails is
// told in a box with the system's error code; after a start that worked
// the log files are looked at again (when DISK is on), since they may
// have been changed at the prompt.
//
// The shell has no state of its own; it saves the main screen in image
// slot 1.
#pragma once

#include "base/start_result.h"
#include "config/configuration.h"
#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/screen.h"
#include "ui/screen_saver.h"

#include <functional>
#include <string>

namespace molven::ui {

// What the shell needs of the program around it.
struct ShellSurroundings {
    // The interrupts the program took over at start-up (Ctrl-Break), given
    // back to the system for the interpreter and taken over again.
    std::function<void()> giveBackInterrupts;
    std::function<void()> takeOverInterrupts;
    // The log files prepared again; a fatal line when one cannot be created.
    std::function<base::StartResult()> prepareLogFiles;
};

class DosShell {
public:
    DosShell(platform::Platform& platform, Screen& screen, ScreenSaver& saver, const config::Settings& settings,
             const config::MessageTable& messages)
        : platform_(platform), screen_(screen), saver_(saver), settings_(settings), messages_(messages) {}

    // F9: runs the interpreter and puts the main screen back. A fatal line
    // when the log files cannot be prepared afterwards (the program ends).
    base::StartResult dosShell(const ShellSurroundings& around);

    // COMSPEC when set, else SHELL, else /bin/sh.
    std::string commandInterpreter();

private:
    // The cleared screen with the note above the prompt.
    void showShellScreen();
    void showStartFailure(int errorCode);

    platform::Platform& platform_;
    Screen& screen_;
    ScreenSaver& saver_;
    const config::Settings& settings_;
    const config::MessageTable& messages_;
};

}  // namespace molven::ui
