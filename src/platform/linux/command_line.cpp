/*
 * Turns the program's arguments into a CommandLine, or into one error line at the first argument
 * that is wrong. parseCommandLine fills in the defaults, then walks the arguments with an
 * OptionReader, looks each option name up in optionRules and lets the rule found there take its
 * value and write to the shared ParseState. The rules leave the finer syntax to small parsers for
 * links, rigs, printers and server addresses, which return empty on bad text. Whether the server
 * may start and what the node password is are settled by separate functions, because both depend
 * on the environment as well as the arguments.
 */
#include "platform/linux/command_line.h"

#include "base/control_chars.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace molven::platform {

namespace {

// The cast matters: std::isalnum is undefined for a negative char, which a byte above 0x7F becomes
// where char is signed.
bool isHostCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'; }

// A call sign: letters, digits, "/" and "-", 3 to 12 characters.
std::optional<std::string> parseCall(std::string_view text) {
    // The length is counted in bytes and tested first, so the loop below sees at most 12
    // characters.
    if (text.size() < 3 || text.size() > 12) return std::nullopt;
    std::string call;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '-') return std::nullopt;
        // Stored in upper case, so "n0call" and "N0CALL" give the same call.
        call.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return call;
}

// Node commands are sent as typed lines: no control characters in them.
bool isCommandText(std::string_view text) {
    // Empty text is refused too, so an option that relies on this check cannot store a blank
    // command. parseRig uses the same test for its device name.
    if (text.empty() || text.size() > 80) return false;
    for (char c : text) {
        // Without the cast, bytes of UTF-8 text would compare as negative where char is signed and
        // be refused as control characters. A tab is below 0x20 and is refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == base::ascii::DEL) return false;
    }
    return true;
}

// Only these two separate words; a newline in the text becomes part of a word.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The rest of a quoted part, from `i` just after its opening `quote` to its
// closing one, where `i` is left; false when it is not closed. Inside "..."
// a backslash keeps a following " or \ as it is.
bool takeQuoted(std::string_view text, std::size_t& i, char quote, std::string& word) {
    for (; i < text.size(); ++i) {
        if (text[i] == quote) return true;
        // The bound on i + 1 keeps a backslash at the very end from reading past the text. Inside
        // '...' this is false, so backslashes there are plain characters.
        const bool escaped = quote == '"' && text[i] == '\\' && i + 1 < text.size();
        // Skips the backslash so that the next line appends the character after it: "a\"b" gives
        // a"b. Before any other character the backslash stays, so "a\n" keeps both the backslash
        // and the n.
        if (escaped && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
        word += text[i];
    }
    return false;
}

}  // namespace

// Reads the text once, character by character, collecting into `word` until a blank ends it.
// Quoted and unquoted parts that touch join into one word: a'b c'd gives "ab cd", and lp -d 'front
// desk' gives three words. Empty or blank text gives an empty list, which differs from the empty
// optional of an open quote, so callers test for both.
std::optional<std::vector<std::string>> splitCommandWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty() so that a quoted empty part still counts: '' gives one empty
    // word, where testing the text alone would drop it.
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c)) {
            // std::exchange hands the word over and leaves an empty one to collect the next.
            if (inWord) words.push_back(std::exchange(word, {}));
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'' || c == '"') {
            // ++i steps over the opening quote, and takeQuoted then moves i itself to the closing
            // one; the loop's own ++i passes that.
            if (!takeQuoted(text, ++i, c, word)) return std::nullopt;
        } else if (c == '\\' && i + 1 < text.size()) {
            // A backslash that is the last character has nothing to take, so it falls to the
            // branch below and is kept as it stands.
            word += text[++i];
        } else {
            word += c;
        }
    }
    // The last word has no blank after it to push it.
    if (inWord) words.push_back(std::move(word));
    return words;
}

