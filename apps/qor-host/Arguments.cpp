/*
 * Turns text into checked values, for the program's own options and for the commands read later.
 * commandLine declares the options, and optionsOf reads them back by the same names; parseOptions
 * runs both. splitCommand cuts an input line into a name and its arguments, and the parse
 * functions then convert single words. Each failure is thrown as an automation::Error whose number
 * tells text of the wrong form (13) from a value that cannot be accepted (5 or 6).
 */
#include "Arguments.h"

#include <cmath>
#include <cstdlib>

#include "automation/Ascii.h"
#include "automation/Error.h"
#include "automation/Variant.h"

namespace qor::host {
namespace {

using automation::Error;
namespace errc = automation::errc;

constexpr const char* kSource = "qor-host";

Error typeMismatch(std::string_view what, std::string_view text) {
    return Error(errc::TypeMismatch, std::string(what) + " expected, got \"" + std::string(text) + "\"", kSource);
}

// Reads exactly count digits from pos; a sign or a blank fails. A text too short also fails before
// any character is read. After a failure out may hold part of a number, so callers use it only on
// true.
bool digitsAt(std::string_view s, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > s.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!automation::ascii::isDigit(s[i])) return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

// The form is checked first, then the values, so "2024-5-1" is error 13 while "2024-02-30" is
// error 5. With allowZ a "Z" may follow either form, the bare date too.
automation::Date parseDate(std::string_view text, bool allowZ) {
    std::string_view s = text;
    if (allowZ && !s.empty() && s.back() == 'Z') s.remove_suffix(1);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test comes first because the separators are read by index: with 10 or 19
    // characters, s[4] and s[7] exist, and s[10], s[13] and s[16] are read only when there are 19.
    const bool dateOk = (s.size() == 10 || s.size() == 19) && digitsAt(s, 0, 4, year) && s[4] == '-' &&
                        digitsAt(s, 5, 2, month) && s[7] == '-' && digitsAt(s, 8, 2, day);
    const bool timeOk = dateOk && (s.size() == 10 || (s[10] == 'T' && digitsAt(s, 11, 2, hour) && s[13] == ':' &&
                                           digitsAt(s, 14, 2, minute) && s[16] == ':' && digitsAt(s, 17, 2, second)));
    if (!dateOk || !timeOk) throw typeMismatch(allowZ ? "a date YYYY-MM-DDTHH:MM:SSZ" : "a date YYYY-MM-DD[THH:MM:SS]", text);
    // A bare date leaves the three time values at 0, which is midnight. 24:00:00 and a leap
    // second's :60 are refused here.
    if (hour > 23 || minute > 59 || second > 59)
        throw Error(errc::InvalidArgument, "no such time of day: \"" + std::string(text) + "\"", kSource);
    try {
        return automation::Date::fromParts(year, month, day, hour, minute, second);
    } catch (const Error&) {
        // Replaces the thrown error so that the message quotes the text as it was given, including
        // a "Z".
        throw Error(errc::InvalidArgument, "no such date: \"" + std::string(text) + "\"", kSource);
    }
}

// Takes one optional sign and then digits only. An empty text or a sign alone is error 13. The
// digits are gathered as a positive number and negated at the end, so "-32768" is first 32768.
std::int64_t parseInteger(std::string_view text, std::int64_t low, std::int64_t high) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) throw typeMismatch("a whole number", text);
    std::int64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        if (!automation::ascii::isDigit(text[i])) throw typeMismatch("a whole number", text);
        // Past this limit value * 10 + 9 could exceed INT64_MAX, which is undefined behaviour for
        // a signed type. The loop still runs to the end, so a long number with a letter in it is
        // error 13 and not 6.
        if (value > (INT64_MAX - 9) / 10) overflow = true;
        else value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (overflow || value < low || value > high)
        throw Error(errc::Overflow,
                    "\"" + std::string(text) + "\" is outside " + std::to_string(low) + " to " + std::to_string(high),
                    kSource);
    return value;
}

// Infinity and NaN are refused, since clock arithmetic could do nothing with them. The sign is not
// looked at here.
double parseSeconds(std::string_view text) {
    double value = 0;
    if (!automation::parseNumber(std::string(text), value) || !std::isfinite(value))
        throw typeMismatch("a number of seconds", text);
    return value;
}

// Runs of blanks count as one separator and blanks at either end give no empty words: " a  b "
// becomes "a" and "b". There is no quoting, so an argument that may contain blanks has to be taken
// from CommandLine::rest.
std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::optional<CommandLine> splitCommand(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') return std::nullopt;
    CommandLine c;
    const auto nameEnd = line.find_first_of(" \t", first);
    c.name = std::string(line.substr(first, nameEnd == std::string_view::npos ? std::string_view::npos : nameEnd - first));
    // Only one blank is dropped, so "main.message  hi" keeps " hi" with its leading blank. rest
    // stays empty when nothing follows the name.
    if (nameEnd != std::string_view::npos) c.rest = std::string(line.substr(nameEnd + 1));
    c.words = splitWords(c.rest);
    return c;
}

