// The rig through Hamlib on its worker: Hamlib's dummy rig (model 1) in
// this process, and a rigctld address that never answers.
#include "rig/hamlib_rig.h"

#include "support/loopback.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace molven::rig {
namespace {

// The rig and the loop's side of it: results are waited for as the main
// loop waits for its wake, never for a fixed time (the guard only ends a
// test that would hang).
class RigUnderTest {
public:
    explicit RigUnderTest(RigSettings settings)
        : rig_(std::move(settings), [this] {
              const std::lock_guard<std::mutex> hold(lock_);
              ++wakes_;
              woken_.notify_all();
          }) {}

    RigResult next() {
        for (;;) {
            if (auto result = rig_.takeResult()) return *result;
            std::unique_lock<std::mutex> hold(lock_);
            const bool woke = woken_.wait_for(hold, std::chrono::seconds(60), [&] { return wakes_ > taken_; });
            if (!woke) throw std::runtime_error("the rig gave no result");
            ++taken_;
        }
    }

    HamlibRig& rig() { return rig_; }

private:
    std::mutex lock_;
    std::condition_variable woken_;
    int wakes_ = 0;
    int taken_ = 0;
    HamlibRig rig_;
};

TEST(HamlibRig, DummyRigTakesFrequencyModeAndSplit) {
    RigUnderTest dummy(RigSettings{1, "", 0});
    EXPECT_EQ(dummy.next().kind, RigResult::Kind::opened);

    struct Case {
        const char* what;
        TuneRequest tune;
        const char* mode;
        bool split;
    };
    const Case cases[] = {
        {"CW with split", {14'025'000, RigMode::cw, 14'027'000}, "CW", true},
        {"SSB below 10 MHz", {7'150'000, RigMode::lsb, std::nullopt}, "LSB", false},
        {"data as packet USB", {14'074'000, RigMode::data, std::nullopt}, "PKTUSB", false},
        {"mode kept", {21'025'000, RigMode::keep, std::nullopt}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dummy.rig().requestTune(c.tune);
        const RigResult tuned = dummy.next();
        ASSERT_EQ(tuned.kind, RigResult::Kind::tuned) << tuned.reason;
        EXPECT_EQ(tuned.tune, c.tune);
        EXPECT_EQ(tuned.mode, c.mode);
        EXPECT_FALSE(tuned.modeRefused);
        EXPECT_EQ(tuned.splitSet, c.split);
        EXPECT_FALSE(tuned.splitUnsupported);
        dummy.rig().requestFrequency();
        const RigResult read = dummy.next();
        ASSERT_EQ(read.kind, RigResult::Kind::frequency) << read.reason;
        EXPECT_EQ(read.hertz, c.tune.hertz);
    }
    EXPECT_EQ(dummy.rig().name(), "1");
}

TEST(HamlibRig, RigctldNotListeningIsNotReachedAndTriedAgain) {
    std::uint16_t port = 0;
    const int listener = testing::loopbackListener(port);
    ASSERT_GE(listener, 0);
    close(listener);  // nothing listens there now
    const std::string address = "127.0.0.1:" + std::to_string(port);
    RigUnderTest gone(RigSettings{2, address, 0});
    const RigResult opened = gone.next();
    EXPECT_EQ(opened.kind, RigResult::Kind::notReached);
    EXPECT_FALSE(opened.reason.empty());
    EXPECT_EQ(gone.rig().name(), "2 " + address);

    gone.rig().requestTune({14'025'000, RigMode::cw, std::nullopt});
    const RigResult tuned = gone.next();
    EXPECT_EQ(tuned.kind, RigResult::Kind::tuneFailed);
    EXPECT_EQ(tuned.failure, RigResult::Failure::notReached);
    gone.rig().requestFrequency();
    EXPECT_EQ(gone.next().kind, RigResult::Kind::frequencyFailed);
}

// While the worker is held by a rig that accepts and never answers, tunes
// pile up: only the newest is tried once the rig lets go.
TEST(HamlibRig, NewestTuneReplacesTheWaitingOne) {
    std::uint16_t port = 0;
    const int listener = testing::loopbackListener(port);
    ASSERT_GE(listener, 0);
    RigUnderTest silent(RigSettings{2, "127.0.0.1:" + std::to_string(port), 0});
    const int held = accept(listener, nullptr, nullptr);  // the worker is in Hamlib's open now
    ASSERT_GE(held, 0);
    silent.rig().requestTune({7'003'000, RigMode::cw, std::nullopt});
    silent.rig().requestTune({14'025'000, RigMode::cw, std::nullopt});
    silent.rig().requestTune({21'025'000, RigMode::cw, std::nullopt});
    close(listener);
    close(held);  // the open fails; the next try finds nothing listening

    EXPECT_EQ(silent.next().kind, RigResult::Kind::notReached);
    const RigResult tuned = silent.next();
    EXPECT_EQ(tuned.kind, RigResult::Kind::tuneFailed);
    EXPECT_EQ(tuned.tune.hertz, 21'025'000);
    EXPECT_FALSE(silent.rig().takeResult());
}

TEST(HamlibRig, ModelListHoldsTheDummyAndRigctld) {
    const std::vector<RigModel> models = knownRigModels();
    ASSERT_GT(models.size(), 2u);
    EXPECT_EQ(models[0].model, 1);
    bool netRig = false;
    for (const RigModel& m : models) netRig = netRig || m.model == 2;
    EXPECT_TRUE(netRig);
    EXPECT_TRUE(std::is_sorted(models.begin(), models.end(),
                               [](const RigModel& a, const RigModel& b) { return a.model < b.model; }));
}

}  // namespace
}  // namespace molven::rig
