/*
 * Common command-line handling for the tools: options are declared once, then serve both the
 * parser and the help text. A tool adds its options and help sections first, then calls read() for
 * an outcome, or parse() to have help, version and errors answered as well; the value getters look
 * at the parser's last result. Arguments travel through Qt strings as Latin-1, one character for
 * each byte, and the getters turn them back the same way. The help text is built from the stored
 * options and sections, not by the parser.
 */
#include "ToolCommandLine.h"

#include <algorithm>
#include <ostream>

namespace qor::tools {
namespace {

const Option kHelp{{"h", "help"}, {}, "Shows this help and ends.", {}};
const Option kVersion{{"version"}, {}, "Shows the version and ends.", {}};

// The left column of one option: names {"h", "help"} with no value name give "  -h, --help". Each
// name is added with a comma and the last comma is then removed, so an option needs at least one
// name.
std::string optionColumn(const Option& o) {
    std::string left = " ";
    for (const auto& name : o.names) left += (name.size() == 1 ? " -" : " --") + name.toStdString() + ",";
    left.pop_back();
    if (!o.valueName.isEmpty()) left += " " + o.valueName.toStdString();
    return left;
}

// Words of text laid out in lines of at most width columns, each after indent
// blanks but the first (which continues whatever stands before it); a line
// break in the text is kept.
std::string wrapped(const std::string& text, std::size_t indent, std::size_t first, std::size_t width = 79) {
    std::string out;
    std::size_t column = first;
    std::size_t start = 0;
    // The bound includes text.size(), so a text that ends in a line break gets one more, empty
    // round and keeps that break in the result.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::size_t at = start;
        bool lineStart = true;
        while (at < end) {
            std::size_t wordEnd = text.find(' ', at);
            if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
            const std::size_t length = wordEnd - at;
            // The 1 is the blank before the word: at column 74 a word of 5 makes 80, over 79, and
            // moves to the next line. A word at the start of a line is never moved, so one longer
            // than the width stands whole instead of looping.
            if (!lineStart && column + 1 + length > width) {
                out += "\n" + std::string(indent, ' ');
                column = indent;
                lineStart = true;
            }
            if (!lineStart) {
                out += ' ';
                ++column;
            }
            out.append(text, at, length);
            column += length;
            lineStart = false;
            // Steps over one blank only. A second blank then reads as a word of length 0, which
            // keeps double blanks inside a line.
            at = wordEnd + 1;
        }
        if (end >= text.size()) break;
        out += "\n" + std::string(indent, ' ');
        column = indent;
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string versionLine(const std::string& tool) { return tool + " " + QOR_VERSION; }

std::string oneLine(std::string text) {
    for (auto& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int wrongUsage(std::ostream& err, const std::string& tool, const std::string& reason) {
    // The reason may quote an argument that holds line breaks; oneLine() keeps the message to a
    // single line.
    err << tool << ": " << oneLine(reason) << " (see " << tool << " --help)\n";
    return kWrongUsageStatus;
}

QStringList argumentList(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) list << QString::fromLatin1(argv[i]);
    return list;
}

QStringList argumentList(const std::vector<std::string>& args) {
    QStringList list;
    // The size is passed along so that a zero byte inside an argument does not end it.
    for (const auto& a : args) list << QString::fromLatin1(a.data(), static_cast<qsizetype>(a.size()));
    return list;
}

std::string ToolCommandLine::value(const std::string& name) const {
    // toLatin1() undoes the fromLatin1() of argumentList(): byte 0xE9 becomes U+00E9 there and
    // 0xE9 again here.
    return parser_.value(QString::fromStdString(name)).toLatin1().toStdString();
}

std::vector<std::string> ToolCommandLine::values(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& v : parser_.values(QString::fromStdString(name))) out.push_back(v.toLatin1().toStdString());
    return out;
}

std::vector<std::string> ToolCommandLine::positional() const {
    std::vector<std::string> out;
    for (const auto& v : parser_.positionalArguments()) out.push_back(v.toLatin1().toStdString());
    return out;
}

// Help and version are added as ordinary options, so they stand first in the help table and read()
// can ask the parser for them.
ToolCommandLine::ToolCommandLine(std::string tool, std::string synopsis, std::string description)
    : tool_(std::move(tool)), synopsis_(std::move(synopsis)), description_(std::move(description)) {
    add(kHelp);
    add(kVersion);
}

ToolCommandLine& ToolCommandLine::add(const Option& option) {
    QCommandLineOption o(option.names, option.help);
    if (!option.valueName.isEmpty()) o.setValueName(option.valueName);
    if (!option.defaultValue.isEmpty()) o.setDefaultValue(option.defaultValue);
    parser_.addOption(o);
    // Kept beside the parser because helpText() lays out its own table from these.
    options_.push_back(option);
    return *this;
}

ToolCommandLine& ToolCommandLine::section(std::string title, std::vector<std::pair<std::string, std::string>> rows) {
    sections_.emplace_back(std::move(title), std::move(rows));
    return *this;
}

ToolCommandLine& ToolCommandLine::epilog(std::string text) {
    epilog_ = std::move(text);
    return *this;
}

ToolCommandLine::Outcome ToolCommandLine::read(const QStringList& arguments) {
    error_.clear();
    // parse() only reports a failure, where QCommandLineParser's process() would print and end the
    // program itself. A wrong option is found before help is looked at, so "--help --bogus" is
    // Wrong.
    if (!parser_.parse(arguments)) {
        // The reason quotes the argument: its bytes as given.
        error_ = parser_.errorText().toLatin1().toStdString();
        // Qt ends its reasons with a full stop; the line adds its own ending.
        if (!error_.empty() && error_.back() == '.') error_.pop_back();
        return Outcome::Wrong;
    }
    if (parser_.isSet("help")) return Outcome::Help;
    if (parser_.isSet("version")) return Outcome::Version;
    return Outcome::Go;
}

std::optional<int> ToolCommandLine::parse(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    switch (read(arguments)) {
    case Outcome::Go: return std::nullopt;
    case Outcome::Help: out << helpText(); return 0;
    case Outcome::Version: out << versionLine(tool_) << '\n'; return 0;
    case Outcome::Wrong: break;
    }
    return wrongUsage(err, tool_, error_);
}

std::string ToolCommandLine::helpText() const {
    std::string text = "Usage: " + tool_ + (synopsis_.empty() ? "" : " " + synopsis_) + "\n";
    if (!description_.empty()) text += wrapped(description_, 0, 0) + "\n";
    std::vector<std::pair<std::string, std::string>> options;
    for (const auto& o : options_) options.emplace_back(optionColumn(o), o.help.toStdString());
    // Pads the left cells to the widest one plus two blanks: with a widest cell of 12, each help
    // text starts, and continues, at column 14.
    const auto table = [&](const std::string& title, const std::vector<std::pair<std::string, std::string>>& rows) {
        text += "\n" + title + ":\n";
        std::size_t width = 0;
        for (const auto& [left, help] : rows) width = std::max(width, left.size());
        for (const auto& [left, help] : rows) {
            std::string column = left;
            column.resize(width + 2, ' ');
            text += column + wrapped(help, width + 2, width + 2) + "\n";
        }
    };
    table("Options", options);
    for (const auto& [title, rows] : sections_) {
        std::vector<std::pair<std::string, std::string>> indented;
        // Two blanks in front, to line up with what optionColumn() gives.
        for (const auto& [left, help] : rows) indented.emplace_back("  " + left, help);
        table(title, indented);
    }
    // wrapped() keeps a closing line break of the epilog, so one is added only where it is absent.
    if (!epilog_.empty()) text += "\n" + wrapped(epilog_, 0, 0) + (epilog_.back() == '\n' ? "" : "\n");
    return text;
}

}  // namespace qor::tools
