#pragma once
// Options of one subcommand, read with QCommandLineParser through the tools'
// common command line: "--name value" or "--name=value", flags, and the
// positional arguments. --help prints the command's usage on standard output;
// a wrong option is a UsageError (exit status 2).
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qor::dbtool {

struct Command;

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

// Reads the arguments after the command's name as the command declares them.
CommandArgs parseCommandArgs(const Command& command, const std::vector<std::string>& args, std::ostream& out);

// The command's --help text.
std::string commandHelp(const Command& command);

}  // namespace qor::dbtool
