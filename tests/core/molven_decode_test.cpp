// Bytes from the node, through the main loop's drain, reach the decoding
// of the whole program.
#include "core/molven.h"
#include "support/data_files.h"
#include "support/node_drain.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

namespace molven::core {
namespace {

TEST(MolvenDecoding, BytesFromTheNodeReachTheSpotList) {
    testing::TempFolder folder;
    testing::installDataFiles(folder, "DISK=0\r\n");
    testing::UartRig rig({1}, folder.path());
    Molven program(rig.platform);
    ASSERT_FALSE(program.startUp());
    testing::receiveFromNode(program, *rig.links[1],
                             "DX de K2INJ:     14025.0  K1ABC        test                           2323Z\a\a\r\n");
    ASSERT_EQ(program.spotList().spotLineCount(), 1);
    EXPECT_EQ(program.spotList().line(1)[52], 'K');  // column 27: the DX call
}

// The operator's call from the command line reaches the decoding: talk to
// it shows on a line of its own; a WCY report shows and reaches no log.
TEST(MolvenDecoding, TalkToTheOperatorsCallAndWcyReportsReachTheSpotList) {
    testing::TempFolder folder;
    testing::installDataFiles(folder);  // DISK and WWV on
    testing::UartRig rig({1}, folder.path());
    rig.platform.setOperatorCall("N0CALL");
    Molven program(rig.platform);
    ASSERT_FALSE(program.startUp());
    const auto feed = [&](std::string_view bytes) { testing::receiveFromNode(program, *rig.links[1], bytes); };
    feed("N0CALL de K2INJ: look at the DX de lines\a\a\r\n");
    feed("WCY de DK0WCY-1 <08> : K=2 expK=3 A=10 R=50 SFI=150 SA=qui GMF=qui Au=no\a\a\r\n");
    ASSERT_EQ(program.spotList().spotLineCount(), 2);
    const auto text = [&](int line) {
        std::string t;
        for (std::size_t k = 0; k < 160; k += 2) t.push_back(static_cast<char>(program.spotList().line(line)[k]));
        return t;
    };
    const std::string talk = "N0CALL de K2INJ: look at the DX de lines";
    const std::string wcy = "WCY de DK0WCY-1 <08> : K=2 expK=3 A=10 R=50 SFI=150 SA=qui GMF=qui Au=no";
    EXPECT_EQ(text(1), talk + std::string(80 - talk.size(), ' '));
    EXPECT_EQ(text(2), wcy + std::string(80 - wcy.size(), ' '));
    // The WWV log takes the WWV report after it, and only that.
    feed("WWV de VE7CC <18>:   SFI=70, A=5, K= 2, quiet\a\r\n");
    EXPECT_EQ(program.spotList().spotLineCount(), 3);
    EXPECT_EQ(folder.read("WWVINFO.DAT").size(), 80u);
}

}  // namespace
}  // namespace molven::core
