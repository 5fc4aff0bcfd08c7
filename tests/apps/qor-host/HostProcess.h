/*
 * Building a HostApp fills a temporary folder, and each run then starts a new host process on that
 * folder, hands it a whole script, closes its input and waits for it to end. The output comes back
 * as a HostRun with one Line per JSON object, in the order printed, so tests can compare the kinds
 * first and then look into single lines by index. Runs of one HostApp share its folder, so files
 * changed by one are there for the next. The helpers report their own failures through gtest and
 * mostly carry on afterwards. A test that must keep the host alive can start its own process from
 * environment() and arguments().
 */
#pragma once
// Runs the built qor-host on a small application folder written here: two
// database files, the digit pictures, and a registry and runtime folder of the
// run's own, with the zone, formats and clock fixed.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "automation/Date.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"

namespace qor::test::host {

// Every bit of the serial, so that a date reads back equal.
inline std::string serial(automation::Date d) {
    // 17 significant digits are enough to bring any double back unchanged; the longest such text,
    // with sign, point and exponent, has 24 characters and fits easily.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d.serial());
    return buf;
}
inline std::string serial(int y, int mo, int d, int h = 0, int mi = 0) {
    return serial(automation::Date::fromParts(y, mo, d, h, mi));
}

// One output line, parsed; the test fails on a line that is not a JSON object.
struct Line {
    QJsonObject json;
    std::string raw;

    // "result:main.start", "event:main.fixtureInfo", "error:bogus", "messageBox", ...
    std::string kind() const {
        // Results and events name themselves with a plain string, while an error is an object
        // whose command member is used. Other lines are known by their first key; an object
        // without keys gives an empty kind.
        if (json.contains("result")) return "result:" + json["result"].toString().toStdString();
        if (json.contains("event")) return "event:" + json["event"].toString().toStdString();
        if (json.contains("error")) return "error:" + json["error"].toObject()["command"].toString().toStdString();
        return json.keys().value(0).toStdString();
    }
    // Meant for lines with a single key, such as {"messageBox": {...}}. Qt keeps keys sorted, so
    // with several keys the first is the alphabetically first, not the first printed. A value that
    // is no object gives an empty one.
    QJsonObject inner() const { return json[json.keys().value(0)].toObject(); }
    // A missing value comes back as undefined, for which isNull() is false, so a test for null
    // also proves that the key was printed.
    QJsonValue value() const { return json["value"]; }
    // A missing key and a value that is no string both read as empty text.
    std::string str(const char* key) const { return json[key].toString().toStdString(); }
};

struct HostRun {
    std::vector<Line> lines;
    // Stays -1 unless the process ended normally, so a crash can't pass for a status.
    int exitCode = -1;
    std::string errors;  // standard error

    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& l : lines) out.push_back(l.kind());
        return out;
    }
};

inline std::vector<Line> parseLines(const QByteArray& out) {
    std::vector<Line> lines;
    for (const QByteArray& raw : out.split('\n')) {
        // The newline at the end of the output leaves an empty last piece after the split.
        if (raw.isEmpty()) continue;
        QJsonParseError err;
        const auto doc = QJsonDocument::fromJson(raw, &err);
        EXPECT_EQ(err.error, QJsonParseError::NoError) << raw.toStdString();
        EXPECT_TRUE(doc.isObject()) << raw.toStdString();
        // A line that failed the checks is still added, with an empty object, so that the indexes
        // of the lines after it don't shift.
        lines.push_back({doc.object(), raw.toStdString()});
    }
    return lines;
}

class HostApp {
public:
    // Now is 2026-12-20T14:30:00Z; the zone is Berlin's (UTC+1 in December), the formats British.
    HostApp() {
        // QOR_RUNTIME_DIR names this folder, so it exists before the first process starts.
        QDir().mkpath(QString::fromStdString(dir_.file("run")));
        writeData();
        writeFixtures();
        writePictures();
    }

