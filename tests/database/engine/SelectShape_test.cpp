// The shape of a translated SELECT: whether its rows are one table's, and the
// parts a keyset's statements are built from.
#include <gtest/gtest.h>

#include "database/engine/Dialect.h"
#include "database/engine/SelectShape_p.h"

namespace qor::database::engine::detail {
namespace {

SelectShape shapeOf(const char* jet) { return analyseSelect(dialect::translate(jet).sql); }

TEST(SelectShapeTest, OneTablesRowsAndTheParts) {
    const auto s = shapeOf("PARAMETERS p Long; SELECT f.*, [info1l] & 'x' AS t FROM [fixtures] AS f "
                           "WHERE orderid > p AND info1l IN (SELECT name FROM teams GROUP BY name) ORDER BY gmtdate DESC, id "
                           "LIMIT 5 OFFSET 2");
    ASSERT_TRUE(s.singleTable);
    EXPECT_EQ(s.selectList, "f.*, \"info1l\" || 'x' AS t");
    EXPECT_EQ(s.from, "\"fixtures\" AS f");
    EXPECT_EQ(s.table, "fixtures");
    EXPECT_EQ(s.where, "orderid > ?1 AND info1l IN (SELECT name FROM teams GROUP BY name)");
    EXPECT_EQ(s.order, "gmtdate DESC, id");
    EXPECT_EQ(s.limit, "LIMIT 5 OFFSET 2");
    EXPECT_EQ(s.tail(), " WHERE " + s.where + " ORDER BY " + s.order + " LIMIT 5 OFFSET 2");
    const auto plain = shapeOf("select * from x");
    ASSERT_TRUE(plain.singleTable);
    EXPECT_EQ(plain.from, "x");
    EXPECT_EQ(plain.tail(), "");
}

// Rows that are not one table's own cannot carry a row identity.
TEST(SelectShapeTest, RowsWithoutOneTablesIdentity) {
    for (const char* sql : {"SELECT DISTINCT a FROM t", "SELECT DISTINCTROW a FROM t", "SELECT a FROM t GROUP BY a",
                            "SELECT count(*) FROM t", "SELECT coalesce(max(a), 0) FROM t", "SELECT a FROM t UNION SELECT b FROM u",
                            "SELECT * FROM t JOIN u ON t.a=u.a", "SELECT * FROM t, u", "SELECT * FROM (SELECT * FROM t)",
                            "WITH x AS (SELECT 1) SELECT * FROM x", "SELECT 1", "SELECT a FROM t HAVING a > 1",
                            "SELECT row_number() OVER (ORDER BY a) FROM t", "UPDATE t SET a = 1", "VALUES (1)",
                            "SELECT * FROM t INDEXED BY i"}) {
        EXPECT_FALSE(shapeOf(sql).singleTable) << sql;
    }
    // An aggregate inside a subquery says nothing about the outer rows.
    EXPECT_TRUE(shapeOf("SELECT a, (SELECT count(*) FROM u) AS n FROM t WHERE a IN (SELECT max(b) FROM u)").singleTable);
}

// The terms of the order, so that a find can restate it; a term that cannot be
// read leaves the list empty.
TEST(SelectShapeTest, ReadsTheTermsOfTheOrder) {
    struct Case {
        const char* sql;
        const char* terms;  // "expression" or "-expression" for DESC, '|'-separated; "#" marks a column number
    };
    const Case cases[] = {
        {"SELECT * FROM t ORDER BY gmtdate", "gmtdate"},
        {"SELECT * FROM t WHERE a IN (SELECT b FROM u ORDER BY b) ORDER BY [Home Team] DESC, id ASC;", "-\"Home Team\"|id"},
        {"PARAMETERS p Long; SELECT * FROM t WHERE a > p ORDER BY a desc", "-a"},
        {"SELECT * FROM t ORDER BY a COLLATE NOCASE", "a COLLATE NOCASE"},
        {"SELECT * FROM t ORDER BY 1", "#1"},
        {"SELECT * FROM t ORDER BY t.a, a + 1 DESC, lower(a)", "t.a|-a + 1|lower(a)"},
        {"SELECT * FROM t ORDER BY a LIMIT 5", "a"},
        {"SELECT * FROM t", ""},
    };
    for (const auto& c : cases) {
        const auto s = shapeOf(c.sql);
        ASSERT_TRUE(s.singleTable) << c.sql;
        std::string terms;
        for (const auto& term : s.orderTerms) {
            terms += (terms.empty() ? "" : "|") + std::string(term.integer ? "#" : "") +
                     std::string(term.descending ? "-" : "") + term.expression;
        }
        EXPECT_EQ(terms, c.terms) << c.sql;
    }
    // The names a term uses, not its functions or collations.
    const auto s = shapeOf("SELECT * FROM t ORDER BY lower(a) COLLATE NOCASE, [b c] + d");
    ASSERT_EQ(s.orderTerms.size(), 2u);
    EXPECT_EQ(s.orderTerms[0].names, (std::vector<std::string>{"a"}));
    EXPECT_EQ(s.orderTerms[1].names, (std::vector<std::string>{"b c", "d"}));
}

}  // namespace
}  // namespace qor::database::engine::detail
