/*
 * Checks the path from a statement in the Jet dialect to SQL that SQLite runs. db_.translate gives
 * a Translation (SQL text, parameters, result columns, table parts) without executing anything,
 * while db_.run also executes it and returns rows as text with the fields joined by |.
 * jet::translateCriterion turns a lone condition over a given list of fields into SQL, and
 * jet::ast::tokenize is checked by itself. Refusals arrive as automation::Error, so the tests
 * compare its number and, where the wording matters, its description.
 */
#include "database/engine/jet/Translator.h"

#include <gtest/gtest.h>

#include "HostileInputs.h"
#include "JetConnection.h"
#include "database/engine/jet/Parser.h"

namespace qor::test::jet {
namespace {

using jet::Translation;
using jet::Type;

// GoogleTest builds a new fixture object for each test and calls SetUp on it, so a test may write
// to db_ without the next one seeing it. Many tests name the ids 1, 2 and 3 literally and rely on
// this.
class Translator : public ::testing::Test {
protected:
    void SetUp() override {
        db_.raw("CREATE TABLE fixtures (id INTEGER PRIMARY KEY AUTOINCREMENT, gmtdate DATETIME, homeid LONG, info2a TEXT, "
                "played YESNO, goals SHORT, rating DOUBLE)");
        db_.raw("CREATE TABLE teams (id LONG, name TEXT)");
        // The rows are chosen for their edges: row 2 has Null goals and rating, and row 3 repeats
        // the text of row 1 in other letter case. True is stored as -1. Adding or reordering rows
        // changes expected counts, sums and ids throughout the fixture's tests.
        db_.raw("INSERT INTO fixtures (gmtdate, homeid, info2a, played, goals, rating) VALUES "
                "(46000.5, 1, 'Arsenal FC', -1, 2, 1.5), (46001.25, 2, 'Chelsea FC', 0, NULL, NULL), "
                "(46002.75, 1, 'arsenal fc', 0, 1, 2.5)");
        db_.raw("INSERT INTO teams VALUES (1, 'Arsenal FC'), (2, 'Chelsea FC')");
    }

    // Joins number and description into one string, so a table of cases needs a single expected
    // text. A statement that translates without complaint gives "no error", which then shows up as
    // an ordinary mismatch naming the statement.
    std::string errorText(const std::string& sql) {
        try {
            db_.translate(sql);
        } catch (const automation::Error& e) {
            return std::to_string(e.number()) + " " + e.description();
        }
        return "no error";
    }

    JetConnection db_;
};

TEST_F(Translator, NamesThatAreNoFieldAreParametersInOrder) {
    // Declared parameters come first, then unknown names in the order they are met: Start Date is
    // 1, p_teamid 2, info2x 3 and fixtures.nofield 4. Names match without regard to case, so
    // P_TEAMID adds no fifth entry, and the list keeps the spelling of the declaration or of the
    // first use.
    const Translation t = db_.translate(
        "PARAMETERS [Start Date] DateTime; SELECT id FROM fixtures WHERE gmtdate >= [start date] AND homeid = p_teamid "
        "AND info2a <> [info2x] AND homeid <> P_TEAMID AND fixtures.nofield = 1");
    ASSERT_EQ(t.parameters.size(), 4u);
    EXPECT_EQ(t.parameters[0].name, "Start Date");
    EXPECT_EQ(t.parameters[0].declaredType, "DateTime");
    EXPECT_EQ(t.parameters[0].type, Type::Date);
    EXPECT_EQ(t.parameters[1].name, "p_teamid");
    EXPECT_EQ(t.parameters[1].declaredType, "");
    EXPECT_EQ(t.parameters[2].name, "info2x");
    EXPECT_EQ(t.parameters[3].name, "fixtures.nofield");
    // The same name is the same marker.
    EXPECT_NE(t.sql.find("\"homeid\" = ?2"), std::string::npos) << t.sql;
    EXPECT_NE(t.sql.find("\"homeid\" <> ?2"), std::string::npos) << t.sql;

    // Neither a nor b is a field, so both are parameters without a value, and running the
    // statement fails although it translates.
    EXPECT_EQ(errorOf([&] { db_.run("SELECT id FROM fixtures WHERE homeid = a AND goals = b"); }), 3061);
    try {
        // The value is passed as "A" and the statement says a; the names match without case, so
        // only b is left and the message counts 1, not 2.
        db_.run("SELECT id FROM fixtures WHERE homeid = a AND goals = b", {{"A", automation::Variant(std::int32_t(1))}});
        FAIL();
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.description(), "Too few parameters. Expected 1.");
    }
}

TEST_F(Translator, ADeclaredParameterWinsOverAFieldOfItsName) {
    // The qualifier decides: fixtures.homeid can only be the field, while the bare homeid is the
    // declared parameter. A bare parameter in the select list has no name of its own for the
    // result, so it gets Expr1000.
    const Translation t = db_.translate("PARAMETERS homeid Long; SELECT fixtures.homeid, homeid FROM fixtures");
    EXPECT_EQ(t.sql, "SELECT \"fixtures\".\"homeid\", ?1 AS \"Expr1000\" FROM \"fixtures\"");
    // With the parameter at 2 the condition reads as field = 2 and keeps row 2 alone. Were both
    // sides taken as the field, the three rows would all pass.
    EXPECT_EQ(db_.run("PARAMETERS homeid Long; SELECT id FROM fixtures WHERE fixtures.homeid = homeid",
                      {{"homeid", automation::Variant(std::int32_t(2))}}),
              (std::vector<std::string>{"2"}));
}

TEST_F(Translator, FieldsAndAliasesAreNoParameters) {
    // An alias may be used by a later column, by WHERE and by ORDER BY, so twice and more must be
    // resolved before a name is given up as a parameter.
    EXPECT_TRUE(db_.translate("SELECT goals * 2 AS twice, twice + 1 AS more FROM fixtures WHERE twice > 1 ORDER BY more")
                    .parameters.empty());
    // Table aliases count as qualifiers, with or without brackets, and t!name reads the same field
    // as t.name.
    EXPECT_TRUE(db_.translate("SELECT [f].[info2a] FROM fixtures AS f INNER JOIN teams AS t ON f.homeid = t.id WHERE t!name = 'x'")
                    .parameters.empty());
    // Correlated: the outer table's fields inside a subquery.
    EXPECT_TRUE(db_.translate("SELECT name FROM teams AS t WHERE EXISTS (SELECT * FROM fixtures WHERE homeid = t.id)")
                    .parameters.empty());
}

TEST_F(Translator, ResultColumnsKeepTheLanguagesNamesAndTypes) {
    // Columns without a name are numbered from 1000 by their own count, not by position: gmtdate +
    // 1, goals > 1 and Format(gmtdate) are columns 3, 6 and 7 but become Expr1000, Expr1001 and
    // Expr1002. A date plus a number stays a date, and a comparison is Boolean.
    const Translation t = db_.translate(
        "SELECT id, info2a AS home, gmtdate + 1, DateAdd('d', 1, gmtdate) AS later, played, goals > 1, Format(gmtdate) FROM fixtures");
    ASSERT_EQ(t.columns.size(), 7u);
    const std::pair<const char*, Type> expected[] = {{"id", Type::Integer},      {"home", Type::Text},     {"Expr1000", Type::Date},
                                                     {"later", Type::Date},      {"played", Type::Boolean}, {"Expr1001", Type::Boolean},
                                                     {"Expr1002", Type::Text}};
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        EXPECT_EQ(t.columns[i].name, expected[i].first) << i;
        EXPECT_EQ(t.columns[i].type, expected[i].second) << i;
    }
    // An alias changes only the result name: the column still reports the table and field it comes
    // from. A computed column has no such origin.
    EXPECT_EQ(t.columns[1].table, "fixtures");
    EXPECT_EQ(t.columns[1].column, "info2a");
    EXPECT_EQ(t.columns[2].table, "");
    // Row 1 has goals 2 and played -1, so both comparisons are true. They must come out as -1,
    // where SQLite's own comparisons give 1.
    EXPECT_EQ(db_.run("SELECT goals > 1, played = True FROM fixtures WHERE id = 1"), (std::vector<std::string>{"-1|-1"}));
}

