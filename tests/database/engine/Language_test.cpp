// The query language through the engine: find criteria evaluated by SQLite
// with the registered functions, the language's answers where it differs from
// SQLite's own, statements and criteria that nest without end, and values
// quoted into statement text.
#include <gtest/gtest.h>

#include <clocale>

#include "automation/Date.h"
#include "automation/Error.h"
#include "database/engine/Engine.h"
#include "database/engine/Quoting.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"

namespace qor::database::engine {
namespace {

using automation::Date;
using automation::Variant;

// Sets LC_NUMERIC to a locale whose decimal mark is a comma for the scope, as a
// widget host does for a German user; install-deps generates de_DE.UTF-8.
class CommaLocale {
public:
    CommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
        // The last two are the names the Windows C runtime knows.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "de-DE"})
            if (std::setlocale(LC_NUMERIC, name)) return;
        ADD_FAILURE() << "the locale de_DE.UTF-8 is missing (scripts/install-deps generates it)";
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

private:
    std::string saved_;
};

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = createDatabase(dir_.file("l.qor"), databasePassword());
        db_->execute("CREATE TABLE t (gmtdate DATETIME, selected YESNO, orderid LONG, id TEXT(20), note TEXT(20), "
                     "[my field] LONG)");
        db_->execute("INSERT INTO t VALUES (#12/20/2026 15:00#, True, 5, 'Abc', Null, 2)");
    }
    void TearDown() override {
        if (db_->isOpen()) db_->close();
    }

    test::TempDir dir_;
    std::shared_ptr<Database> db_;
};

// Every criterion finds the one row or none, the same on a dynaset (whose
// finds SQLite answers over the file) and a snapshot (whose rows SQLite
// evaluates as they are held).
TEST_F(LanguageTest, CriteriaOnARow) {
    struct Case {
        const char* criterion;
        bool expected;
    };
    const Case cases[] = {
        {"gmtdate>=#12/20/2026#", true},
        {"gmtdate<#12/20/2026#", false},
        {"gmtdate>=#2026/12/21#", false},
        {"GMTDATE = #12/20/2026 15:00#", true},
        {"gmtdate = #20-Dec-2026 3:00 PM#", true},
        {"DateValue(gmtdate) = #Dec 20, 2026#", true},
        {"Year(gmtdate) = 2026 And Format(gmtdate, 'yyyy-mm-dd') = '2026-12-20'", true},
        {"selected=TRUE", true},
        {"selected=FALSE", false},
        {"selected", true},
        {"orderid=5", true},
        {"orderid<>5", false},
        {"orderid<=5 AND orderid>=5", true},
        {"orderid=4 OR orderid=5", true},
        {"NOT orderid=5", false},
        {"NOT (orderid=4 OR id='x')", true},
        {"id='abc'", true},  // text compares without regard to case
        {"id=\"ABC\"", true},
        {"id<'b'", true},
        {"id LIKE 'a*'", true},
        {"id LIKE 'a%'", false},  // % is an ordinary character
        {"id NOT LIKE '?b?'", false},
        {"id LIKE '[!x-z]#'", false},
        {"note IS NULL", true},
        {"note IS NOT NULL", false},
        {"IsNull(note)", true},
        {"note='x'", false},
        {"NOT note='x'", false},  // unknown stays unknown
        {"note='x' OR orderid=5", true},
        {"Nz(note, 'none') = 'NONE'", true},
        {"orderid BETWEEN 1 AND 5", true},
        {"orderid NOT BETWEEN 1 AND 5", false},
        {"orderid IN (1, 5, 9)", true},
        {"orderid NOT IN (1, 2)", true},
        {"orderid + 1 = 6", true},
        {"orderid * 2 - 1 = 9", true},
        {"-orderid = -5", true},
        {"orderid MOD 2 = 1", true},
        {"orderid \\ 2 = 2", true},
        {"[my field] = 2", true},
        {"id & 'd' = 'abcd'", true},
        {"id & note = 'Abc'", true},  // & takes Null as empty text
        {"id + note Is Null", true},  // + does not
        {"IIf(selected, 'yes', 'no') = 'yes'", true},
        {"Left(id, 2) = 'ab' And Len(id) = 3", true},
    };
    for (auto type : {RecordsetType::Dynaset, RecordsetType::Snapshot}) {
        auto rs = db_->openRecordset("SELECT * FROM t", type);
        for (const auto& c : cases) {
            rs->findFirst(c.criterion);
            EXPECT_EQ(!rs->noMatch(), c.expected) << c.criterion << (type == RecordsetType::Snapshot ? " (snapshot)" : "");
        }
    }
}

