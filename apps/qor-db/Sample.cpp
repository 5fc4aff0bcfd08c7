#include "Sample.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <stdexcept>

#include "CommandLine.h"
#include "Sample_p.h"

namespace qor::dbtool::sample {

void detail::writeFile(const std::string& file, const std::string& text) {
    const QString path = QString::fromStdString(file);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        throw std::runtime_error("cannot write '" + file + "'");
}

namespace {

constexpr const char* kSeasonZone = "Europe/London";

QDate parseDay(const std::string& text) {
    const QDate d = QDate::fromString(QString::fromStdString(text), "yyyy-MM-dd");
    if (!d.isValid()) throw std::invalid_argument("'" + text + "' is not a date of the form YYYY-MM-DD");
    return d;
}

void sampleCommand(const std::vector<std::string>& a, std::ostream& out) {
    QDate today;
    if (a.size() == 3 && a[1] == "--today") {
        today = parseDay(a[2]);
    } else if (a.size() != 1) {
        throw std::invalid_argument("usage: qor-db sample DIR [--today YYYY-MM-DD]");
    } else {
        // The only reading of the machine's clock: which day the sample is built around.
        today = QDateTime::currentDateTimeUtc().date();
    }
    writeSampleFolder(a[0], today);
    out << "sample folder written to " << a[0] << " around " << today.toString(Qt::ISODate).toStdString() << '\n';
}

const bool registered = registerCommand({"sample", "DIR [--today YYYY-MM-DD]", 1, 3, sampleCommand});

}  // namespace

void writeSampleFolder(const std::string& dirIn, const QDate& today) {
    (void)registered;
    if (!today.isValid()) throw std::invalid_argument("the sample needs a valid day");
    std::string dir = dirIn.empty() ? std::string("./") : dirIn;
    if (dir.back() != '/') dir += '/';
    for (const char* name : {"fixtures.qor", "data.qor"}) {
        if (QFileInfo::exists(QString::fromStdString(dir + name)))
            throw std::runtime_error("'" + dir + name + "' exists already; the sample overwrites no database file");
    }
    const QTimeZone zone(kSeasonZone);
    if (!zone.isValid()) throw std::runtime_error(std::string("the time zone ") + kSeasonZone + " is not installed");
    if (!QDir().mkpath(QString::fromStdString(dir))) throw std::runtime_error("cannot create '" + dir + "'");

    const detail::Season season = detail::buildSeason(today);
    try {
        detail::writeDataFile(dir + "data.qor");
        detail::writeFixturesFile(dir + "fixtures.qor", season, today, zone);
        detail::writePictures(dir);
        detail::writeMaps(dir);
        detail::writeSounds(dir);
    } catch (...) {
        // Half a folder would make the next run refuse; the files are ours to remove.
        for (const char* name : {"fixtures.qor", "data.qor"}) QFile::remove(QString::fromStdString(dir + name));
        throw;
    }
}

}  // namespace qor::dbtool::sample
