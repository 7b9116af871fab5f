#include "platform/node_login.h"

#include "base/blanks.h"
#include "base/control_chars.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace molven::platform {

namespace {
constexpr std::uint64_t afterLoginFallbackMs = 15000;
constexpr std::uint64_t holdLimitMs = 2000;
// Far above a line that echoes a password; a node that sends more without
// a line end has the held text passed on in parts, each masked.
constexpr std::size_t holdLimit = 1024;
constexpr std::size_t tailLimit = 120;
constexpr std::array<std::string_view, 4> callQuestions{"login:", "call:", "callsign:", "call sign:"};

std::string_view trimmedRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// "PC51^" + two calls of this length at most + "^1^" stays within the
// bound of a kept frame.
constexpr std::size_t longestCall = 16;
constexpr std::size_t frameLimit = 64;

bool sameCall(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Letters, digits, "/" and "-" (a call sign with its prefix, suffix or SSID).
bool isCall(std::string_view text) {
    return !text.empty() && text.size() <= longestCall && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-';
    });
}

// The field of a frame up to the next "^", taken off `rest`; all of
// `rest` when no "^" follows.
std::string_view takeField(std::string_view& rest) {
    const std::size_t end = rest.find('^');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}
}  // namespace

bool isNodeFrame(std::string_view line) {
    return line.size() >= 5 && line[0] == 'P' && line[1] == 'C' && std::isdigit(static_cast<unsigned char>(line[2])) &&
           std::isdigit(static_cast<unsigned char>(line[3])) && line[4] == '^';
}

// A partner link is one that logs in with node frames only.
NodeLogin::NodeLogin(LoginOptions options)
    : options_(std::move(options)),
      partnerLink_(!options_.call.empty() && !options_.afterLogin.empty() &&
                   std::all_of(options_.afterLogin.begin(), options_.afterLogin.end(),
                               [](const std::string& command) { return isNodeFrame(command); })) {}

NodeLogin::~NodeLogin() {
    // Leave no copy of the password behind in freed memory.
    std::fill(options_.password.begin(), options_.password.end(), '\0');
    std::fill(answer_.begin(), answer_.end(), '\0');
}

void NodeLogin::restart() {
    state_ = State::waitingForLogin;
    passwordSent_ = false;
    holding_ = false;
    tail_.clear();
    held_.clear();
    std::fill(answer_.begin(), answer_.end(), '\0');
    answer_.clear();
    frame_.clear();
    frameTooLong_ = false;
}

