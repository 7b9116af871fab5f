// cty_to_country: makes MOLVEN's COUNTRY.DAT from cty.dat.
//
//     cty_to_country [--force] [CTY.DAT [COUNTRY.DAT]]
//
// Reads /usr/share/hamradio-files/cty.dat (Debian's hamradio-files) unless
// another file is named, and writes COUNTRY.DAT in the current folder
// unless another name is given. The new file is written beside the old one
// under NAME.new and then renamed over it, so that a fault in the input or
// a failed write leaves the old COUNTRY.DAT as it was. What was made goes
// to standard output, a failure to standard error with exit code 1.
//
// The input must be a regular file of at most 16 MB (a cty.dat is a few
// hundred kB): a device, a FIFO or a folder is refused before anything is
// read. A result with fewer than half the countries of the COUNTRY.DAT it
// would replace (a cty.dat cut short, which still reads cleanly) is
// refused unless --force is given.
#include "country/call_lookup.h"
#include "country/cty_conversion.h"

#include "platform/record_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr const char* defaultInput = "/usr/share/hamradio-files/cty.dat";
constexpr const char* defaultOutput = "COUNTRY.DAT";

int fail(const std::string& what) {
    std::cerr << "cty_to_country: " << what << "\n";
    return 1;
}

constexpr std::uint64_t largestInput = std::uint64_t{16} << 20;

// The whole of a regular file of at most 16 MB.
std::optional<std::string> readWhole(const std::string& path, std::string& error) {
    using molven::platform::RecordFile;
    // Looked at before it is opened: a FIFO could hold up the open.
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (!code && !std::filesystem::is_regular_file(status)) {
        error = path + ": not a regular file";
        return std::nullopt;
    }
    molven::platform::FileError fault;
    const RecordFile file = RecordFile::open(path, RecordFile::Mode::read, fault);
    if (!file.isOpen()) {
        error = path + ": " + molven::platform::errorText(fault);
        return std::nullopt;
    }
    const auto size = file.size(fault);
    if (!size) {
        error = path + ": " + molven::platform::errorText(fault);
        return std::nullopt;
    }
    if (*size > largestInput) {
        error = path + ": larger than 16 MB, no cty.dat";
        return std::nullopt;
    }
    // One byte more than the size, so that a file grown meanwhile is seen.
    std::string text(static_cast<std::size_t>(*size) + 1, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const std::span<std::uint8_t> rest(reinterpret_cast<std::uint8_t*>(text.data()) + done, text.size() - done);
        const auto count = file.readAt(done, rest, fault);
        if (!count) {
            error = path + ": " + molven::platform::errorText(fault);
            return std::nullopt;
        }
        if (*count == 0) break;
        done += *count;
    }
    if (done > *size) {
        error = path + ": it grew while it was read";
        return std::nullopt;
    }
    text.resize(done);
    return text;
}

// The countries of the COUNTRY.DAT at `path`; nothing when there is none
// to read.
std::optional<std::size_t> countriesIn(const std::string& path) {
    std::string fault;
    const auto table = molven::country::CallTable::read(path, fault);
    if (!fault.empty()) return std::nullopt;
    return table.countries();
}

bool writeReplacing(const std::string& path, const std::string& text, std::string& error) {
    const std::string fresh = path + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        if (out) out << text;
        out.close();
        if (!out) {
            error = fresh + ": " + std::strerror(errno);
            std::error_code ignored;
            std::filesystem::remove(fresh, ignored);
            return false;
        }
    }
    std::error_code code;
    std::filesystem::rename(fresh, path, code);
    if (code) {
        error = path + ": " + code.message();
        std::error_code ignored;
        std::filesystem::remove(fresh, ignored);
        return false;
    }
    return true;
}

}  // namespace

int usage(int status) {
    (status == 0 ? std::cout : std::cerr) << "usage: cty_to_country [--force] [CTY.DAT [COUNTRY.DAT]]\n"
                                             "  reads "
                                          << defaultInput << " and writes ./" << defaultOutput
                                          << " unless told otherwise;\n"
                                             "  --force: replace COUNTRY.DAT even with fewer than half its countries\n";
    return status;
}

int convert(std::vector<std::string_view> arguments) {
    bool force = false;
    if (!arguments.empty() && arguments.front() == "--force") {
        force = true;
        arguments.erase(arguments.begin());
    }
    if (arguments.size() == 1 && arguments.front() == "--help") return usage(0);
    if (arguments.size() > 2) return usage(1);
    for (const auto argument : arguments) {
        if (argument.starts_with('-')) return usage(1);
    }
    const std::string input(arguments.empty() ? defaultInput : arguments[0]);
    const std::string output(arguments.size() < 2 ? defaultOutput : arguments[1]);
    std::string error;
    const auto cty = readWhole(input, error);
    if (!cty) return fail(error + "; " + output + " left as it was");
    const auto conversion = molven::country::convertCtyDat(*cty);
    if (!conversion.ok) return fail(input + ": " + conversion.error + "; " + output + " left as it was");
    const auto before = countriesIn(output);
    if (!force && before && conversion.countries * 2 < *before) {
        return fail(input + ": " + std::to_string(conversion.countries) + " countries, fewer than half the " +
                    std::to_string(*before) + " of " + output + " (a cty.dat cut short?); " + output +
                    " left as it was; --force replaces it all the same");
    }
    if (!writeReplacing(output, conversion.countryDat, error)) return fail(error);
    std::cout << output << ": " << conversion.countries << " countries with " << conversion.prefixes << " prefixes and "
              << conversion.fullCalls << " full calls from " << conversion.entities << " entities of " << input
              << (conversion.version.empty() ? "" : " (" + conversion.version + ")") << "\n";
    if (!conversion.leftOut.empty()) {
        std::cout << "left out, no prefix that the lookup could find:";
        for (const auto& name : conversion.leftOut)
            std::cout << (&name == &conversion.leftOut.front() ? " " : ", ") << name;
        std::cout << "\n";
    }
    return 0;
}

int main(int argc, char** argv) {
    // Every failure is a message and exit status 1, whatever throws.
    try {
        return convert(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
