// The query language of the data files: translation to SQLite, date literals,
// parameters, and find criteria evaluated in memory.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <map>

#include "automation/Date.h"
#include "automation/Error.h"
#include "database/engine/Criteria.h"
#include "database/engine/Dialect.h"
#include "database/engine/Engine.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"

namespace qor::database::engine {
namespace {

using automation::Date;

// Spells a serial as the translation is expected to: std::to_chars gives the shortest digits that
// read back as the same double and uses a point in any locale. 2026-12-20 becomes "(46376)". The
// shortest form of a double fits well within 40 characters.
std::string serialText(double serial) {
    char buf[40];
    return '(' + std::string(buf, std::to_chars(buf, buf + sizeof buf, serial).ptr) + ')';
}

// Sets LC_NUMERIC to a locale whose decimal mark is a comma for the scope, as a
// widget host does for a German user; install-deps generates de_DE.UTF-8.
class CommaLocale {
public:
    // A null locale only asks for the current name. The answer is copied into a string because a
    // later setlocale call may overwrite the buffer it points to.
    CommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
        // The last two are the names the Windows C runtime knows.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "de-DE"})
            if (std::setlocale(LC_NUMERIC, name)) return;
        ADD_FAILURE() << "the locale de_DE.UTF-8 is missing (scripts/install-deps generates it)";
    }
    // Runs on leaving the scope, also when the translation throws, so that later tests do not
    // inherit the comma.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

private:
    std::string saved_;
};

// Under a decimal-comma locale the translation once wrote "(46376,604…)" into
// the SQL, and read "2.5" as 2.
TEST(DialectTest, NumbersAndDatesIgnoreTheProcessLocale) {
    const std::string expected =
        "SELECT 2.5, x=" + serialText(Date::fromParts(2026, 12, 20, 14, 30, 0).serial());
    std::string sql;
    {
        // Only the translation runs under the comma; the comparison comes after the old locale is
        // back.
        CommaLocale comma;
        sql = dialect::translate("SELECT 2.5, x=#12/20/2026 14:30:00#").sql;
    }
    EXPECT_EQ(sql, expected);
    // Checks the digits themselves, apart from the helper that built the expected text: 14:30 is
    // 14.5 / 24 = 0.604 of a day, so the serial starts 46376.6, with a point.
    EXPECT_NE(sql.find("(46376.6"), std::string::npos) << sql;
}

TEST(DialectTest, TranslatesToSqlite) {
    const std::string dec20 = serialText(Date::fromParts(2026, 12, 20).serial());
    struct Case {
        const char* input;
        std::string expected;
    };
    // Spacing passes through unchanged; even the blank after a removed PARAMETERS clause stays.
    // TRUE becomes (-1) in parentheses because a-TRUE would otherwise turn into a--1, where SQLite
    // starts a comment. Words in quotes, in comments or next to a dot are left alone, so t.yes
    // stays a column. Parameters are numbered in the order declared and matched without regard to
    // case: [start date] finds [Start Date] and becomes ?2. COUNTER brings its own PRIMARY KEY, so
    // one written after it is not repeated.
    const Case cases[] = {
        {"SELECT * FROM t WHERE gmtdate>=#12/20/2026#", "SELECT * FROM t WHERE gmtdate>=" + dec20},
        {"SELECT * FROM t WHERE gmtdate>=#2026/12/20#", "SELECT * FROM t WHERE gmtdate>=" + dec20},
        {"SELECT * FROM t WHERE d=#1000/1/1#", "SELECT * FROM t WHERE d=" + serialText(Date::fromParts(1000, 1, 1).serial())},
        {"SELECT 1 WHERE x=#12/20/2026 14:30:00#", "SELECT 1 WHERE x=" + serialText(Date::fromParts(2026, 12, 20, 14, 30, 0).serial())},
        // A negative serial next to a minus sign must not become a comment.
        {"SELECT a-#1000/1/1#", "SELECT a-" + serialText(Date::fromParts(1000, 1, 1).serial())},
        {"SELECT * FROM t WHERE selected=TRUE OR x=false", "SELECT * FROM t WHERE selected=(-1) OR x=0"},
        {"SELECT * FROM t WHERE a=Yes AND b=no", "SELECT * FROM t WHERE a=(-1) AND b=0"},
        {"SELECT a-TRUE", "SELECT a-(-1)"},
        {"SELECT [my field] FROM [my table]", "SELECT \"my field\" FROM \"my table\""},
        {"SELECT [a\"b]", "SELECT \"a\"\"b\""},
        {"SELECT a & b & 'c'", "SELECT a || b || 'c'"},
        {"SELECT \"it's\"", "SELECT 'it''s'"},
        {"SELECT 'TRUE & [x] #1/1/2000#'", "SELECT 'TRUE & [x] #1/1/2000#'"},
        {"SELECT t.yes, no.x FROM t", "SELECT t.yes, no.x FROM t"},
        {"SELECT DISTINCTROW a FROM t", "SELECT DISTINCT a FROM t"},
        {"SELECT 7 MOD 3", "SELECT 7 % 3"},
        {"SELECT 1; ", "SELECT 1"},
        {"-- note with TRUE\nSELECT 1", "-- note with TRUE\nSELECT 1"},
        {"PARAMETERS p_teamid Long, [Start Date] DateTime; SELECT * FROM t WHERE id=p_teamid AND d>=[start date]",
         " SELECT * FROM t WHERE id=?1 AND d>=?2"},
        {"PARAMETERS p Long; SELECT t.p, p FROM t", " SELECT t.p, ?1 FROM t"},
        {"CREATE TABLE t (id COUNTER, n MEMO, s STRING, ok YESNO)",
         "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, n TEXT, s TEXT, ok YESNO)"},
        {"CREATE TABLE t (id COUNTER PRIMARY KEY, [No] LONG)", "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, \"No\" LONG)"},
        {"CREATE TABLE t (a LONG DEFAULT No, CONSTRAINT pk PRIMARY KEY (a))",
         "CREATE TABLE t (a LONG DEFAULT 0, CONSTRAINT pk PRIMARY KEY (a))"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dialect::translate(c.input).sql, c.expected) << c.input;
    }
}

TEST(DialectTest, ReportsStatementShape) {
    // The first word is that of the statement after the PARAMETERS clause, in capitals. Parameter
    // types are put in capitals too and keep their length, while names stay as written.
    auto t = dialect::translate("PARAMETERS a Long, b Text (20); select * from x");
    EXPECT_EQ(t.firstWord, "SELECT");
    ASSERT_EQ(t.parameters.size(), 2u);
    EXPECT_EQ(t.parameters[0].name, "a");
    EXPECT_EQ(t.parameters[0].type, "LONG");
    EXPECT_EQ(t.parameters[1].type, "TEXT (20)");
    EXPECT_TRUE(dialect::translate("SELECT 1; DROP TABLE x").hasTrailingStatement);
    // A semicolon inside quotes is text and does not end the statement.
    EXPECT_FALSE(dialect::translate("SELECT ';'").hasTrailingStatement);
}

TEST(DialectTest, RejectsMalformedText) {
    // Besides open quotes and impossible dates (month 13, 30 February, hour 25), this refuses a
    // PARAMETERS clause without its semicolon or a type, and two names that differ only in case.
    // SQLite's own placeholders ?, :id and @id are refused as well: parameters have to be
    // declared.
    for (const char* sql : {"SELECT 'open", "SELECT [open", "SELECT #13/45/2026#", "SELECT #12/20/2026",
                            "SELECT #2/30/2026#", "SELECT #12/20/2026 25:00#", "PARAMETERS a Long SELECT 1",
                            "PARAMETERS a; SELECT 1", "PARAMETERS a Long, A Long; SELECT 1",
                            "SELECT * FROM t WHERE id = ?", "SELECT * FROM t WHERE id = :id",
                            "SELECT * FROM t WHERE id = @id"}) {
        const auto e = qor::test::errorOf([&] { dialect::translate(sql); });
        // Stops here when nothing was thrown, since the next line reads the error through e.
        ASSERT_TRUE(e) << "accepted " << sql;
        EXPECT_EQ(e->number(), err::SyntaxError) << sql;
    }
}

TEST(DialectTest, DateLiterals) {
    struct Case {
        const char* text;
        Date expected;
    };
    // A year in front is followed by month and day; otherwise the month comes first, so 1/2/2027
    // is 2 January. Two-digit years fall in either century: 26 gives 2026 and 85 gives 1985. 12:05
    // AM is five past midnight. A time alone lands on 1899-12-30, day 0 of the serials, so 14:30
    // is just the fraction 0.604.
    const Case cases[] = {
        {"12/20/2026", Date::fromParts(2026, 12, 20)},
        {"1/2/2027", Date::fromParts(2027, 1, 2)},
        {"2026/1/2", Date::fromParts(2026, 1, 2)},
        {"2026-12-20", Date::fromParts(2026, 12, 20)},
        {" 12/20/2026 14:30 ", Date::fromParts(2026, 12, 20, 14, 30, 0)},
        {"12/20/2026 2:30:15 PM", Date::fromParts(2026, 12, 20, 14, 30, 15)},
        {"12/20/2026 12:05 AM", Date::fromParts(2026, 12, 20, 0, 5, 0)},
        {"12/20/26", Date::fromParts(2026, 12, 20)},
        {"12/20/85", Date::fromParts(1985, 12, 20)},
        {"14:30", Date::fromParts(1899, 12, 30, 14, 30, 0)},
        {"1000/1/1", Date::fromParts(1000, 1, 1)},
    };
    for (const auto& c : cases) {
        double serial = 0;
        ASSERT_TRUE(dialect::parseDateLiteral(c.text, serial)) << c.text;
        // Compared exactly, without a tolerance: a serial off by its last bit would no longer
        // equal a stored date in a query.
        EXPECT_EQ(serial, c.expected.serial()) << c.text;
    }
    double serial = 0;
    // Among these, 12/20 lacks a year, 13:00 PM mixes the two clocks and 99999 has too many digits
    // for a year.
    for (const char* bad : {"", "today", "12/20", "12/20/2026x", "2026/13/1", "12/20/2026 13:00 PM", "1/1/99999"}) {
        EXPECT_FALSE(dialect::parseDateLiteral(bad, serial)) << bad;
    }
}

// A row of named values for criteria.
class MapRow : public criteria::Row {
public:
    MapRow(std::vector<std::pair<std::string, criteria::Value>> values) : values_(std::move(values)) {}
    // Turns a name into its position, without regard to case; the criteria parser gets this as its
    // lookup. -1 means there is no such column, which ErrorsInCriteria expects to end in
    // UnknownNameInCriteria.
    int index(std::string_view name) const {
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if (dialect::equalsNoCase(values_[i].first, name)) return static_cast<int>(i);
        }
        return -1;
    }
    // Takes a position that index() gave, so -1 must not get this far.
    criteria::Value value(int column) const override { return values_[static_cast<std::size_t>(column)].second; }

private:
    // A vector rather than a map, because the place of a pair is its column number.
    std::vector<std::pair<std::string, criteria::Value>> values_;
};

