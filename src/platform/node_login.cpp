#include "platform/node_login.h"

#include <algorithm>
#include <array>
#include <cctype>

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
}  // namespace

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
}

std::string NodeLogin::receive(std::string_view bytes, std::uint64_t nowMs) {
    std::string passed;
    for (char c : bytes) {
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

}  // namespace molven::platform
