#pragma once
// What the command line of every tool does alike: --help prints the usage on
// standard output and ends with status 0, --version prints the version, and a
// wrong option or argument gives one line on standard error and status 2.
// Options are read by QCommandLineParser; no Qt application object is needed.
#include <QCommandLineParser>
#include <QStringList>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qor::tools {

inline constexpr int kWrongUsageStatus = 2;

// "qor-db 1.0.0.31": the tool's name and the project's version.
std::string versionLine(const std::string& tool);

// The reason as one line: line breaks become blanks.
std::string oneLine(std::string text);

// "<tool>: <reason> (see <tool> --help)" on err; returns kWrongUsageStatus.
int wrongUsage(std::ostream& err, const std::string& tool, const std::string& reason);

// The arguments for read() and parse() (the first is the program's own name).
// Each byte is one character, so that an argument that is no valid text in
// the user's encoding (a file name, a sample of bad input) comes back from
// value() and positional() byte for byte.
QStringList argumentList(int argc, char** argv);
QStringList argumentList(const std::vector<std::string>& args);

struct Option {
    QStringList names;     // without the dashes; one letter is a short option
    QString valueName;     // empty: a switch
    QString help;
    QString defaultValue;  // what value() gives when the option is not set
};

class ToolCommandLine {
public:
    // synopsis: what follows the tool's name on the usage line ("[options] TEXT").
    ToolCommandLine(std::string tool, std::string synopsis, std::string description);

    ToolCommandLine& add(const Option& option);
    // A table after the options in --help ("Commands:"), each row a name and
    // its text, laid out as the options are.
    ToolCommandLine& section(std::string title, std::vector<std::pair<std::string, std::string>> rows);
    // Text after the options and sections in --help: exit statuses, environment.
    ToolCommandLine& epilog(std::string text);

    enum class Outcome { Go, Help, Version, Wrong };
    // Reads the arguments; Wrong leaves the reason in error().
    Outcome read(const QStringList& arguments);
    // read(), then answers --help and --version on out and a wrong command
    // line on err: nullopt when the tool goes on, else the status to end with.
    std::optional<int> parse(const QStringList& arguments, std::ostream& out, std::ostream& err);

    std::string helpText() const;
    const std::string& error() const { return error_; }
    const std::string& tool() const { return tool_; }

    // What the arguments hold, as the bytes they were given in.
    bool isSet(const std::string& name) const { return parser_.isSet(QString::fromStdString(name)); }
    std::string value(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const;
    std::vector<std::string> positional() const;
    QCommandLineParser& parser() { return parser_; }

private:
    std::string tool_, synopsis_, description_, epilog_;
    std::vector<Option> options_;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections_;
    QCommandLineParser parser_;
    std::string error_;
};

}  // namespace qor::tools
