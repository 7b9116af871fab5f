// The operator's alert command (--on-alert): started once for every alert
// with the spot's fields after its own words, and never waited for.
//
// It is started with posix_spawnp from its words and the fields as
// separate arguments, never through a shell, so nothing a node writes in a
// spot is ever read as a command, a redirection or a variable. Its input
// is /dev/null, its output and error output /dev/null too (what a
// notifier prints must not scribble over the screen); it gets a process
// group of its own, default signal handling and no blocked signals. A
// command that ended is collected (waitpid with WNOHANG) at the next start
// and at the program's idle waits, so none is left a zombie for long and
// none is ever waited for.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace molven::platform {

class AlertCommand {
public:
    AlertCommand() = default;
    AlertCommand(const AlertCommand&) = delete;
    AlertCommand& operator=(const AlertCommand&) = delete;

    // The command's words; empty for none.
    void bind(std::vector<std::string> words) { words_ = std::move(words); }
    bool given() const { return !words_.empty(); }

    // Starts the command with `fields` after its words; false when it
    // could not be started (or there is none).
    bool start(const std::vector<std::string>& fields);
    // Collects the commands that have ended.
    void collectFinished();
    // Commands started and not yet collected.
    std::size_t running() const { return running_.size(); }

private:
    std::vector<std::string> words_;
    std::vector<pid_t> running_;
};

}  // namespace molven::platform