// The first character decides: "|lp -d desk" becomes the command lp, -d, desk, while other text is
// one path, kept whole with its blanks and quotes.
std::optional<PrinterBinding> parsePrinter(std::string_view text) {
    PrinterBinding printer;
    if (text.empty()) return std::nullopt;
    if (text.front() != '|') {
        printer.kind = PrinterBinding::Kind::path;
        printer.path = std::string(text);
        return printer;
    }
    auto words = splitCommandWords(text.substr(1));
    // Refuses an open quote, a bare "|" and a command whose first word is empty, as in "|'' x", so
    // command.front() always names something to run.
    if (!words || words->empty() || words->front().empty()) return std::nullopt;
    printer.kind = PrinterBinding::Kind::command;
    printer.command = std::move(*words);
    return printer;
}

namespace {
// A whole positive decimal number below `limit`; 0 when it is none.
int positiveNumber(std::string_view text, int limit) {
    // from_chars takes no leading blank or plus sign, and reports an overflow as an error.
    // Comparing `end` with the end of the text refuses trailing characters, as in "19200x". Zero
    // can stand for failure because it is outside the accepted range.
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0 || value >= limit) return 0;
    return value;
}
}  // namespace

// The device is handed to Hamlib as its path name, never to a shell; only
// control characters are refused in it.
std::optional<RigBinding> parseRig(std::string_view text) {
    // Works from left to right and stops where the text stops: "1" sets the model alone and leaves
    // device and speed at their defaults. In "3073,/dev/ttyUSB1,19200" the first comma ends the
    // model and the second ends the device.
    RigBinding rig;
    const auto firstComma = text.find(',');
    // With no comma, firstComma is npos and substr takes the whole text.
    rig.model = positiveNumber(text.substr(0, firstComma), 1'000'000);
    if (rig.model == 0) return std::nullopt;
    if (firstComma == std::string_view::npos) return rig;
    std::string_view rest = text.substr(firstComma + 1);
    const auto secondComma = rest.find(',');
    rig.device = std::string(rest.substr(0, secondComma));
    // A comma promises a device, so "2," and "2,,9600" are refused rather than read as the default
    // device.
    if (rig.device.empty() || rig.device.size() > 200 || !isCommandText(rig.device)) return std::nullopt;
    if (secondComma == std::string_view::npos) return rig;
    // All that follows the second comma has to be the number, so a third comma makes the whole rig
    // wrong.
    rig.speed = positiveNumber(rest.substr(secondComma + 1), 10'000'000);
    if (rig.speed == 0) return std::nullopt;
    return rig;
}

namespace {

// One node's "host:port" or "[v6]:port".
std::optional<NodeAddress> parseNodeAddress(std::string_view text) {
    // The last colon is the port's, since a bracketed IPv6 address has colons of its own:
    // "[::1]:7300" splits into "[::1]" and "7300". A text with no colon, or with nothing before
    // it, is refused.
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    std::string_view portText = text.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        // The brackets are dropped, so NodeAddress holds "::1". The loop checks only which
        // characters occur, not that they form a valid address.
        host = host.substr(1, host.size() - 2);
        for (char c : host) {
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
        }
    } else {
        // Without brackets a colon is no host character, so "::1:7300" is refused instead of being
        // split by guesswork. "[]" ends up here as well and fails on its bracket.
        if (host.size() > 253) return std::nullopt;
        for (char c : host) {
            if (!isHostCharacter(c)) return std::nullopt;
        }
    }
    // Parsed as unsigned, for which from_chars accepts no minus sign, and wider than 16 bits so
    // that 65536 is seen and refused before the cast below could turn it into 0.
    unsigned port = 0;
    auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535) {
        return std::nullopt;
    }
    return NodeAddress{std::string(host), static_cast<std::uint16_t>(port)};
}

}  // namespace

// Tries the forms in order: the exact word "demo", then a leading "/" for a device, then a list of
// nodes. Whether a device exists or a host resolves is not looked at here.
std::optional<PortBinding> parseBinding(std::string_view text) {
    PortBinding binding;
    if (text == "demo") {
        binding.kind = PortBinding::Kind::demo;
        return binding;
    }
    if (!text.empty() && text.front() == '/') {
        binding.kind = PortBinding::Kind::device;
        binding.path = std::string(text);
        return binding;
    }
    std::vector<NodeAddress> nodes;
    // The test is <= so that an empty last item is still parsed, and refused: "a:1," fails, and so
    // does empty text. For "a:1,b:2" `at` goes 0, 4, 8, and 8 is past the size of 7. One wrong
    // node refuses the whole list.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        auto node = parseNodeAddress(text.substr(at, comma - at));
        if (!node) return std::nullopt;
        nodes.push_back(std::move(*node));
        at = comma + 1;
    }
    binding.kind = PortBinding::Kind::node;
    // front() is valid because the loop has run at least once and each pass either added a node or
    // returned. The first node goes to host and port, the rest to moreNodes in the order given.
    binding.host = nodes.front().host;
    binding.port = nodes.front().port;
    binding.moreNodes.assign(nodes.begin() + 1, nodes.end());
    return binding;
}