TEST_F(LanguageTest, ErrorsInCriteria) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"nosuch = 1", err::UnknownNameInCriteria},
        {"orderid = ", err::SyntaxError},
        {"", err::SyntaxError},
        {"orderid = 1 orderid", err::SyntaxError},
        {"(orderid = 1", err::SyntaxError},
        {"orderid IS 1", err::SyntaxError},
        {"orderid = #99/99/2026#", err::SyntaxError},
        {"orderid = ?", err::SyntaxError},
        {"Frobnicate(orderid) = 1", err::UndefinedFunction},
        {"CLng(id) = 1", 13},
    };
    for (auto type : {RecordsetType::Dynaset, RecordsetType::Snapshot}) {
        auto rs = db_->openRecordset("SELECT * FROM t", type);
        for (const auto& [text, number] : cases) {
            EXPECT_EQ(test::errorNumberOf([&] { rs->findFirst(text); }), number) << text;
        }
    }
}

// A pattern with many stars over texts it never matches: a backtracking
// matcher would take time exponential in the stars for each of the rows; the
// language's matcher is linear, so this finishes (and the benchmark measures it).
TEST_F(LanguageTest, ManyWildcardsOverManyRows) {
    db_->execute("CREATE TABLE w (id COUNTER, s TEXT)");
    const std::string text(120, 'x');
    for (int i = 0; i < 385; ++i) {
        db_->execute("INSERT INTO w (s) VALUES ('" + text + (i == 300 ? "7" : "") + "')");
    }
    for (auto type : {RecordsetType::Dynaset, RecordsetType::Snapshot}) {
        auto rs = db_->openRecordset("SELECT * FROM w ORDER BY id", type);
        rs->findFirst("s LIKE '*?*?*?*?*?*?*#'");
        ASSERT_FALSE(rs->noMatch());
        EXPECT_EQ(rs->field("id").toLong(), 301);
        rs->findNext("s LIKE '*?*?*?*?*?*?*#'");
        EXPECT_TRUE(rs->noMatch());
    }
    auto rs = db_->openRecordset("SELECT Count(*) AS n FROM w WHERE s LIKE '*?*?*?*?*?*?*#'");
    EXPECT_EQ(rs->field("n").toLong(), 1);
}

// Nesting without end is a syntax error of its own, not the end of the
// process's stack.
TEST_F(LanguageTest, DeepNestingIsASyntaxError) {
    const int depth = 5000;
    const std::string parens = std::string(depth, '(') + "orderid = 5" + std::string(depth, ')');
    std::string nots;
    for (int i = 0; i < depth; ++i) nots += "Not ";
    nots += "orderid = 5";
    for (const std::string& criterion : {parens, nots}) {
        for (auto type : {RecordsetType::Dynaset, RecordsetType::Snapshot}) {
            auto rs = db_->openRecordset("SELECT * FROM t", type);
            EXPECT_EQ(test::errorNumberOf([&] { rs->findFirst(criterion); }), err::SyntaxError);
        }
        EXPECT_EQ(test::errorNumberOf([&] { db_->openRecordset("SELECT * FROM t WHERE " + criterion); }), err::SyntaxError);
        EXPECT_EQ(test::errorNumberOf([&] { db_->createQueryDef("deep", "SELECT * FROM t WHERE " + criterion); }),
                  err::SyntaxError);
    }
}

// Written values take their column's type, as recordset edits do: what = True
// and a date range then find.
TEST_F(LanguageTest, WrittenValuesTakeTheColumnsType) {
    db_->execute("DELETE FROM t");
    db_->execute("INSERT INTO t (gmtdate, selected, orderid, id) VALUES ('2026-12-20', 1, '7', 'a')");
    db_->execute("INSERT INTO t (gmtdate, selected, orderid, id) VALUES (#12/21/2026#, 0, 8, 'b')");
    db_->execute("UPDATE t SET selected = 1, gmtdate = '12/22/2026' WHERE id = 'b'");
    auto rs = db_->openRecordset("SELECT id, gmtdate, selected, orderid FROM t "
                                 "WHERE selected = True AND gmtdate BETWEEN #12/20/2026# AND #12/22/2026# ORDER BY id");
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->field("gmtdate").toDate().serial(), Date::fromParts(2026, 12, 20).serial());
    EXPECT_EQ(rs->field("selected").toLong(), -1);
    EXPECT_EQ(rs->field("orderid").type(), automation::VarType::Long);
    EXPECT_EQ(rs->field("orderid").toLong(), 7);
    rs->moveNext();
    EXPECT_EQ(rs->field("gmtdate").toDate().serial(), Date::fromParts(2026, 12, 22).serial());
    for (const char* bad : {"INSERT INTO t (gmtdate) VALUES ('not a date')", "INSERT INTO t (orderid) VALUES ('seven')",
                            "UPDATE t SET selected = 'perhaps'"}) {
        EXPECT_EQ(test::errorNumberOf([&] { db_->execute(bad); }), err::TypeMismatchInCriteria) << bad;
    }
    auto count = db_->openRecordset("SELECT Count(*) AS n FROM t");
    EXPECT_EQ(count->field("n").toLong(), 2) << "a refused write changes nothing";
}

