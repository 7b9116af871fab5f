// Call patterns of the watch list and the operator's own call, by table.
#include "watch/call_pattern.h"

#include <gtest/gtest.h>

namespace molven::watch {
namespace {

TEST(CallPattern, StarsBeforeAndAfterAndWhatEachMatches) {
    const struct {
        const char* pattern;
        const char* call;
        bool matches;
    } cases[] = {
        {"VP8PJ", "VP8PJ", true},    {"vp8pj", "VP8PJ", true},  // the pattern in any case
        {"VP8PJ", "VP8PJ/P", false}, {"VP8PJ", "VP8P", false},     {"3Y0*", "3Y0J", true},
        {"3Y0*", "3Y0", true},  // the star stands for no character too
        {"3Y0*", "K3Y0J", false},    {"*/MM", "DL1ABC/MM", true},  {"*/MM", "DL1ABC/MMX", false},
        {"*/MM", "/MM", true},       {"*KH0*", "AH0/KH0XY", true}, {"*KH0*", "KH0", true},
        {"*KH0*", "KH1ZZ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " against " + c.call);
        PatternFault fault = PatternFault::none;
        const auto pattern = parseCallPattern(c.pattern, fault);
        ASSERT_TRUE(pattern);
        EXPECT_EQ(callMatches(*pattern, c.call), c.matches);
    }
}

TEST(CallPattern, WhatIsNoPattern) {
    const struct {
        const char* written;
        PatternFault fault;
    } cases[] = {
        {"*", PatternFault::starAlone},         {"**", PatternFault::starAlone},
        {"3Y*0", PatternFault::starInside},     {"VP8-PJ", PatternFault::badCharacter},
        {"VP8PJ!", PatternFault::badCharacter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        PatternFault fault = PatternFault::none;
        EXPECT_FALSE(parseCallPattern(c.written, fault));
        EXPECT_EQ(fault, c.fault);
    }
}

TEST(CallPattern, OwnCallAsDxCallOrSpotter) {
    const struct {
        const char* call;
        bool own;
    } cases[] = {
        {"N0CALL", true},   {"N0CALL-2", true},  // a spotter's login with its SSID
        {"N0CALL/P", true}, {"VP8/N0CALL", true}, {"VP8/N0CALL/MM", true}, {"N0CAL", false},
        {"N0CALLX", false}, {"AN0CALL", false},   {"N0CALL-", false},  // no SSID after the dash: not the call
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(isOwnCall(c.call, "N0CALL"), c.own);
    }
    EXPECT_FALSE(isOwnCall("N0CALL", ""));  // no own call: nothing is one's own
}

}  // namespace
}  // namespace molven::watch
