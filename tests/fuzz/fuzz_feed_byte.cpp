// Any byte stream from the node, fed to the decoding chain of the shared
// test rig with its logs in a temporary folder. Nothing may crash or
// overrun, and afterwards every log holds only whole 80-byte records with a
// length byte of at most 79.
// The first byte of the input chooses the switches and whether the bytes
// F0h to FFh stand for pieces of the node's protocol (markers, end rules,
// separators), which lets the fuzzer reach complete records quickly.
#include "fuzz_support.h"
#include "support/decode_rig.h"

#include <cstdint>
#include <filesystem>

namespace {

using molven::base::RecordKind;
using molven::decode::markerTable;
using molven::fuzz::check;

void checkLog(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return;
    check(size % 80 == 0);
    for (const auto& stored : molven::testing::storedRecords(path)) {
        check(static_cast<unsigned char>(stored[0]) <= 79);
    }
}

// With no kind chosen the buffer holds no marker anywhere.
void checkNoMarkerLeft(const molven::decode::LineAssembler& assembler) {
    if (assembler.recordKind() != RecordKind::None) return;
    for (const auto& marker : markerTable) check(assembler.lineBuffer().find(marker.text) == std::string_view::npos);
}

constexpr std::string_view pieces[16] = {
    "Z\a\a\r", "\a\r",  "~",        "^",     "\r\n",       ",",     " SFI=",        ", K= ",
    "DX de ",  "PC11^", "\aWWV de", "PC23^", "To ALL de ", "PC12^", "To LOCAL de ", "WWV de ",
};

void feed(molven::testing::DecodeRig& rig, std::uint8_t b, bool expand, int& lastCount) {
    if (expand && b >= 0xF0) {
        for (unsigned char c : pieces[b - 0xF0]) feed(rig, c, false, lastCount);
        return;
    }
    rig.assembler.feedByte(b);
    // A drain of the link ends at each line end here.
    if (b == '\n') rig.records.drawNewLines();
    check(rig.assembler.lineBuffer().size() <= molven::decode::lineLimit);
    checkNoMarkerLeft(rig.assembler);
    const int count = rig.spots.spotLineCount();
    check(count >= lastCount && count <= molven::ui::SpotList::maxSpotLines);
    if (count != lastCount) check(rig.assembler.currentRecord().size() == 80);
    lastCount = count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto settings = molven::testing::everythingOn();
    settings.wwvOn = (data[0] & 1) != 0;
    settings.annOn = (data[0] & 2) != 0;
    settings.diskOn = (data[0] & 4) != 0;
    if (data[0] & 8) settings.bandEnabled[5] = false;
    molven::testing::DecodeRig rig(settings);
    if ((data[0] & 16) != 0) rig.toggles.switchPrinterOn();
    check(!settings.diskOn || !rig.prepare());
    int lastCount = 0;
    const bool expand = (data[0] & 32) != 0;
    for (std::size_t i = 1; i < size; ++i) feed(rig, data[i], expand, lastCount);
    checkLog(rig.path(molven::logs::LogFile::DxInfo));
    checkLog(rig.path(molven::logs::LogFile::WwvInfo));
    check(rig.platform.printerOutput().size() % 82 == 0);
    return 0;
}