TEST_F(Translator, ExposesASelectOfOneTable) {
    // For a select over a single table the translation also hands out its clauses one by one,
    // already in SQL and under the alias f, so a caller can put together other statements over the
    // same rows. Text in ORDER BY carries the JETTEXT collation, the date does not.
    const Translation t = db_.translate(
        "PARAMETERS p Long; SELECT gmtdate, info2a AS home FROM fixtures AS f WHERE homeid = p ORDER BY info2a DESC, gmtdate");
    ASSERT_TRUE(t.table.has_value());
    EXPECT_EQ(t.table->table, "fixtures");
    EXPECT_EQ(t.table->from, "\"fixtures\" AS \"f\"");
    EXPECT_EQ(t.table->rowid, "\"f\".rowid");
    EXPECT_EQ(t.table->where, "(\"f\".\"homeid\" = ?1)");
    EXPECT_EQ(t.table->orderBy, "(\"f\".\"info2a\") COLLATE JETTEXT DESC, \"f\".\"gmtdate\"");
    EXPECT_EQ(t.table->columns, "\"f\".\"gmtdate\", \"f\".\"info2a\" AS \"home\"");

    // The parts build a keyset of the same rows, with the same parameters.
    const std::string keyset = "SELECT " + t.table->rowid + " FROM " + t.table->from + " WHERE " + t.table->where +
                               " ORDER BY " + t.table->orderBy;
    // The statement is prepared on the fixture's own connection because the ORDER BY names
    // JETTEXT, and SQLite refuses a collation that the connection does not have.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_.db(), keyset.c_str(), -1, &st, nullptr), SQLITE_OK) << keyset;
    // The marker ?1 in the WHERE part keeps its number in the rebuilt statement, so the value for
    // p is bound at index 1.
    sqlite3_bind_int(st, 1, 1);
    std::vector<std::int64_t> ids;
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    // Rows 1 and 3 have homeid 1. Their texts differ only in case and so tie under JETTEXT, which
    // leaves the order to gmtdate: 46000.5 comes before 46002.75.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 3}));

    // TOP, DISTINCT, grouping, aggregates, joins, unions, a derived table and a select without
    // FROM must not offer the parts: clauses taken out of them would no longer describe the same
    // rows. DISTINCTROW over one table is accepted below.
    for (const char* notOneTable : {"SELECT TOP 1 * FROM fixtures ORDER BY id", "SELECT DISTINCT info2a FROM fixtures",
                                    "SELECT homeid, Count(*) FROM fixtures GROUP BY homeid", "SELECT Count(*) FROM fixtures",
                                    "SELECT * FROM fixtures INNER JOIN teams ON fixtures.homeid = teams.id",
                                    "SELECT id FROM fixtures UNION SELECT id FROM teams", "SELECT * FROM (SELECT * FROM fixtures) AS q",
                                    "SELECT 1"}) {
        EXPECT_FALSE(db_.translate(notOneTable).table.has_value()) << notOneTable;
    }
    EXPECT_TRUE(db_.translate("SELECT DISTINCTROW * FROM fixtures").table.has_value());
}

