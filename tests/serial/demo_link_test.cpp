// The demo node on COM1, through the driver, on the host's clock.
#include "platform/linux/demo_link.h"
#include "support/live_port.h"

#include <gtest/gtest.h>

namespace molven::serial {
namespace {

TEST(DemoLink, LogsInTurnsBellsOnAndAnswersTypedCommands) {
    testing::LivePort live([]() -> std::unique_ptr<platform::HostLink> {
        return std::make_unique<platform::DemoLink>(platform::LoginOptions{"DL9ABC", "", {"set/beep"}},
                                                    "/nonexistent/MASTER.SCP");
    });
    live.settings.port = 1;
    live.settings.speed = 9600;
    live.settings.dataBits = 8;
    live.settings.handshake = 'H';
    ASSERT_EQ(live.serial.openConfiguredPort(), std::nullopt);
    std::string text;
    ASSERT_TRUE(live.pollUntil([&] {
        text += live.readAll();
        return text.find("Beeps are now on\r\nDL9ABC de DEMO-NODE ") != std::string::npos;
    }));
    EXPECT_NE(text.find("login: "), std::string::npos);
    std::size_t before = text.size();
    for (char c : std::string("sh/dx 2\r")) live.serial.sendByte(static_cast<std::uint8_t>(c));
    // The answer ends with the prompt, a whole line ending " >".
    EXPECT_TRUE(live.pollUntil([&] {
        text += live.readAll();
        return text.find(" demo >\r\n", before) != std::string::npos;
    }));
}

}  // namespace
}  // namespace molven::serial
