#pragma once
// Options of one subcommand, read with QCommandLineParser: "--name value" or
// "--name=value", flags, and the positional arguments. --help prints the usage
// on standard output; a wrong option is a UsageError (exit status 2).
#include <QStringList>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qor::dbtool {

struct OptionSpec {
    std::string name;       // without the dashes
    std::string valueName;  // empty: a flag
    std::string help;
};

struct CommandArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    bool help = false;  // the usage was printed; the command does nothing more

    std::optional<std::string> value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool flag(const std::string& name) const { return flags.count(name) > 0; }
};

// usage: the line after "qor-db", e.g. "import FILE.qor SOURCE... [options]";
// minPositional/maxPositional: how many plain arguments the command takes.
CommandArgs parseCommandArgs(const std::string& usage, const std::string& summary, const std::vector<OptionSpec>& specs,
                             const std::vector<std::string>& args, std::size_t minPositional,
                             std::size_t maxPositional, std::ostream& out);

}  // namespace qor::dbtool