TEST_F(Translator, ErrorsInTheLanguagesWords) {
    // Expected texts have the form errorText builds, number first. The quoted expression is the
    // source as written, up to where reading stopped, as in '(id FROM'. In ''open' the first quote
    // belongs to the message and the second to the unfinished string.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT info2a info2b FROM fixtures", "3075 Syntax error (missing operator) in query expression 'info2a info2b'."},
        {"SELECT * FROM fixtures WHERE gmtdate = #13/45/2026#", "3075 Syntax error in date in query expression '#13/45/2026#'."},
        {"SELECT * FROM fixtures WHERE info2a = 'open", "3075 Syntax error in string in query expression ''open'."},
        {"SELECT Frob(id) FROM fixtures", "3085 Undefined function 'Frob' in expression."},
        {"SELECT Left(info2a) FROM fixtures", "3075 Wrong number of arguments used with function in query expression 'Left(info2a)'."},
        {"SELECT * FROM nosuch", "3078 Cannot find the input table or query 'nosuch'."},
        {"SELECT * FROM fixtures; DELETE FROM fixtures", "3142 Characters found after end of SQL statement."},
        {"SELECT (id FROM fixtures", "3075 Syntax error in query expression '(id FROM': missing closing parenthesis."},
        {"SELECT id) FROM fixtures", "3075 Extra ) in query expression 'id)'."},
        {"FROB fixtures", "3075 Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."},
        {"", "3075 Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."},
        {"SELECT * FROM fixtures WHERE id = ?", "3075 Syntax error in query expression '?': values are passed through named parameters."},
        {"SELECT * FROM fixtures WHERE [id = 1", "3075 Invalid bracketing of name '[id = 1'."},
        {"PARAMETERS a Long SELECT 1", "3075 Syntax error in PARAMETERS clause: it must end with ';'."},
        {"PARAMETERS a; SELECT 1", "3075 Syntax error in PARAMETERS clause: parameter 'a' has no type."},
        {"PARAMETERS a Long, A Text; SELECT 1", "3075 Duplicate parameter 'A' in PARAMETERS clause."},
        {"SELECT TOP 0 * FROM fixtures", "3075 The TOP value '0' is not valid: it must be a whole number above 0, or a percentage up to 100."},
        {"SELECT * FROM fixtures WHERE id Between 1", "3075 Between operator without And in query expression 'id Between 1'."},
        {"SELECT * FROM fixtures WHERE", "3075 Syntax error (missing operand) in query expression ''."},
        {"UPDATE fixtures INNER JOIN teams ON fixtures.homeid = teams.id SET info2a = teams.name",
         "3075 Syntax error in UPDATE statement: an update of joined tables is not supported; use a subquery in the WHERE clause."},
        {"SELECT * INTO copy FROM fixtures", "3075 SELECT ... INTO is not supported: create the table, then INSERT INTO it."},
        {"SELECT * FROM fixtures JOIN teams ON 1 = 1", "3075 Syntax error in JOIN operation: say INNER, LEFT or RIGHT JOIN."},
        {"SELECT TOP 1e30 * FROM fixtures", "3075 The TOP value '1e30' is not valid: it must be a whole number above 0, or a percentage up to 100."},
        {"SELECT id FROM fixtures ORDER BY 99999999999999999999", "3075 Syntax error in ORDER BY clause: there is no result column 99999999999999999999."},
        {"SELECT (SELECT id, info2a FROM fixtures WHERE id = 1) FROM teams",
         "3075 Syntax error in query expression '(SELECT id, info2a FROM fixtures WHERE id = 1)': a subquery that stands for a value "
         "selects one field; to test whether it has rows, use EXISTS."},
        {"SELECT name FROM teams WHERE id IN (SELECT * FROM fixtures)",
         "3075 Syntax error in query expression 'id IN (SELECT * FROM fixtures)': a subquery that stands for a value selects one "
         "field; to test whether it has rows, use EXISTS."},
        {"SELECT id FROM fixtures UNION SELECT id, info2a FROM fixtures",
         "3075 The number of columns in the two selected tables or queries of a union query do not match."},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(errorText(sql), expected) << sql;
}

// Once 5,000 nested parentheses overflowed the stack of the process: every
// recursive part has a limit that gives a syntax error instead.
TEST_F(Translator, DeepNestingIsASyntaxErrorNotACrash) {
    auto repeated = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // The cases reach the recursion by different routes: parentheses, prefix operators, long
    // operator chains, function calls, nested subqueries, and parentheses and derived tables in
    // FROM. A new recursive rule in the parser or translator needs a case of its own here.
    const std::string cases[] = {
        "SELECT " + repeated("(", 5000) + "1" + repeated(")", 5000),
        "SELECT " + repeated("Not ", 5000) + "True",
        "SELECT " + repeated("- ", 5000) + "1",
        "SELECT 1" + repeated(" + 1", 5000),
        "SELECT 2" + repeated(" ^ 2", 5000),
        "SELECT " + repeated("Abs(", 5000) + "1" + repeated(")", 5000),
        "SELECT * FROM fixtures WHERE id IN " + repeated("(SELECT id FROM fixtures WHERE id IN ", 1000) + "(1)" + repeated(")", 1000),
        "SELECT * FROM " + repeated("(", 3000) + "fixtures" + repeated(")", 3000),
        "SELECT * FROM " + repeated("(SELECT * FROM ", 2000) + "fixtures" + repeated(") AS q", 2000),
    };
    // Only translation is asked for, since the limit must hold before SQLite sees anything. The
    // message shows the first 40 characters, as the statements run to thousands.
    for (const auto& sql : cases) EXPECT_EQ(errorOf([&] { db_.translate(sql); }), 3075) << sql.substr(0, 40);
    // Long flat lists and chains are no nesting, up to the depth of SQLite's
    // expression trees (a thousand terms); past it they are too complex.
    std::string ors = "SELECT id FROM fixtures WHERE id = 0";
    // With the first condition this makes 900 terms, below the limit of a thousand. The second
    // loop continues the same string to 5,000 terms, which must be refused.
    for (int i = 1; i < 900; ++i) ors += " OR id = " + std::to_string(i);
    EXPECT_EQ(db_.run(ors + " ORDER BY id"), (std::vector<std::string>{"1", "2", "3"}));
    for (int i = 900; i < 5000; ++i) ors += " OR id = " + std::to_string(i);
    EXPECT_EQ(errorOf([&] { db_.translate(ors); }), 3075);
    // An IN list of 20,000 values, 0 to 19999, is one flat list and adds no depth, so it must run
    // where an OR chain of a quarter of that length is refused.
    std::string list = "SELECT id FROM fixtures WHERE id IN (0";
    for (int i = 1; i < 20000; ++i) list += ", " + std::to_string(i);
    EXPECT_EQ(db_.run(list + ") ORDER BY id"), (std::vector<std::string>{"1", "2", "3"}));
    // A CriterionField holds the name a criterion may use, the SQL put in its place, and the type
    // that steers conversion and comparison.
    const std::vector<jet::CriterionField> fields = {{"id", "\"id\"", Type::Integer}, {"played", "\"played\"", Type::Boolean}};
    for (const auto& c : nestedCriteria()) EXPECT_EQ(errorOf([&] { jet::translateCriterion(c.criterion, fields); }), c.error) << c.what;
}

