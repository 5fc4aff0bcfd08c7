/*
 * Pairs statements in the query language with the result each must give, exact rows or an error
 * number, as plain data that a test walks case by case. Nothing here runs a query: a caller takes
 * the table by reference, hands a case's text and parameters to the path it tests, writes the
 * result as strings of the same form and compares. A case with a criterion can be checked a second
 * time against the same rows. The table is built on the first call and shared afterwards. Its
 * expected values hang on the fixture's data and on the date it is run at, so changing either
 * means working them out again.
 */
#pragma once
// Queries as applications of the language write them, each with the rows it
// must give on the season fixture (SeasonFixture.h) on Wednesday 20 August 2025
// at 10:30 local time, in the United States formats. Any path that runs the
// language runs the same table: SQL text, a stored query, and for the cases
// with a criterion a find over "SELECT * FROM fixtures ORDER BY id" that
// collects the ids it meets (the rows are then those ids).
//
// Rows are the values joined by '|': Null as "Null", Yes/No and comparisons
// as -1 and 0, numbers and dates (their serial) as automation::formatNumber
// writes them, text as it is.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "automation/Date.h"
#include "automation/Variant.h"

namespace qor::test::jet {

// The entries below fill this by position, so the order of the members is part of the table:
// moving one, or adding one in the middle, shifts values into the wrong member or stops the build.
// The members after rows have defaults, which lets a simple case stop there. A case that needs a
// later member has to spell out those before it, as in "# is one digit", which writes 0 and {} for
// error and parameters to reach its criterion. A new member therefore belongs at the end, with a
// default.
struct CorpusCase {
    // A label for people: it goes into the failure trace together with the statement and takes no
    // part in the comparison. It should say which rule of the language the case pins down, since
    // that is what a maintainer sees first when a row differs.
    const char* construct;
    const char* sql;
    std::vector<std::string> rows;
    // Zero means the statement must succeed. With any other number the statement must fail with
    // exactly that number, and rows stays {} because a failed statement leaves nothing to compare.
    // A name that is neither a field nor a given parameter is expected as 3061, even when it is
    // only a misspelt field, whereas an unknown function gives 3085 and an unknown table 3078.
    std::int32_t error = 0;  // the error the statement gives instead of rows
    // Values by parameter name, written without the brackets. The map itself tells upper from
    // lower case, but the language does not: the key p_TeamId has to serve both P_TEAMID and
    // p_teamid in one statement, where the value 2 selects fixtures 9, 16 and 29 as home or away
    // team. Avoid keys that differ only in case, as the map would keep both.
    std::map<std::string, automation::Variant> parameters = {};
    // Null when the case has no such form. The ids found are compared with rows in order, so a
    // criterion fits only a statement that selects id alone from fixtures, by ascending id or with
    // a single row. Joins, aggregates and TOP have no equivalent here.
    const char* criterion = nullptr;  // the same selection as a find criterion
    // Needed where the order among equal rows is not settled. TOP 3 by gmtdate returns five rows,
    // as those tied for the last place come along, and nothing orders the tied ones. Likewise TOP
    // 20 PERCENT of the ten played fixtures asks for two, but fixture 1 with four home goals is
    // followed by three with three each, so four come back. Both sides are sorted before
    // comparing, so a repeated row still counts.
    bool anyOrder = false;            // rows compared as a set
};

// The static local makes one table for the whole program, even when several sources include this
// header, because the function is inline. Building it on first use also means the Variant and Date
// values are not made during static initialisation. The reference stays valid until the program
// ends.
inline const std::vector<CorpusCase>& corpus() {
    using automation::Variant;
    // Team 2 in the fixture, as the RIGHT JOIN case shows by giving Arsenal FC for t.id 2. The
    // explicit 32-bit type decides which kind of value the Variant holds. It is made on each call,
    // but only the first call copies it into the table.
    const Variant arsenal(std::int32_t(2));
    // Several cases count from Date(), 20 August 2025 here: "< Date() + 4" stops before the 24th
    // and gives fixtures 11 to 16, while a DateDiff of 0 to 7 reaches the 27th and gives 11 to 20.
    // Null needs the same care: the Imp case counts 26, the 21 unplayed fixtures, where False Imp
    // Null is true, plus the 5 home wins.
    static const std::vector<CorpusCase> kCases = {
        // ---------------------------------------------------------- names and parameters
        {"a bracketed name that is no field is a parameter", "SELECT id FROM fixtures WHERE homeid = [p_teamid] ORDER BY id",
         {"16"}, 0, {{"p_teamid", arsenal}}},
        {"a parameter left without a value", "SELECT id FROM fixtures WHERE homeid = [p_teamid]", {}, 3061},
        {"a misspelt field is a parameter too", "SELECT id FROM fixtures WHERE [info2x] = 'Arsenal FC'", {}, 3061},
        {"parameters are matched without regard to case", "SELECT id FROM fixtures WHERE homeid = P_TEAMID OR awayid = p_teamid ORDER BY id",
         {"9", "16", "29"}, 0, {{"p_TeamId", arsenal}}},
        {"PARAMETERS declares types",
         "PARAMETERS p_startdate DateTime, p_enddate DateTime; SELECT id FROM fixtures "
         "WHERE gmtdate >= p_startdate AND gmtdate < p_enddate ORDER BY gmtdate, id",
         {"12", "13", "14", "15", "16"}, 0,
         {{"p_startdate", Variant(automation::Date::fromParts(2025, 8, 23))},
          {"p_enddate", Variant(automation::Date::fromParts(2025, 8, 24))}}},
        {"an alias is no parameter", "SELECT homegoals + awaygoals AS goals, goals * 2 AS doubled FROM fixtures WHERE id = 1",
         {"6|12"}},
        {"a qualified name and an alias of the table", "SELECT f.info2a FROM fixtures AS f WHERE f.id = 1", {"Liverpool FC"}},

        // ---------------------------------------------------------- text without regard to case
        {"= on text", "SELECT name FROM teams WHERE name = 'arsenal fc'", {"Arsenal FC"}},
        {"<> on text", "SELECT Count(*) FROM teams WHERE name <> 'ARSENAL FC'", {"19"}},
        {"< on text", "SELECT Count(*) FROM teams WHERE name < 'b'", {"3"}},
        {"IN on text", "SELECT id FROM teams WHERE name IN ('chelsea fc', 'EVERTON FC') ORDER BY id", {"7", "9"}},
        {"BETWEEN on text", "SELECT Count(*) FROM teams WHERE name BETWEEN 'c' AND 'e'", {"2"}},
        {"ORDER BY on text, accents beside their letters",
         "SELECT field FROM strings WHERE id LIKE 'team_*' ORDER BY field",
         {"alpha", "Equipe B", "\xC3\xA9quipe C", "\xC3\x89quipe de France", "Zeta"}},
        {"GROUP BY on text", "SELECT Count(*) FROM strings GROUP BY id HAVING Count(*) > 1", {"2"}},
        {"a lookup by an id in another case", "SELECT field FROM strings WHERE id = 'AX_Fixtures_P_h' ORDER BY field",
         {"at home", "home (old)"}},
        {"DISTINCT on text", "SELECT Count(*) FROM (SELECT DISTINCT id FROM strings WHERE id LIKE 'ax_*') AS q", {"3"}},
        {"a join on text", "SELECT Count(*) FROM fixtures AS f INNER JOIN teams AS t ON LCase(f.info2a) = t.name", {"31"}},
        {"Min and Max on text", "SELECT Min(field), Max(field) FROM strings WHERE id LIKE 'team_*'", {"alpha|Zeta"}},

        // ---------------------------------------------------------- LIKE
        {"LIKE with *", "SELECT name FROM teams WHERE name LIKE 'Arsenal*'", {"Arsenal FC"}},
        {"NOT LIKE", "SELECT Count(*) FROM teams WHERE name NOT LIKE 'A*'", {"17"}},
        {"% is an ordinary character", "SELECT Count(*) FROM teams WHERE name LIKE 'Ars%'", {"0"}},
        {"* on both sides", "SELECT name FROM teams WHERE name LIKE '*united*' ORDER BY name",
         {"Leeds United FC", "Manchester United FC", "Newcastle United FC", "West Ham United FC"}},
        {"a range", "SELECT Count(*) FROM teams WHERE name LIKE '[B-C]*'", {"5"}},
        {"a negated range", "SELECT Count(*) FROM teams WHERE name LIKE '[!A-M]*'", {"6"}},
        {"# is one digit", "SELECT id FROM fixtures WHERE [round] LIKE 'Matchday ##' ORDER BY id", {"31"}, 0, {},
         "[round] Like 'Matchday ##'"},
        {"? is one character", "SELECT name FROM teams WHERE short LIKE 'ch?lsea'", {"Chelsea FC"}},
        {"[*] is a star", "SELECT field FROM strings WHERE field LIKE '*[*]'", {"Sold out *"}},
        {"LIKE in a find", "SELECT id FROM fixtures WHERE info2a LIKE 'liverpool*' ORDER BY id", {"1", "29"}, 0, {},
         "info2a Like 'liverpool*'"},

        // ---------------------------------------------------------- operators
        {"& takes Null as empty text", "SELECT 'Kick-off: ' & gmtdate FROM fixtures WHERE id = 31", {"Kick-off: "}},
        {"& writes a date as its text", "SELECT 'Kick-off: ' & gmtdate FROM fixtures WHERE id = 1",
         {"Kick-off: 8/15/2025 7:00:00 PM"}},
        {"+ joins texts", "SELECT info2a + ' v ' + info2b FROM fixtures WHERE id = 1", {"Liverpool FC v AFC Bournemouth"}},
        {"+ adds numbers, Null gives Null", "SELECT homegoals + awaygoals FROM fixtures WHERE id IN (1, 11) ORDER BY id",
         {"6", "Null"}},
        {"\\ and Mod", "SELECT id \\ 10, id Mod 10, 7.5 \\ 2 FROM fixtures WHERE id = 27", {"2|7|4"}},
        {"^", "SELECT 2 ^ homegoals FROM fixtures WHERE id = 1", {"16"}},
        {"Not on Yes/No", "SELECT Count(*) FROM fixtures WHERE Not played", {"21"}},
        {"= True on Yes/No", "SELECT id FROM fixtures WHERE played = True AND homegoals > awaygoals ORDER BY id",
         {"1", "4", "5", "7", "10"}, 0, {}, "played = True And homegoals > awaygoals"},
        {"Xor and Eqv", "SELECT Count(*) FROM fixtures WHERE (played Xor homegoals Is Null) AND (played Eqv homegoals Is Not Null)",
         {"31"}},
        {"Imp with Null", "SELECT Count(*) FROM fixtures WHERE played Imp homegoals > awaygoals", {"26"}},
        {"Between on dates", "SELECT id FROM fixtures WHERE gmtdate Between #8/23/2025# And #8/24/2025 23:59# ORDER BY id",
         {"12", "13", "14", "15", "16", "17", "18", "19"}, 0, {}, "gmtdate Between #8/23/2025# And #8/24/2025 23:59#"},
        {"Is Null", "SELECT id FROM fixtures WHERE gmtdate Is Null", {"31"}, 0, {}, "gmtdate Is Null"},
        {"In", "SELECT id FROM fixtures WHERE homeid In (2, 7, 12) ORDER BY id", {"1", "8", "16", "21", "29"}, 0, {},
         "homeid In (2, 7, 12)"},
        {"a date minus days", "SELECT Count(*) FROM fixtures WHERE gmtdate >= #8/30/2025# - 7 AND gmtdate < #8/30/2025#", {"9"}},
        {"a date plus days", "SELECT Format(gmtdate + 1, 'yyyy-mm-dd') FROM fixtures WHERE id = 1", {"2025-08-16"}},
        {"a date compared with date text", "SELECT Count(*) FROM fixtures WHERE gmtdate < '2025-08-16'", {"1"}},

        // ---------------------------------------------------------- statements
        {"TOP n with the ties of the last place", "SELECT TOP 3 id FROM fixtures WHERE played ORDER BY gmtdate",
         {"1", "2", "3", "4", "5"}, 0, {}, nullptr, true},
        {"TOP n PERCENT with ties", "SELECT TOP 20 PERCENT id FROM fixtures WHERE played ORDER BY homegoals DESC",
         {"1", "4", "5", "7"}, 0, {}, nullptr, true},
        {"TOP without ORDER BY", "SELECT TOP 2 name FROM teams", {"AFC Bournemouth", "Arsenal FC"}},
        {"DISTINCTROW on one table keeps every row", "SELECT DISTINCTROW homeid FROM fixtures WHERE homeid = 7", {"7", "7"}},
        {"DISTINCTROW on a join keeps each row of the table once",
         "SELECT Count(*) FROM (SELECT DISTINCTROW t.name FROM teams AS t INNER JOIN fixtures AS f ON t.id = f.homeid) AS q",
         {"20"}},
        {"joins in nested parentheses",
         "SELECT f.id, h.name, a.name FROM (fixtures AS f INNER JOIN teams AS h ON f.homeid = h.id) "
         "INNER JOIN teams AS a ON f.awayid = a.id WHERE f.id = 9",
         {"9|Manchester United FC|Arsenal FC"}},
        {"LEFT JOIN",
         "SELECT t.short, Count(f.id) FROM teams AS t LEFT JOIN fixtures AS f ON (t.id = f.homeid AND f.[round] = 'Matchday 1') "
         "GROUP BY t.short HAVING Count(f.id) = 0 ORDER BY t.short",
         {"Arsenal|0", "Bournemouth|0", "Brentford|0", "Burnley|0", "Crystal Palace|0", "Everton|0", "Fulham|0",
          "Manchester City|0", "Newcastle United|0", "West Ham United|0"}},
        {"RIGHT JOIN",
         "SELECT t.name, f.id FROM fixtures AS f RIGHT JOIN teams AS t ON (f.homeid = t.id AND f.id = 16) "
         "WHERE t.id IN (1, 2) ORDER BY t.id",
         {"AFC Bournemouth|Null", "Arsenal FC|16"}},
        {"IN (SELECT ...)", "SELECT name FROM teams WHERE id IN (SELECT homeid FROM fixtures WHERE homegoals >= 3) ORDER BY name",
         {"Liverpool FC", "Nottingham Forest FC", "Sunderland AFC", "Tottenham Hotspur FC"}},
        {"NOT EXISTS (SELECT ...)",
         "SELECT short FROM teams AS t WHERE NOT EXISTS (SELECT * FROM fixtures AS f WHERE f.awayid = t.id AND f.played) "
         "ORDER BY short",
         {"Aston Villa", "Brighton & Hove Albion", "Chelsea", "Leeds United", "Liverpool", "Manchester United",
          "Nottingham Forest", "Sunderland", "Tottenham Hotspur", "Wolverhampton Wanderers"}},
        {"UNION", "SELECT info2a AS club FROM fixtures WHERE id <= 2 UNION SELECT info2b FROM fixtures WHERE id <= 2 ORDER BY club",
         {"AFC Bournemouth", "Aston Villa FC", "Liverpool FC", "Newcastle United FC"}},
        {"UNION removes duplicates without regard to case",
         "SELECT Count(*) FROM (SELECT name FROM teams WHERE id = 2 UNION SELECT 'ARSENAL FC' FROM teams WHERE id = 2) AS u",
         {"1"}},
        {"UNION ALL", "SELECT Count(*) FROM (SELECT info2a FROM fixtures WHERE id <= 2 UNION ALL SELECT info2b FROM fixtures WHERE id <= 2) AS u",
         {"4"}},
        {"GROUP BY and HAVING",
         "SELECT [round], Count(*) AS n, Sum(homegoals) FROM fixtures GROUP BY [round] HAVING Count(*) > 1 ORDER BY [round]",
         {"Matchday 1|10|15", "Matchday 2|10|Null", "Matchday 3|10|Null"}},
        {"TRANSFORM ... PIVOT",
         "TRANSFORM Count(*) SELECT [round] FROM fixtures WHERE gmtdate Is Not Null GROUP BY [round] PIVOT Format(gmtdate, 'ddd')",
         {"Matchday 1|1|1|5|3", "Matchday 2|1|1|5|3", "Matchday 3|Null|Null|6|4"}},
        {"TRANSFORM ... PIVOT ... IN",
         "TRANSFORM Sum(homegoals) SELECT [round] FROM fixtures GROUP BY [round] PIVOT Format(gmtdate, 'ddd') IN ('Sat', 'Sun')",
         {"Matchday 1|7|3", "Matchday 2|Null|Null", "Matchday 3|Null|Null", "Matchday 31|Null|Null"}},

        // ---------------------------------------------------------- functions
        {"IIf", "SELECT IIf(played, homegoals & '-' & awaygoals, 'TBC') FROM fixtures WHERE id IN (1, 11) ORDER BY id",
         {"4-2", "TBC"}},
        {"Nz", "SELECT Nz(homegoals, 0) + Nz(awaygoals, 0) FROM fixtures WHERE id IN (1, 31) ORDER BY id", {"6", "0"}},
        {"Date() compared with dates", "SELECT id FROM fixtures WHERE gmtdate >= Date() AND gmtdate < Date() + 4 ORDER BY id",
         {"11", "12", "13", "14", "15", "16"}, 0, {}, "gmtdate >= Date() And gmtdate < Date() + 4"},
        {"DateDiff against Date()", "SELECT id FROM fixtures WHERE DateDiff('d', Date(), gmtdate) Between 0 And 7 ORDER BY id",
         {"11", "12", "13", "14", "15", "16", "17", "18", "19", "20"}, 0, {}, "DateDiff('d', Date(), gmtdate) Between 0 And 7"},
        {"Format in a condition", "SELECT Count(*) FROM fixtures WHERE Format(gmtdate, 'yyyy') = '2025'", {"30"}},
        {"Weekday", "SELECT Count(*) FROM fixtures WHERE Weekday(gmtdate) = 7", {"16"}},
        {"DatePart", "SELECT DatePart('ww', gmtdate), DatePart('w', gmtdate, 2) FROM fixtures WHERE id = 1", {"33|5"}},
        {"text functions", "SELECT UCase(Left(name, 3)), Len(name), InStr(name, ' '), Mid(name, 4, 3) FROM teams WHERE id = 12",
         {"LIV|12|10|erp"}},
        {"date parts", "SELECT Year(gmtdate), Month(gmtdate), Day(gmtdate), Hour(gmtdate), Minute(gmtdate) FROM fixtures WHERE id = 2",
         {"2025|8|16|11|30"}},
        {"DateAdd", "SELECT Format(DateAdd('h', 1, gmtdate), 'hh:nn') FROM fixtures WHERE id = 1", {"20:00"}},
        {"Val and Mid", "SELECT Val(Mid([round], 10)) FROM fixtures WHERE id = 31", {"31"}},
        {"aggregates", "SELECT First(info2a), Last(info2a), Min(gmtdate) = #8/15/2025 19:00#, Avg(homegoals), Max(homegoals) FROM fixtures",
         {"Liverpool FC|Manchester City FC|-1|1.5|4"}},
        {"Round of an average", "SELECT Round(Avg(homegoals + awaygoals), 1) FROM fixtures WHERE played", {"2.4"}},
        {"Switch", "SELECT Switch(homegoals > awaygoals, 'H', homegoals < awaygoals, 'A', True, 'D') FROM fixtures WHERE played ORDER BY id",
         {"H", "D", "D", "H", "H", "A", "H", "D", "A", "H"}},
        {"a $ suffix", "SELECT Left$(name, 3), Format$(1.5, '0.00') FROM teams WHERE id = 7", {"Che|1.50"}},
        {"Format with a named format", "SELECT Format(gmtdate, 'Long Date') FROM fixtures WHERE id = 20", {"Monday, August 25, 2025"}},
        {"StrComp", "SELECT StrComp(info2a, 'LIVERPOOL FC'), StrComp(info2a, 'LIVERPOOL FC', 0) FROM fixtures WHERE id = 1", {"0|1"}},

        // ---------------------------------------------------------- date literals
        {"#m/d/y#", "SELECT Count(*) FROM fixtures WHERE DateValue(gmtdate) = #8/23/2025#", {"5"}},
        {"#y-m-d#", "SELECT Count(*) FROM fixtures WHERE DateValue(gmtdate) = #2025-08-23#", {"5"}},
        {"#d/m/y# when the first number cannot be a month", "SELECT Count(*) FROM fixtures WHERE DateValue(gmtdate) = #23/8/2025#", {"5"}},
        {"#d-mmm-y#", "SELECT Count(*) FROM fixtures WHERE DateValue(gmtdate) = #23-Aug-2025#", {"5"}},
        {"#mmm d, y#", "SELECT Count(*) FROM fixtures WHERE DateValue(gmtdate) = #Aug 23, 2025#", {"5"}},
        {"#d mmmm y#", "SELECT Count(*) FROM fixtures WHERE DateValue(gmtdate) = #23 August 2025#", {"5"}},
        {"a two-digit year", "SELECT Count(*) FROM fixtures WHERE DateValue(gmtdate) = #8/23/25#", {"5"}},
        {"a date and time with AM/PM", "SELECT id FROM fixtures WHERE gmtdate = #8/23/2025 11:30 AM#", {"12"}, 0, {},
         "gmtdate = #8/23/2025 11:30 AM#"},
        {"a time alone", "SELECT id FROM fixtures WHERE TimeValue(gmtdate) = #11:30# ORDER BY id", {"2", "12", "21"}},
        {"a time with seconds", "SELECT Count(*) FROM fixtures WHERE TimeValue(gmtdate) = #2:00:00 PM#", {"10"}},

        // ---------------------------------------------------------- errors
        {"an unknown function", "SELECT Frobnicate(name) FROM teams", {}, 3085},
        {"a syntax error", "SELECT name name FROM teams", {}, 3075},
        {"a date that does not exist", "SELECT * FROM fixtures WHERE gmtdate = #2/30/2025#", {}, 3075},
        {"an unknown table", "SELECT * FROM nosuchtable", {}, 3078},
        {"a wrong argument type", "SELECT CLng(name) FROM teams", {}, 13},
        {"text after the statement", "SELECT * FROM teams; DELETE FROM teams", {}, 3142},
    };
    // The test runs the cases one after another on the same database, so a statement must leave
    // the data as it found it. The last entry depends on this too: its DELETE has to be refused
    // with 3142, not run.
    return kCases;
}

}  // namespace qor::test::jet