std::unique_ptr<tools::ToolCommandLine> commandLine() {
    auto line = std::make_unique<tools::ToolCommandLine>(
        kSource, "--app DIR [--now YYYY-MM-DDTHH:MM:SSZ] [--answer ok|cancel]",
        "Hosts the library's controls without a window: reads one command a line on standard input and writes "
        "one JSON object a line on standard output.");
    // The names given here are the ones optionsOf asks for. The command list below is help text
    // only; the commands themselves are set up in Host::registerCommands, and quit in
    // Host::execute, so a change there needs one here.
    line->add({{"app"}, "DIR", "The application folder handed to every start (required).", {}})
        .add({{"now"}, "TIME", "Fixes the UTC clock at TIME (YYYY-MM-DD[THH:MM:SS][Z]); it then moves only when told.", {}})
        .add({{"answer"}, "ok|cancel", "How message boxes are answered (default ok).", {}})
        .section("Commands (one a line on standard input)",
                 {{"main.start", "main.start(DIR)"},
                  {"main.selectFixtureMode KEY START END", "a selection; dates YYYY-MM-DD[THH:MM:SS]"},
                  {"main.moveNextPage, main.movePrevPage", "the page moves; main.moveNextLine, main.movePrevLine the line moves"},
                  {"main.refreshDisplay", "the page again"},
                  {"main.iFixtureRows [N]", "reads or sets the rows of a page"},
                  {"main.showDirections, main.updateWWW", "the side commands"},
                  {"main.message TEXT", "TEXT to main's trap, as another program sends it"},
                  {"clock.start, clock.getDate", "the countdown's start and its next target"},
                  {"clock.tick [N]", "N ticks, each a second on the fixed clock"},
                  {"selector.start, selector.choose KEY", "the selector's start and a pick"},
                  {"db.start FILE, db.sql SQL, db.close", "a session of the host's own; db.sql writes every row"},
                  {"advance SECONDS", "moves the fixed clock"},
                  {"quit", "ends the host"}})
        .epilog("Every result, event and request of the platform is one JSON object a line: "
                "{\"result\":...,\"value\":...}, {\"event\":...}, {\"error\":{\"command\",\"number\",\"source\","
                "\"description\"}}, {\"row\":{...}}, {\"messageBox\":...}, {\"shell\":...}, {\"sound\":...}. "
                "Dates are YYYY-MM-DDTHH:MM:SS; bytes that are not UTF-8 are written as U+FFFD.\n"
                "\nExit status: 0 at the end of the input or after quit; 2 for a wrong command line, which also "
                "writes one {\"error\":...} line.");
    return line;
}

Options optionsOf(const tools::ToolCommandLine& line) {
    Options o;
    const auto bad = [](const std::string& why) { return Error(errc::InvalidArgument, why, kSource); };
    // Each option once: a second value would silently win or lose.
    for (const char* name : {"app", "now", "answer"}) {
        if (line.values(name).size() > 1) throw bad(std::string("--") + name + " is given more than once");
    }
    if (!line.positional().empty()) throw bad("unexpected argument \"" + line.positional().front() + "\"");
    if (!line.isSet("app")) throw bad("--app is required");
    o.appPath = line.value("app");
    if (o.appPath.empty()) throw bad("--app needs a folder");
    // The library appends relative paths directly to the folder.
    if (o.appPath.back() != '/') o.appPath += '/';
    if (line.isSet("now")) {
        try {
            // parseDate may throw 13 or 5; both leave here as 5 with the option's name in front,
            // as for the other wrong options.
            o.now = parseDate(line.value("now"), true);
        } catch (const Error& e) {
            throw bad("--now: " + e.description());
        }
    }
    if (line.isSet("answer")) {
        const std::string v = line.value("answer");
        if (v == "ok") o.answer = Answer::Ok;
        else if (v == "cancel") o.answer = Answer::Cancel;
        else throw bad("--answer is ok or cancel, not \"" + v + "\"");
    }
    return o;
}

// The program's name is put in front because argumentList is given a whole argument list, while
// args starts after the name. Only Outcome::Wrong is turned into an error here; after any other
// outcome optionsOf still insists on --app.
Options parseOptions(const std::vector<std::string>& args) {
    auto line = commandLine();
    std::vector<std::string> all{kSource};
    all.insert(all.end(), args.begin(), args.end());
    if (line->read(tools::argumentList(all)) == tools::ToolCommandLine::Outcome::Wrong) throw Error(errc::InvalidArgument, line->error(), kSource);
    return optionsOf(*line);
}

}  // namespace qor::host