namespace {

// The arguments as the options read them: the current option's value is
// what follows its "=", or else the next argument.
class OptionReader {
public:
    // Holds views only, so the arguments' text must outlive the reader and the names and values it
    // returns.
    explicit OptionReader(std::span<const std::string_view> arguments) : arguments_(arguments) {}

    bool atEnd() const { return next_ >= arguments_.size(); }
    // The next option's name; its "=value", if any, is kept for `value`.
    std::string_view nextOption() {
        // Reads without a bound check: call it only while atEnd() is false.
        whole_ = arguments_[next_++];
        std::string_view option = whole_;
        // Clears the previous option's value, which `value` would otherwise hand to this one.
        inlineValue_.reset();
        // Splits at the first "=", so a value may contain more of them: "--printer=a=b" gives
        // "a=b". Options of one dash are not split.
        if (auto equals = option.find('='); option.starts_with("--") && equals != std::string_view::npos) {
            inlineValue_ = option.substr(equals + 1);
            option = option.substr(0, equals);
        }
        return option;
    }
    // Without an inline value each call uses up an argument, so a rule calls this once. The next
    // argument is taken even if it begins with "--", and "--call=" gives a value that is present
    // but empty.
    std::optional<std::string_view> value() {
        if (inlineValue_) return inlineValue_;
        if (!atEnd()) return arguments_[next_++];
        return std::nullopt;
    }
    bool hasInlineValue() const { return inlineValue_.has_value(); }
    // The argument as typed, with its "=value", for error lines.
    std::string_view whole() const { return whole_; }

private:
    std::span<const std::string_view> arguments_;
    std::size_t next_ = 0;
    std::string_view whole_;
    std::optional<std::string_view> inlineValue_;
};

// What the rules share during one parse. afterLoginGiven tells the built-in afterLogin list from
// one the user has begun, which the list's contents cannot show.
struct ParseState {
    CommandLine options;
    bool afterLoginGiven = false;
};

// An option's reading: empty when it was good, else the error line.
using OptionRule = std::optional<std::string> (*)(std::string_view name, OptionReader& reader, ParseState& state);

// Only sets a flag; parsing goes on, so a wrong option later still makes the result an error.
std::optional<std::string> readHelp(std::string_view, OptionReader&, ParseState& state) {
    state.options.help = true;
    return std::nullopt;
}

std::optional<std::string> readCom(std::string_view name, OptionReader& reader, ParseState& state) {
    const std::string option(name);
    auto text = reader.value();
    if (!text) return "option " + option + " needs a device path, host:port or demo";
    auto binding = parseBinding(*text);
    if (!binding)
        return "option " + option + ": '" + std::string(*text) +
               "' is not a device path (/...), a host:port (or a list host:port,host:port) or demo";
    // name[5] is the digit of "--com1" to "--com4", so the index is 1 to 4; this holds because
    // optionRules maps no other name here. The whole binding is replaced, default path included,
    // and a repeated option overrides the earlier one.
    state.options.com[static_cast<std::size_t>(name[5] - '0')] = *binding;
    return std::nullopt;
}

std::optional<std::string> readCall(std::string_view, OptionReader& reader, ParseState& state) {
    auto text = reader.value();
    if (!text) return "option --call needs a call sign";
    auto call = parseCall(*text);
    if (!call) return "option --call: '" + std::string(*text) + "' is not a call sign";
    state.options.call = *call;
    return std::nullopt;
}

// The first --after-login replaces the default commands; later ones add.
std::optional<std::string> readAfterLogin(std::string_view, OptionReader& reader, ParseState& state) {
    auto text = reader.value();
    if (!text || !isCommandText(*text)) return "option --after-login needs a node command of one line";
    if (!state.afterLoginGiven) state.options.afterLogin.clear();
    state.afterLoginGiven = true;
    state.options.afterLogin.emplace_back(*text);
    return std::nullopt;
}

std::optional<std::string> readNoAfterLogin(std::string_view, OptionReader& reader, ParseState& state) {
    if (reader.hasInlineValue())
        return "unknown option '" + std::string(reader.whole()) + "' (molven --help lists the options)";
    // Setting the flag as well makes a later --after-login add to the now empty list, so the order
    // of the two options counts.
    state.options.afterLogin.clear();
    state.afterLoginGiven = true;
    return std::nullopt;
}

std::optional<std::string> readPrinter(std::string_view, OptionReader& reader, ParseState& state) {
    // A missing value becomes empty text, which parsePrinter refuses, so both cases share one
    // error.
    auto printer = parsePrinter(reader.value().value_or(""));
    if (!printer) return "option --printer needs a path, or a |command with its quotes closed";
    state.options.printer = std::move(*printer);
    return std::nullopt;
}

std::optional<std::string> readOnAlert(std::string_view, OptionReader& reader, ParseState& state) {
    auto words = splitCommandWords(reader.value().value_or(""));
    // The first word is the program to start, so it may not be missing or empty.
    if (!words || words->empty() || words->front().empty()) {
        return "option --on-alert needs a command, with its quotes closed";
    }
    state.options.onAlert = std::move(*words);
    return std::nullopt;
}

std::optional<std::string> readPasswordVariable(std::string_view, OptionReader& reader, ParseState& state) {
    auto text = reader.value();
    if (!text || text->empty()) return "option --password-env needs the name of a variable";
    state.options.passwordVariable = std::string(*text);
    return std::nullopt;
}

std::optional<std::string> readRig(std::string_view, OptionReader& reader, ParseState& state) {
    auto text = reader.value();
    // parseRig returns a fresh binding with keepMode false. Carrying the old value over lets
    // --rig-mode stand before or after --rig.
    const bool keepMode = state.options.rig.keepMode;
    auto rig = parseRig(text.value_or(""));
    if (!rig) return "option --rig needs MODEL[,DEVICE[,SPEED]]: a Hamlib model number (molven --rig-list)";
    state.options.rig = std::move(*rig);
    state.options.rig.keepMode = keepMode;
    return std::nullopt;
}

std::optional<std::string> readRigMode(std::string_view, OptionReader& reader, ParseState& state) {
    auto text = reader.value();
    if (!text || (*text != "follow" && *text != "keep")) return "option --rig-mode needs follow or keep";
    state.options.rig.keepMode = *text == "keep";
    return std::nullopt;
}

std::optional<std::string> readRigList(std::string_view, OptionReader& reader, ParseState& state) {
    if (reader.hasInlineValue())
        return "unknown option '" + std::string(reader.whole()) + "' (molven --help lists the options)";
    state.options.rigList = true;
    return std::nullopt;
}

std::optional<std::string> readServe(std::string_view, OptionReader& reader, ParseState& state) {
    auto text = reader.value();
    auto binding = text ? parseServeBinding(*text) : std::nullopt;
    if (!binding) return "option --serve needs a port, or ADDRESS:PORT with a numeric address (127.0.0.1:7373)";
    state.options.serve = std::move(*binding);
    return std::nullopt;
}

// The password is never given on the command line.
std::optional<std::string> readServePassword(std::string_view, OptionReader& reader, ParseState& state) {
    // This message leaves out reader.whole(), so text typed after the "=" is not echoed.
    if (reader.hasInlineValue())
        return std::string("option --serve-password takes no value: the password is read from ") +
               servePasswordVariable;
    state.options.servePassword = true;
    return std::nullopt;
}

std::optional<std::string> readServeReadOnly(std::string_view, OptionReader& reader, ParseState& state) {
    if (reader.hasInlineValue())
        return "unknown option '" + std::string(reader.whole()) + "' (molven --help lists the options)";
    state.options.serveReadOnly = true;
    return std::nullopt;
}

// Adding an option takes a row here and a line in helpText. The count must match the rows: too
// small does not compile, and too large adds rows with an empty name and a null rule, which an
// empty argument would match.
constexpr std::array<std::pair<std::string_view, OptionRule>, 18> optionRules = {{
    {"--help", readHelp},
    {"-h", readHelp},
    {"--com1", readCom},
    {"--com2", readCom},
    {"--com3", readCom},
    {"--com4", readCom},
    {"--call", readCall},
    {"--after-login", readAfterLogin},
    {"--no-after-login", readNoAfterLogin},
    {"--printer", readPrinter},
    {"--password-env", readPasswordVariable},
    {"--rig", readRig},
    {"--rig-mode", readRigMode},
    {"--rig-list", readRigList},
    {"--on-alert", readOnAlert},
    {"--serve", readServe},
    {"--serve-password", readServePassword},
    {"--serve-read-only", readServeReadOnly},
}};

}  // namespace

