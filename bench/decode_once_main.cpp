// The busy node's stream through the decoding chain and the record path
// once, logs off, and nothing else: a run to count instructions in, which
// valgrind's callgrind does repeatably where times vary with the machine's
// load:
//   valgrind --tool=callgrind --toggle-collect='*decodeOnce*' molven_decode_once
#include "../tests/support/decode_rig.h"
#include "node_stream.h"

#include <cstdio>

namespace {

__attribute__((noinline)) std::uint64_t decodeOnce(molven::testing::DecodeRig& rig, const std::string& stream) {
    for (unsigned char b : stream) rig.assembler.feedByte(b);
    return rig.records.acceptedCount();
}

}  // namespace

int main() {
    const std::string& stream = molven::bench::nodeStream();
    auto settings = molven::testing::everythingOn();
    settings.diskOn = false;
    molven::testing::DecodeRig rig(settings);
    const std::uint64_t accepted = decodeOnce(rig, stream);
    std::printf("%zu bytes, %llu records accepted\n", stream.size(), static_cast<unsigned long long>(accepted));
    return 0;
}
