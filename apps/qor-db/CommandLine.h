#pragma once
// The subcommands of qor-db. Each takes its arguments after the subcommand name;
// the database password always comes from the library's setting, never from
// the command line, so that it cannot show in a process list or a shell history.
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommandOptions.h"

namespace qor::dbtool {

inline constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

struct Command {
    std::string name;
    std::string synopsis;     // what follows the name, e.g. "FILE SQL [--json]"
    std::string summary;      // its line in qor-db --help
    std::string description;  // its own --help (the summary when empty)
    std::vector<OptionSpec> options;
    std::size_t minArgs = 0;  // plain arguments
    std::size_t maxArgs = 0;  // kAnyNumber: no limit
    // Writes results to out; throws automation::Error or std::runtime_error on
    // failure, UsageError for arguments that say nothing the command can do.
    std::function<void(const CommandArgs& args, std::ostream& out)> run;
};

// A wrong option or argument: one line on standard error and exit status 2.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Adds a subcommand; a file of its own may call it from a static initializer.
bool registerCommand(Command command);

// Runs argv[1] with the rest as its arguments; "--help" and "--version" in
// its place answer for the tool. Errors go to err as one line; the result is
// the exit status (0 success, 1 failure, 2 a wrong command line).
int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

// The tool's --help: every command with its summary.
std::string toolHelp();

// A text as a field of the tab-separated output: backslash, tab and line
// breaks escaped.
std::string tsvField(const std::string& text);

}  // namespace qor::dbtool