// The arguments must not include the program's own name, which would be reported as an unknown
// option. Names have to match exactly, without abbreviations. The result holds either options or
// an error.
ParsedCommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    ParseState state;
    for (int n = 1; n <= 4; ++n) {
        // COM1 gets /dev/ttyS0 and COM4 /dev/ttyS3; the kind is already `device` by default.
        // com[0] stays unused, so that a port's number is its index.
        state.options.com[static_cast<std::size_t>(n)].path = "/dev/ttyS" + std::to_string(n - 1);
    }
    OptionReader reader(arguments);
    while (!reader.atEnd()) {
        const std::string_view option = reader.nextOption();
        const auto rule = std::find_if(optionRules.begin(), optionRules.end(),
                                       [&](const auto& entry) { return entry.first == option; });
        if (rule == optionRules.end()) {
            return {std::nullopt,
                    "unknown option '" + std::string(reader.whole()) + "' (molven --help lists the options)"};
        }
        if (auto error = rule->second(option, reader, state)) return {std::nullopt, std::move(*error)};
    }
    return ParsedCommandLine{std::move(state.options), {}};
}

std::optional<ServeBinding> parseServeBinding(std::string_view text) {
    ServeBinding binding;
    std::string_view portText = text;
    if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        // A copy rather than a view, because inet_pton needs text that ends in a zero byte.
        std::string address(text.substr(0, colon));
        portText = text.substr(colon + 1);
        // An IPv6 address in brackets, so that its colons are not the port's.
        if (address.size() > 2 && address.front() == '[' && address.back() == ']')
            address = address.substr(1, address.size() - 2);
        else if (address.find(':') != std::string::npos) return std::nullopt;
        in_addr v4{};
        in6_addr v6{};
        // inet_pton reads numeric addresses only and looks up no names, so "localhost:7373" is
        // refused.
        if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
            binding.loopback = (ntohl(v4.s_addr) >> 24) == 127;
        } else if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
            binding.loopback = IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
        } else {
            return std::nullopt;
        }
        binding.address = std::move(address);
    }
    unsigned port = 0;
    auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
        return std::nullopt;
    binding.port = static_cast<std::uint16_t>(port);
    return binding;
}

