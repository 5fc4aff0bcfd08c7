#pragma once
// Reading the host's own command line and the arguments of its commands.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ToolCommandLine.h"
#include "automation/Date.h"

namespace qor::host {

enum class Answer { Ok, Cancel };

struct Options {
    std::string appPath;                   // ends with a separator
    std::optional<automation::Date> now;   // fixes the UTC clock when given
    Answer answer = Answer::Ok;
};

// The host's command line: its options, --help and --version.
std::unique_ptr<tools::ToolCommandLine> commandLine();
// The options of a command line that commandLine() has read; throws
// automation::Error (number 5) with a one-line reason when one is wrong.
Options optionsOf(const tools::ToolCommandLine& line);
// Both, for the arguments after the program's name; a wrong option throws too.
Options parseOptions(const std::vector<std::string>& args);

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS", with a trailing "Z" when allowZ.
// Throws automation::Error 13 for any other text and 5 for a date that does not exist.
automation::Date parseDate(std::string_view text, bool allowZ = false);
// A whole decimal number within [low, high]: 13 when it is not one, 6 when out of range.
std::int64_t parseInteger(std::string_view text, std::int64_t low, std::int64_t high);
// A finite decimal number; 13 when it is not one.
double parseSeconds(std::string_view text);

// Words separated by blanks (spaces or tabs).
std::vector<std::string> splitWords(std::string_view text);

// One line of the host's input, cut into the command's name and its arguments.
struct CommandLine {
    std::string name;
    std::string rest;                 // everything after the name and one blank, verbatim
    std::vector<std::string> words;   // rest split at blanks
};
// Nothing for a blank line or a comment ("#" first); a carriage return at the end is dropped.
std::optional<CommandLine> splitCommand(std::string_view line);

}  // namespace qor::host
