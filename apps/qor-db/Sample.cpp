/*
 * Builds the sample folder, either from the command line or through a direct call to
 * writeSampleFolder. The command turns its options into a day and an optional season file, and the
 * writer does the rest in a fixed order: refuse existing databases, settle the time zone, read the
 * season, and only then write. Both kinds of season go through the same fixtures writer, which
 * calls back to have the rows stored. A failure while writing removes the two databases again, so
 * the command can be repeated.
 */
#include "Sample.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <stdexcept>

#include "CommandLine.h"
#include "CommandOptions.h"
#include "Sample_p.h"
#include "SourceOptions.h"
#include "interchange/KickOff.h"

namespace qor::dbtool::sample {

// Creates the file's folder when needed and replaces any earlier contents.
void detail::writeFile(const std::string& file, const std::string& text) {
    const QString path = QString::fromStdString(file);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed write gives -1 and a short one a smaller count, so the one comparison catches both.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        throw std::runtime_error("cannot write '" + file + "'");
}

namespace {

namespace ix = interchange;

// A day that does not exist, such as 2025-02-30, gives an invalid QDate and is refused like a
// misspelt one.
QDate parseDay(const std::string& text) {
    const QDate d = QDate::fromString(QString::fromStdString(text), "yyyy-MM-dd");
    if (!d.isValid()) throw UsageError("--today: '" + text + "' is not a date of the form YYYY-MM-DD");
    return d;
}

std::vector<OptionSpec> sampleOptions() {
    std::vector<OptionSpec> specs = {
        {"today", "YYYY-MM-DD", "The day the season is moved around (default: today's date in UTC)."},
        {"season", "FILE", "A season to build from instead of the built-in one: a calendar, a season (JSON) or a table (CSV)."},
        {"team", "NAME", "With --season: the user's team (default: the side that plays most often)."},
    };
    for (const auto& s : sourceOptionSpecs()) specs.push_back(s);
    return specs;
}

void sampleCommand(const CommandArgs& args, std::ostream& out) {
    // The only reading of the machine's clock: which day the sample is built around.
    const QDate today = args.value("today") ? parseDay(*args.value("today")) : QDateTime::currentDateTimeUtc().date();
    std::optional<SeasonFile> season;
    if (const auto path = args.value("season")) {
        const SourceArgs source = sourceArgs(args);
        season = SeasonFile{*path, source.format, source.read, args.value("team").value_or("")};
    } else {
        // These options only affect a season that is read from a file, so without one they are
        // refused rather than silently ignored.
        for (const char* name : {"team", "format", "zone", "competition"}) {
            if (args.value(name)) throw UsageError(std::string("--") + name + " goes with --season");
        }
    }
    // An empty season selects the built-in one, which brings no warnings; that is why season->path
    // is read only under the check below.
    const auto warnings = writeSampleFolder(args.positional[0], today, season);
    if (season) printWarnings(warnings, season->path);
    out << "sample folder written to " << args.positional[0] << " around " << today.toString(Qt::ISODate).toStdString()
        << '\n';
}

const bool registered = registerCommand(
    {"sample", "DIR [--today YYYY-MM-DD] [--season FILE [--zone ZONE] [--team NAME] ...]",
     "Writes an application folder to try the controls on.",
     "Writes an application folder to try the controls on: the two database files, pictures, maps pages and "
     "sounds. Its fixtures are a real season moved by whole weeks so that it lies around the day; the same day "
     "always gives the same folder. It writes over no database file.",
     sampleOptions(), 1, 1, sampleCommand});

}  // namespace

std::vector<ix::SourceWarning> writeSampleFolder(const std::string& dirIn, const QDate& today,
                                                 const std::optional<SeasonFile>& season) {
    (void)registered;
    if (!today.isValid()) throw std::invalid_argument("the sample needs a valid day");
    // File names are appended directly to dir, so it has to end in a slash: "" becomes "./" and
    // "demo" becomes "demo/".
    std::string dir = dirIn.empty() ? std::string("./") : dirIn;
    if (dir.back() != '/') dir += '/';
    // This has to stay ahead of the try block, whose handler deletes both names and would
    // otherwise remove a user's own databases.
    for (const char* name : {"fixtures.qor", "data.qor"}) {
        if (QFileInfo::exists(QString::fromStdString(dir + name)))
            throw std::runtime_error("'" + dir + name + "' exists already; the sample overwrites no database file");
    }
    // The user's dates on the season's clocks, the built-in one's London.
    const std::optional<QTimeZone> zone =
        season && !season->read.zone.empty() ? ix::findZone(season->read.zone) : QTimeZone(detail::kSeasonZone);
    // Covers a name that findZone does not resolve as well as a zone that Qt cannot load.
    if (!zone || !zone->isValid()) {
        throw std::runtime_error("the time zone " + (season ? season->read.zone : std::string(detail::kSeasonZone)) +
                                 " is not installed");
    }
    // Read before anything is written: a season that does not read leaves no trace.
    std::optional<detail::UserSeason> user;
    // Exactly one of user and builtIn is filled, and the callback below chooses by the same test.
    detail::Season builtIn;
    if (season) {
        user = detail::readUserSeason(*season, today);
    } else {
        builtIn = detail::buildSeason(today);
    }
    if (!QDir().mkpath(QString::fromStdString(dir))) throw std::runtime_error("cannot create '" + dir + "'");

    try {
        // The user's team was already resolved to the season's own spelling while reading, so
        // data.qor names it as the fixtures do.
        detail::writeDataFile(dir + "data.qor", user ? user->team : std::string(kTeamName));
        // The callback runs inside the writer's transaction, after the tables are created and
        // before the selector rows and indexes are added.
        detail::writeFixturesFile(dir + "fixtures.qor", today, *zone, [&](database::engine::Database& db) {
            if (user) {
                detail::storeUserSeason(db, *user);
            } else {
                detail::insertSeason(db, builtIn, *zone);
            }
        });
        detail::writePictures(dir);
        detail::writeMaps(dir);
        detail::writeSounds(dir);
    } catch (...) {
        // Half a folder would make the next run refuse; the files are ours to remove.
        for (const char* name : {"fixtures.qor", "data.qor"}) QFile::remove(QString::fromStdString(dir + name));
        throw;
    }
    // Taken after the writing, since storing the season can add warnings to those from reading it.
    return user ? user->warnings : std::vector<ix::SourceWarning>{};
}

}  // namespace qor::dbtool::sample
