// Interim country table until the call look-up of country/ is there:
// prefix lines and data lines of COUNTRY.DAT, a call's country by its
// longest listed prefix.
#include "base/ascii.h"
#include "config/text_file.h"
#include "watch/country_finder.h"

#include <deque>
#include <unordered_map>

namespace molven::watch {

namespace {

std::string upperName(std::string_view text) {
    std::string upper;
    for (char c : text) upper.push_back(c == ' ' ? '_' : base::upperAscii(c));
    return upper;
}

class PrefixTable final : public CountryFinder {
public:
    void add(const std::vector<std::string>& prefixes, country::CountryEntry entry) {
        entries_.push_back(std::move(entry));
        const country::CountryEntry* e = &entries_.back();
        for (const std::string& p : prefixes) {
            prefixes_.emplace(p, e);
            longest_ = std::max(longest_, p.size());
        }
        names_.emplace(upperName(e->name), e);
    }
    const country::CountryEntry* countryOfCall(std::string_view call) const override {
        for (std::size_t n = std::min(longest_, call.size()); n > 0; --n) {
            if (auto found = prefixes_.find(std::string(call.substr(0, n))); found != prefixes_.end()) {
                return found->second;
            }
        }
        return nullptr;
    }
    const country::CountryEntry* countryNamed(std::string_view nameOrPrefix) const override {
        const std::string key = upperName(nameOrPrefix);
        if (auto found = prefixes_.find(key); found != prefixes_.end()) return found->second;
        if (auto found = names_.find(key); found != names_.end()) return found->second;
        return nullptr;
    }

private:
    std::deque<country::CountryEntry> entries_;
    std::unordered_map<std::string, const country::CountryEntry*> prefixes_;
    std::unordered_map<std::string, const country::CountryEntry*> names_;
    std::size_t longest_ = 0;
};

}  // namespace

std::unique_ptr<CountryFinder> readCountryTable(const std::string& path, std::string& fault) {
    const config::TextFile file = config::readTextFile(path, country::countryLineLength);
    if (file.status != config::TextFile::Status::ok) {
        fault = file.status == config::TextFile::Status::notFound ? "COUNTRY.DAT is not there"
                                                                  : "COUNTRY.DAT cannot be read: " + file.reason;
        return nullptr;
    }
    auto table = std::make_unique<PrefixTable>();
    std::vector<std::string> prefixes;
    for (const std::string& line : file.lines) {
        if (line.starts_with('#')) {
            std::size_t at = 1;
            while (at < line.size()) {
                const std::size_t end = line.find('#', at);
                if (end == std::string::npos) break;
                if (end > at) prefixes.push_back(line.substr(at, end - at));
                at = end + 1;
            }
            continue;
        }
        if (prefixes.empty()) continue;
        country::CountryEntry entry;
        std::string bad;
        if (country::readDataLine(line, entry, bad)) table->add(prefixes, std::move(entry));
        prefixes.clear();
    }
    fault.clear();
    return table;
}

}  // namespace molven::watch
