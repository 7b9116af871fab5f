// Any byte stream from the node, fed to the decoding chain of the shared
// test rig with its logs in a temporary folder. Nothing may crash or
// overrun, and afterwards every log holds only whole 80-byte records with a
// length byte of at most 79.
// The first byte of the input chooses the switches, whether the bytes E8h
// to FFh stand for pieces of the node's protocol (markers, end rules,
// separators, talk heads), which lets the fuzzer reach complete records
// quickly, whether the operator's call is set (so that talk is
// recognised), and whether the same bytes also go to a second rig in runs
// (feedBytes), which must be in the state of the first after every run.
#include "fuzz_support.h"
#include "support/decode_rig.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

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

// With no kind chosen the buffer holds no marker anywhere, unless the line
// is talk, whose text may hold any.
void checkNoMarkerLeft(const molven::decode::LineAssembler& assembler) {
    if (assembler.recordKind() != RecordKind::None || assembler.talkLine()) return;
    for (const auto& marker : markerTable) check(assembler.lineBuffer().find(marker.text) == std::string_view::npos);
}

// Bytes E8h to FFh in order.
constexpr std::string_view pieces[24] = {
    "WCY de ",
    "N0CALL de K2INJ: ",
    "To N0CALL de K2INJ <1234Z>: ",
    "N0CALL de K2INJ 1234Z : ",
    "\n",
    "<2323Z> ",
    "\x1b[0m",
    "0123456789012345678901234567890123456789",
    "Z\a\a\r",
    "\a\r",
    "~",
    "^",
    "\r\n",
    ",",
    " SFI=",
    ", K= ",
    "DX de ",
    "PC11^",
    "\aWWV de",
    "PC23^",
    "To ALL de ",
    "PC12^",
    "To LOCAL de ",
    "WWV de ",
};
constexpr unsigned char firstPiece = 0x100 - std::size(pieces);

void feed(molven::testing::DecodeRig& rig, std::uint8_t b, int& lastCount, std::uint64_t& lastTalk) {
    rig.assembler.feedByte(b);
    // A drain of the link ends at each line end here.
    if (b == '\n') rig.records.drawNewLines();
    check(rig.assembler.lineBuffer().size() <= molven::decode::lineLimit);
    checkNoMarkerLeft(rig.assembler);
    const int count = rig.spots.spotLineCount();
    check(count >= lastCount && count <= molven::ui::SpotList::maxSpotLines);
    // A new line is a record in its display form or a line of talk.
    const auto talk = rig.records.talkCount();
    if (count != lastCount && talk == lastTalk) check(rig.assembler.currentRecord().size() == 80);
    lastCount = count;
    lastTalk = talk;
}

std::string streamOf(const std::uint8_t* data, std::size_t size, bool expand) {
    std::string stream;
    for (std::size_t i = 0; i < size; ++i) {
        if (expand && data[i] >= firstPiece) {
            stream += pieces[data[i] - firstPiece];
        } else {
            stream += static_cast<char>(data[i]);
        }
    }
    return stream;
}

bool sameState(const molven::testing::DecodeRig& a, const molven::testing::DecodeRig& b) {
    return a.assembler.recordKind() == b.assembler.recordKind() && a.assembler.talkLine() == b.assembler.talkLine() &&
           a.assembler.lineBuffer() == b.assembler.lineBuffer() && a.spots.spotLineCount() == b.spots.spotLineCount() &&
           a.records.recentRecords().slot(1) == b.records.recentRecords().slot(1);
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
    const std::string call = (data[0] & 128) != 0 ? "N0CALL" : "";
    rig.assembler.setOperatorCall(call);
    int lastCount = 0;
    std::uint64_t lastTalk = 0;
    const std::string stream = streamOf(data + 1, size - 1, (data[0] & 32) != 0);
    if ((data[0] & 64) == 0) {
        for (unsigned char b : stream) feed(rig, b, lastCount, lastTalk);
    } else {
        auto runSettings = settings;
        runSettings.diskOn = false;
        molven::testing::DecodeRig inRuns(runSettings);
        inRuns.assembler.setOperatorCall(call);
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t run =
                std::min<std::size_t>(static_cast<unsigned char>(stream[at]) % 64 + 1, stream.size() - at);
            inRuns.feed(std::string_view(stream).substr(at, run));
            for (std::size_t i = at; i < at + run; ++i)
                feed(rig, static_cast<unsigned char>(stream[i]), lastCount, lastTalk);
            at += run;
            check(sameState(rig, inRuns));
        }
        rig.records.drawNewLines();
        check(std::ranges::equal(rig.screen.screenCells(), inRuns.screen.screenCells()));
    }
    checkLog(rig.path(molven::logs::LogFile::DxInfo));
    checkLog(rig.path(molven::logs::LogFile::WwvInfo));
    check(rig.platform.printerOutput().size() % 82 == 0);
    return 0;
}