// Once a LIKE of stars and single characters backtracked for a minute over
// these rows; the matcher takes time in proportion to text times pattern.
TEST(HostileCriteria, ALikeOfStarsAndSingleCharactersOver385Rows) {
    JetConnection db;
    db.raw("CREATE TABLE clubs (id LONG, info2a TEXT(50), played YESNO)");
    std::string insert;
    // The rows arrive as ready-made value lists; a comma goes before each but the first, so a
    // single INSERT takes them together.
    for (const auto& row : hostileRows()) insert += (insert.empty() ? "" : ", ") + row;
    db.raw("INSERT INTO clubs VALUES " + insert);
    const std::vector<jet::CriterionField> fields = {{"id", "\"id\"", Type::Integer},
                                                     {"info2a", "\"info2a\"", Type::Text},
                                                     {"played", "\"played\"", Type::Boolean}};
    // The translated condition is set into a plain SQLite statement, so the count comes from the
    // matcher itself and is compared with the number expected for these rows.
    const std::string sql = "SELECT count(*) FROM clubs WHERE " + jet::translateCriterion(slowLike(), fields);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), likeMatches());
    sqlite3_finalize(st);
    for (const auto& c : nestedCriteria()) EXPECT_EQ(errorOf([&] { jet::translateCriterion(c.criterion, fields); }), c.error) << c.what;
}

// SQLite's parser keeps a small fixed stack, which a translation fills long
// before the language's own limit: whatever nests deeper than SQLite can read
// is too complex, with a syntax error, and whatever fits runs.
TEST_F(Translator, NestingPastWhatSQLiteReadsIsTooComplex) {
    auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += open;
        out += inner;
        for (int i = 0; i < n; ++i) out += close;
        return out;
    };
    // For each shape, fits is a depth that must run and give rows, and tooDeep one that must be
    // refused. The results show that the nesting is really evaluated: twenty levels of (1 + around
    // 1 give 21, and thirty minus signs cancel out to 1. The exact limit lies between the two
    // depths and is left open.
    const struct {
        std::string open, inner, close;
        int fits, tooDeep;
        std::string rows;
    } cases[] = {
        {"Abs(", "-1", ")", 20, 40, "1"},
        {"-(", "1", ")", 30, 60, "1"},
        {"IIf(id > 0, ", "2", ", 0)", 12, 30, "2"},
        {"Left(", "'abc'", ", 3)", 20, 40, "abc"},
        {"(1 + ", "1", ")", 20, 40, "21"},
        {"(SELECT Max(id) FROM fixtures WHERE id IN ", "(1, 2)", ")", 6, 20, "2"},
    };
    for (const auto& c : cases) {
        // The condition id = 1 leaves one row, so the result is one value however deep the
        // expression is.
        const std::string fits = "SELECT " + nested(c.open, c.inner, c.close, c.fits) + " FROM fixtures WHERE id = 1";
        EXPECT_EQ(db_.run(fits), (std::vector<std::string>{c.rows})) << fits;
        const std::string deep = "SELECT " + nested(c.open, c.inner, c.close, c.tooDeep) + " FROM fixtures";
        try {
            db_.translate(deep);
            // Records the failure and goes on, so the other shapes are still tried; FAIL would
            // leave the test here.
            ADD_FAILURE() << "translated: " << deep;
        } catch (const automation::Error& e) {
            EXPECT_EQ(e.number(), 3075);
            // Searching backwards from position 0 can only match at the start, so this tests a
            // prefix. The rest of the message is left free.
            EXPECT_EQ(e.description().rfind("Expression too complex in query expression 'SELECT ", 0), 0u) << e.description();
        }
    }
    // A criterion meets the same limit although it is translated without a statement around it.
    EXPECT_EQ(errorOf([&] { jet::translateCriterion(nested("Abs(", "id", ")", 40), {{"id", "\"id\"", Type::Integer}}); }), 3075);
}

// A zero byte would cut the SQL short where SQLite reads it: it is no
// character of the language, in a string or a name as anywhere else.
TEST_F(Translator, AZeroByteIsNoCharacterOfTheLanguage) {
    using namespace std::string_literals;
    // The s suffix matters: it builds the string with its full length, while a plain literal would
    // end at the zero byte and the test would see harmless text. A digit from 0 to 7 must not
    // follow \0 directly, as C++ would read it into the same escape.
    for (const std::string& sql : {"SELECT 'a\0b'"s, "SELECT [a\0b] FROM fixtures"s, "SELECT 1\0"s}) {
        EXPECT_EQ(errorOf([&] { db_.translate(sql); }), 3075);
    }
    EXPECT_EQ(errorOf([&] { jet::translateCriterion("info2a = 'x\0'"s, {{"info2a", "\"info2a\"", Type::Text}}); }), 3075);
}

