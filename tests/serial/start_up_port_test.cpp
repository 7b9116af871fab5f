// The opening of the serial port inside the whole start-up, with the shipped data files.
#include "core/molven.h"
#include "support/data_files.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>


namespace molven::serial {
namespace {

class StartUpPort : public ::testing::Test {
protected:
    void SetUp() override { testing::installDataFiles(folder); }
    testing::TempFolder folder;
};

TEST_F(StartUpPort, OpensTheConfiguredPortAndGreetsTheNode) {
    testing::UartRig rig({1, 2, 3, 4}, folder.path());
    core::Molven program(rig.platform);
    auto fatal = program.startUp();
    // Later steps may stop on the fake machine; the port must not be what stops.
    if (fatal) {
        EXPECT_FALSE(fatal->text.starts_with("*** COM")) << fatal->text;
    }
    int port = program.settings().port;
    ASSERT_GE(port, 1);
    ASSERT_LE(port, 4);
    EXPECT_TRUE(program.serialPort().portOpen());
    const auto& sent = rig.links[port]->sent;
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], 3);
    EXPECT_EQ(sent[sent.size() - 1], 13);
}

TEST_F(StartUpPort, PortBoundToNothingEndsTheStart) {
    testing::UartRig rig({}, folder.path());
    core::Molven program(rig.platform);
    auto fatal = program.startUp();
    ASSERT_TRUE(fatal.has_value());
    EXPECT_EQ(fatal->text, "*** COM" + std::to_string(program.settings().port) + " " +
                               program.messages().entry(config::Message::portSilent) + " !");
}

}  // namespace
}  // namespace molven::serial
