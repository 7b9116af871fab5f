/*
 * Starts the alert command as child processes and keeps their ids until they are reaped. Each
 * start reaps first, so the list shrinks even when nothing else calls collectFinished.
 */
#include "platform/linux/alert_command.h"

#include "platform/linux/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace molven::platform {

bool AlertCommand::start(const std::vector<std::string>& fields) {
    collectFinished();
    if (words_.empty()) return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Must follow the opening of standard output, since the actions run in the order added.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    std::vector<std::string> words = words_;
    words.insert(words.end(), fields.begin(), fields.end());
    std::vector<char*> arguments;
    arguments.reserve(words.size() + 1);
    // The pointers lead into the local copy, which must stay unchanged until the spawn returns.
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    const pid_t pid = spawnInOwnGroup(arguments.data(), actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0) return false;
    running_.push_back(pid);
    return true;
}

void AlertCommand::collectFinished() {
    // waitpid answers 0 only while the child still runs; its id or an error both drop the entry.
    std::erase_if(running_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace molven::platform