// A subquery whose rows are only tested may order them by the outer query's
// fields, which changes nothing: it gives what the same subquery gives unordered.
TEST_F(Translator, ATestedSubqueryMayOrderByTheOuterQuerysFields) {
    // The pairs cover EXISTS, NOT EXISTS, IN and ANY. The outer ORDER BY name stands in both
    // statements of a pair, so the two row lists can be compared in order.
    const struct {
        const char* ordered;
        const char* unordered;
    } cases[] = {
        {"SELECT name FROM teams AS t WHERE EXISTS (SELECT * FROM fixtures AS f WHERE f.homeid = t.id ORDER BY t.id AND f.played) ORDER BY name",
         "SELECT name FROM teams AS t WHERE EXISTS (SELECT * FROM fixtures AS f WHERE f.homeid = t.id) ORDER BY name"},
        {"SELECT name FROM teams AS t WHERE NOT EXISTS (SELECT * FROM fixtures AS f WHERE f.homeid = t.id AND f.id > 2 ORDER BY t.name DESC) ORDER BY name",
         "SELECT name FROM teams AS t WHERE NOT EXISTS (SELECT * FROM fixtures AS f WHERE f.homeid = t.id AND f.id > 2) ORDER BY name"},
        {"SELECT name FROM teams AS t WHERE t.id IN (SELECT homeid FROM fixtures AS f ORDER BY t.id, f.id) ORDER BY name",
         "SELECT name FROM teams AS t WHERE t.id IN (SELECT homeid FROM fixtures AS f) ORDER BY name"},
        {"SELECT name FROM teams AS t WHERE t.id > ANY (SELECT homeid FROM fixtures AS f ORDER BY t.id) ORDER BY name",
         "SELECT name FROM teams AS t WHERE t.id > ANY (SELECT homeid FROM fixtures AS f) ORDER BY name"},
    };
    for (const auto& c : cases) {
        const auto rows = db_.run(c.unordered);
        // Two empty results would agree without showing anything, so the unordered form has to
        // find rows first. NOT EXISTS, for example, keeps Chelsea FC, as fixture 3 belongs to team
        // 1.
        EXPECT_FALSE(rows.empty()) << c.unordered;
        EXPECT_EQ(db_.run(c.ordered), rows) << c.ordered;
    }
}

// A query with aggregates and HAVING but no GROUP BY is one group, whose row
// the condition keeps or drops; without aggregates HAVING filters the rows.
TEST_F(Translator, HavingWithoutGroupBy) {
    // Max and Sum pass over the Null goals of row 2, giving 2 and 2 + 1 = 3. The WHERE that
    // matches nothing still leaves one group, whose count of 0 meets the condition, whereas a
    // false HAVING gives no row at all. The last case has no aggregate and is filtered row by row:
    // of ids 2 and 3 only 2 is below 3.
    const struct {
        const char* sql;
        std::vector<std::string> rows;
    } cases[] = {
        {"SELECT Count(*) AS n, Max(goals) FROM fixtures HAVING Count(*) > 1", {"3|2"}},
        {"SELECT Count(*) FROM fixtures HAVING Count(*) > 1000", {}},
        {"SELECT Count(*) FROM fixtures WHERE id < 0 HAVING Count(*) = 0", {"0"}},
        {"SELECT DISTINCT Sum(goals) FROM fixtures HAVING Sum(goals) = 3 ORDER BY 1", {"3"}},
        {"SELECT id FROM fixtures WHERE id > 1 HAVING id < 3", {"2"}},
    };
    for (const auto& c : cases) EXPECT_EQ(db_.run(c.sql), c.rows) << c.sql;
}

// SQLite calls a function with at most 127 arguments: a longer chain of & is
// joined in parts with the same text (Null as empty text, Null when all are
// Null), a longer call is refused.
TEST_F(Translator, LongChainsAndArgumentLists) {
    std::string chain = "SELECT 'a'", nulls = "SELECT Null";
    // Even steps add Null and odd steps add 'a': of 299 steps 149 add a letter, which with the
    // first one makes 150. The 300 operands are more than one SQLite call can take, so the parts
    // have to be joined again.
    for (int i = 0; i < 299; ++i) chain += i % 2 ? " & 'a'" : " & Null";
    for (int i = 0; i < 299; ++i) nulls += " & Null";
    // The helper is given a bare expression, so substr(7) drops the leading "SELECT ". The
    // comparison comes back as -1, the value of True.
    EXPECT_EQ(db_.value(chain.substr(7) + " = '" + std::string(150, 'a') + "'"), "-1");
    EXPECT_EQ(db_.run(nulls), (std::vector<std::string>{"Null"}));
    // With the index there are 131 arguments, past the limit of 127. Unlike a chain of &, this
    // call is refused, not split.
    std::string choose = "Choose(1";
    for (int i = 0; i < 130; ++i) choose += ", " + std::to_string(i);
    EXPECT_EQ(errorOf([&] { db_.translate("SELECT " + choose + ")"); }), 3075);
    // A run of UNIONs groups once, so it nests no deeper for each member.
    std::string unions = "SELECT id FROM fixtures WHERE id = 1";
    // The last step, i = 39, adds a plain UNION, because 39 % 7 is 4. It removes the duplicates of
    // everything gathered before it, including those from the UNION ALL steps, so each of the
    // three ids is left once.
    for (int i = 0; i < 40; ++i) unions += (i % 7 == 3 ? " UNION ALL " : " UNION ") + std::string("SELECT id FROM fixtures WHERE id = ") +
                                           std::to_string(i % 3 + 1);
    EXPECT_EQ(db_.run(unions + " ORDER BY 1"), (std::vector<std::string>{"1", "2", "3"}));
    // The members are taken from left to right: the UNION leaves 2 names, as the two spellings of
    // Arsenal FC are equal, then UNION ALL adds 3 and 2 more, which makes 7. Comparing with case
    // would give 8.
    EXPECT_EQ(db_.run("SELECT Count(*) FROM (SELECT info2a FROM fixtures UNION SELECT info2a FROM fixtures UNION ALL "
                      "SELECT info2a FROM fixtures UNION ALL SELECT 'x' FROM teams) AS u"),
              (std::vector<std::string>{"7"}));
}

