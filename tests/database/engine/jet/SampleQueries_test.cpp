// The stored queries of the sample application folder, which the controls
// open, give through the translator the rows the engine gives them today.
#include <gtest/gtest.h>

#include "JetConnection.h"
#include "Sample.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"
#include "support/TempDir.h"

namespace qor::test::jet {
namespace {

// Writes an engine value the way JetConnection::text() writes a SQLite column: Booleans as -1 or
// 0, dates as their serial number, Empty and Null alike as "Null". The two must stay in step, or
// equal rows would compare as different.
std::string textOf(const automation::Variant& v) {
    using automation::VarType;
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null: return "Null";
    case VarType::Boolean: return v.toBoolean() ? "-1" : "0";
    case VarType::Integer:
    case VarType::Long: return std::to_string(v.toLong());
    case VarType::Double: return automation::formatNumber(v.toDouble());
    case VarType::Date: return automation::formatNumber(v.toDate().serial());
    case VarType::String: return v.asString();
    }
    return "?";
}

TEST(SampleQueries, GiveTheRowsTheEngineGives) {
    TempDir dir;
    dbtool::sample::writeSampleFolder(dir.path(), QDate(2026, 12, 20));
    const std::string path = dir.file("fixtures.qor");

    database::engine::OpenOptions options;
    options.connect = database::connectString();
    auto engine = database::engine::openDatabase(path, options);

    // The same file on a connection of its own, keyed with the password.
    const std::string password = database::databasePassword();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // The key has to be set before the first read of the file, so this comes ahead of the schema
    // and of any prepared statement.
    sqlite3_key(db, password.data(), static_cast<int>(password.size()));
    jet::registerFunctions(db, context());
    jet::ConnectionSchema schema(db);

    // Both paths take their values from this map through at(), which throws for a name not listed
    // and, unlike JetConnection, respects case. A sample query with a new parameter needs an entry
    // here.
    const std::map<std::string, automation::Variant> parameters = {
        {"p_startdate", automation::Variant(automation::Date::fromParts(2026, 12, 1))},
        {"p_enddate", automation::Variant(automation::Date::fromParts(2027, 1, 1))},
        {"p_teamid", automation::Variant(std::int32_t(1))},
        {"teamid", automation::Variant(std::int32_t(1))},
        {"FromDateGMT", automation::Variant(automation::Date::fromParts(2026, 12, 20))},
    };

    const auto names = engine->queryDefNames();
    // Keeps the loop from passing merely because few or no queries were found.
    ASSERT_GE(names.size(), 9u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto query = engine->queryDef(name);
        // Values are set before the recordset is opened, as the query runs with them.
        for (const auto& p : query->parameters()) query->setParameter(p.name, parameters.at(p.name));
        auto rs = query->openRecordset();
        std::vector<std::string> expected;
        for (; !rs->eof(); rs->moveNext()) {
            std::string row;
            for (int c = 0; c < rs->fieldCount(); ++c) row += (c ? "|" : "") + textOf(rs->fieldAt(c));
            expected.push_back(row);
        }
        // Two empty results would be equal and prove nothing, so each query must return at least
        // one row for these parameters.
        ASSERT_FALSE(expected.empty());

        // Translates the stored text of the same query and runs it directly on the second
        // connection.
        const jet::Translation t = jet::translate(query->sql(), schema);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, t.sql.c_str(), -1, &st, nullptr), SQLITE_OK) << t.sql << ": " << sqlite3_errmsg(db);
        for (std::size_t i = 0; i < t.parameters.size(); ++i) {
            const auto& v = parameters.at(t.parameters[i].name);
            // Dates go in as serial numbers; the rest of the map is whole numbers, so an entry of
            // another type would need its own branch.
            if (v.type() == automation::VarType::Date) sqlite3_bind_double(st, static_cast<int>(i) + 1, v.toDate().serial());
            else sqlite3_bind_int(st, static_cast<int>(i) + 1, v.toLong());
        }
        std::vector<std::string> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) row += (c ? "|" : "") + JetConnection::text(st, c);
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        // Compares the vectors element by element, so the order of the rows counts as well as
        // their content.
        EXPECT_EQ(rows, expected);
    }
    sqlite3_close_v2(db);
}

}  // namespace
}  // namespace qor::test::jet
