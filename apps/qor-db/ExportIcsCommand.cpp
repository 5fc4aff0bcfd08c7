// qor-db export-ics FILE.qor QUERY [name=value...]: the fixtures of a stored
// selection as a calendar to subscribe to.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <charconv>
#include <iostream>

#include "CommandLine.h"
#include "CommandOptions.h"
#include "automation/Date.h"
#include "automation/Error.h"
#include "database/QORDatabase.h"
#include "automation/Ascii.h"
#include "database/engine/Engine.h"
#include "interchange/FixtureStore.h"
#include "interchange/ICalendarWriter.h"

namespace qor::dbtool {
namespace {

namespace engine = database::engine;
namespace ix = interchange;
using automation::Variant;

// The list is built on the first call, which comes from the registration at the end.
const std::vector<OptionSpec>& exportOptions() {
    static const std::vector<OptionSpec> specs = {
        {"output", "FILE", "Where to write the calendar (default: standard output)."},
        {"postponed", "omit|mark", "Postponed fixtures: left out (default), or all-day on their former day, marked."},
        {"duration", "MINUTES", "How long each event lasts (default 120)."},
        {"name", "TEXT", "The calendar's name, as calendar software shows it."},
    };
    return specs;
}

// Converts the text of a name=value argument according to the type the query declares, compared
// without regard to case. The name serves only the messages. A type that is neither a date nor a
// whole number passes the text on as it is.
Variant parameterValue(const std::string& name, const std::string& type, const std::string& text) {
    const std::string t = automation::ascii::upper(type);
    if (t == "DATETIME" || t == "DATE") {
        const QDateTime iso = QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
        if (iso.isValid()) {
            const QDate d = iso.date();
            const QTime tm = iso.time();
            // The parts are taken as written, with no shift to another time zone:
            // 2026-12-20T15:00:00 stays 15:00.
            return Variant(automation::Date::fromParts(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second()));
        }
        const QDate d = QDate::fromString(QString::fromStdString(text), Qt::ISODate);
        if (d.isValid()) return Variant(automation::Date::fromParts(d.year(), d.month(), d.day()));
        throw UsageError(name + "=" + text + ": the parameter is a date (2026-12-20 or 2026-12-20T15:00:00)");
    }
    if (t == "LONG" || t == "INTEGER" || t == "SHORT" || t == "INT" || t == "BYTE") {
        std::int32_t v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // from_chars() stops at the first character that does not fit, so "12x" converts to 12
        // with the end short of the text; comparing the end refuses it. A number beyond 32 bits is
        // reported in ec.
        if (ec != std::errc() || end != text.data() + text.size()) throw UsageError(name + "=" + text + ": the parameter is a whole number");
        return Variant(v);
    }
    return Variant(text);
}

// Reads the texts for codes from data.qor in the fixture file's own folder, keyed by id. They are
// optional: with no such file the map is empty, and after a database error it holds what was read
// until then.
std::map<std::string, std::string> displayTexts(const std::string& fixturesPath) {
    std::map<std::string, std::string> strings;
    const QString data = QFileInfo(QString::fromStdString(fixturesPath)).dir().filePath("data.qor");
    if (!QFileInfo(data).isFile()) return strings;
    try {
        auto db = engine::openDatabase(data.toStdString(), engine::OpenOptions{false, true, database::connectString()});
        auto rs = db->openRecordset("SELECT id, field FROM strings", engine::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            // A row lacking either its id or its text is skipped; for a repeated id the last row
            // counts.
            if (!rs->fieldAt(0).isNull() && !rs->fieldAt(1).isNull()) strings[rs->fieldAt(0).toText()] = rs->fieldAt(1).toText();
        }
        db->close();
    } catch (const automation::Error&) {
        // Without the texts a code shows as itself, as the fixture list shows it.
    }
    return strings;
}

// Checks the options first, then opens the file, fills the query's parameters, builds the whole
// calendar in memory and only then writes it. A wrong option value is thus reported before any
// database is opened.
void exportIcsCommand(const CommandArgs& args, std::ostream& out) {
    ix::ExportOptions options;
    if (const auto p = args.value("postponed")) {
        if (*p == "omit") options.postponed = ix::PostponedRows::Omit;
        else if (*p == "mark") options.postponed = ix::PostponedRows::Mark;
        else throw UsageError("--postponed takes omit or mark, not '" + *p + "'");
    }
    if (const auto d = args.value("duration")) {
        int minutes = 0;
        const auto [end, ec] = std::from_chars(d->data(), d->data() + d->size(), minutes);
        // The upper limit is one week, 7 * 24 * 60 = 10080 minutes. The sign needs its own test
        // because from_chars() accepts "-5"; "2h" fails on the end comparison.
        if (ec != std::errc() || end != d->data() + d->size() || minutes < 0 || minutes > 7 * 24 * 60) {
            throw UsageError("--duration takes minutes (0 to 10080), not '" + *d + "'");
        }
        options.durationMinutes = minutes;
    }
    // Both exist: the registration below asks for at least two positional arguments.
    const std::string file = args.positional[0], queryName = args.positional[1];
    options.calendarName = args.value("name").value_or("");
    options.stampUtc = QDateTime::currentSecsSinceEpoch();
    options.strings = displayTexts(file);

    engine::OpenOptions open{false, true, database::connectString()};
    open.queryContext = database::queryContext();
    auto db = engine::openDatabase(file, open);
    auto query = db->queryDef(queryName);
    const auto declared = query->parameters();
    std::set<std::string> given;
    for (std::size_t i = 2; i < args.positional.size(); ++i) {
        const std::string& pair = args.positional[i];
        const auto eq = pair.find('=');
        // Only the first equals sign divides, so p_name=a=b gives the value "a=b". An empty name
        // is refused here, an empty value is not.
        if (eq == std::string::npos || eq == 0) throw UsageError("'" + pair + "' is not name=value");
        const std::string name = pair.substr(0, eq), value = pair.substr(eq + 1);
        const auto it = std::find_if(declared.begin(), declared.end(),
                                     [&](const engine::Parameter& p) { return automation::ascii::equalsNoCase(p.name, name); });
        if (it == declared.end()) throw UsageError("the query " + queryName + " has no parameter '" + name + "'");
        // The name is set in the query's own spelling, whatever case the argument used.
        query->setParameter(it->name, parameterValue(name, it->type, value));
        // Stored in upper case because the loop below looks the declared names up that way.
        given.insert(automation::ascii::upper(it->name));
    }
    const ix::UserTeam team = ix::teamOfFolder(file);
    for (const auto& p : declared) {
        if (given.count(automation::ascii::upper(p.name))) continue;
        const std::string upperName = automation::ascii::upper(p.name);
        // Tests the ending: P_TEAMID has 8 characters, so the comparison starts at 2 and finds
        // TEAMID. The length is checked first, since a shorter name would make the start position
        // wrap around.
        const bool teamParameter = upperName.size() >= 6 && upperName.compare(upperName.size() - 6, 6, "TEAMID") == 0;
        // Each parameter not given is still set: to the folder's team when the name fits and the
        // team has a positive id, otherwise to Null.
        query->setParameter(p.name, teamParameter && team.id > 0 ? Variant(team.id) : Variant::null());
    }
    auto rs = query->openRecordset(engine::RecordsetType::Snapshot);
    const auto result = ix::exportICalendar(*rs, options);
    // The result already holds the finished text, so the database is not needed for the output.
    db->close();

    if (const auto output = args.value("output")) {
        // QSaveFile writes to a temporary file and replaces the target only in commit(). If a step
        // fails, a calendar already under that name stays as it was.
        QSaveFile f(QString::fromStdString(*output));
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(result.text.data(), static_cast<qint64>(result.text.size())) != static_cast<qint64>(result.text.size()) ||
            !f.commit()) {
            throw std::runtime_error("cannot write '" + *output + "'");
        }
        out << result.events << " fixtures written to " << *output;
        if (result.leftOut) out << " (" << result.leftOut << " postponed left out)";
        out << '\n';
    } else {
        out << result.text;
        // Here out carries the calendar itself, so the note goes to standard error, where it
        // cannot end up among the calendar's lines.
        if (result.leftOut) std::cerr << "qor-db: " << result.leftOut << " postponed fixtures left out\n";
    }
}

// Runs while the program's static objects are set up, which puts the command into the registry
// without a call from elsewhere. The maximum is open because any number of name=value pairs may
// follow the file and the query.
const bool registered = registerCommand(
    {"export-ics", "FILE.qor QUERY [name=value...] [options]", "Writes the fixtures of a stored query as a calendar.",
     "Writes the fixtures of a stored query (e.g. FixtureList2 p_teamid=1) as an iCalendar file. Parameters not "
     "given are Null, except a team parameter (...teamid), which is the application folder's team.",
     exportOptions(), 2, kAnyNumber, exportIcsCommand});

}  // namespace
}  // namespace qor::dbtool
