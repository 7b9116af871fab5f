// cty_to_country: makes MOLVEN's COUNTRY.DAT from cty.dat.
//
//     cty_to_country [CTY.DAT [COUNTRY.DAT]]
//
// Reads /usr/share/hamradio-files/cty.dat (Debian's hamradio-files) unless
// another file is named, and writes COUNTRY.DAT in the current folder
// unless another name is given. The new file is written beside the old one
// under NAME.new and then renamed over it, so that a fault in the input or
// a failed write leaves the old COUNTRY.DAT as it was. What was made goes
// to standard output, a failure to standard error with exit code 1.
#include "country/cty_conversion.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace {

constexpr const char* defaultInput = "/usr/share/hamradio-files/cty.dat";
constexpr const char* defaultOutput = "COUNTRY.DAT";

int fail(const std::string& what) {
    std::cerr << "cty_to_country: " << what << "\n";
    return 1;
}

std::optional<std::string> readWhole(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    return text;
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

int main(int argc, char** argv) {
    if (argc > 3 || (argc > 1 && argv[1][0] == '-')) {
        std::cerr << "usage: cty_to_country [CTY.DAT [COUNTRY.DAT]]\n"
                     "  reads "
                  << defaultInput << " and writes ./" << defaultOutput << " unless told otherwise\n";
        return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 1;
    }
    const std::string input = argc > 1 ? argv[1] : defaultInput;
    const std::string output = argc > 2 ? argv[2] : defaultOutput;
    std::string error;
    const auto cty = readWhole(input, error);
    if (!cty) return fail(error);
    const auto conversion = molven::country::convertCtyDat(*cty);
    if (!conversion.ok) return fail(input + ": " + conversion.error + "; " + output + " left as it was");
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