TEST_F(Translator, FindCriteriaNameTheRecordsetsFields) {
    const std::vector<jet::CriterionField> fields = {{"gmtdate", "\"gmtdate\"", Type::Date},
                                                     {"home", "\"info2a\"", Type::Text},
                                                     {"played", "\"played\"", Type::Boolean}};
    // A date literal becomes its day number, so 20 December 2026 is 46376.0, and TRUE becomes -1,
    // matching how the fixture stores both.
    EXPECT_EQ(jet::translateCriterion("gmtdate >= #12/20/2026# AND played = TRUE", fields),
              "((\"gmtdate\" >= 46376.0) AND (\"played\" = (-1)))");
    // The field goes by the recordset's name, home, but the SQL uses the text given for it,
    // "info2a"; a qualifier such as [t] is accepted and dropped. Like turns into a call of
    // jet_like, while = on text gets the JETTEXT collation.
    EXPECT_EQ(jet::translateCriterion("home Like 'ars*' Or [t].[home] = 'x'", fields),
              "(jet_like(\"info2a\", 'ars*') OR ((\"info2a\") COLLATE JETTEXT = 'x'))");
    // In a statement an unknown name becomes a parameter. A criterion has no parameters to fill,
    // so here the same name is an error of its own.
    try {
        jet::translateCriterion("nofield = 1", fields);
        FAIL();
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), 3070);
        EXPECT_EQ(e.description(), "The database engine does not recognize 'nofield' as a valid field name or expression.");
    }
    // A missing operand, an empty criterion and a stray parenthesis are syntax errors: the
    // criterion must be one complete expression with nothing after it.
    EXPECT_EQ(errorOf([&] { jet::translateCriterion("home = ", fields); }), 3075);
    EXPECT_EQ(errorOf([&] { jet::translateCriterion("", fields); }), 3075);
    EXPECT_EQ(errorOf([&] { jet::translateCriterion("home = 'a')", fields); }), 3075);
}

TEST_F(Translator, WrittenValuesTakeTheColumnsType) {
    // Values are converted to the column's type as they are stored: the text becomes a date, 1
    // becomes -1 and '3' a number. The query below finds the row only if that happened, and its id
    // is 4, the next after the three from SetUp.
    db_.run("INSERT INTO fixtures (gmtdate, info2a, played, goals) VALUES ('2026-12-20 15:00', 'New', 1, '3')");
    EXPECT_EQ(db_.run("SELECT id FROM fixtures WHERE played = True AND gmtdate = #12/20/2026 3:00 PM# AND goals = 3"),
              (std::vector<std::string>{"4"}));
    // Conversion works in both directions: 'Yes' becomes -1 and '2.25' a number, while the number
    // 7 becomes text in info2a.
    db_.run("UPDATE fixtures SET played = 'Yes', rating = '2.25', info2a = 7 WHERE id = 2");
    EXPECT_EQ(db_.run("SELECT played, rating, info2a FROM fixtures WHERE id = 2"), (std::vector<std::string>{"-1|2.25|7"}));
    db_.run("UPDATE fixtures AS f SET f.played = 0 WHERE f.id = 2");
    EXPECT_EQ(db_.run("SELECT played FROM fixtures WHERE id = 2"), (std::vector<std::string>{"0"}));
    db_.run("INSERT INTO teams (id, name) SELECT homeid + 10, info2a FROM fixtures WHERE id = 1");
    EXPECT_EQ(db_.run("SELECT name FROM teams WHERE id = 11"), (std::vector<std::string>{"Arsenal FC"}));
    // The text arrives as a parameter, so its value is unknown during translation and the
    // conversion to a date has to take place when the statement runs.
    db_.run("PARAMETERS d Text; INSERT INTO fixtures (gmtdate) VALUES (d)", {{"d", automation::Variant("Dec 21, 2026")}});
    EXPECT_EQ(db_.run("SELECT Count(*) FROM fixtures WHERE gmtdate = #12/21/2026#"), (std::vector<std::string>{"1"}));

    // Text that cannot be read as the column's type gives 3464, and so does a number out of range:
    // 40000 is above 32767, the largest value of a SHORT. The statements are run, not just
    // translated, and the count of 5 afterwards is the three first rows plus the two inserted
    // above.
    const std::pair<const char*, std::int32_t> refused[] = {
        {"INSERT INTO fixtures (goals) VALUES ('many')", 3464},
        {"INSERT INTO fixtures (gmtdate) VALUES ('not a date')", 3464},
        {"INSERT INTO fixtures (played) VALUES ('maybe')", 3464},
        {"INSERT INTO fixtures (goals) VALUES (40000)", 3464},
        {"UPDATE fixtures SET gmtdate = 'soon' WHERE id = 1", 3464},
    };
    for (const auto& [sql, error] : refused) EXPECT_EQ(errorOf([&] { db_.run(sql); }), error) << sql;
    EXPECT_EQ(db_.run("SELECT Count(*) FROM fixtures"), (std::vector<std::string>{"5"}));  // nothing was written
    // Both spellings of DELETE are tried, with an alias and with a star. The first removes ids 4
    // and 5, the second id 3, which leaves 2 rows.
    db_.run("DELETE FROM fixtures AS f WHERE f.id > 3");
    db_.run("DELETE * FROM fixtures WHERE id = 3");
    EXPECT_EQ(db_.run("SELECT Count(*) FROM fixtures"), (std::vector<std::string>{"2"}));
}

TEST_F(Translator, DefinitionsAndTransactions) {
    // COUNTER PRIMARY KEY becomes SQLite's autoincrementing key, and MEMO and STRING become TEXT.
    // YESNO and DATETIME keep their names as declared types. Defaults are turned into stored
    // values: No is 0 and 1 January 2000 is 36526.0.
    const Translation t = db_.translate(
        "CREATE TABLE [my table] (id COUNTER PRIMARY KEY, note MEMO, s STRING, flag YESNO DEFAULT No, d DATETIME DEFAULT #1/1/2000#)");
    EXPECT_EQ(t.kind, Translation::Kind::Definition);
    // Spaced as written: the file's schema keeps the statement's own text.
    EXPECT_EQ(t.sql, "CREATE TABLE \"my table\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"note\" TEXT, \"s\" TEXT, "
                     "\"flag\" YESNO DEFAULT 0, \"d\" DATETIME DEFAULT 36526.0)");
    // The same table name can be created here because the statement above was only translated and
    // not run.
    db_.run("CREATE TABLE [my table] (id COUNTER PRIMARY KEY, note MEMO, flag YESNO DEFAULT No)");
    db_.run("CREATE INDEX byflag ON [my table] (flag)");
    db_.run("ALTER TABLE [my table] ADD COLUMN extra MEMO");
    // Text columns keep text as it is written: "007" stays "007".
    db_.run("INSERT INTO [my table] (note, extra) VALUES ('0123', '007')");
    EXPECT_EQ(db_.run("SELECT id, note, flag, extra FROM [my table]"), (std::vector<std::string>{"1|0123|0|007"}));
    // The ON part belongs to the language; SQLite's DROP INDEX has no such clause, so the
    // translation must leave it out.
    db_.run("DROP INDEX byflag ON [my table]");
    EXPECT_EQ(db_.translate("BEGIN TRANSACTION").kind, Translation::Kind::Transaction);
    // The row inserted above is deleted inside the transaction; the count of 1 after ROLLBACK
    // shows that the three statements share one transaction on the same connection.
    db_.run("BEGIN");
    db_.run("DELETE FROM [my table]");
    db_.run("ROLLBACK");
    EXPECT_EQ(db_.run("SELECT Count(*) FROM [my table]"), (std::vector<std::string>{"1"}));
    db_.run("DROP TABLE [my table]");
    EXPECT_EQ(errorOf([&] { db_.run("SELECT * FROM [my table]"); }), 3078);
}

