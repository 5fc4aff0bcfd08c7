#include "CommandOptions.h"

#include <QCommandLineParser>
#include <ostream>

#include "CommandLine.h"

namespace qor::dbtool {

CommandArgs parseCommandArgs(const std::string& usage, const std::string& summary, const std::vector<OptionSpec>& specs,
                             const std::vector<std::string>& args, std::size_t minPositional,
                             std::size_t maxPositional, std::ostream& out) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOption(QCommandLineOption(QStringList{"h", "help"}, "Shows this help."));
    for (const auto& s : specs) {
        QCommandLineOption o(QString::fromStdString(s.name), QString::fromStdString(s.help));
        if (!s.valueName.empty()) o.setValueName(QString::fromStdString(s.valueName));
        parser.addOption(o);
    }
    QStringList list{"qor-db"};
    for (const auto& a : args) list << QString::fromStdString(a);
    if (!parser.parse(list)) throw UsageError(parser.errorText().toStdString());

    CommandArgs result;
    if (parser.isSet("help")) {
        out << "usage: qor-db " << usage << "\n" << summary << "\n";
        if (!specs.empty()) out << "\noptions:\n";
        for (const auto& s : specs) {
            std::string left = "  --" + s.name + (s.valueName.empty() ? "" : " " + s.valueName);
            if (left.size() < 26) left.resize(26, ' ');
            else left += "  ";
            out << left << s.help << '\n';
        }
        out << "  --help                  Shows this help.\n";
        result.help = true;
        return result;
    }
    for (const auto& s : specs) {
        const QString name = QString::fromStdString(s.name);
        if (!parser.isSet(name)) continue;
        if (s.valueName.empty()) {
            result.flags.insert(s.name);
        } else {
            const QStringList values = parser.values(name);
            if (values.size() > 1) throw UsageError("--" + s.name + " is given more than once");
            result.values[s.name] = values.front().toStdString();
        }
    }
    for (const auto& p : parser.positionalArguments()) result.positional.push_back(p.toStdString());
    if (result.positional.size() < minPositional) throw UsageError("too few arguments; usage: qor-db " + usage);
    if (result.positional.size() > maxPositional) throw UsageError("too many arguments; usage: qor-db " + usage);
    return result;
}

}  // namespace qor::dbtool