TEST(CriteriaTest, EvaluatesAgainstARow) {
    using criteria::Value;
    // The time matters: 15:00 makes the serial 46376.625, so the row is on or after #12/20/2026#
    // but equals only the literal that includes the time.
    const MapRow row({{"gmtdate", Value::num(Date::fromParts(2026, 12, 20, 15, 0, 0).serial())},
                      {"selected", Value::num(-1)},
                      {"orderid", Value::num(5)},
                      {"id", Value::textView("Abc")},
                      {"note", Value::null()},
                      {"my field", Value::num(2)}});
    struct Case {
        const char* criterion;
        bool expected;
    };
    // Comparing the null note gives unknown, and NOT leaves it unknown, so neither note='x' nor
    // its negation matches; OR with a true side still does. Arithmetic follows the usual
    // precedence: 5 * 2 - 1 is 9. Dividing by zero does not match and raises no error. A number
    // equals a text that spells it, as in orderid = '5', and LIKE takes both * and % as wildcards.
    const Case cases[] = {
        {"gmtdate>=#12/20/2026#", true},
        {"gmtdate<#12/20/2026#", false},
        {"gmtdate>=#2026/12/21#", false},
        {"GMTDATE = #12/20/2026 15:00#", true},
        {"selected=TRUE", true},
        {"selected=FALSE", false},
        {"selected", true},
        {"orderid=5", true},
        {"orderid<>5", false},
        {"orderid != 4", true},
        {"orderid<=5 AND orderid>=5", true},
        {"orderid=4 OR orderid=5", true},
        {"NOT orderid=5", false},
        {"NOT (orderid=4 OR id='x')", true},
        {"id='abc'", true},  // text compares without regard to case
        {"id=\"ABC\"", true},
        {"id<'b'", true},
        {"id LIKE 'a*'", true},
        {"id LIKE 'a%'", true},
        {"id NOT LIKE '?b?'", false},
        {"note IS NULL", true},
        {"note IS NOT NULL", false},
        {"note='x'", false},
        {"NOT note='x'", false},  // unknown stays unknown
        {"note='x' OR orderid=5", true},
        {"orderid BETWEEN 1 AND 5", true},
        {"orderid NOT BETWEEN 1 AND 5", false},
        {"orderid IN (1, 5, 9)", true},
        {"orderid NOT IN (1, 2)", true},
        {"orderid + 1 = 6", true},
        {"orderid * 2 - 1 = 9", true},
        {"-orderid = -5", true},
        {"orderid MOD 2 = 1", true},
        {"orderid / 0 = 1", false},
        {"[my field] = 2", true},
        {"t.orderid = 5", true},
        {"id & 'd' = 'abcd'", true},
        {"orderid = '5'", true},
    };
    for (const auto& c : cases) {
        // Names are looked up while parsing, through the callback; matches() then reads the row by
        // column number. The row holds no name with a table prefix, so t.orderid has to reach the
        // lookup as orderid.
        auto criterion = criteria::Criterion::parse(c.criterion, [&](std::string_view n) { return row.index(n); });
        EXPECT_EQ(criterion.matches(row), c.expected) << c.criterion;
    }
}

