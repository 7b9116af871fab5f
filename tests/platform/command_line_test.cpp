/*
 * Checks how an argument list becomes options: the parser returns either a filled set of options
 * or an error text, and the tests compare both outcomes. Most tests walk a table of cases, naming
 * the current one through SCOPED_TRACE, so that a failure inside the loop shows which input caused
 * it. Besides the parser, the tests cover the rule that decides whether a server may start, the
 * removal of the node password from the environment, and the help text. Only the password test
 * changes process-wide state; the others depend on their arguments alone.
 */
#include "platform/linux/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace molven::platform {
namespace {

// Takes the list by value so that a test can pass a braced list directly. The program's own name
// is not part of it: the first element is already the first option.
ParsedCommandLine parse(std::vector<std::string_view> arguments) { return parseCommandLine(arguments); }

// Ports count from one but the serial devices from zero, so COM1 is /dev/ttyS0 and COM4 is
// /dev/ttyS3. The array is indexed by the COM number itself, without subtracting one.
TEST(CommandLine, DefaultsBindComNToTtySNMinusOne) {
    auto parsed = parse({});
    ASSERT_TRUE(parsed.options);
    for (int n = 1; n <= 4; ++n) {
        const PortBinding& binding = parsed.options->com[static_cast<std::size_t>(n)];
        EXPECT_EQ(binding.kind, PortBinding::Kind::device);
        EXPECT_EQ(binding.path, "/dev/ttyS" + std::to_string(n - 1));
    }
    EXPECT_EQ(parsed.options->afterLogin, std::vector<std::string>{"set/beep"});
    EXPECT_EQ(parsed.options->passwordVariable, "MOLVEN_NODE_PASSWORD");
    EXPECT_TRUE(parsed.options->call.empty());
}

// The form of the text picks the kind: a device path, a host with a port, or the word demo. The
// brackets around an IPv6 address only separate it from the port and are gone from the stored
// host, so [::1]:7300 gives ::1 and 7300.
TEST(CommandLine, Bindings) {
    struct Case {
        std::string_view text;
        PortBinding::Kind kind;
        std::string where;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", PortBinding::Kind::device, "/dev/ttyUSB0", 0},
        {"/dev/pts/7", PortBinding::Kind::device, "/dev/pts/7", 0},
        {"dxc.example.net:7300", PortBinding::Kind::node, "dxc.example.net", 7300},
        {"127.0.0.1:23", PortBinding::Kind::node, "127.0.0.1", 23},
        {"[::1]:7300", PortBinding::Kind::node, "::1", 7300},
        {"demo", PortBinding::Kind::demo, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse({"--com2", c.text});
        ASSERT_TRUE(parsed.options) << parsed.error;
        const PortBinding& binding = parsed.options->com[2];
        EXPECT_EQ(binding.kind, c.kind);
        // One expected string serves all kinds: it is compared with the path for a device and with
        // the host otherwise, which must stay empty for demo.
        EXPECT_EQ(binding.kind == PortBinding::Kind::device ? binding.path : binding.host, c.where);
        EXPECT_EQ(binding.port, c.port);
        // Binding COM2 must leave its neighbour at the default.
        EXPECT_EQ(parsed.options->com[1].path, "/dev/ttyS0");
    }
}

// A list of nodes: the first is the binding's host and port, the rest in
// order; a wrong entry anywhere makes the whole list wrong.
TEST(CommandLine, NodeList) {
    auto parsed = parse({"--com1", "a.example.net:7300,127.0.0.1:23,[::1]:8000"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const PortBinding& binding = parsed.options->com[1];
    EXPECT_EQ(binding.kind, PortBinding::Kind::node);
    EXPECT_EQ(binding.host, "a.example.net");
    EXPECT_EQ(binding.port, 7300);
    // Of the three entries given, the first went into host and port above, so only two remain
    // here. The brackets are removed from later entries too.
    EXPECT_EQ(binding.moreNodes, (std::vector<NodeAddress>{{"127.0.0.1", 23}, {"::1", 8000}}));
    EXPECT_TRUE(parse({"--com1", "a:1"}).options->com[1].moreNodes.empty());
    // An empty entry is refused at the end, at the start and in the middle. A device path and demo
    // are valid bindings on their own but not as members of a list.
    for (std::string_view wrong : {"a:1,", ",a:1", "a:1,,b:2", "a:1,b", "a:1,/dev/ttyS0", "a:1,demo"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(parse({"--com1", wrong}).options);
    }
}

TEST(CommandLine, ServeAddressAndPort) {
    const struct {
        std::string_view text;
        std::string address;
        std::uint16_t port;
        bool loopback;
    } cases[] = {
        {"7373", "127.0.0.1", 7373, true},
        {"127.0.0.1:7373", "127.0.0.1", 7373, true},
        {"127.8.9.10:23", "127.8.9.10", 23, true},
        {"[::1]:7373", "::1", 7373, true},
        {"[::ffff:127.0.0.1]:7373", "::ffff:127.0.0.1", 7373, true},
        {"0.0.0.0:7373", "0.0.0.0", 7373, false},
        {"192.168.1.5:7373", "192.168.1.5", 7373, false},
        {"[::]:7373", "::", 7373, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse({"--serve", c.text});
        ASSERT_TRUE(parsed.options) << parsed.error;
        ASSERT_TRUE(parsed.options->serve);
        EXPECT_EQ(parsed.options->serve->address, c.address);
        EXPECT_EQ(parsed.options->serve->port, c.port);
        EXPECT_EQ(parsed.options->serve->loopback, c.loopback);
    }
    EXPECT_FALSE(parse({}).options->serve) << "no server unless asked";
    // Port 0 and ports above 65535 are refused, and so are host names, even localhost. An IPv6
    // address needs its brackets, because in ::1:7373 the last colon could belong to the address.
    for (std::string_view wrong :
         {"", "0", "70000", "x", "localhost:7373", "1.2.3:7373", "::1:7373", ":7373", "127.0.0.1:"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(parse({"--serve", wrong}).options);
    }
}

// A server on an address other than the machine's own needs a password;
// the password is never given on the command line.
TEST(CommandLine, ServeNeedsAPasswordBeyondThisMachine) {
    const struct {
        std::vector<std::string_view> arguments;
        bool hasPassword;
        bool starts;
    } cases[] = {
        {{}, false, true},
        {{"--serve", "7373"}, false, true},
        {{"--serve", "7373", "--serve-read-only"}, false, true},
        {{"--serve", "0.0.0.0:7373"}, false, false},
        {{"--serve", "0.0.0.0:7373"}, true, true},
        {{"--serve", "0.0.0.0:7373", "--serve-password"}, true, true},
        {{"--serve", "7373", "--serve-password"}, false, false},
        {{"--serve-password"}, true, false},
        {{"--serve-read-only"}, false, false},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (auto a : c.arguments) trace += std::string(a) + " ";
        SCOPED_TRACE(trace + (c.hasPassword ? "(password set)" : "(no password)"));
        auto parsed = parse(c.arguments);
        ASSERT_TRUE(parsed.options) << parsed.error;
        // The result is the reason for refusing, so an empty result means that the server may
        // start.
        const auto problem = serveProblem(*parsed.options, c.hasPassword);
        EXPECT_EQ(!problem, c.starts);
        if (problem) {
            EXPECT_EQ(problem->find('\n'), std::string::npos);
        }
    }
    // A value attached to --serve-password is an error of parsing. The message points to the
    // environment variable instead and must not repeat the text given, as that would print the
    // password.
    auto inline_password = parse({"--serve", "7373", "--serve-password=s3cret"});
    EXPECT_FALSE(inline_password.options);
    EXPECT_NE(inline_password.error.find(servePasswordVariable), std::string::npos);
    EXPECT_EQ(inline_password.error.find("s3cret"), std::string::npos);
}

TEST(CommandLine, OptionsWithValues) {
    auto parsed = parse({"--com1=demo", "--call", "n0call", "--after-login", "set/beep", "--after-login", "sh/dx 5",
                         "--password-env", "MY_PW"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->com[1].kind, PortBinding::Kind::demo);
    // The call is stored in upper case whatever way it was typed.
    EXPECT_EQ(parsed.options->call, "N0CALL");
    // Two entries and not three: giving --after-login replaces the default set/beep instead of
    // adding to it, and repeated options keep their order.
    EXPECT_EQ(parsed.options->afterLogin, (std::vector<std::string>{"set/beep", "sh/dx 5"}));
    EXPECT_EQ(parsed.options->passwordVariable, "MY_PW");
    EXPECT_TRUE(parse({"--no-after-login"}).options->afterLogin.empty());
    EXPECT_TRUE(parse({"--help"}).options->help);
}

// Every refusal must give no options and a message of exactly one line, even where the rejected
// value itself holds a line break, as the rig device with \n does.
TEST(CommandLine, WrongOptionsGiveOneLine) {
    // The cases cover missing and empty values, ports that are out of range or have trailing
    // letters, control characters in text meant for the node, unclosed quotes, and a printer
    // command whose first word is empty and so names no program.
    const std::vector<std::vector<std::string_view>> cases = {
        {"--bogus"},
        {"--com5", "demo"},
        {"--com1"},
        {"--com1", "ttyS0"},
        {"--com1", "host:99999"},
        {"--com1", "host:"},
        {"--com1", ":7300"},
        {"--com1", "ho st:7300"},
        {"--call"},
        {"--call", "N0\rX"},
        {"--call", "AB"},
        {"--after-login", "a\rb"},
        {"demo"},
        {"--com1", "host:73a"},
        {"--password-env", ""},
        {"--printer"},
        {"--printer", ""},
        {"--printer", "|"},
        {"--printer", "|  "},
        {"--printer", "|lp -t 'x"},
        {"--printer", "|\"\" -d desk"},
        {"--rig"},
        {"--rig", "dummy"},
        {"--rig", "0"},
        {"--rig", "2,"},
        {"--rig", "2,127.0.0.1:4532,"},
        {"--rig", "2,127.0.0.1:4532,fast"},
        {"--rig", "3073,/dev/tty\nUSB1"},
        {"--rig-mode", "auto"},
        {"--rig-list=yes"},
        {"--on-alert"},
        {"--on-alert", ""},
        {"--on-alert", "notify-send 'x"},
    };
    for (const auto& arguments : cases) {
        // Shows at most the first two arguments; reading the first without a check relies on no
        // case being an empty list.
        SCOPED_TRACE(std::string(arguments[0]) + (arguments.size() > 1 ? " " + std::string(arguments[1]) : ""));
        auto parsed = parse(arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_FALSE(parsed.error.empty());
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    }
}

// Only a bar at the very start makes a command; a later one, as in "my spots | today.txt", belongs
// to the file name. Blanks and tabs separate words and quotes hold a word together. A backslash
// escapes inside double quotes and outside quotes, but is plain text inside single quotes.
// Touching pieces join, so 'desk'"s" becomes desks, and '' gives an empty word. Shell characters
// such as ; $( ) ` and > stay ordinary text.
TEST(CommandLine, PrinterIsAPathOrACommandOfWords) {
    using Kind = PrinterBinding::Kind;
    const struct {
        std::string_view text;
        Kind kind;
        std::string path;
        std::vector<std::string> command;
    } cases[] = {
        {"/dev/usb/lp0", Kind::path, "/dev/usb/lp0", {}},
        {"spots.txt", Kind::path, "spots.txt", {}},
        {"my spots | today.txt", Kind::path, "my spots | today.txt", {}},
        {"|lp", Kind::command, "", {"lp"}},
        {"| lpr  -P\tdesk ", Kind::command, "", {"lpr", "-P", "desk"}},
        {"|lp -t 'MOLVEN spots' -d desk", Kind::command, "", {"lp", "-t", "MOLVEN spots", "-d", "desk"}},
        {"|lp -t \"a \\\"b\\\" c\"", Kind::command, "", {"lp", "-t", "a \"b\" c"}},
        {"|lp -t 'no \\ escapes \" here'", Kind::command, "", {"lp", "-t", "no \\ escapes \" here"}},
        {"|lp -t a\\ b", Kind::command, "", {"lp", "-t", "a b"}},
        {"|lp -o ''", Kind::command, "", {"lp", "-o", ""}},
        {"|lp x;rm -rf ~ $(id) `id` >out", Kind::command, "", {"lp", "x;rm", "-rf", "~", "$(id)", "`id`", ">out"}},
        {"|lp -d 'desk'\"s\"", Kind::command, "", {"lp", "-d", "desks"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse({"--printer", c.text});
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->printer.kind, c.kind);
        // Path and command are both compared in every case, so the one that does not apply must be
        // left empty.
        EXPECT_EQ(parsed.options->printer.path, c.path);
        EXPECT_EQ(parsed.options->printer.command, c.command);
    }
    EXPECT_EQ(parse({}).options->printer.kind, Kind::none);
    EXPECT_EQ(parse({"--printer=|lp -d desk"}).options->printer.command,
              (std::vector<std::string>{"lp", "-d", "desk"}));
}

// The alert command is split into words as the printer's is, and never
// by a shell.
TEST(CommandLine, OnAlertIsACommandOfWords) {
    EXPECT_TRUE(parse({}).options->onAlert.empty());
    EXPECT_EQ(parse({"--on-alert", "notify-send -u critical 'DX spot'"}).options->onAlert,
              (std::vector<std::string>{"notify-send", "-u", "critical", "DX spot"}));
    // The variable is not expanded and the semicolon ends nothing: $HOME;x arrives as one word.
    EXPECT_EQ(parse({"--on-alert=./alert.sh $HOME;x"}).options->onAlert,
              (std::vector<std::string>{"./alert.sh", "$HOME;x"}));
}

TEST(CommandLine, NodePasswordLeavesNoTraceInTheEnvironment) {
    ASSERT_EQ(setenv("MOLVEN_TEST_NODE_PASSWORD", "s3cret-Pw", 1), 0);
    // Fetched before the password is taken, because afterwards the variable can no longer be
    // looked up. The pointer leads to the environment's own copy, whose nine characters are
    // checked for zeros below.
    const char* stored = std::getenv("MOLVEN_TEST_NODE_PASSWORD");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(takeNodePassword("MOLVEN_TEST_NODE_PASSWORD"), "s3cret-Pw");
    EXPECT_EQ(std::getenv("MOLVEN_TEST_NODE_PASSWORD"), nullptr);
    // Where the environment held the text, nothing of it is left.
    EXPECT_EQ(std::string(stored, 9), std::string(9, '\0'));
    // A variable that is not set gives an empty string, so a second call finds nothing.
    EXPECT_EQ(takeNodePassword("MOLVEN_TEST_NODE_PASSWORD"), "");
}

TEST(CommandLine, RigIsModelDeviceAndSpeed) {
    struct Case {
        std::vector<std::string_view> arguments;
        RigBinding rig;
    };
    // The value of --rig is a model number, then optionally a device and a speed; parts left out
    // stay empty or zero. The mode is kept apart from them, so --rig-mode may come before --rig
    // without being reset by it. When the mode is given twice the last one wins: keep followed by
    // follow ends with keepMode false.
    const Case cases[] = {
        {{}, {0, "", 0, false}},
        {{"--rig", "1"}, {1, "", 0, false}},
        {{"--rig=2,127.0.0.1:4532"}, {2, "127.0.0.1:4532", 0, false}},
        {{"--rig", "3073,/dev/ttyUSB1,19200"}, {3073, "/dev/ttyUSB1", 19200, false}},
        {{"--rig-mode", "keep", "--rig", "1"}, {1, "", 0, true}},
        {{"--rig", "1", "--rig-mode=keep", "--rig-mode", "follow"}, {1, "", 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "none" : std::string(c.arguments.back()));
        auto parsed = parse(c.arguments);
        ASSERT_TRUE(parsed.options) << parsed.error;
        const RigBinding& rig = parsed.options->rig;
        EXPECT_EQ(rig.model, c.rig.model);
        EXPECT_EQ(rig.device, c.rig.device);
        EXPECT_EQ(rig.speed, c.rig.speed);
        EXPECT_EQ(rig.keepMode, c.rig.keepMode);
    }
    EXPECT_TRUE(parse({"--rig-list"}).options->rigList);
}

// The list also holds value forms, environment variables and other names, so removing one of those
// from the help fails here just as removing an option does.
TEST(CommandLine, HelpListsEveryOption) {
    std::string help = helpText();
    for (std::string_view option : {"--com1",
                                    "--com4",
                                    "--call",
                                    "--after-login",
                                    "--no-after-login",
                                    "--password-env",
                                    "--printer",
                                    "--help",
                                    "demo",
                                    "host:port",
                                    "--rig",
                                    "--rig-mode",
                                    "--rig-list",
                                    "--on-alert",
                                    "MOLVEN_NODE_PASSWORD",
                                    "MOLVEN_SOUND_DEVICE",
                                    "PRINTER.ERR",
                                    "COMSPEC",
                                    "--serve",
                                    "--serve-password",
                                    "--serve-read-only",
                                    "MOLVEN_SERVE_PASSWORD"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace molven::platform
