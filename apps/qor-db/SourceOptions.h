#pragma once
// How a command reads a fixture source, the same for every command that reads
// one (import, sample --season): the options, what they mean, and the
// warnings a source gives.
#include <optional>
#include <string>
#include <vector>

#include "CommandOptions.h"
#include "interchange/Fixture.h"
#include "interchange/Source.h"

namespace qor::dbtool {

// --format, --zone and --competition.
const std::vector<OptionSpec>& sourceOptionSpecs();

struct SourceArgs {
    std::optional<interchange::SourceFormat> format;  // none: found from each source's content
    interchange::ReadOptions read;
};

// The values of those options; a format or zone that is not one is a UsageError.
SourceArgs sourceArgs(const CommandArgs& args);

// "qor-db: warning: FILE:LINE: text", one line each, on standard error.
void printWarnings(const std::vector<interchange::SourceWarning>& warnings, const std::string& file);

}  // namespace qor::dbtool
