// The qor-db subcommands, run in process: output forms, one-line errors and
// imports that change nothing when they fail.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CommandLine.h"
#include "support/TempDir.h"

namespace qor::dbtool {
namespace {

// Holds what one call left behind: the exit status and the full text of both streams.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Calls the tool's entry point in this process. "qor-db" goes in first because argv[0] is the
// program name, so the subcommand is argv[1]. The list is taken by value: the char pointers need
// writable strings that outlive the call.
ToolRun run(std::vector<std::string> args) {
    args.insert(args.begin(), "qor-db");
    std::vector<char*> argv;
    // Pointers are taken only after the insert above, since inserting could move the strings and
    // leave them dangling.
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int status = runCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

class DbToolTest : public ::testing::Test {
protected:
    // Gives each test its own file with an empty fixtures table. The assertions stop a test whose
    // set-up failed, so that it does not report misleading differences later.
    void SetUp() override {
        ASSERT_EQ(run({"create", db_}).status, 0);
        ASSERT_EQ(run({"sql", db_, "CREATE TABLE fixtures (id COUNTER, gmtdate DATETIME, name TEXT, selected YESNO)"}).status, 0);
    }
    // Binary mode keeps CR LF pairs and the byte order mark exactly as the test spells them. The
    // temporary stream closes at the end of its statement, so the file is complete before its path
    // is returned. A name used again replaces the earlier file.
    std::string csv(const std::string& name, const std::string& text) {
        const std::string path = dir_.file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Must stay above db_, whose initializer calls dir_.file(); members are initialized in the
    // order of declaration.
    test::TempDir dir_;
    std::string db_ = dir_.file("fixtures.qor");
};

TEST_F(DbToolTest, ImportsAndPrintsRows) {
    // The first record has a comma and doubled quotes inside a quoted field, the second a line
    // break inside quotes and a month-first date, the third no date, a quoted empty name and a
    // bare empty yes/no.
    const auto in = csv("in.csv", "\xEF\xBB\xBFgmtdate,name,selected\r\n2026-12-20 15:00,\"A, \"\"b\"\"\",-1\r\n"
                                  "12/21/2026,\"two\nlines\",False\r\n,\"\",\r\n");
    const ToolRun imported = run({"import-csv", db_, "fixtures", in});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "3 records imported into fixtures\n");

    // In the text form a line break within a value is shown as a backslash and n, so that a row
    // stays one line. A date at midnight loses its time, and null and empty text look the same.
    EXPECT_EQ(run({"sql", db_, "SELECT name, gmtdate, selected FROM fixtures ORDER BY id"}).out,
              "name\tgmtdate\tselected\n"
              "A, \"b\"\t2026-12-20 15:00:00\tTrue\n"
              "two\\nlines\t2026-12-21\tFalse\n"
              "\t\t\n");
    // JSON tells apart what the text form cannot: the quoted empty name comes back as "", the bare
    // empty fields as null.
    EXPECT_EQ(run({"sql", db_, "SELECT id, name, gmtdate, selected FROM fixtures WHERE gmtdate >= #12/21/2026# OR gmtdate IS NULL", "--json"}).out,
              "{\"id\":2,\"name\":\"two\\nlines\",\"gmtdate\":\"2026-12-21T00:00:00\",\"selected\":false}\n"
              "{\"id\":3,\"name\":\"\",\"gmtdate\":null,\"selected\":null}\n");
}

// JSON has no infinity: a REAL column holding one once printed "inf", which no reader takes.
TEST_F(DbToolTest, JsonNumbersStayJson) {
    ASSERT_EQ(run({"sql", db_, "CREATE TABLE r (x DOUBLE)"}).status, 0);
    ASSERT_EQ(run({"sql", db_, "INSERT INTO r (x) VALUES (2.5)"}).status, 0);
    // 1e999 is beyond the range of a double (about 1.8e308), so SQLite reads it as infinity.
    ASSERT_EQ(run({"sql", db_, "INSERT INTO r (x) VALUES (1e999)"}).status, 0);
    // The order shows that the null comes from the printing: SQLite sorts a stored null before
    // 2.5, infinity after it.
    EXPECT_EQ(run({"sql", db_, "SELECT x FROM r ORDER BY x", "--json"}).out, "{\"x\":2.5}\n{\"x\":null}\n");
}

TEST_F(DbToolTest, FailedImportChangesNothing) {
    const std::string before = run({"sql", db_, "SELECT count(*) AS n FROM fixtures"}).out;
    // Several texts put a good record before the bad one, so an import that kept the rows read
    // before the error would change the count.
    const std::pair<const char*, const char*> cases[] = {
        {"bad date", "gmtdate,name\n2026-12-20,ok\nnot a date,x\n"},
        {"short record", "gmtdate,name\n2026-12-20,ok\n2026-12-21\n"},
        {"unknown column", "gmtdate,nosuch\n2026-12-20,ok\n"},
        {"open quote", "gmtdate,name\n2026-12-20,\"ok\n"},
        {"text after a closing quote", "gmtdate,name\n2026-12-20,ok\n2026-12-21,\"x\"y\n"},
        {"date out of range", "gmtdate,name\n2026-12-20,ok\n1e300,x\n"},
        {"empty", ""},
        {"blank lines only", "\r\n\n"},
    };
    for (const auto& [name, text] : cases) {
        const ToolRun r = run({"import-csv", db_, "fixtures", csv("bad.csv", text)});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << name << ": " << r.err;
        EXPECT_EQ(run({"sql", db_, "SELECT count(*) AS n FROM fixtures"}).out, before) << name;
    }
    // The CSV here is well formed, so the refusal can only come from the table name with its
    // bracket.
    EXPECT_EQ(run({"import-csv", db_, "fix]tures", csv("ok.csv", "name\nx\n")}).status, 1);
    EXPECT_EQ(run({"import-csv", db_, "fixtures", dir_.file("missing.csv")}).status, 1);
}

// The file was once read whole and held about nine times over; records now come
// one at a time, wherever the reads cut them.
TEST_F(DbToolTest, ImportsRecordsCutAtEveryPlaceByTheReads) {
    std::string text = "\xEF\xBB\xBFname\r\n";
    std::vector<std::string> names;
    // More records than one batch of the import holds; lengths that change by
    // one, so a doubled quote, a CR LF pair and a line break inside quotes each
    // fall across a read somewhere.
    for (int i = 0; i < 12000; ++i) {
        // Builds the value as the table should hold it; the text below spells the same value as
        // CSV. For i = 2 the value is nn"2, a line break and x, and the file has "nn""2, the line
        // break, x" and CR LF.
        std::string name = std::string(static_cast<std::size_t>(i % 97), 'n') + "\"" + std::to_string(i) + "\nx";
        names.push_back(name);
        text += "\"" + std::string(static_cast<std::size_t>(i % 97), 'n') + "\"\"" + std::to_string(i) + "\nx\"\r\n";
    }
    const ToolRun imported = run({"import-csv", db_, "fixtures", csv("cut.csv", text)});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, std::to_string(names.size()) + " records imported into fixtures\n");
    std::string expected = "name\n";
    for (const auto& n : names) {
        std::string shown;
        for (char c : n) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
        expected += shown + "\n";
    }
    EXPECT_EQ(run({"sql", db_, "SELECT name FROM fixtures ORDER BY id"}).out, expected);
}

TEST_F(DbToolTest, ARecordOverTheLimitIsRefusedAndChangesNothing) {
    const std::string text = "name\nok\n\"" + std::string(17 * 1024 * 1024, 'x') + "\"\n";
    const ToolRun r = run({"import-csv", db_, "fixtures", csv("long.csv", text)});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 3: a record longer than 16777216 bytes."), std::string::npos) << r.err;
    // A count of 0 shows that the good record ahead of the long one was not kept either.
    EXPECT_EQ(run({"sql", db_, "SELECT count(*) AS n FROM fixtures"}).out, "n\n0\n");
}

TEST_F(DbToolTest, StoredQueriesAndTables) {
    ASSERT_EQ(run({"define-query", db_, "FixtureList1", "PARAMETERS d DateTime; SELECT * FROM fixtures WHERE gmtdate >= d"}).status, 0);
    ASSERT_EQ(run({"define-query", db_, "countdown", "SELECT name FROM fixtures"}).status, 0);
    // Names are listed without regard to case: in byte order the capital F would come before the
    // small c.
    EXPECT_EQ(run({"queries", db_}).out, "countdown\nFixtureList1\n");
    EXPECT_EQ(run({"show-query", db_, "fixturelist1"}).out, "PARAMETERS d DateTime; SELECT * FROM fixtures WHERE gmtdate >= d\n");
    EXPECT_EQ(run({"tables", db_}).out, "fixtures\n");
    const ToolRun missing = run({"show-query", db_, "nosuch"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "qor-db: error 3265: Item not found in this collection.\n");
}

// A command that fails is status 1, a command line that asks for nothing the
// tool can do is status 2; either says why in one line.
TEST_F(DbToolTest, ErrorsAreOneLineWithStatusOneOrTwo) {
    // The arguments are vectors of strings so that a case can have none, as the last one does. The
    // create case fails because SetUp has already made the file.
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{"create", db_}, 1},                         // refuses to overwrite
        {{"sql", db_, "SELEC 1"}, 1},                 // syntax
        {{"sql", dir_.file("none.qor"), "SELECT 1"}, 1},
        {{"sql", db_, "DELETE FROM fixtures; DROP TABLE fixtures"}, 1},
        {{"sql", db_, "SELECT 1", "--xml"}, 2},       // unknown option
        {{"tables"}, 2},                              // too few arguments
        {{"tables", db_, db_}, 2},                    // too many
        {{"frobnicate", db_}, 2},
        {{"--frobnicate"}, 2},
        {{}, 2},
    };
    for (const auto& [args, status] : cases) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, status) << (args.empty() ? "" : args[0]);
        // Needed ahead of the next check: for empty text find() gives npos and size() - 1 wraps
        // round to the same value, so the two would compare equal.
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    // Shows that the DROP TABLE behind the semicolon did not run.
    EXPECT_EQ(run({"tables", db_}).out, "fixtures\n");
}

}  // namespace
}  // namespace qor::dbtool