    std::string appPath() const { return dir_.path(); }
    std::string file(const std::string& relative) const { return dir_.file(relative); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LC_TIME both take precedence over LANG, so values inherited from the caller
        // would override the British formats set below.
        env.remove("LC_ALL");
        env.remove("LC_TIME");
        env.insert("LANG", "en_GB.UTF-8");
        env.insert("TZ", "Europe/Berlin");
        // Lets Qt run without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Home and configuration folders lie inside the temporary folder too, which keeps the
        // user's own settings out of the run.
        env.insert("HOME", QString::fromStdString(dir_.file("home")));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir_.file("home/.config")));
        env.insert("QOR_REGISTRY_HKCU", QString::fromStdString(dir_.file("HKEY_CURRENT_USER.reg")));
        env.insert("QOR_REGISTRY_HKLM", QString::fromStdString(dir_.file("HKEY_LOCAL_MACHINE.reg")));
        env.insert("QOR_RUNTIME_DIR", QString::fromStdString(dir_.file("run")));
        return env;
    }

    QStringList arguments(const QStringList& extra = {}) const {
        QStringList args{"--app", QString::fromStdString(appPath()), "--now", "2026-12-20T14:30:00Z"};
        return args + extra;
    }

    // Feeds script to a fresh host and collects everything it wrote.
    HostRun run(const std::string& script, const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral(QOR_HOST_EXE), args);
        EXPECT_TRUE(p.waitForStarted(10000));
        p.write(QByteArray::fromStdString(script));
        // Marks the end of the input once the script is written; a script without quit relies on
        // it to end the host.
        p.closeWriteChannel();
        // While waiting, QProcess goes on writing the script and collecting output, so a script or
        // an answer larger than a pipe holds doesn't block either side.
        EXPECT_TRUE(p.waitForFinished(60000)) << "the host did not end at the end of its input";
        HostRun r;
        r.lines = parseLines(p.readAllStandardOutput());
        // exitCode() means nothing after a crash.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.errors = p.readAllStandardError().toStdString();
        return r;
    }
    HostRun run(const std::string& script) const { return run(script, arguments()); }

