#pragma once
// The subcommands of qor-db. Each takes its arguments after the subcommand name;
// the database password always comes from the library's setting, never from
// the command line, so that it cannot show in a process list or a shell history.
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::dbtool {

struct Command {
    std::string name;
    std::string usage;  // the arguments, e.g. "FILE SQL [--json]"
    std::size_t minArgs = 0;
    std::size_t maxArgs = 0;
    // Writes results to out; throws automation::Error or std::runtime_error on failure.
    std::function<void(const std::vector<std::string>& args, std::ostream& out)> run;
};

// A wrong option or argument: one line on standard error and exit status 2.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Adds a subcommand; a file of its own may call it from a static initializer.
bool registerCommand(Command command);

// Runs argv[1] with the rest as its arguments. Errors go to err as one line;
// the result is the exit status (0 success, 1 failure, 2 usage).
int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

// Texts of values as the tool prints them: dates as "YYYY-MM-DD[ HH:MM:SS]".
std::string tsvField(const std::string& text);

}  // namespace qor::dbtool