std::string NodeLogin::receive(std::string_view bytes, std::uint64_t nowMs) {
    std::string passed;
    for (char c : bytes) {
        if (partnerLink_) watchFrame(c);
        if (holding_) {
            passed += hold(c);
        } else {
            passed.push_back(c);
        }
        if (c == '\r' || c == '\n') {
            std::string_view line = trimmedRight(tail_);
            if (!line.empty() && line.back() == '>' && state_ != State::done &&
                (state_ == State::callSent || options_.call.empty())) {
                sendAfterLogin();
            }
            tail_.clear();
            // Held until a line with text in it ends: an echo may come on
            // the line after the question.
            if (holding_ && held_.find_first_not_of(" \t\r\n") != std::string::npos) passed += releaseHeld();
            continue;
        }
        if (tail_.size() < tailLimit) {
            tail_.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
        if (c == ':' || c == ' ' || c == '>') lookAtTail(nowMs);
    }
    if (holding_ && nowMs >= holdUntilMs_) passed += releaseHeld();
    return passed;
}

void NodeLogin::lookAtTail(std::uint64_t nowMs) {
    std::string_view tail = trimmedRight(tail_);
    if (state_ == State::waitingForLogin && !options_.call.empty()) {
        for (std::string_view question : callQuestions) {
            if (tail.ends_with(question)) {
                sendLine(options_.call);
                state_ = State::callSent;
                callSentMs_ = nowMs;
                tail_.clear();
                return;
            }
        }
    }
    // Only the login asks for the password: later, anyone's "password:"
    // (a talk line, an announcement) is just text.
    if (state_ != State::done && tail.ends_with("password:") && !options_.password.empty() && !passwordSent_) {
        sendLine(options_.password);
        passwordSent_ = true;
        holding_ = true;
        holdUntilMs_ = nowMs + holdLimitMs;
        tail_.clear();
    }
}

void NodeLogin::sendLine(const std::string& line) {
    answer_ += line + "\r";
    frame_.clear();
    frameTooLong_ = false;
}

void NodeLogin::sendAfterLogin() {
    for (const std::string& command : options_.afterLogin) sendLine(command);
    state_ = State::done;
}

// Past the bound, all is passed on masked but the last bytes, which may
// begin a copy of the password.
std::string NodeLogin::hold(char c) {
    held_.push_back(c);
    if (held_.size() < holdLimit) return {};
    return releaseMasked(options_.password.size() - 1);
}

std::string NodeLogin::releaseHeld() {
    holding_ = false;
    return releaseMasked(0);
}

// Every whole copy of the password in the held text becomes asterisks; all
// but the last `keep` bytes are passed on. A copy that is not yet whole
// begins within those last bytes when `keep` is one less than its length.
std::string NodeLogin::releaseMasked(std::size_t keep) {
    const std::string& password = options_.password;
    for (std::size_t at = held_.find(password); !password.empty() && at != std::string::npos;
         at = held_.find(password, at + password.size())) {
        std::fill_n(held_.begin() + static_cast<std::ptrdiff_t>(at), password.size(), '*');
    }
    const std::size_t released = held_.size() > keep ? held_.size() - keep : 0;
    std::string text = held_.substr(0, released);
    held_.erase(0, released);
    return text;
}

void NodeLogin::watchFrame(char c) {
    if (c == '\r' || c == '\n' || c == '~') {
        if (!frameTooLong_) answerPing();
        frame_.clear();
        frameTooLong_ = false;
    } else if (frame_.empty() && (c == ' ' || c == '\t')) {
        // Blanks before a frame (after the call given at "login: ") are no part of it.
    } else if (frame_.size() < frameLimit) {
        frame_.push_back(c);
    } else {
        frameTooLong_ = true;
    }
}

// "PC51^" our call "^" the caller "^1", then "^" and any fields or none.
void NodeLogin::answerPing() {
    std::string_view rest = frame_;
    if (takeField(rest) != "PC51" || !sameCall(takeField(rest), options_.call)) return;
    const std::string_view caller = takeField(rest);
    if (!isCall(caller) || takeField(rest) != "1") return;
    sendLine("PC51^" + std::string(caller) + "^" + options_.call + "^0^");
}

std::string NodeLogin::tick(std::uint64_t nowMs) {
    if (state_ == State::callSent && nowMs >= callSentMs_ + afterLoginFallbackMs) sendAfterLogin();
    if (holding_ && nowMs >= holdUntilMs_) return releaseHeld();
    return {};
}

std::optional<std::uint64_t> NodeLogin::nextTickMs() const {
    std::optional<std::uint64_t> due;
    if (state_ == State::callSent) due = callSentMs_ + afterLoginFallbackMs;
    if (holding_ && (!due || holdUntilMs_ < *due)) due = holdUntilMs_;
    return due;
}

std::string NodeLogin::takeAnswer() {
    std::string answer = std::move(answer_);
    answer_.clear();
    return answer;
}

// --- why the node closed ---

namespace {
// A line is read this far; what comes after cannot show in a reason.
constexpr std::size_t reasonLineLimit = 160;
constexpr std::array<std::string_view, 5> recordMarkers{"DX de ", "WWV de ", "WCY de ", "To ALL de ", "To LOCAL de "};

// At most `longest` characters, without blanks around them.
std::string reasonText(std::string_view text) {
    return std::string(base::trimBlanks(base::trimBlanks(text).substr(0, CloseReason::longest)));
}

// Where a whole record line that begins `rest` ends (its CR or LF); npos
// when `rest` does not begin with a record or its end has not come yet.
// Such a line leaves everything as it was, so it need not be copied. It
// must keep a character after its marker, as cleaned and cut to the
// bound: the line "DX de " alone, its blank trimmed, is text.
std::size_t recordLineEnd(std::string_view rest) {
    if (rest.empty() || (rest[0] != 'D' && rest[0] != 'W' && rest[0] != 'T')) return std::string_view::npos;
    const auto marker = std::find_if(recordMarkers.begin(), recordMarkers.end(),
                                     [&](std::string_view m) { return rest.starts_with(m); });
    if (marker == recordMarkers.end()) return std::string_view::npos;
    const auto* lf = static_cast<const char*>(std::memchr(rest.data(), '\n', rest.size()));
    const std::size_t searched = lf ? static_cast<std::size_t>(lf - rest.data()) : rest.size();
    const auto* cr = static_cast<const char*>(std::memchr(rest.data(), '\r', searched));
    if (!cr && !lf) return std::string_view::npos;
    const std::size_t end = cr ? static_cast<std::size_t>(cr - rest.data()) : searched;
    const std::string_view after = rest.substr(marker->size(), std::min(end, reasonLineLimit) - marker->size());
    const bool kept = std::any_of(after.begin(), after.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b > 0x20 && b < 0x80 && b != base::ascii::DEL) || b >= 0xC0;
    });
    return kept ? end : std::string_view::npos;
}
}  // namespace

void CloseReason::restart() {
    line_.clear();
    lastLine_.clear();
    frameReason_.clear();
}

void CloseReason::receive(std::string_view bytes, std::uint64_t nowMs) {
    for (std::size_t at = 0; at < bytes.size();) {
        if (line_.empty()) {
            if (const std::size_t end = recordLineEnd(bytes.substr(at)); end != std::string_view::npos) {
                at += end + 1;
                continue;
            }
        }
        const char c = bytes[at++];
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n' || (c == '~' && isNodeFrame(line_))) {
            endLine(nowMs);
        } else if (line_.size() >= reasonLineLimit || (b >= 0x80 && b < 0xC0)) {
            // Beyond the bound, or within a UTF-8 character: nothing kept.
        } else if (b >= 0xC0) {
            line_.push_back('?');
        } else if (c == '\t') {
            line_.push_back(' ');
        } else if (b >= 0x20 && b != base::ascii::DEL) {
            line_.push_back(c);
        }
    }
    if (!bytes.empty()) lastByteMs_ = nowMs;
}

void CloseReason::endLine(std::uint64_t nowMs) {
    const std::string_view line = base::trimBlanks(line_);
    if (isNodeFrame(line)) {
        std::string_view rest = line;
        if (takeField(rest) == "PC39") {
            takeField(rest);  // the call of the node that closes
            std::string reason = reasonText(takeField(rest));
            if (!reason.empty()) frameReason_ = std::move(reason);
        }
    } else if (!line.empty() && line.back() != '>' &&
               std::none_of(recordMarkers.begin(), recordMarkers.end(),
                            [&](std::string_view marker) { return line.starts_with(marker); })) {
        lastLine_ = reasonText(line);
        lastLineMs_ = nowMs;
    }
    line_.clear();
}

std::string CloseReason::reasonForClose(std::uint64_t nowMs) {
    if (!line_.empty()) endLine(lastByteMs_);
    if (!frameReason_.empty()) return frameReason_;
    if (!lastLine_.empty() && nowMs <= lastLineMs_ + windowMs) return lastLine_;
    return {};
}

}  // namespace molven::platform
