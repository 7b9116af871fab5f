#include "platform/node_login.h"

#include <gtest/gtest.h>

#include <utility>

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

// A partner node pings its partners ("PC51^to^from^1^") and cuts a link
// that leaves its pings unanswered. The login answers each ping to its
// own call on a partner link (every after-login command a node frame),
// once, wherever the node's reads split it, and passes the ping on.
TEST(NodeLogin, PingsOnAPartnerLinkAreAnsweredOnce) {
    const std::vector<std::string> frames{"PC19^1^GB7MOL^0^5457^H99^", "PC20^"};
    const std::string reply = "PC51^GB7TST^GB7MOL^0^\r";
    const struct {
        const char* what;
        std::vector<std::string> afterLogin;
        std::vector<std::string> reads;
        std::string answer;
    } cases[] = {
        {"ended by CR LF", frames, {"PC51^GB7MOL^GB7TST^1^\r\n"}, reply},
        {"ended by a tilde", frames, {"PC51^GB7MOL^GB7TST^1^~"}, reply},
        {"tilde, then CR LF", frames, {"PC51^GB7MOL^GB7TST^1^~\r\n"}, reply},
        {"ended by LF alone", frames, {"PC51^GB7MOL^GB7TST^1^\n"}, reply},
        {"split across reads", frames, {"PC5", "1^GB7M", "OL^GB7TST^1", "^\r", "\n"}, reply},
        {"split before the tilde", frames, {"PC51^GB7MOL^GB7TST^1^", "~"}, reply},
        {"our call in other case", frames, {"PC51^gb7Mol^GB7TST^1^\r\n"}, reply},
        {"two pings in one read",
         frames,
         {"PC51^GB7MOL^GB7TST^1^~PC51^GB7MOL^GB7ABC^1^~"},
         reply + "PC51^GB7ABC^GB7MOL^0^\r"},
        {"after other lines", frames, {"DX de K1ABC: 14025.0 DL1XYZ cw 1234Z\r\nPC51^GB7MOL^GB7TST^1^\r\n"}, reply},
        {"to another call", frames, {"PC51^GB7XYZ^GB7TST^1^\r\n"}, ""},
        {"to a call that begins like ours", frames, {"PC51^GB7MOLX^GB7TST^1^\r\n"}, ""},
        {"a reply, not a ping", frames, {"PC51^GB7MOL^GB7TST^0^\r\n"}, ""},
        {"not at the start of its line", frames, {"xPC51^GB7MOL^GB7TST^1^\r\n"}, ""},
        {"not yet ended", frames, {"PC51^GB7MOL^GB7TST^1^"}, ""},
        {"no caller", frames, {"PC51^GB7MOL^^1^\r\n"}, ""},
        {"a caller with a control byte", frames, {"PC51^GB7MOL^GB7\x1bTST^1^\r\n"}, ""},
        {"a user link", {"set/page 0", "sh/dx 3"}, {"PC51^GB7MOL^GB7TST^1^\r\n"}, ""},
        {"a link without after-login commands", {}, {"PC51^GB7MOL^GB7TST^1^\r\n"}, ""},
        {"commands not all frames", {"PC20^", "sh/dx"}, {"PC51^GB7MOL^GB7TST^1^\r\n"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NodeLogin login({"GB7MOL", "", c.afterLogin});
        login.receive("login: ", 0);
        login.receive("GB7TST de GB7TST >\r\n", 1);
        login.takeAnswer();
        std::string passed, sent, received;
        for (const std::string& read : c.reads) {
            received += read;
            passed += login.receive(read, 2);
            sent += login.takeAnswer();
        }
        EXPECT_EQ(sent, c.answer);
        EXPECT_EQ(passed, received);  // the ping reaches the program as it came
    }
}

// A ping may come before the login is over (the node pings as soon as it
// takes the link); half a ping is forgotten with its connection; a node
// that sends a line without end keeps no more than a ping's worth.
TEST(NodeLogin, PingsBeforeTheLoginAcrossConnectionsAndAfterEndlessLines) {
    NodeLogin login({"GB7MOL", "", {"PC20^"}});
    login.receive("login: ", 0);
    EXPECT_EQ(login.takeAnswer(), "GB7MOL\r");
    login.receive("PC51^GB7MOL^GB7TST^1^\r\n", 1);
    EXPECT_EQ(login.takeAnswer(), "PC51^GB7TST^GB7MOL^0^\r");
    login.receive("PC51^GB7MOL^GB", 2);
    login.restart();
    login.receive("7TST^1^\r\n", 3);
    EXPECT_EQ(login.takeAnswer(), "");
    std::string endless = "PC51^GB7MOL^GB7TST^1^";
    for (int i = 0; i < 100000; ++i) endless += "x^";
    login.receive(endless + "\r\n", 4);
    EXPECT_EQ(login.takeAnswer(), "");
    login.receive("PC51^GB7MOL^GB7TST^1^\r\n", 5);
    EXPECT_EQ(login.takeAnswer(), "PC51^GB7TST^GB7MOL^0^\r");
}

// Why the node closed, as the link tells the operator. Each case: what the
// node sent, each piece at its time, and the close's time.
TEST(CloseReason, KeepsTheNodesLastWordsForAClose) {
    const std::string reconnected = "Reconnected as N0CALL\r\n";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::uint64_t>> sent;
        std::uint64_t closedAtMs;
        std::string reason;
    } cases[] = {
        {"the last line", {{"Hello N0CALL\r\n", 0}, {reconnected, 100}}, 200, "Reconnected as N0CALL"},
        {"closed five seconds after it", {{reconnected, 1000}}, 6000, "Reconnected as N0CALL"},
        {"closed later than that", {{reconnected, 1000}}, 6001, ""},
        {"a line without its end, by its last byte", {{"Bye N0CA", 0}, {"LL", 3000}}, 8000, "Bye N0CALL"},
        {"records and prompt after it leave it",
         {{reconnected, 0},
          {"DX de K1ABC: 14025.0 DL1XYZ cw 1234Z\a\a\r\n\aWWV de W1AW <18>: SFI=70\r\nWCY de DK0WCY-1 <17> : K=2\r\n"
           "To ALL de G4XYZ: hello\r\nTo LOCAL de G4XYZ: hi\r\n\r\n   \r\nN0CALL de GB7TST >\r\n",
           10}},
         20,
         "Reconnected as N0CALL"},
        {"frames after it leave it",
         {{reconnected, 0}, {"PC11^14025.0^DL1XYZ^^~PC51^N0CALL^GB7TST^1^~", 10}},
         20,
         "Reconnected as N0CALL"},
        {"only a record, without its end", {{"DX de K1ABC: 14025.0 DL1XYZ", 0}}, 0, ""},
        {"a disconnect frame",
         {{"PC39^GB7TST^Disconnected by System Op^H30^\r\n", 0}},
         10,
         "Disconnected by System Op"},
        {"a disconnect frame counts however late the close",
         {{"PC39^GB7TST^Disconnected by System Op^H30^~", 0}, {"Goodbye\r\n", 100}},
         600000,
         "Disconnected by System Op"},
        {"a disconnect frame before its last line",
         {{"PC39^GB7TST^Shut down^H30^\r\n", 0}, {"Goodbye\r\n", 10}},
         20,
         "Shut down"},
        {"a disconnect frame without a reason",
         {{reconnected, 0}, {"PC39^GB7TST^ ^H30^\r\n", 10}},
         20,
         "Reconnected as N0CALL"},
        {"a tilde in a plain line", {{"73 ~ see you\r\n", 0}}, 0, "73 ~ see you"},
        {"controls dropped, blanks trimmed, tabs as blanks", {{"  \x1b[1mBye\x7f\tnow\a  \r\n", 0}}, 0, "[1mBye now"},
        {"each character beyond ASCII a ?",
         {{"Gr\xc3\xbc\xc3\x9f"
           "e \xe2\x82\xac\r\n",
           0}},
         0,
         "Gr??e ?"},
        {"cut to 80 characters", {{std::string(300, 'x') + "\r\n", 0}}, 0, std::string(80, 'x')},
        {"nothing said", {}, 0, ""},
        {"a record's marker alone is text", {{"DX de \r\n", 0}}, 0, "DX de"},
        {"so is one with nothing kept after it", {{reconnected + "WWV de \a\t  \x85\n", 0}}, 0, "WWV de"},
    };
    // Each case as the reads bring the pieces, and a byte at a time.
    for (const auto& c : cases) {
        for (bool bytewise : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.what << (bytewise ? ", a byte at a time" : ""));
            CloseReason reason;
            for (const auto& [bytes, atMs] : c.sent) {
                if (!bytewise) reason.receive(bytes, atMs);
                for (std::size_t i = 0; bytewise && i < bytes.size(); ++i) reason.receive(bytes.substr(i, 1), atMs);
            }
            EXPECT_EQ(reason.reasonForClose(c.closedAtMs), c.reason);
        }
    }
    // A new connection forgets what the last one said.
    CloseReason reason;
    reason.receive("PC39^GB7TST^Shut down^H30^\r\n" + reconnected + "Bye", 0);
    reason.restart();
    EXPECT_EQ(reason.reasonForClose(10), "");
}

}  // namespace
}  // namespace molven::platform
