#include "platform/node_login.h"

#include <gtest/gtest.h>

namespace molven::platform {
namespace {

LoginOptions options(std::string call = "N0CALL", std::string password = "") {
    return {std::move(call), std::move(password), {"set/beep", "sh/dx 3"}};
}

TEST(NodeLogin, AnswersTheCallQuestionsOfRealNodes) {
    const std::string_view questions[] = {
        "login: ", "Please enter your call: ", "login:", "\r\nLOGIN: ", "Your callsign: "};
    for (std::string_view question : questions) {
        SCOPED_TRACE(question);
        NodeLogin login(options());
        EXPECT_EQ(login.receive(question, 0), question);
        EXPECT_EQ(login.takeAnswer(), "N0CALL\r");
        EXPECT_EQ(login.takeAnswer(), "");
    }
}

TEST(NodeLogin, AfterLoginCommandsFollowThePromptOnce) {
    NodeLogin login(options());
    login.receive("login: ", 0);
    login.takeAnswer();
    login.receive("Hello N0CALL, this is GB7XX\r\n", 10);
    EXPECT_EQ(login.takeAnswer(), "");
    login.receive("N0CALL de GB7XX 22-Dec-2026 0339Z dxspider >\r\n", 20);
    EXPECT_EQ(login.takeAnswer(), "set/beep\rsh/dx 3\r");
    EXPECT_TRUE(login.loggedIn());
    login.receive("N0CALL de GB7XX 22-Dec-2026 0340Z dxspider >\r\nlogin: ", 30);
    EXPECT_EQ(login.takeAnswer(), "");
    // A new connection logs in again.
    login.restart();
    login.receive("login: ", 40);
    EXPECT_EQ(login.takeAnswer(), "N0CALL\r");
}

TEST(NodeLogin, CommandsFollowAfterFifteenSecondsWithoutAPrompt) {
    NodeLogin login(options());
    login.receive("login: ", 1000);
    login.takeAnswer();
    login.tick(15999);
    EXPECT_EQ(login.takeAnswer(), "");
    login.tick(16000);
    EXPECT_EQ(login.takeAnswer(), "set/beep\rsh/dx 3\r");
}

TEST(NodeLogin, WithoutACallOnlyTheCommandsAreSent) {
    NodeLogin login(options(""));
    login.receive("login: ", 0);
    EXPECT_EQ(login.takeAnswer(), "");
    login.receive("N0CALL de GB7XX >\r\n", 1);
    EXPECT_EQ(login.takeAnswer(), "set/beep\rsh/dx 3\r");
}

TEST(NodeLogin, PasswordIsSentOnceAndNeverPassedOn) {
    NodeLogin login(options("N0CALL", "Pa55word"));
    login.receive("login: ", 0);
    login.takeAnswer();
    // Held back from the question on (its blank included).
    EXPECT_EQ(login.receive("password: ", 5), "password:");
    EXPECT_EQ(login.takeAnswer(), "Pa55word\r");
    // The node echoes it, in two pieces: held back, then masked.
    EXPECT_EQ(login.receive("Pa55", 6), "");
    EXPECT_EQ(login.receive("word\r\nHello\r\n", 7), " ********\r\nHello\r\n");
    login.receive("password: ", 8);
    EXPECT_EQ(login.takeAnswer(), "");
    // A node that ends the question's line first and echoes on the next.
    NodeLogin nextLine(options("N0CALL", "Pa55word"));
    nextLine.receive("password:", 0);
    nextLine.takeAnswer();
    EXPECT_EQ(nextLine.receive("\r\n", 1), "");
    EXPECT_EQ(nextLine.receive("Pa55word\r\nHello\r\n", 2), "\r\n********\r\nHello\r\n");
    // Without an echo the held text is let go after two seconds.
    NodeLogin quiet(options("N0CALL", "Pa55word"));
    quiet.receive("password: ", 0);
    quiet.takeAnswer();
    EXPECT_EQ(quiet.receive("Wel", 100), "");
    EXPECT_EQ(quiet.tick(2100), " Wel");
    // Once logged in, a "password:" from anyone (a talk line) is not answered.
    NodeLogin late(options("N0CALL", "Pa55word"));
    late.receive("login: ", 0);
    late.receive("N0CALL de GB7XX 22-Dec-2026 0339Z dxspider >\r\n", 10);
    late.takeAnswer();
    EXPECT_EQ(late.receive("N0CALL de G4XYZ: what is your password: ", 20), "N0CALL de G4XYZ: what is your password: ");
    EXPECT_EQ(late.takeAnswer(), "");
    // No password given: none is sent.
    NodeLogin none(options());
    none.receive("password: ", 0);
    EXPECT_EQ(none.takeAnswer(), "");
}

// A node that asks for the password and then sends without a line end
// (169 MB were held): the held text stays small, is passed on as it comes
// and never shows the password, wherever the node's pieces split it, also
// when copies of it follow far beyond the bound.
TEST(NodeLogin, HeldTextIsBoundedAndNeverShowsThePassword) {
    const std::string password = "Pa55word";
    std::string sent;
    for (int i = 0; i < 400; ++i) sent += "x" + password + std::string(static_cast<std::size_t>(i % 37), 'y');
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE(::testing::Message() << "pieces of " << piece);
        NodeLogin login(options("N0CALL", password));
        login.receive("password: ", 0);
        login.takeAnswer();
        std::string passed;
        std::size_t mostBehind = 0;
        for (std::size_t at = 0; at < sent.size(); at += piece) {
            passed += login.receive(std::string_view(sent).substr(at, piece), 1);
            mostBehind = std::max(mostBehind, at + std::min(piece, sent.size() - at) - (passed.size() - 1));
        }
        EXPECT_LE(mostBehind, 1024u);  // what is held back
        passed += login.tick(5000);
        EXPECT_EQ(passed.find(password), std::string::npos);
        EXPECT_EQ(passed.find("Pa55"), std::string::npos);
        std::string masked = sent;
        for (std::size_t at = masked.find(password); at != std::string::npos; at = masked.find(password, at))
            masked.replace(at, password.size(), std::string(password.size(), '*'));
        EXPECT_EQ(passed, " " + masked);  // every byte passed on, in order, masked
    }
}

}  // namespace
}  // namespace molven::platform
