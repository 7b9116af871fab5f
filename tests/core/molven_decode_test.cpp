#include "core/molven.h"
#include "support/data_files.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

namespace molven::core {
namespace {

TEST(MolvenDecoding, BytesFedToTheProgramReachTheSpotList) {
    testing::TempFolder folder;
    testing::installDataFiles(folder, "DISK=0\r\n");
    testing::UartRig rig({1}, folder.path());
    Molven program(rig.platform);
    ASSERT_FALSE(program.startUp());
    for (unsigned char b : std::string("DX de K2INJ:     14025.0  K1ABC        test                           "
                                       "2323Z\a\a\r\n")) {
        program.feedByte(b);
    }
    ASSERT_EQ(program.spotList().spotLineCount(), 1);
    EXPECT_EQ(program.spotList().line(1)[52], 'K');  // column 27: the DX call
}

}  // namespace
}  // namespace molven::core
