// Migration of Jet files, on the one a Debian package ships (mrtg-contrib's
// Monitor.mdb, Jet 4), on copies of it cut short, and the query texts on the
// rows a Jet file keeps for its stored queries.
#include <gtest/gtest.h>

#include "InterchangeSupport.h"
#include "database/QORDatabase.h"
#include "interchange/JetFile.h"
#include "interchange/JetMigration.h"
#include "interchange/JetQuery.h"
#include "interchange/Source.h"

namespace qor::test::interchange {
namespace {

namespace ix = qor::interchange;
// Checks how a Jet 4 file is read and carried over to the engine's format. A real file goes
// through the tool and is compared value by value; copies of it, cut short or with chosen bytes
// changed, go to readJetBytes, which must either read them as the whole file or throw a
// SourceError. jetQuerySql is tested on hand-made rows for the text it builds or the reason it
// gives, and migrateJet on a hand-made database for what it stores and what it reports as left
// out.
const std::string kMonitor = "/usr/share/doc/mrtg-contrib/examples/contrib/monitor/Monitor.mdb";

TEST(JetMigration, MonitorTablesValuesDatesAndYesNoArrive) {
    ASSERT_TRUE(QFile::exists(QString::fromStdString(kMonitor))) << "scripts/install-deps installs it";
    TempDir dir;
    const auto o = runDbTool({"import-mdb", QString::fromStdString(kMonitor), QString::fromStdString(dir.file("m.qor"))}, dir);
    ASSERT_EQ(o.exitCode, 0) << o.errors;
    EXPECT_EQ(o.standardOutput, "table Monitor_Authenticate: 1 records\n1 tables, 0 queries carried, 0 queries not carried\n");
    EXPECT_TRUE(o.errors.empty()) << o.errors;
    auto db = database::engine::openDatabase(dir.file("m.qor"), {false, true, database::connectString()});
    auto rs = db->openRecordset("SELECT * FROM Monitor_Authenticate");
    ASSERT_EQ(rs->recordCount(), 1);
    // The type is checked as well as the value, since a number carried over as text could still
    // convert to 1.
    EXPECT_EQ(rs->field("ID").type(), automation::VarType::Long);
    EXPECT_EQ(rs->field("ID").toLong(), 1);
    EXPECT_EQ(rs->field("EMail_Address").toText(), "nobody@sunnyline.co.za");
    EXPECT_EQ(rs->field("Graph_Day").type(), automation::VarType::Boolean);
    // One yes and one no, so a reader that gave the same answer for every such column would fail.
    EXPECT_TRUE(rs->field("Graph_Day").toBoolean());
    EXPECT_FALSE(rs->field("Graph_EMail").toBoolean());
    EXPECT_EQ(rs->field("LastVisit").toDate(), automation::Date::fromParts(2000, 6, 17, 20, 36, 24));
    EXPECT_EQ(rs->field("LineSpeed").toDouble(), 33600.0);
    EXPECT_EQ(rs->field("Comment").toText(), "Example Circuit Added For Monitor Example To Potential New Clients");
}

TEST(JetMigration, AFileCutShortIsRefusedAndTheTargetStaysAsItWas) {
    TempDir dir;
    const QByteArray whole = fileBytes(kMonitor);
    // The file is 27 pages of 4096 bytes. The sizes below are chosen against this, so another file
    // in its place stops the test here.
    ASSERT_EQ(whole.size(), 27 * 4096);
    const std::string target = dir.file("keep.qor");
    writeText(dir.file("seed.csv"), "Date,Time,HomeTeam,AwayTeam\n2026-12-20,15:00,A,B\n");
    ASSERT_EQ(runDbTool({"import", QString::fromStdString(target), QString::fromStdString(dir.file("seed.csv")), "--zone", "UTC"}, dir).exitCode, 0);
    const QByteArray before = fileBytes(target);
    // 100 bytes end inside the first page, and 50000 end 848 bytes into the thirteenth, after 12
    // whole pages (49152). The last three end exactly between pages, where each page present is
    // complete and only later ones are missing.
    for (const qsizetype size : {qsizetype{100}, qsizetype{50000}, qsizetype{14 * 4096}, qsizetype{20 * 4096}, qsizetype{26 * 4096}}) {
        SCOPED_TRACE(size);
        const std::string cut = dir.file("cut.mdb");
        writeText(cut, whole.left(size).toStdString());
        const auto o = runDbTool({"import-mdb", QString::fromStdString(cut), QString::fromStdString(target)}, dir);
        EXPECT_EQ(o.exitCode, 1);
        // The message must begin with the path of the cut file, so the user sees which one was
        // refused.
        EXPECT_EQ(o.errors.rfind("qor-db: " + cut + ": ", 0), 0u) << o.errors;
        EXPECT_EQ(std::count(o.errors.begin(), o.errors.end(), '\n'), 1) << o.errors;
        EXPECT_TRUE(o.standardOutput.empty()) << o.standardOutput.substr(0, 200);
        // Compared byte for byte: a migration that fails part of the way must leave no trace in an
        // existing target.
        EXPECT_EQ(fileBytes(target), before);
        try {
            // The same bytes go straight to the library, in this process. The error must carry the
            // name passed in, as there is no path to take it from.
            ix::readJetBytes(whole.left(size).toStdString(), "cut.mdb");
            ADD_FAILURE() << "read";
        } catch (const ix::SourceError& e) {
            EXPECT_EQ(e.file(), "cut.mdb");
        }
    }
}

// Each object's properties are a blob of chunks; libmdb's own reader of them
// loops without end on a chunk of length 0. The reader leaves them unread, so
// a file whose every blob is damaged so reads as the whole one does.
TEST(JetFile, DamagedObjectPropertiesDoNotStopTheReader) {
    std::string bytes = fileBytes(kMonitor).toStdString();
    int damaged = 0;
    for (const char* magic : {"KKD", "MR2"}) {
        // The length of 4 takes in the literal's closing zero byte, so the search is for three
        // letters and a zero. It goes on after the four bytes just found.
        for (auto at = bytes.find(std::string(magic, 4)); at != std::string::npos; at = bytes.find(std::string(magic, 4), at + 4)) {
            // The four bytes after the mark are the first chunk's length. Putting four in place of
            // four keeps every later offset in the file valid.
            bytes.replace(at + 4, 4, std::string(4, '\0'));
            ++damaged;
        }
    }
    // Without this the test would compare two equal files if the marks were not found.
    ASSERT_GT(damaged, 0);
    const ix::JetDatabase whole = ix::readJetBytes(fileBytes(kMonitor).toStdString(), "whole.mdb");
    const ix::JetDatabase read = ix::readJetBytes(bytes, "damaged.mdb");
    ASSERT_EQ(read.tables.size(), whole.tables.size());
    for (std::size_t t = 0; t < whole.tables.size(); ++t) {
        EXPECT_EQ(read.tables[t].name, whole.tables[t].name);
        ASSERT_EQ(read.tables[t].rows.size(), whole.tables[t].rows.size());
        for (std::size_t r = 0; r < whole.tables[t].rows.size(); ++r) {
            for (std::size_t c = 0; c < whole.tables[t].rows[r].size(); ++c) {
                EXPECT_EQ(read.tables[t].rows[r][c].toText(), whole.tables[t].rows[r][c].toText());
            }
        }
    }
}

// A table's usage map lists its data pages; libmdb 1.0 follows it without
// checking it, and on a map naming a page past the file's end it ended the
// process or read past the map. A damaged map is the table's error instead.
TEST(JetFile, ADamagedListOfATablesPagesIsRefusedWithTheTablesName) {
    const std::string whole = fileBytes(kMonitor).toStdString();
    constexpr std::size_t kPage = 4096, kUsageMapAt = 55;  // Jet 4: the map's page and row in a table's definition
    // Reads four bytes with the lowest first. Each goes through unsigned char, because a plain
    // char of 0x80 or more may be negative and would fill the higher bits with ones.
    auto at32 = [](const std::string& b, std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8 |
                                          static_cast<unsigned char>(b[i + 2]) << 16 | static_cast<unsigned char>(b[i + 3]) << 24);
    };
    // Where each user table's map begins: the definitions are the pages of
    // type 2 after the object table's own (page 2).
    std::vector<std::size_t> maps;
    for (std::size_t p = 3; p < whole.size() / kPage; ++p) {
        if (whole[p * kPage] != 2) continue;
        const std::uint32_t where = at32(whole, p * kPage + kUsageMapAt);
        // The low byte is the row and the other three are the page: 0x0205 means page 2, row 5.
        const std::size_t page = where >> 8, row = where & 0xFF;
        // A page's row offsets begin at byte 14, two bytes each with the low one first. The mask
        // drops the three flag bits at the top: bytes F0 and 8F give 0x0FF0, or 4080, within the
        // page.
        const std::size_t offset = static_cast<unsigned char>(whole[page * kPage + 14 + 2 * row]) |
                                   (static_cast<unsigned char>(whole[page * kPage + 15 + 2 * row]) & 0x1F) << 8;
        maps.push_back(page * kPage + offset);
    }
    ASSERT_FALSE(maps.empty());
    const struct {
        const char* what;
        // The lengths are given in the cases because a zero byte would otherwise end the text. The
        // first head names page 0x00FF0000, low byte first, far beyond the file's 27 pages.
        std::string head;  // the map's kind, then the first page it names
    } cases[] = {
        {"a list of pages past the end", std::string("\x01\x00\x00\xff\x00", 5)},
        {"a kind of map there is not", std::string("\x07", 1)},
    };
    for (const auto& c : cases) {
        std::string bytes = whole;
        // Every map found is damaged, so the outcome does not depend on which table is read first.
        // The replacement has the same length, which leaves the rest of the file in place.
        for (const std::size_t map : maps) bytes.replace(map, c.head.size(), c.head);
        try {
            ix::readJetBytes(bytes, "damaged.mdb");
            ADD_FAILURE() << c.what << ": read";
        } catch (const ix::SourceError& e) {
            EXPECT_EQ(e.file(), "damaged.mdb");
            EXPECT_NE(e.problem().find("its list of pages does not read"), std::string::npos) << c.what << ": " << e.problem();
        }
    }
}

// A record's offset on its page carries flags; libmdb hands it on with them,
// so that a record marked as moved was read thousands of bytes past its page.
TEST(JetFile, ARecordMarkedAsMovedIsRefusedNotReadPastItsPage) {
    std::string bytes = fileBytes(kMonitor).toStdString();
    constexpr std::size_t kPage = 4096;
    // The last record of the object table's first page of records (pages of
    // type 1 whose owner, at byte 4, is the table's definition on page 2).
    std::size_t page = 0;
    // Zero stands for "not found yet", which works because the search starts at page 3. The loop
    // stops at the first page that fits.
    for (std::size_t p = 3; p < bytes.size() / kPage && !page; ++p) {
        if (bytes[p * kPage] == 1 && bytes[p * kPage + 4] == 2 && bytes[p * kPage + 5] == 0) page = p;
    }
    ASSERT_NE(page, 0u);
    const std::size_t records = static_cast<unsigned char>(bytes[page * kPage + 12]);
    // The count is read from its low byte alone. More than one record is required, so that the
    // damaged one has another before it.
    ASSERT_GT(records, 1u);
    // Sets the top flag in the high byte of the last record's offset. With three records that is
    // byte 14 + 4 + 1 = 19 of the page.
    bytes[page * kPage + 14 + 2 * (records - 1) + 1] |= '\x80';
    try {
        ix::readJetBytes(bytes, "moved.mdb");
        ADD_FAILURE() << "read";
    } catch (const ix::SourceError& e) {
        // Records are counted from 1 in the message, so the last one's number equals the count.
        EXPECT_EQ(e.problem(), "table MSysObjects, record " + std::to_string(records) + ": the record lies outside its page (moved or damaged)");
    }
}

TEST(JetQuery, StoredQueryRowsBecomeTheirText) {
    using Row = ix::JetQueryRow;
    auto row = [](int attribute, std::optional<std::string> name1, std::optional<std::string> name2,
                  std::optional<std::string> expression, std::optional<std::int32_t> flag) {
        return Row{attribute, std::move(name1), std::move(name2), std::move(expression), flag, ""};
    };
    // The attribute decides which part of the query a row feeds, as the expected texts show: 2
    // parameters, 5 tables, 6 columns, 7 joins, 8 the condition, 9 grouping and 11 order.
    // Attribute 0 gives the kind in its flag, and only kind 1 becomes text here. Attribute 3 holds
    // options: flag 1 gives the star, 2 DISTINCT, and 0x11 with the name 5 gives TOP 5 and the
    // star.
    const struct {
        const char* name;
        std::vector<Row> rows;
        // Either the text is set and the reason empty, or there is no text and the reason says
        // why.
        std::optional<std::string> sql;
        const char* reason;
    } cases[] = {
        {"simple", {row(0, {}, {}, {}, 1), row(5, "fixtures", {}, {}, {}), row(6, {}, {}, "gmtdate", {}), row(6, {}, {}, "home & ' v ' & away", {}), row(8, {}, {}, "homeid = 1", {}), row(11, {}, {}, "gmtdate", {})},
         "SELECT gmtdate, home & ' v ' & away FROM [fixtures] WHERE homeid = 1 ORDER BY gmtdate", ""},
        {"parameters", {row(0, {}, {}, {}, 1), row(2, "p_teamid", {}, {}, 4), row(2, "p_from", {}, {}, 8), row(3, {}, {}, {}, 1), row(5, "fixtures", {}, {}, {}), row(8, {}, {}, "homeid = p_teamid AND gmtdate >= p_from", {}), row(11, "D", {}, "gmtdate", {})},
         "PARAMETERS [p_teamid] LONG, [p_from] DATETIME; SELECT * FROM [fixtures] WHERE homeid = p_teamid AND gmtdate >= p_from ORDER BY gmtdate DESC", ""},
        {"join", {row(0, {}, {}, {}, 1), row(3, {}, {}, {}, 2), row(5, "fixtures", "f", {}, {}), row(5, "teams", "t", {}, {}), row(6, std::string("team"), {}, "t.name", {}), row(7, "f", "t", "f.homeid = t.id", 2), row(9, {}, {}, "t.name", {})},
         "SELECT DISTINCT t.name AS [team] FROM [fixtures] AS [f] LEFT JOIN [teams] AS [t] ON f.homeid = t.id GROUP BY t.name", ""},
        {"top", {row(0, {}, {}, {}, 1), row(3, "5", {}, {}, 0x11), row(5, "fixtures", {}, {}, {})}, "SELECT TOP 5 * FROM [fixtures]", ""},
        {"update", {row(0, {}, {}, {}, 4), row(5, "fixtures", {}, {}, {})}, std::nullopt, "an update query, which the engine's stored queries do not hold"},
        {"crosstab", {row(0, {}, {}, {}, 6)}, std::nullopt, "a crosstab query, which the engine's stored queries do not hold"},
        {"linked", {row(0, {}, {}, {}, 1), row(1, "ODBC;DSN=x", {}, {}, {}), row(5, "t", {}, {}, {}), row(3, {}, {}, {}, 1)}, std::nullopt, "it reads from another database"},
        {"untyped", {row(0, {}, {}, {}, 1), row(2, "p", {}, {}, 11), row(5, "t", {}, {}, {}), row(3, {}, {}, {}, 1)}, std::nullopt, "the parameter p has a type the engine does not know"},
        {"empty", {}, std::nullopt, "its kind is not recorded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = ix::jetQuerySql({c.name, c.rows});
        EXPECT_EQ(text.sql, c.sql);
        EXPECT_EQ(text.reason, c.reason);
    }
}

TEST(JetMigration, QueriesTheEngineRefusesAreListedWithTheirReason) {
    TempDir dir;
    ix::JetDatabase jet;
    jet.jetVersion = 4;
    // The third column has no engine type and carries its reason instead, so it must be left out
    // while its table still arrives. The second row is null throughout, to show that such a record
    // is kept.
    jet.tables.push_back({"fixtures", {{"gmtdate", 8, "DATETIME", ""}, {"home", 10, "TEXT", ""}, {"photo", 11, "", "OLE objects have no type in the engine"}},
                          {{automation::Variant(automation::Date::fromParts(2026, 12, 20, 15, 0)), automation::Variant(std::string("Arsenal")), automation::Variant::null()},
                           {automation::Variant::null(), automation::Variant::null(), automation::Variant::null()}}});
    // Builds a query for all columns of fixtures with the given condition, so "good" and "bad"
    // differ only in that condition.
    auto q = [](const char* name, const char* where) {
        return ix::JetQuery{name, {{0, {}, {}, {}, 1, ""}, {3, {}, {}, {}, 1, ""}, {5, std::string("fixtures"), {}, {}, {}, ""}, {8, {}, {}, std::string(where), {}, ""}}};
    };
    // The three take different ways: the first is stored, the second becomes text whose doubled
    // equals sign the engine refuses, and the third is a delete query that never becomes text.
    jet.queries = {q("good", "home = 'Arsenal'"), q("bad", "home = = 'Arsenal'"), {"action", {{0, {}, {}, {}, 5, ""}}}};
    auto db = database::engine::createDatabase(dir.file("t.qor"), database::databasePassword());
    const auto report = ix::migrateJet(jet, *db);
    ASSERT_EQ(report.tables.size(), 1u);
    EXPECT_EQ(report.tables[0].rows, 2u);
    ASSERT_EQ(report.columnsLeftOut.size(), 1u);
    EXPECT_EQ(report.columnsLeftOut[0].first, "fixtures.photo");
    EXPECT_EQ(report.queries, std::vector<std::string>{"good"});
    ASSERT_EQ(report.queriesLeftOut.size(), 2u);
    // The refused queries are reported in the order they had in the file. For this one only the
    // name is checked, as the reason is the engine's own wording.
    EXPECT_EQ(report.queriesLeftOut[0].first, "bad");
    EXPECT_EQ(report.queriesLeftOut[1].second, "a delete query, which the engine's stored queries do not hold");
    auto rs = db->queryDef("good")->openRecordset();
    // Running the stored query shows that it works and was not merely saved. The null home does
    // not equal 'Arsenal', so one of the two rows is found.
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->field("gmtdate").toDate(), automation::Date::fromParts(2026, 12, 20, 15, 0));
    // A refused query must not remain in the database under its name.
    EXPECT_EQ(db->queryDefNames(), std::vector<std::string>{"good"});
    // The missing value has to arrive as null; an empty text would not be found by this condition.
    EXPECT_TRUE(db->openRecordset("SELECT * FROM fixtures WHERE home IS NULL")->recordCount() == 1);
}

}  // namespace
}  // namespace qor::test::interchange
