/*
 * Builds a data.qor from rows given by a test and opens a session on it, so that a test works on a
 * real database file in its own folder. The rows are turned into SQL statements first, then the
 * file is written and db is started on the folder. Message boxes, shell calls and registry values
 * go through one World, which a test can inspect afterwards.
 */
#pragma once
// An application folder with a small "data.qor" and the test world in force.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QORDatabase.h"
#include "database/engine/Quoting.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"
#include "support/World.h"

namespace qor::test {

inline std::string sqlText(const std::string& s) { return database::engine::quoteText(s); }

struct Row {
    std::string id;
    const char* field;  // nullptr: Null
};

class LookupFixture : public ::testing::Test {
protected:
    // Writes data.qor with the given rows of `data` and `strings`, and starts db on it.
    void writeData(const std::vector<Row>& data, const std::vector<Row>& strings) {
        std::vector<std::string> statements = {"CREATE TABLE data (id TEXT, field TEXT)",
                                               "CREATE TABLE strings (id TEXT, field TEXT)"};
        // A null field becomes the SQL word NULL, while an empty string becomes a quoted empty
        // text, so a test can tell the two apart.
        auto add = [&](const char* table, const Row& r) {
            statements.push_back(std::string("INSERT INTO ") + table + " (id, field) VALUES (" + sqlText(r.id) + ", " +
                                 (r.field ? sqlText(r.field) : std::string("NULL")) + ")");
        };
        for (const auto& r : data) add("data", r);
        for (const auto& r : strings) add("strings", r);
        writeDatabase(app.file("data.qor"), statements);
        // A failed assertion leaves only this function; the calling test still runs on.
        ASSERT_EQ(db.start(app.path()), "");
    }

    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& r : boxes.requests()) out.push_back(r.title.value_or("<none>"));
        return out;
    }

    World world;
    // These references point into world, so world has to stay declared before them.
    platform::fake::RecordingMessageBoxes& boxes = world.boxes;
    platform::fake::RecordingShell& shell = world.shell;
    platform::fake::MemoryRegistry& registry = world.registry();
    TempDir app;
    database::QORDatabase db;
};

}  // namespace qor::test
