// The speaker writes its square wave through ALSA's file plugin (on the
// null device), so the samples can be checked without a sound card.
#include "platform/linux/speaker.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace molven::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets its own raw file for the speaker to write. The tests build the Speaker in an
// inner block, so that it is destroyed before samples() reads the file.
class SpeakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = fs::temp_directory_path() / ("molven-speaker-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        file_ = folder_ / "tone.raw";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string device() const { return "file:FILE=" + file_.string() + ",FORMAT=raw"; }
    // A missing file gives an empty vector, which the tests take as a reason to skip; an odd last
    // byte is dropped.
    std::vector<std::int16_t> samples() const {
        std::ifstream in(file_, std::ios::binary);
        std::vector<std::int16_t> out;
        for (std::int16_t s; in.read(reinterpret_cast<char*>(&s), sizeof s);) out.push_back(s);
        return out;
    }
    // Zero counts as not negative, so a step from -8000 to 0 is a change and one from 8000 to 0 is
    // not.
    static int signChanges(const std::vector<std::int16_t>& s) {
        int n = 0;
        for (std::size_t i = 1; i < s.size(); ++i) n += (s[i] < 0) != (s[i - 1] < 0);
        return n;
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(SpeakerTest, ToneIsASquareWaveOfItsPitchAndLength) {
    {
        Speaker speaker(device());
        ASSERT_TRUE(speaker.start(1200, 700));
        speaker.feed();
        speaker.finish();
    }
    auto s = samples();
    if (s.empty()) GTEST_SKIP() << "this alsa-lib has no file plugin on the null device";
    EXPECT_EQ(s.size(), 700u * Speaker::sampleRate / 1000);
    // 1200 Hz for 0.7 s: 840 periods, two sign changes each.
    EXPECT_NEAR(signChanges(s), 2 * 840, 2);
    for (std::int16_t v : s) ASSERT_TRUE(v == 8000 || v == -8000) << v;
}

TEST_F(SpeakerTest, TonesFollowOneAnother) {
    {
        Speaker speaker(device());
        ASSERT_TRUE(speaker.start(800, 100));
        // With no feed() before it, finish() alone must see the whole tone out.
        speaker.finish();
        ASSERT_TRUE(speaker.start(0, 50));  // a pitch of 0 is silence
        speaker.finish();
    }
    auto s = samples();
    if (s.empty()) GTEST_SKIP() << "this alsa-lib has no file plugin on the null device";
    std::size_t first = 100u * Speaker::sampleRate / 1000;
    // The division rounds down: at 22050 Hz, 2205 samples of tone and 1102 of silence.
    ASSERT_EQ(s.size(), first + 50u * Speaker::sampleRate / 1000);
    // Only the tone's part is counted: 800 Hz for 0.1 s is 80 periods.
    EXPECT_NEAR(signChanges({s.begin(), s.begin() + static_cast<std::ptrdiff_t>(first)}), 160, 2);
    for (std::size_t i = first; i < s.size(); ++i) ASSERT_EQ(s[i], 0);
}

TEST_F(SpeakerTest, MissingDeviceGivesNoSoundAndNoComplaint) {
    Speaker speaker("hw:97");
    // The capture starts after the constructor, so it covers start() alone.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(speaker.start(1000, 10));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace molven::platform
