// qor-db sql and the host's db.sql run statements through the same engine and
// the same language: on one file they must give the same rows, the language's
// own answers included (wildcards, text without regard to case, & and + on
// texts and Null, TOP, Format and the date functions).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

#include "HostProcess.h"

#ifdef QOR_DB_EXE

namespace qor::test::host {
namespace {

// A row as one text, its dates in one form: the host writes 2026-12-15T14:30:00,
// qor-db 2026-12-15 14:30:00.
std::string normalized(const QJsonObject& row) {
    static const QRegularExpression dateTime(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d)[T ](\\d\\d:\\d\\d:\\d\\d)$"));
    QJsonObject out;
    for (auto it = row.begin(); it != row.end(); ++it) {
        QJsonValue v = it.value();
        if (v.isString()) v = QString(v.toString()).replace(dateTime, QStringLiteral("\\1 \\2"));
        if (v.isBool()) v = v.toBool() ? -1 : 0;
        out.insert(it.key(), v);
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString();
}

std::vector<std::string> dbToolRows(const HostApp& app, const std::string& sql) {
    QProcess p;
    p.setProcessEnvironment(app.environment());
    p.start(QStringLiteral(QOR_DB_EXE), {"sql", QString::fromStdString(app.file("fixtures.qor")), QString::fromStdString(sql),
                                         "--json"});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << sql << ": " << p.readAllStandardError().toStdString();
    std::vector<std::string> rows;
    for (const auto& line : parseLines(p.readAllStandardOutput())) rows.push_back(normalized(line.json));
    return rows;
}

TEST(ToolsAgree, TheSameStatementsGiveTheSameRows) {
    HostApp app;
    const std::vector<std::string> statements = {
        "SELECT id, info2a FROM fixtures WHERE info2a LIKE 'f1*' ORDER BY id",
        "SELECT id FROM fixtures WHERE info2a NOT LIKE 'F1*' AND info2b = 'K\xC3\xB6LN' AND info2a LIKE 'F?' ORDER BY id DESC",
        "SELECT Count(*) AS n FROM fixtures WHERE info2a LIKE 'F%'",
        "SELECT TOP 3 id, Format(gmtdate, 'yyyy-mm-dd') AS d, info1l & Null AS t, info2a + ' v ' + info2b AS m, "
        "info2a + Null AS gone FROM fixtures ORDER BY gmtdate DESC",
        "SELECT id, DateAdd('d', 1, gmtdate) AS next, Year(gmtdate) AS y, id \\ 3 AS third FROM fixtures "
        "WHERE id IN (2, 3) ORDER BY id",
        "SELECT DISTINCTROW description1, selected, IIf(selected, 'on', 'off') AS shown FROM fixtureselector "
        "ORDER BY description1 DESC",
        "SELECT UCase(Left(info2a, 1)) & Mid(info2a, 2) AS name, Len(info2b) AS n FROM fixtures WHERE id = #12/20/2026# - #12/15/2026#",
    };
    std::string script = "db.start fixtures.qor\n";
    for (const auto& s : statements) script += "db.sql " + s + "\n";
    const HostRun r = app.run(script);
    // The host's rows of each statement, up to its count.
    std::vector<std::vector<std::string>> hostRows(1);
    std::size_t at = 0;
    for (const Line& line : r.lines) {
        if (line.kind() == "row") hostRows.back().push_back(normalized(line.inner()));
        if (line.kind() == "result:db.sql") {
            EXPECT_FALSE(line.value().isNull()) << statements[at] << ": " << r.errors;
            hostRows.emplace_back();
            ++at;
        }
        EXPECT_NE(line.kind(), "messageBox") << line.raw;
    }
    ASSERT_EQ(at, statements.size()) << r.errors;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const auto rows = dbToolRows(app, statements[i]);
        EXPECT_FALSE(rows.empty()) << statements[i];
        EXPECT_EQ(hostRows[i], rows) << statements[i];
    }
    EXPECT_EQ(hostRows[0].size(), 11u) << "F1 and F10 to F19, without regard to case";
    EXPECT_EQ(hostRows[2], (std::vector<std::string>{"{\"n\":0}"})) << "% is an ordinary character";
}

}  // namespace
}  // namespace qor::test::host

#endif
