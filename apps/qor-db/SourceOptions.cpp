/*
 * Declares the three options, checks their values and prints the warnings a source gives.
 * sourceArgs looks the values up by the names listed in sourceOptionSpecs, so a renamed option has
 * to change in both.
 */
#include "SourceOptions.h"

#include <iostream>

#include "CommandLine.h"
#include "interchange/KickOff.h"

namespace qor::dbtool {

const std::vector<OptionSpec>& sourceOptionSpecs() {
    static const std::vector<OptionSpec> specs = {
        {"format", "ics|json|csv", "The sources' format (default: found from each one's content)."},
        {"zone", "ZONE", "Where local times without a zone of their own are (e.g. Europe/London)."},
        {"competition", "NAME", "The competition of fixtures whose source names none."},
    };
    return specs;
}

SourceArgs sourceArgs(const CommandArgs& args) {
    SourceArgs s;
    if (const auto f = args.value("format")) {
        s.format = interchange::formatFromName(*f);
        if (!s.format) throw UsageError("--format takes ics, json or csv, not '" + *f + "'");
    }
    s.read.zone = args.value("zone").value_or("");
    s.read.competition = args.value("competition").value_or("");
    // An absent zone and an empty one both arrive here as "" and skip the lookup; a named zone
    // must be found.
    if (!s.read.zone.empty() && !interchange::findZone(s.read.zone)) {
        throw UsageError("--zone: '" + s.read.zone + "' is not a time zone of the system's zone database");
    }
    return s;
}

void printWarnings(const std::vector<interchange::SourceWarning>& warnings, const std::string& file) {
    for (const auto& w : warnings) {
        std::cerr << "qor-db: warning: " << file;
        if (w.line) std::cerr << ':' << w.line;
        std::cerr << ": " << w.text << '\n';
    }
}

}  // namespace qor::dbtool