TEST(CriteriaTest, ErrorsInCriteria) {
    const MapRow row({{"id", criteria::Value::textView("abc")}, {"n", criteria::Value::num(1)}});
    auto index = [&](std::string_view n) { return row.index(n); };
    // These errors arise from parsing alone, before any row is evaluated. An unknown column has
    // its own number; the others, an empty criterion included, are syntax errors.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"nosuch = 1", err::UnknownNameInCriteria},
        {"n = ", err::SyntaxError},
        {"", err::SyntaxError},
        {"n = 1 n", err::SyntaxError},
        {"(n = 1", err::SyntaxError},
        {"n IS 1", err::SyntaxError},
        {"n = #99/99/2026#", err::SyntaxError},
        {"n = ?", err::SyntaxError},
    };
    for (const auto& [text, number] : cases) {
        const auto e = qor::test::errorOf([&] { criteria::Criterion::parse(text, index); });
        ASSERT_TRUE(e) << "accepted " << text;
        EXPECT_EQ(e->number(), number) << text;
    }
    // Parsing succeeds, because whether id holds text or a number is known only once there is a
    // row. The comparison of 'abc' with 5 then fails in matches().
    auto clash = criteria::Criterion::parse("id = 5", index);
    const auto e = qor::test::errorOf([&] { clash.matches(row); });
    ASSERT_TRUE(e) << "text compared with a number";
    EXPECT_EQ(e->number(), err::TypeMismatchInCriteria);
}

