// Any text as the command of --printer '|...'.
//
// Checked: the splitter never fails on any text; the words it gives, each
// written again in single quotes (a quote inside as '\''), split into the
// same words; a printer command is accepted exactly when the text splits
// into words and the first is not empty, and it runs those words.
#include "fuzz_support.h"

#include "platform/linux/command_line.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using molven::fuzz::check;
using molven::platform::PrinterBinding;

std::string quoted(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        text += " '";
        for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += "'";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto words = molven::platform::splitCommandWords(text);
    const auto printer = molven::platform::parsePrinter("|" + std::string(text));
    if (!words) {
        check(!printer);
        return 0;
    }
    const auto again = molven::platform::splitCommandWords(quoted(*words));
    check(again && *again == *words);
    const bool runnable = !words->empty() && !words->front().empty();
    check(printer.has_value() == runnable);
    if (printer) check(printer->kind == PrinterBinding::Kind::command && printer->command == *words);
    return 0;
}
