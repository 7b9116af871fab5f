/*
 * Wraps posix_spawnp with attributes that detach the child from this program's process group and
 * signal setup.
 */
#include "platform/linux/child_process.h"

#include <signal.h>

extern char** environ;

namespace molven::platform {

pid_t spawnInOwnGroup(char* const* arguments, const posix_spawn_file_actions_t& actions) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 means a new group numbered by the child's own id.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Without these flags the values set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, arguments[0], &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : -1;
}

}  // namespace molven::platform
