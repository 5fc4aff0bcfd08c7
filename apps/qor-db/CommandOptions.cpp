/*
 * Builds a parser from a command's declared options and turns the arguments into flags, single
 * values and positional texts. The same construction serves the help text, so both follow one
 * declaration. Wrong input leaves as a UsageError, which the caller turns into exit status 2.
 */
#include "CommandOptions.h"

#include <memory>
#include <ostream>

#include "CommandLine.h"
#include "ToolCommandLine.h"

namespace qor::dbtool {
namespace {

constexpr std::size_t kAny = static_cast<std::size_t>(-1);

// Returned by pointer because the QCommandLineParser inside can be neither copied nor moved.
std::unique_ptr<tools::ToolCommandLine> lineOf(const Command& c) {
    auto line = std::make_unique<tools::ToolCommandLine>("qor-db", c.name + " " + c.synopsis,
                                                         c.description.empty() ? c.summary : c.description);
    // "-json" reads as "--json", as the earlier tool took it.
    line->parser().setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const auto& s : c.options)
        line->add({{QString::fromStdString(s.name)}, QString::fromStdString(s.valueName), QString::fromStdString(s.help), {}});
    return line;
}

}  // namespace

std::string commandHelp(const Command& command) { return lineOf(command)->helpText(); }

CommandArgs parseCommandArgs(const Command& c, const std::vector<std::string>& args, std::ostream& out) {
    auto line = lineOf(c);
    // The parser skips the first entry as the program's name; without this one the command's first
    // argument would be lost.
    std::vector<std::string> all{"qor-db"};
    all.insert(all.end(), args.begin(), args.end());
    const QStringList list = tools::argumentList(all);

    CommandArgs result;
    switch (line->read(list)) {
    case tools::ToolCommandLine::Outcome::Wrong: throw UsageError(line->error());
    // Help and version return before arguments are counted, so "qor-db sql --help" works without
    // FILE and SQL.
    case tools::ToolCommandLine::Outcome::Help: out << line->helpText(); result.help = true; return result;
    case tools::ToolCommandLine::Outcome::Version: out << tools::versionLine("qor-db") << '\n'; result.help = true; return result;
    case tools::ToolCommandLine::Outcome::Go: break;
    }
    for (const auto& s : c.options) {
        // Options not given are left out, so that CommandArgs::value() can answer nullopt for
        // them.
        if (!line->isSet(s.name)) continue;
        if (s.valueName.empty()) {
            result.flags.insert(s.name);
        } else {
            const auto values = line->values(s.name);
            if (values.size() > 1) throw UsageError("--" + s.name + " is given more than once");
            result.values[s.name] = values.front();
        }
    }
    result.positional = line->positional();
    const std::string usage = "usage: qor-db " + c.name + " " + c.synopsis;
    if (result.positional.size() < c.minArgs) throw UsageError("too few arguments; " + usage);
    if (c.maxArgs != kAny && result.positional.size() > c.maxArgs) throw UsageError("too many arguments; " + usage);
    return result;
}

}  // namespace qor::dbtool