// Checks how options combine, which parseCommandLine does not do, so it is to be asked after
// parsing and before the server starts.
std::optional<std::string> serveProblem(const CommandLine& options, bool hasPassword) {
    if (!options.serve) {
        if (options.servePassword || options.serveReadOnly)
            return "--serve-password and --serve-read-only need --serve";
        return std::nullopt;
    }
    // Tested before the address, so a missing password that was asked for is reported as such even
    // on a loopback address.
    if (options.servePassword && !hasPassword)
        return std::string("--serve-password: the password is read from ") + servePasswordVariable +
               ", which is not set";
    // Looks at hasPassword and not at servePassword: a password that was found is enough, even
    // without --serve-password.
    if (!options.serve->loopback && !hasPassword)
        return "--serve on " + options.serve->address + " (not this machine's own address) needs --serve-password" +
               ", with the password in " + servePasswordVariable;
    return std::nullopt;
}

// Plain text, not built from optionRules or the defaults in CommandLine; a change to an option, a
// default or a variable's name has to be made here too.
std::string helpText() {
    return "Usage: molven [options]\n"
           "Starts MOLVEN in the current folder, which holds MESSAGES.TXT and MOLVEN.CFG.\n"
           "MOLVEN.CFG's PORT chooses the COM port; these options say what each COM port is wired to.\n"
           "\n"
           "  --com1 LINK .. --com4 LINK  a serial device or pty (a path beginning with /),\n"
           "                              a cluster node by telnet (host:port), a list of nodes\n"
           "                              tried in order (host:port,host:port,...), or demo,\n"
           "                              the built-in demo node. Default: COMn is /dev/ttyS(n-1).\n"
           "  --call CALL                 your call sign; a cluster node's login is answered with it\n"
           "  --after-login COMMAND       a node command sent after every login (may be repeated;\n"
           "                              the default is set/beep, which turns the node's bells on)\n"
           "  --no-after-login            send no commands after the login\n"
           "  --password-env NAME         the environment variable that holds the node password\n"
           "                              (default MOLVEN_NODE_PASSWORD; it is never shown or stored)\n"
           "  --printer PATH              Alt-P prints to a line-printer device (/dev/usb/lp0) or\n"
           "                              appends to a file; without --printer there is no printer\n"
           "  --printer '|COMMAND'        Alt-P starts COMMAND (lp, lpr -P desk) with the printed\n"
           "                              lines on its input; Alt-P again ends that print job.\n"
           "                              The command is run directly, not by a shell; what it\n"
           "                              writes to standard error is appended to PRINTER.ERR\n"
           "  --rig MODEL[,DEVICE[,SPEED]] a rig through Hamlib: its model number, the serial device\n"
           "                              or host:port of a rigctld, the speed (--rig 2,127.0.0.1:4532).\n"
           "                              A click on a spot (or Alt-T) tunes it; Alt-S sends a spot\n"
           "  --rig-mode follow|keep      whether a tune sets the mode the spot names (default follow)\n"
           "  --rig-list                  the rig models Hamlib knows, by number\n"
           "  --on-alert COMMAND          for every spot of WATCH.TXT or of your call, starts COMMAND\n"
           "                              with frequency, call, spotter, time, remark and country\n"
           "                              as its last six arguments (notify-send, a script); it is\n"
           "                              run directly, not by a shell, and not waited for\n"
           "  --serve [ADDRESS:]PORT      serve the node link to other programs (a logger, a second\n"
           "                              MOLVEN) on a telnet port, on 127.0.0.1 unless ADDRESS is\n"
           "                              given; at most 8 clients; without it no port is opened\n"
           "  --serve-password            clients must give the password held in the environment\n"
           "                              variable MOLVEN_SERVE_PASSWORD (needed for an ADDRESS\n"
           "                              other than this machine's own)\n"
           "  --serve-read-only           lines the clients send are not passed to the node\n"
           "  --help                      this list\n"
           "\n"
           "Environment:\n"
           "  MOLVEN_NODE_PASSWORD        the node password, if the node asks for one (the variable\n"
           "                              --password-env names); taken and cleared at start\n"
           "  MOLVEN_SOUND_DEVICE         the ALSA device of the tones (default: default); without\n"
           "                              a sound device each tone is the terminal's bell\n"
           "  COMSPEC, SHELL              the command shell of F9 (COMSPEC first, else SHELL,\n"
           "                              else /bin/sh)\n"
           "\n"
           "Examples: molven --com1 /dev/ttyUSB0\n"
           "          molven --com2 dxc.example.net:7300 --call N0CALL\n"
           "          molven --com1 demo --printer '|lp -d desk'\n"
           "          molven --com1 dxc.example.net:7300,dxc2.example.net:7300 --call N0CALL --serve 7373\n";
}

// Works once: a second call for the same variable finds nothing and returns an empty string. As it
// changes the environment, it should run before other threads use it.
std::string takeNodePassword(const std::string& variable) {
    std::string password;
    if (char* value = std::getenv(variable.c_str())) {
        // The copy comes first, since the next line zeroes the same bytes that getenv points to.
        // Both come before unsetenv, after which that pointer should no longer be used.
        password = value;
        std::fill(value, value + std::strlen(value), '\0');
    }
    unsetenv(variable.c_str());
    return password;
}

}  // namespace molven::platform
