// Starting a program of the operator's without a shell (a printer command,
// an alert command).
#pragma once

#include <spawn.h>
#include <sys/types.h>

namespace molven::platform {

// Starts `arguments` (a null-ended argument list; its first word is looked
// for on PATH) with `actions` on its descriptors, in a process group of its
// own, with every signal at its default and none blocked: it keeps none of
// this program's handlers, and the terminal's Ctrl-C does not reach it.
// The child's process id, or -1 when it could not be started.
pid_t spawnInOwnGroup(char* const* arguments, const posix_spawn_file_actions_t& actions);

}  // namespace molven::platform