TEST_F(Translator, StoredQueriesServeAsTables) {
    // This schema is a plain list of tables and stored queries, so jet::translate is called
    // directly and needs no database. Home is put into the FROM clause as a subquery under the
    // alias h, and its parameter team joins the outer statement's list. As the subquery is met
    // first, team is ?1 and since is ?2.
    jet::ListSchema schema({{"fixtures", {{"id", "LONG"}, {"homeid", "LONG"}, {"gmtdate", "DATETIME"}}}});
    schema.addQuery("Home", "PARAMETERS team Long; SELECT id, gmtdate FROM fixtures WHERE homeid = team");
    // A query that selects from itself may be stored; the circle is reported only when a statement
    // uses it. Without that check, expanding Loop would never end.
    schema.addQuery("Loop", "SELECT * FROM Loop");
    const Translation t = jet::translate("SELECT h.id FROM Home AS h WHERE h.gmtdate > since", schema);
    ASSERT_EQ(t.parameters.size(), 2u);
    EXPECT_EQ(t.parameters[0].name, "team");
    EXPECT_EQ(t.parameters[0].type, Type::Integer);
    EXPECT_EQ(t.parameters[1].name, "since");
    EXPECT_EQ(t.sql, "SELECT \"h\".\"id\" FROM (SELECT \"fixtures\".\"id\", \"fixtures\".\"gmtdate\" FROM \"fixtures\" "
                     "WHERE (\"fixtures\".\"homeid\" = ?1)) AS \"h\" WHERE (\"h\".\"gmtdate\" > ?2)");
    try {
        jet::translate("SELECT * FROM Loop", schema);
        FAIL();
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), 3075);
        EXPECT_EQ(e.description(), "Circular reference caused by query 'Loop'.");
    }
}