// Under a decimal-comma locale numbers and dates in statements still read and
// write with a point.
TEST_F(LanguageTest, NumbersAndDatesIgnoreTheProcessLocale) {
    CommaLocale comma;
    auto rs = db_->openRecordset("SELECT 2.5 AS n, #12/20/2026 14:30:00# AS d, orderid / 2 AS h FROM t");
    EXPECT_EQ(rs->field("n").toDouble(), 2.5);
    EXPECT_EQ(rs->field("d").toDouble(), Date::fromParts(2026, 12, 20, 14, 30, 0).serial());
    EXPECT_EQ(rs->field("h").toDouble(), 2.5);
    rs->findFirst("h = 2.5 And n * 2 = 5");
    EXPECT_FALSE(rs->noMatch());
}

TEST_F(LanguageTest, MalformedStatements) {
    for (const char* sql : {"SELECT 'open", "SELECT [open", "SELECT #13/45/2026#", "SELECT #12/20/2026",
                            "SELECT #2/30/2026#", "SELECT #12/20/2026 25:00#", "PARAMETERS a Long SELECT 1",
                            "SELECT * FROM t WHERE id = ?", "SELECT * FROM t WHERE id = :id",
                            "SELECT * FROM t WHERE id = @id"}) {
        const std::int32_t number = test::errorNumberOf([&] { db_->openRecordset(sql); });
        EXPECT_EQ(number, err::SyntaxError) << sql;
    }
}

// Text compares without regard to case but with regard to accents, an
// accented letter beside its plain one: the platform's collator (ICU's, or the
// Windows one) at the same strength, in SQL text and in finds alike.
TEST_F(LanguageTest, TextOrderOfTheUsersLanguage) {
    db_->execute("CREATE TABLE n (id COUNTER, s TEXT)");
    for (const char* s : {"Zeta", "\xC3\x89quipe", "alpha", "equipe b", "Alpha", "\xC3\xA9quipe"}) {
        db_->execute(std::string("INSERT INTO n (s) VALUES ('") + s + "')");
    }
    auto rs = db_->openRecordset("SELECT s FROM n ORDER BY s, id");
    std::vector<std::string> order;
    for (; !rs->eof(); rs->moveNext()) order.push_back(rs->field("s").toText());
    EXPECT_EQ(order, (std::vector<std::string>{"alpha", "Alpha", "\xC3\x89quipe", "\xC3\xA9quipe", "equipe b", "Zeta"}));
    auto same = db_->openRecordset("SELECT Count(*) AS k FROM n WHERE s = '\xC3\xA9QUIPE'");
    EXPECT_EQ(same->field("k").toLong(), 2) << "letter case is ignored, an accented capital included";
    auto plain = db_->openRecordset("SELECT Count(*) AS k FROM n WHERE s = 'equipe'");
    EXPECT_EQ(plain->field("k").toLong(), 0) << "an accent is not";
    auto upper = db_->openRecordset("SELECT UCase(s) AS u, LCase(s) AS l FROM n WHERE id = 2");
    EXPECT_EQ(upper->field("u").toText(), "\xC3\x89QUIPE");
    EXPECT_EQ(upper->field("l").toText(), "\xC3\xA9quipe");
    for (auto type : {RecordsetType::Dynaset, RecordsetType::Snapshot}) {
        auto all = db_->openRecordset("SELECT * FROM n ORDER BY id", type);
        all->findFirst("s = '\xC3\x89QUIPE'");
        ASSERT_FALSE(all->noMatch());
        EXPECT_EQ(all->field("id").toLong(), 2);
        all->findNext("s = '\xC3\x89QUIPE'");
        EXPECT_EQ(all->field("id").toLong(), 6);
    }
}

TEST(Quoting, TextsAndNamesReadBackAsWritten) {
    test::TempDir dir;
    auto db = createDatabase(dir.file("q.qor"), databasePassword());
    const std::string name = "odd \"name\" it's";
    db->execute("CREATE TABLE [" + name + "] (v TEXT)");
    for (const std::string text : {"it's", "''", "a'); DROP TABLE x; --", "\"double\"", "", "\xC2\xB6 7 \xC2\xB6"}) {
        db->execute("DELETE FROM [" + name + "]");
        db->execute("INSERT INTO [" + name + "] (v) VALUES (" + quoteText(text) + ")");
        auto rs = db->openRecordset("SELECT v FROM [" + name + "] WHERE v = " + quoteText(text));
        ASSERT_EQ(rs->recordCount(), 1) << text;
        EXPECT_EQ(rs->field("v").toText(), text);
    }
    EXPECT_EQ(quoteText("it's"), "'it''s'");
    EXPECT_EQ(quoteIdentifier("a\"b"), "\"a\"\"b\"");
    db->close();
}

}  // namespace
}  // namespace qor::database::engine
