// The shape of a SELECT as its translation exposes it: whether its rows are
// one table's, and the parts a keyset's statements are built from.
#include <gtest/gtest.h>

#include "database/engine/SelectShape_p.h"
#include "database/engine/jet/Schema.h"

namespace qor::database::engine::detail {
namespace {

const jet::ListSchema& schema() {
    static const jet::ListSchema kSchema({
        {"fixtures", {{"id", "LONG"}, {"gmtdate", "DATETIME"}, {"info1l", "TEXT(50)"}, {"orderid", "LONG"},
                      {"Home Team", "TEXT(50)"}, {"a", "LONG"}}},
        {"teams", {{"id", "LONG"}, {"name", "TEXT(50)"}}},
        {"u", {{"b", "LONG"}}},
    });
    return kSchema;
}

SelectShape shapeOf(const char* statement) { return detail::shapeOf(jet::translate(statement, schema())); }

TEST(SelectShapeTest, OneTablesRowsAndTheParts) {
    const auto s = shapeOf("PARAMETERS p Long; SELECT f.*, [info1l] & 'x' AS t FROM [fixtures] AS f "
                           "WHERE orderid > p AND info1l IN (SELECT name FROM teams GROUP BY name) ORDER BY gmtdate DESC, id");
    ASSERT_TRUE(s.singleTable);
    EXPECT_EQ(s.table, "fixtures");
    EXPECT_NE(s.from.find("\"fixtures\""), std::string::npos) << s.from;
    EXPECT_NE(s.where.find("?1"), std::string::npos) << s.where;
    EXPECT_NE(s.where.find("teams"), std::string::npos) << s.where;
    EXPECT_EQ(s.tail(), " WHERE " + s.where + " ORDER BY " + s.order);
    ASSERT_EQ(s.columns.size(), 7u);
    EXPECT_EQ(s.columns.back().name, "t");
    EXPECT_EQ(s.columns.back().type, jet::Type::Text);
    const auto plain = shapeOf("select * from fixtures");
    ASSERT_TRUE(plain.singleTable);
    EXPECT_EQ(plain.tail(), "");
}

// Rows that are not one table's own cannot carry a row identity.
TEST(SelectShapeTest, RowsWithoutOneTablesIdentity) {
    for (const char* sql : {"SELECT DISTINCT a FROM fixtures", "SELECT a FROM fixtures GROUP BY a",
                            "SELECT count(*) FROM fixtures", "SELECT Nz(Max(a), 0) FROM fixtures",
                            "SELECT a FROM fixtures UNION SELECT b FROM u",
                            "SELECT * FROM fixtures INNER JOIN teams ON fixtures.a = teams.id", "SELECT * FROM fixtures, u",
                            "SELECT * FROM (SELECT * FROM fixtures) AS x", "SELECT 1", "SELECT TOP 5 a FROM fixtures",
                            "UPDATE fixtures SET a = 1", "SELECT a FROM fixtures GROUP BY a HAVING a > 1"}) {
        EXPECT_FALSE(shapeOf(sql).singleTable) << sql;
    }
    // One table's rows; DISTINCTROW over one table changes nothing.
    for (const char* sql : {"SELECT DISTINCTROW a FROM fixtures",
                            "SELECT a, (SELECT count(*) FROM u) AS n FROM fixtures WHERE a IN (SELECT max(b) FROM u)"}) {
        EXPECT_TRUE(shapeOf(sql).singleTable) << sql;
    }
}

// The terms of the order, so that a find can restate it: expressions of the
// table's columns, a result column's number written out.
TEST(SelectShapeTest, ReadsTheTermsOfTheOrder) {
    struct Case {
        const char* sql;
        std::size_t terms;
        std::vector<bool> descending;
    };
    const Case cases[] = {
        {"SELECT * FROM fixtures ORDER BY gmtdate", 1, {false}},
        {"SELECT * FROM fixtures WHERE a IN (SELECT b FROM u ORDER BY b) ORDER BY [Home Team] DESC, id ASC;", 2, {true, false}},
        {"PARAMETERS p Long; SELECT * FROM fixtures WHERE a > p ORDER BY a desc", 1, {true}},
        {"SELECT id, gmtdate FROM fixtures ORDER BY 2", 1, {false}},
        {"SELECT * FROM fixtures ORDER BY fixtures.a, a + 1 DESC, LCase(info1l)", 3, {false, true, false}},
        {"SELECT * FROM fixtures", 0, {}},
    };
    for (const auto& c : cases) {
        const auto s = shapeOf(c.sql);
        ASSERT_TRUE(s.singleTable) << c.sql;
        ASSERT_EQ(s.orderTerms.size(), c.terms) << c.sql;
        for (std::size_t i = 0; i < c.terms; ++i) {
            EXPECT_EQ(s.orderTerms[i].descending, c.descending[i]) << c.sql;
            EXPECT_EQ(s.orderTerms[i].expression.find("DESC"), std::string::npos) << c.sql;
        }
    }
    // A text term carries the language's collation; a number or date does not.
    const auto s = shapeOf("SELECT * FROM fixtures ORDER BY [Home Team], gmtdate, 2");
    ASSERT_EQ(s.orderTerms.size(), 3u);
    EXPECT_NE(s.orderTerms[0].expression.find("JETTEXT"), std::string::npos) << s.orderTerms[0].expression;
    EXPECT_EQ(s.orderTerms[1].expression.find("JETTEXT"), std::string::npos) << s.orderTerms[1].expression;
    EXPECT_NE(s.orderTerms[2].expression.find("gmtdate"), std::string::npos) << s.orderTerms[2].expression;
}

}  // namespace
}  // namespace qor::database::engine::detail