TEST(CriteriaTest, LikePatterns) {
    struct Case {
        const char* text;
        const char* pattern;
        bool expected;
    };
    // The pattern must cover the whole text, so "abcd" is not LIKE "abc". * may stand for nothing,
    // ? needs exactly one character and # one digit, and [!a-c] takes a character outside the
    // range. The é in café is two bytes in UTF-8, yet one ? matches it: characters are counted,
    // not bytes.
    const Case cases[] = {
        {"Arsenal", "ars*", true},   {"Arsenal", "*nal", true},    {"Arsenal", "*sen*", true},
        {"Arsenal", "A?senal", true}, {"Arsenal", "A?enal", false}, {"Team 7", "Team #", true},
        {"Team x", "Team #", false},  {"b", "[abc]", true},        {"d", "[a-c]", false},
        {"d", "[!a-c]", true},        {"", "*", true},             {"", "?", false},
        {"café", "caf?", true},       {"100%", "100%", true},      {"abc", "abc", true},
        {"abcd", "abc", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(criteria::likeMatch(c.text, c.pattern), c.expected) << c.text << " LIKE " << c.pattern;
    }
}

TEST(Quoting, TextsAndNamesReadBackAsWritten) {
    test::TempDir dir;
    auto db = createDatabase(dir.file("q.qor"), databasePassword());
    // Holds both kinds of quote, so a name that is not escaped properly would break the statement.
    const std::string name = "odd \"name\" it's";
    // The table is created under the quoted name and used below under the bracketed one, so both
    // spellings have to lead to the same table.
    db->execute("CREATE TABLE " + dialect::quoteIdentifier(name) + " (v TEXT)");
    // The third text would close its literal and start a second statement if its apostrophe were
    // not doubled. The empty text has to stay a text: a null would not match the comparison below.
    for (const std::string text : {"it's", "''", "a'); DROP TABLE x; --", "\"double\"", "", "\xC2\xB6 7 \xC2\xB6"}) {
        // Empties the table for each text, so that a count of 1 can only come from this round's
        // row.
        db->execute("DELETE FROM [" + name + "]");
        db->execute("INSERT INTO [" + name + "] (v) VALUES (" + dialect::quoteText(text) + ")");
        // The quoted text is used twice, to store and to search, so the literal must also compare
        // equal to what was stored.
        auto rs = db->openRecordset("SELECT v FROM [" + name + "] WHERE v = " + dialect::quoteText(text));
        ASSERT_EQ(rs->recordCount(), 1) << text;
        EXPECT_EQ(rs->field("v").toText(), text);
    }
    // The loop shows that quoting survives a round trip; these two lines pin the exact form, with
    // the enclosing quote doubled inside.
    EXPECT_EQ(dialect::quoteText("it's"), "'it''s'");
    EXPECT_EQ(dialect::quoteIdentifier("a\"b"), "\"a\"\"b\"");
    db->close();
}

}  // namespace
}  // namespace qor::database::engine