private:
    void writeData() const {
        // The entries fit the fixtures written next: team 7 is called Rovers, and ax_fixtures_p_7
        // supplies the word for the marked 7 in the first selection, so that "%t" and the mark
        // together read "All Cup Rovers".
        writeDatabase(dir_.file("data.qor"),
                      {"CREATE TABLE data (id TEXT, field TEXT)", "CREATE TABLE strings (id TEXT, field TEXT)",
                       "INSERT INTO data VALUES ('registrypath', 'Software\\Host Test')",
                       "INSERT INTO data VALUES ('teamid', '7')", "INSERT INTO data VALUES ('team_name', 'Rovers')",
                       "INSERT INTO data VALUES ('wwwupdate', 'example.org/update')",
                       "INSERT INTO strings VALUES ('ax_cf_main_updated', 'Fixtures updated')",
                       "INSERT INTO strings VALUES ('ax_fixtures_p_7', 'Cup')",
                       "INSERT INTO strings VALUES ('ax_countdown_description1_none', 'No fixture')",
                       "INSERT INTO strings VALUES ('ax_countdown_description2_none', 'none')",
                       "INSERT INTO strings VALUES ('ax_countdown_home', 'home')",
                       "INSERT INTO strings VALUES ('ax_countdown_away', 'away')",
                       "INSERT INTO strings VALUES ('ax_countdown_neutral', 'neutral')"});
    }

    // Twenty fixtures F0..F19 at 14:30 UTC daily from 15 December, so that F5 is
    // today's; one countdown target a day ahead; two predefined selections.
    void writeFixtures() const {
        // The countdown target is exactly 24 hours after the fixed now, so the clock starts at one
        // day and no seconds. BIT columns take -1 for true. The second selection leaves its second
        // description and both dates NULL to exercise the replacement values.
        std::vector<std::string> sql{
            "CREATE TABLE fixtures (id LONG, gmtdate DATETIME, info1l TEXT, info1r TEXT, info2a TEXT, info2b TEXT, "
            "info3a TEXT, info3b TEXT, imagename TEXT, teamid LONG)",
            "CREATE TABLE countdownfixtures (gmtdate DATETIME, teamid LONG, home BIT, away BIT, description1 TEXT, "
            "description2 TEXT)",
            "INSERT INTO countdownfixtures VALUES (" + serial(2026, 12, 21, 14, 30) +
                ", 7, -1, 0, 'Rovers v United %1 %2', 'Cup')",
            "CREATE TABLE UserDates (gmtdate DATETIME, Description TEXT)",
            "INSERT INTO UserDates VALUES (" + serial(1000, 1, 1) + ", 'Disabled')",
            "CREATE TABLE fixtureselector (orderid LONG, description1 TEXT, description2 TEXT, indexlevel LONG, "
            "selected BIT, startdate DATETIME, enddate DATETIME, passid SHORT, Option1 BIT, Option2 BIT)",
            "INSERT INTO fixtureselector VALUES (1, 'All \xC2\xB6" "7\xC2\xB6 %t', 'Season', 0, -1, " +
                serial(2026, 1, 1) + ", " + serial(2027, 12, 31) + ", 1, -1, 0)",
            "INSERT INTO fixtureselector VALUES (2, 'Next', NULL, 1, 0, NULL, NULL, 1, 0, -1)",
        };
        // The same i goes into id, info2a and imagename, so a printed row can be traced back to
        // its fixture.
        for (int i = 0; i < 20; ++i)
            sql.push_back("INSERT INTO fixtures VALUES (" + std::to_string(i) + ", " +
                          serial(automation::Date::fromParts(2026, 12, 15, 14, 30).addDays(i)) + ", 'L', 'R', 'F" +
                          std::to_string(i) + "', 'K\xC3\xB6ln', '3A', '3B', 'img" + std::to_string(i) + "', 7)");
        // The third argument stores named queries with the data. countdownwithuser has the same
        // text as countdown, so the UserDates row has no effect on either.
        writeDatabase(dir_.file("fixtures.qor"), sql,
                      {{"FixtureList1",
                        "PARAMETERS p_startdate DATETIME, p_enddate DATETIME, p_teamid LONG; "
                        "SELECT * FROM fixtures WHERE teamid = p_teamid AND gmtdate >= p_startdate AND "
                        "gmtdate <= p_enddate ORDER BY gmtdate, id"},
                       {"countdown",
                        "PARAMETERS teamid LONG, FromDateGMT DATETIME; SELECT gmtdate, home, away, description1, "
                        "description2 FROM countdownfixtures WHERE teamid = [teamid] AND gmtdate >= [FromDateGMT] "
                        "ORDER BY gmtdate"},
                       {"countdownwithuser",
                        "PARAMETERS teamid LONG, FromDateGMT DATETIME; SELECT gmtdate, home, away, description1, "
                        "description2 FROM countdownfixtures WHERE teamid = [teamid] AND gmtdate >= [FromDateGMT] "
                        "ORDER BY gmtdate"}});
    }

    void writePictures() const {
        QDir().mkpath(QString::fromStdString(dir_.file("data3/numbers")));
        // The file names are built as d + name + .QOR, so n_1 becomes dn_1.QOR, the form in which
        // the clock reports its cells.
        const char* names[] = {"n_1", "n_2", "n_3", "n_4", "n_5", "n_6", "n_7", "n_8", "n_9", "n_0", "n_col", "n_empty"};
        int shade = 0;
        // The shades run from 0 to 220 in steps of 20, which gives twelve different greys within
        // the range of a byte. A failed save leaves only this function: the test is marked failed,
        // but the constructor goes on.
        for (const char* n : names) {
            QImage image(14, 19, QImage::Format_RGB32);
            image.fill(QColor(shade, shade, shade));
            shade += 20;
            // The extension says nothing: the loader goes by the content.
            ASSERT_TRUE(image.save(QString::fromStdString(dir_.file(std::string("data3/numbers/d") + n + ".QOR")), "PNG"));
        }
    }

    TempDir dir_;
};

}  // namespace qor::test::host