TEST_F(Translator, AnyAndAllCompareWithEveryRowOfASubquery) {
    // The subquery leaves out Null because in SQL a Null among the compared values keeps >= ALL
    // from being true. The rest are 2 and 1, and only row 1 with 2 reaches both.
    EXPECT_EQ(db_.run("SELECT id FROM fixtures WHERE goals >= ALL (SELECT goals FROM fixtures WHERE goals Is Not Null)"),
              (std::vector<std::string>{"1"}));
    // Row 3 is found through 'arsenal fc', so = ANY compares text without case just as a plain =
    // does. SOME below is another word for ANY.
    EXPECT_EQ(db_.run("SELECT id FROM fixtures WHERE info2a = ANY (SELECT name FROM teams) ORDER BY id"),
              (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(db_.run("SELECT id FROM fixtures WHERE homeid > SOME (SELECT id FROM teams)"), (std::vector<std::string>{"2"}));
}

TEST_F(Translator, TextIsComparedTheLanguagesWayInEveryFile) {
    // A column made with SQLite's own collation still compares as the language does.
    db_.raw("CREATE TABLE old (name TEXT COLLATE BINARY)");
    db_.raw("INSERT INTO old VALUES ('b'), ('A'), ('a'), ('C')");
    // The column's own BINARY collation would find only 'a'. The translation's collation overrides
    // it and finds both spellings.
    EXPECT_EQ(db_.run("SELECT name FROM old WHERE name = 'a' ORDER BY name"), (std::vector<std::string>{"A", "a"}));
    // Only b and C are greater than 'A' here; by bytes 'a' would be too, making 3. In the same way
    // TOP 1 in descending order below gives C, where bytes would give b.
    EXPECT_EQ(db_.run("SELECT Count(*) FROM old WHERE name > 'A'"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(db_.run("SELECT name, Count(*) FROM old GROUP BY name HAVING Count(*) > 1"), (std::vector<std::string>{"a|2"}));
    EXPECT_EQ(db_.run("SELECT TOP 1 name FROM old ORDER BY name DESC"), (std::vector<std::string>{"C"}));
    // Numbers stay numbers: no collation where an index on a number may serve.
    EXPECT_EQ(db_.translate("SELECT id FROM fixtures WHERE homeid = 1 AND gmtdate > #1/1/2025#").sql,
              "SELECT \"fixtures\".\"id\" FROM \"fixtures\" WHERE ((\"fixtures\".\"homeid\" = 1) AND (\"fixtures\".\"gmtdate\" > 45658.0))");
}

TEST_F(Translator, TopPercentWithoutAnOrderTakesTheFirstRows) {
    // A percentage is rounded up to whole rows: half of three rows is 1.5 and gives 2, and one
    // percent is 0.03 and still gives 1. Of no rows at all it gives none.
    EXPECT_EQ(db_.run("SELECT TOP 50 PERCENT id FROM fixtures"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(db_.run("SELECT TOP 100 PERCENT id FROM fixtures WHERE id > 5"), (std::vector<std::string>{}));
    EXPECT_EQ(db_.run("SELECT TOP 1 PERCENT id FROM fixtures ORDER BY id DESC"), (std::vector<std::string>{"3"}));
}

TEST_F(Translator, ACrosstabWithoutHeadingsAsksForThem) {
    // The result columns of a crosstab depend on the data. Without headings the translation
    // therefore has no SQL to run, only a query that fetches the distinct values of the PIVOT
    // field in order.
    const Translation t = db_.translate("TRANSFORM Sum(goals) SELECT homeid FROM fixtures GROUP BY homeid PIVOT played");
    EXPECT_TRUE(t.sql.empty());
    EXPECT_EQ(t.crosstabHeadings,
              "SELECT \"fixtures\".\"played\" FROM \"fixtures\" GROUP BY 1 ORDER BY 1");
    const std::vector<automation::Variant> headings = {automation::Variant(-1.0), automation::Variant(0.0)};
    jet::TranslateOptions options;
    // The options hold a pointer to the headings, so the vector has to live until the translation
    // is done.
    options.crosstabHeadings = &headings;
    const Translation done = db_.translate("TRANSFORM Sum(goals) SELECT homeid FROM fixtures GROUP BY homeid PIVOT played", options);
    // The row heading homeid comes first, then one column for each heading in the order given,
    // named after its value: -1.0 becomes "-1".
    ASSERT_EQ(done.columns.size(), 3u);
    EXPECT_EQ(done.columns[1].name, "-1");
    EXPECT_EQ(done.columns[2].name, "0");
    // Here run gets no headings and still returns the finished table. Team 1 has 2 goals under -1
    // and 1 under 0. Team 2 has no row under -1 and only a Null under 0, so both of its cells are
    // Null.
    EXPECT_EQ(db_.run("TRANSFORM Sum(goals) SELECT homeid FROM fixtures GROUP BY homeid PIVOT played"),
              (std::vector<std::string>{"1|2|1", "2|Null|Null"}));
    // A row heading that is a number constant is a value, not a result number.
    EXPECT_EQ(db_.run("TRANSFORM Sum(goals) SELECT 6 FROM fixtures WHERE homeid = 1 GROUP BY homeid PIVOT played"),
              (std::vector<std::string>{"6|2|1"}));
    EXPECT_EQ(errorOf([&] { db_.translate("TRANSFORM Sum(goals) SELECT homeid FROM fixtures PIVOT played"); }), 3075);
}

TEST(Tokens, KeepTheirSourceAndValues) {
    // A token's value is its content without the delimiters: brackets and quotes are gone, and the
    // doubled quote in 'it''s' is a single one. A number stays as written, "1.5e3", the $ belongs
    // to the name Left$, and <> and >= are one token each.
    const auto tokens = jet::ast::tokenize("SELECT [a b], 'it''s', \"x\", 1.5e3, #12/20/2026#, Left$(x) <> >=");
    std::vector<std::string> values;
    for (const auto& t : tokens) values.push_back(t.value);
    EXPECT_EQ(values, (std::vector<std::string>{"SELECT", "a b", ",", "it's", ",", "x", ",", "1.5e3", ",", "", ",", "Left$", "(",
                                                "x", ")", "<>", ">=", ""}));
}

}  // namespace
}  // namespace qor::test::jet

namespace qor::test::jet {
namespace {

// Statements of random words of the language: each one is refused with an
// error of the engine or becomes SQL that SQLite reads; none brings the
// process down. The seed is fixed, so a failure repeats.
TEST(TranslatorRobustness, RandomStatementsFailCleanly) {
    JetConnection db;
    db.raw("CREATE TABLE t (id LONG, name TEXT, d DATETIME, ok YESNO)");
    db.raw("CREATE TABLE u (id LONG, tid LONG)");
    // Function words carry their opening parenthesis, so random text gets well into a call before
    // it breaks off. The statements follow from this list and the seed together: adding, removing
    // or moving a word changes what is tested.
    const char* words[] = {"SELECT", "*", "FROM", "t", "u", "WHERE", "id", "name", "d", "ok", "=", "<>", "<", "(", ")", ",",
                           "AND", "OR", "NOT", "LIKE", "'a*'", "BETWEEN", "IN", "IS", "NULL", "1", "2.5", "#1/2/2026#",
                           "&", "+", "-", "*", "/", "\\", "^", "Mod", "Left(", "Format(", "IIf(", "Count(", "Sum(", "Max(",
                           "GROUP", "BY", "HAVING", "ORDER", "DESC", "TOP", "PERCENT", "DISTINCT", "DISTINCTROW", "UNION",
                           "ALL", "INNER", "LEFT", "RIGHT", "JOIN", "ON", "AS", "x", "[p 1]", "t.id", "u.tid", "EXISTS",
                           "TRANSFORM", "PIVOT", ";", "True", "Xor", "Imp", "INSERT", "INTO", "VALUES", "UPDATE", "SET",
                           "DELETE", "PARAMETERS", "Long", "Any", "\"q\"", "99999999999999999999", "1e30", "0"};
    constexpr std::size_t kWords = sizeof words / sizeof words[0];
    std::uint64_t seed = 12;
    // A linear congruential generator whose unsigned arithmetic wraps at 64 bits, with the same
    // result on any platform. The shift keeps the top 31 bits, because the low bits of such a
    // generator repeat after short periods.
    auto next = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>(seed >> 33);
    };
    int translated = 0;
    for (int n = 0; n < 3000; ++n) {
        // One third of the statements start as a select list, one third as a WHERE condition and
        // one third with no help, so the words reach the expression rules as well as the start of
        // a statement. Then 1 to 14 words follow.
        std::string sql = n % 3 == 0 ? "SELECT " : (n % 3 == 1 ? "SELECT * FROM t WHERE " : "");
        const std::size_t length = 1 + next() % 14;
        for (std::size_t i = 0; i < length; ++i) sql += std::string(words[next() % kWords]) + " ";
        try {
            const auto t = db.translate(sql);
            ++translated;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db.db(), t.sql.c_str(), -1, &st, nullptr);
            sqlite3_finalize(st);
        } catch (const automation::Error& e) {
            // Only the engine's own error type is caught here; an exception of another type would
            // leave the loop and fail the test.
            EXPECT_GT(e.number(), 0) << sql;
        }
    }
    // Guards the test itself: if every random statement were refused, the loop would pass without
    // having tried a single translation.
    EXPECT_GT(translated, 0);
}

}  // namespace
}  // namespace qor::test::jet
