// The busy node's stream through the decoding chain and the record path
// once, logs off, and nothing else: a run to count instructions in, which
// valgrind's callgrind does repeatably where times vary with the machine's
// load:
//   valgrind --tool=callgrind --toggle-collect='*decodeOnce*' molven_decode_once [drain bytes [watch list]]
// The watch list, when given, is the benchmarks' 1000 entries: "all" of
// every kind, "calls" of call patterns alone. The operator's call is given
// (operator_call.h).
#include "../tests/support/data_files.h"
#include "../tests/support/decode_rig.h"
#include "node_stream.h"
#include "operator_call.h"
#include "watch_entries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

__attribute__((noinline)) std::uint64_t decodeOnce(molven::testing::DecodeRig& rig, const std::string& stream,
                                                   std::size_t drainBytes) {
    rig.feedInDrains(stream, drainBytes);
    return rig.records.acceptedCount();
}

}  // namespace

// The drain's size in bytes is the first argument (16 when none is given).
int main(int argc, char** argv) {
    const std::size_t drainBytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const std::string& stream = molven::bench::nodeStream();
    auto settings = molven::testing::everythingOn();
    settings.diskOn = false;
    molven::testing::DecodeRig rig(settings);
    if (argc > 2) {
        const std::string_view kind = argv[2];
        rig.folder.write("WATCH.TXT", molven::bench::thousandWatchEntries(kind == "calls"));
        rig.folder.write("COUNTRY.DAT", molven::testing::shippedFile("COUNTRY.DAT"));
    }
    if (!molven::bench::giveOperatorCall(rig)) {
        std::fprintf(stderr, "the watch list was refused\n");
        return 1;
    }
    const std::uint64_t accepted = decodeOnce(rig, stream, std::max<std::size_t>(1, drainBytes));
    std::printf("%zu bytes, %llu records accepted\n", stream.size(), static_cast<unsigned long long>(accepted));
    return 0;
}
