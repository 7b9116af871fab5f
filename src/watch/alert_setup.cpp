/*
 * Loads the country table and the watch list into locals first and replaces the members only after
 * the watch list is accepted, so a refusal leaves the old table and rules together. The table is
 * read before the list because readWatchList takes it as an argument.
 */
#include "watch/alert_setup.h"

#include "country/country_file.h"

#include <filesystem>
#include <system_error>

namespace molven::watch {

base::StartResult AlertSetup::readWatchFiles(const std::string& folder, std::string_view ownCall, bool wantCountries,
                                             const config::MessageTable& messages) {
    const std::string watchPath = folder + "/" + std::string(watchFileName);
    const std::string countryPath = folder + "/" + std::string(country::countryFileName);
    std::unique_ptr<CountryFinder> countries;
    std::string countriesMissing;
    // Without WATCH.TXT the country table is read only for the alert command.
    std::error_code error;
    // With an error code given, exists does not throw; a failed check counts as no file.
    const bool watchFileThere = std::filesystem::exists(watchPath, error);
    if (watchFileThere || wantCountries) {
        std::string reason;
        countries = readCountryTable(countryPath, reason);
        if (!countries) {
            // An empty reason means that the country file is not there; otherwise the message
            // names the file and adds the reason.
            countriesMissing = reason.empty() ? messages.entry(config::Message::watchCountriesMissing)
                                              : std::string(country::countryFileName) + " " +
                                                    messages.entry(config::Message::cannotBeRead) + ": " + reason;
        }
    } else {
        countriesMissing = messages.entry(config::Message::watchCountriesMissing);
    }
    WatchFile file = readWatchList(watchPath, countries.get(), countriesMissing, messages);
    if (file.fault) return file.fault;
    // When no table was read this empties countries_, and countryOf then answers with an empty
    // name.
    countries_ = std::move(countries);
    rules_.setWatchList(std::move(file.list));
    rules_.setOwnCall(ownCall);
    return std::nullopt;
}

std::string AlertSetup::countryOf(std::string_view call) const {
    if (!countries_) return {};
    const country::CountryEntry* found = countries_->countryOfCall(call);
    return found ? found->name : std::string();
}

}  // namespace molven::watch
