/*
 * Copies the tables and stored queries of a parsed Jet file into one of our databases and reports
 * what was carried and what was left out. Table names are checked first, then each table is
 * created and filled, and queries follow once the tables they may read exist. A name clash or an
 * engine error among the tables throws, while a query that cannot be carried is recorded and the
 * run goes on.
 */
#include "interchange/JetMigration.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include "automation/Ascii.h"
#include "automation/Error.h"
#include "database/QORDatabase.h"
#include "interchange/JetQuery.h"
#include "interchange/FileTransaction.h"

namespace qor::interchange {

namespace engine = database::engine;

namespace {

// Names as the engine compares them.
bool sameName(const std::string& a, const std::string& b) { return automation::ascii::equalsNoCase(a, b); }

}  // namespace

MigrationReport migrateJet(const JetDatabase& source, engine::Database& target) {
    MigrationReport report;
    const auto existing = target.tableNames();
    // All names are checked before the first CREATE TABLE, so a clash in the last table stops the
    // run before anything is written.
    for (const auto& t : source.tables) {
        for (const auto& e : existing) {
            if (sameName(e, t.name)) throw std::runtime_error("the target already has a table " + t.name);
        }
        if (t.name.find(']') != std::string::npos) throw std::runtime_error("the table name " + t.name + " holds a ']'");
    }
    for (const auto& t : source.tables) {
        std::string create;
        std::vector<std::size_t> carried;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const auto& c = t.columns[i];
            if (c.declaredType.empty() || c.name.find(']') != std::string::npos) {
                report.columnsLeftOut.emplace_back(t.name + "." + c.name,
                                                   c.declaredType.empty() ? c.reason : "its name holds a ']'");
                continue;
            }
            create += (create.empty() ? "" : ", ") + ("[" + c.name + "] ") + c.declaredType;
            carried.push_back(i);
        }
        // A CREATE TABLE needs at least one column. Such a table gets an entry of its own besides
        // those of its columns, and does not appear in report.tables.
        if (carried.empty()) {
            report.columnsLeftOut.emplace_back(t.name, "no column of the table can be carried");
            continue;
        }
        target.execute("CREATE TABLE [" + t.name + "] (" + create + ")");
        auto rs = target.openRecordset("SELECT * FROM [" + t.name + "]");
        for (const auto& row : t.rows) {
            rs->addNew();
            // The indices are those of the source's columns, which the rows share, so a left-out
            // column does not shift the values after it.
            for (auto i : carried) {
                if (!row[i].isNull()) rs->setField(t.columns[i].name, row[i]);
            }
            rs->update();
        }
        rs->close();
        report.tables.push_back({t.name, t.rows.size()});
    }
    for (const auto& q : source.queries) {
        const QueryText text = jetQuerySql(q);
        if (!text.sql) {
            report.queriesLeftOut.emplace_back(q.name, text.reason);
            continue;
        }
        // A savepoint per query: one the engine refuses leaves no trace.
        target.execute("SAVEPOINT query");
        try {
            target.createQueryDef(q.name, *text.sql);
            target.execute("RELEASE query");
            report.queries.push_back(q.name);
        } catch (const automation::Error& e) {
            // ROLLBACK TO undoes the work but keeps the savepoint open, so it must still be
            // released before the next query opens its own.
            target.execute("ROLLBACK TO query");
            target.execute("RELEASE query");
            report.queriesLeftOut.emplace_back(q.name, e.description() + " (" + *text.sql + ")");
        }
    }
    return report;
}

MigrationReport migrateJetFile(const std::string& mdbPath, const std::string& qorPath) {
    // The source is read in full before the target is opened, so an unreadable Jet file fails
    // without touching the target.
    const JetDatabase source = readJetFile(mdbPath);
    MigrationReport report;
    inFileTransaction(qorPath, [&](engine::Database& db) { report = migrateJet(source, db); });
    return report;
}

}  // namespace qor::interchange
