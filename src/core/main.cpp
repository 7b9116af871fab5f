// The program's entry: the Linux machine, then the whole program on it.
#include "core/molven.h"
#include "platform/linux/linux_platform.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    molven::platform::LinuxPlatform platform;
    molven::core::Molven program(platform);
    return program.run();
}
