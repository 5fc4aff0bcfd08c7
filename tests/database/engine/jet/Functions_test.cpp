// The functions and operators as a query calls them: translated, run on a
// connection with the functions registered, on a fixed clock (Wednesday
// 20 August 2025, 10:30 local time) and the United States formats.
#include "database/engine/jet/Functions.h"

#include <gtest/gtest.h>

#include "JetConnection.h"
#include "automation/Error.h"

namespace qor::test::jet {
namespace {

// An expression of the query language and the text its value must give. Null is expected as the
// word "Null", which differs from the empty string.
struct Case {
    const char* expression;
    const char* expected;
};

// An expression that must fail, with the error number it must raise.
struct Failure {
    const char* expression;
    std::int32_t error;
};

// Evaluates each expression on the given connection. An error is caught per case and reported with
// its expression, so one failing row does not hide the rows after it.
void expectValues(JetConnection& c, std::initializer_list<Case> cases) {
    for (const auto& k : cases) {
        try {
            EXPECT_EQ(c.value(k.expression), k.expected) << k.expression;
        } catch (const automation::Error& e) {
            ADD_FAILURE() << k.expression << ": error " << e.number() << " " << e.description();
        }
    }
}

// The computed value is thrown away and just the error number is compared. The helper relies on
// c.value evaluating the expression, since an error in a function may arise only when it runs.
void expectErrors(JetConnection& c, std::initializer_list<Failure> cases) {
    for (const auto& k : cases) EXPECT_EQ(errorOf([&] { c.value(k.expression); }), k.error) << k.expression;
}

// Wraps an expression in a Format call with a fixed pattern, so date results compare the same
// under each locale. It works by joining adjacent string literals, so the argument must itself be
// a literal and not a variable.
#define DAY(e) "Format(" e ", 'yyyy-mm-dd hh:nn:ss')"

TEST(Functions, Choices) {
    JetConnection c;
    // A Null condition counts as not true, so IIf takes its last argument. Switch without a true
    // pair and Choose with an index beyond its list give Null, not an error. Choose rounds its
    // index: 1.6 becomes 2 and picks 'b'. Nz without a replacement gives an empty text. The Is
    // functions answer 0 or -1 even for Null, where many other functions would pass the Null on.
    expectValues(c, {
                        {"IIf(1 > 2, 'a', 'b')", "b"},
                        {"IIf(Null, 'a', 'b')", "b"},
                        {"IIf(2 > 1, 'a', 1 / 0)", "a"},
                        {"Nz(Null, 5)", "5"},
                        {"Nz(Null)", ""},
                        {"Nz(3)", "3"},
                        {"Switch(1 > 2, 'a', 2 > 1, 'b')", "b"},
                        {"Switch(False, 1)", "Null"},
                        {"Choose(2, 'a', 'b', 'c')", "b"},
                        {"Choose(4, 'a')", "Null"},
                        {"Choose(1.6, 'a', 'b')", "b"},
                        {"IsNull(Null)", "-1"},
                        {"IsNull(0)", "0"},
                        {"IsNumeric('12.5')", "-1"},
                        {"IsNumeric('abc')", "0"},
                        {"IsNumeric(Null)", "0"},
                        {"IsDate('12/20/2026')", "-1"},
                        {"IsDate('Dec 20, 2026')", "-1"},
                        {"IsDate('foo')", "0"},
                        {"IsDate(#1/1/2000#)", "-1"},
                    });
}

// Dates are serials counted in days from 30 December 1899, so a bare time falls on that day.
// Before it, the whole part is negative but the time still counts forward. 1 January 1900 at 06:00
// is 2.25; plain subtraction of 3 gives -0.75, which reads as 18:00 on day 0. DateAdd must instead
// give 29 December at 06:00, serial -1.25, so the day and the time have to be handled apart.
TEST(Functions, DatesAndTimes) {
    JetConnection c;
    // DateAdd clamps to the end of a shorter month (31 January plus a month is 28 February) and
    // cuts a fractional count, so 1.9 days add one. DateDiff counts boundaries crossed, not time
    // elapsed: 10:59 to 11:01 is one hour. Its 'w' counts spans of seven days, so 13 days give 1,
    // while 'ww' counts starts of weeks: from Sunday 20 December 2026 to Monday there is none, but
    // one if weeks start on Monday. DateSerial carries parts out of range: month 13 is the next
    // January, day 0 the last day of the month before.
    expectValues(c, {
                        {DAY("Date()"), "2025-08-20 00:00:00"},
                        {DAY("Now()"), "2025-08-20 10:30:00"},
                        {DAY("Time()"), "1899-12-30 10:30:00"},
                        {DAY("#12/20#"), "2025-12-20 00:00:00"},  // a literal without a year is this year's
                        {DAY("DateAdd('m', 1, #1/31/2026#)"), "2026-02-28 00:00:00"},
                        {DAY("DateAdd('yyyy', 1, #2/29/2024#)"), "2025-02-28 00:00:00"},
                        {DAY("DateAdd('q', -1, #5/31/2026#)"), "2026-02-28 00:00:00"},
                        {DAY("DateAdd('d', 10, #12/25/2026#)"), "2027-01-04 00:00:00"},
                        {DAY("DateAdd('ww', 2, #12/25/2026#)"), "2027-01-08 00:00:00"},
                        {DAY("DateAdd('h', 25, #12/20/2026 23:00#)"), "2026-12-22 00:00:00"},
                        {DAY("DateAdd('n', -90, #12/20/2026#)"), "2026-12-19 22:30:00"},
                        {DAY("DateAdd('s', 30, #12/20/2026 10:00#)"), "2026-12-20 10:00:30"},
                        {DAY("DateAdd('d', 1.9, #12/20/2026#)"), "2026-12-21 00:00:00"},
                        {DAY("DateAdd('d', -1, #1/1/1900 06:00#)"), "1899-12-31 06:00:00"},
                        {DAY("DateAdd('d', -2, #1/1/1900 06:00#)"), "1899-12-30 06:00:00"},
                        {DAY("DateAdd('d', -3, #1/1/1900 06:00#)"), "1899-12-29 06:00:00"},
                        {"DateAdd('d', 1, Null)", "Null"},
                        {"Hour(DateAdd('h', 12, #1/1/100#))", "12"},  // a negative serial's time counts forward
                        {"Year(DateAdd('s', 59, #12/31/9999 23:59#))", "9999"},
                        {"DateDiff('d', #12/20/2026 23:00#, #12/21/2026 01:00#)", "1"},
                        {"DateDiff('d', #12/21/2026#, #12/20/2026#)", "-1"},
                        {"DateDiff('d', Date(), #8/27/2025#)", "7"},
                        {"DateDiff('yyyy', #12/31/2025#, #1/1/2026#)", "1"},
                        {"DateDiff('q', #3/31/2026#, #4/1/2026#)", "1"},
                        {"DateDiff('m', #1/31/2026#, #2/1/2026#)", "1"},
                        {"DateDiff('w', #12/1/2026#, #12/15/2026#)", "2"},
                        {"DateDiff('w', #12/1/2026#, #12/14/2026#)", "1"},
                        {"DateDiff('ww', #12/19/2026#, #12/21/2026#)", "1"},
                        {"DateDiff('ww', #12/20/2026#, #12/21/2026#)", "0"},
                        {"DateDiff('ww', #12/20/2026#, #12/21/2026#, 2)", "1"},
                        {"DateDiff('h', #10:59#, #11:01#)", "1"},
                        {"DateDiff('n', #10:00:59#, #10:01:00#)", "1"},
                        {"DateDiff('s', #10:00#, #10:01#)", "60"},
                        {"DateDiff('d', Null, Date())", "Null"},
                        {"DatePart('ww', #1/1/2026#)", "1"},
                        {"DatePart('ww', #12/31/2026#)", "53"},
                        {"DatePart('ww', #1/1/2026#, 2, 2)", "1"},
                        {"DatePart('ww', #1/1/2027#, 2, 2)", "53"},
                        {"DatePart('ww', #1/4/2027#, 2, 2)", "1"},
                        {"DatePart('ww', #1/3/2026#, 1, 3)", "52"},
                        {"DatePart('w', #12/20/2026#)", "1"},
                        {"DatePart('w', #12/20/2026#, 2)", "7"},
                        {"DatePart('q', #8/20/2025#)", "3"},
                        {"DatePart('y', #2/1/2026#)", "32"},
                        {"DatePart('yyyy', #2/1/2026#)", "2026"},
                        {"DatePart('h', #12/20/2026 14:30#)", "14"},
                        {DAY("DateSerial(2026, 13, 1)"), "2027-01-01 00:00:00"},
                        {DAY("DateSerial(2026, 3, 0)"), "2026-02-28 00:00:00"},
                        {DAY("DateSerial(26, 1, 1)"), "2026-01-01 00:00:00"},
                        {DAY("DateSerial(2026, -1, 15)"), "2025-11-15 00:00:00"},
                        {DAY("TimeSerial(14, 90, 0)"), "1899-12-30 15:30:00"},
                        {DAY("TimeSerial(25, 0, 0)"), "1899-12-31 01:00:00"},
                        {DAY("DateValue('Dec 20, 2026 14:30')"), "2026-12-20 00:00:00"},
                        {DAY("TimeValue('2:30 PM')"), "1899-12-30 14:30:00"},
                        {DAY("CDate('2026-12-20 14:30')"), "2026-12-20 14:30:00"},
                        {"Year(#12/20/2026#)", "2026"},
                        {"Month(#12/20/2026#)", "12"},
                        {"Day(#12/20/2026#)", "20"},
                        {"Hour(#14:30#)", "14"},
                        {"Minute(#14:30#)", "30"},
                        {"Second(#14:30:15#)", "15"},
                        {"Year('12/20/2026')", "2026"},
                        {"Year(Null)", "Null"},
                        {"Weekday(#12/20/2026#)", "1"},
                        {"Weekday(#12/20/2026#, 2)", "7"},
                        {"WeekdayName(1)", "Sunday"},
                        {"WeekdayName(1, True)", "Sun"},
                        {"WeekdayName(1, False, 2)", "Monday"},
                        {"MonthName(12)", "December"},
                        {"MonthName(1, True)", "Jan"},
                        {DAY("#12/20/2026# - 7"), "2026-12-13 00:00:00"},
                        {DAY("#12/20/2026# + 1.5"), "2026-12-21 12:00:00"},
                        {"#12/21/2026# - #12/20/2026#", "1"},
                        {"#12/20/2026# > #12/19/2026#", "-1"},
                        {"Date() = #8/20/2025#", "-1"},
                        {"Format(#12/20/2026 15:00#)", "12/20/2026 3:00:00 PM"},
                        {"'Kick-off: ' & #12/20/2026 15:00#", "Kick-off: 12/20/2026 3:00:00 PM"},
                    });
    // The range runs from 1 January 100 to 31 December 9999. A step past either end raises 5, as
    // do an unknown interval and a day or month number out of range. Text that is no date raises
    // 13. A DateSerial part too large for its type raises 6 before any date is formed, so it must
    // not be reported as a date out of range.
    expectErrors(c, {
                        {"DateAdd('x', 1, Date())", 5},
                        {"DateAdd('d', 1, 'abc')", 13},
                        {"DateAdd('yyyy', 9000, #1/1/2000#)", 5},
                        {"DateAdd('d', -1, #1/1/100#)", 5},
                        {"DateAdd('s', 1, #12/31/9999 23:59:59#)", 5},
                        {"Year('abc')", 13},
                        {"Weekday(#12/20/2026#, 8)", 5},
                        {"WeekdayName(8)", 5},
                        {"MonthName(13)", 5},
                        {"DateSerial(2026, 1, 1e9)", 6},
                    });
}

// Positions and lengths count characters, not bytes: 'Atlético' has 8 although UTF-8 stores it in
// 9. Comparison and search ignore case by default, for accented letters too, so 'é' is found in
// 'ÉQUIPE'. A compare argument of 0 makes them exact: StrComp('a', 'A', 0) is 1, as code 97 is
// above 65.
TEST(Functions, Texts) {
    JetConnection c;
    // A start position narrows the search but the result still counts from the first character: in
    // 'banana' from 4, 'an' is at 4. InStrRev from 3 looks at 'ban' and finds it at 2. Replace
    // with a start drops what lies before it, so 'abcabc' from 3 gives 'caXc'. Asc and Chr use the
    // Windows code page, where the euro sign is 128; AscW and ChrW use its Unicode number, 8364.
    // The & operator treats Null as empty text unless both sides are Null, while + gives Null if
    // either side is.
    expectValues(c, {
                        {"Left('Arsenal', 3)", "Ars"},
                        {"Left('Atlético', 5)", "Atlét"},
                        {"Left(Null, 2)", "Null"},
                        {"Left(12345, 2)", "12"},
                        {"Left$('abc', 1)", "a"},
                        {"Right('Arsenal', 3)", "nal"},
                        {"Right('ab', 5)", "ab"},
                        {"Mid('Arsenal', 2, 3)", "rse"},
                        {"Mid('Arsenal', 5)", "nal"},
                        {"Mid('abc', 10)", ""},
                        {"Len('Atlético')", "8"},
                        {"Len(Null)", "Null"},
                        {"Len(12.5)", "4"},
                        {"InStr('Arsenal', 'SEN')", "3"},
                        {"InStr(1, 'Arsenal', 'SEN', 0)", "0"},
                        {"InStr(4, 'banana', 'an')", "4"},
                        {"InStr('abc', '')", "1"},
                        {"InStr('ÉQUIPE', 'é')", "1"},
                        {"InStr(Null, 'a')", "Null"},
                        {"InStrRev('banana', 'an')", "4"},
                        {"InStrRev('banana', 'an', 3)", "2"},
                        {"InStrRev('banana', 'x')", "0"},
                        {"Replace('Arsenal FC', 'fc', 'Club')", "Arsenal Club"},
                        {"Replace('aaa', 'a', 'b', 1, 2)", "bba"},
                        {"Replace('abcabc', 'b', 'X', 3)", "caXc"},
                        {"Replace('abc', 'B', 'x', 1, -1, 0)", "abc"},
                        {"LCase('ÉQUIPE')", "équipe"},
                        {"UCase('équipe')", "ÉQUIPE"},
                        {"UCase$(Null)", "Null"},
                        {"Trim('  a b  ')", "a b"},
                        {"LTrim('  a b  ')", "a b  "},
                        {"RTrim('  a b  ')", "  a b"},
                        {"Space(3)", "   "},
                        {"String(3, 'xy')", "xxx"},
                        {"String(2, 65)", "AA"},
                        {"StrComp('a', 'A')", "0"},
                        {"StrComp('a', 'A', 0)", "1"},
                        {"StrComp('a', 'b')", "-1"},
                        {"StrComp(Null, 'a')", "Null"},
                        {"StrConv('the QUICK fox', 3)", "The Quick Fox"},
                        {"StrConv('abc', 1)", "ABC"},
                        {"Asc('A')", "65"},
                        {"Asc('€')", "128"},
                        {"AscW('€')", "8364"},
                        {"Chr(65)", "A"},
                        {"Chr(128)", "€"},
                        {"ChrW(8364)", "€"},
                        {"'a' & Null", "a"},
                        {"Null & Null", "Null"},
                        {"'x' & 5 & 1.5", "x51.5"},
                        {"'a' + 'b'", "ab"},
                        {"'a' + Null", "Null"},
                        {"'a' = 'A'", "-1"},
                        {"'a' < 'B'", "-1"},
                        {"'Ars' Like 'ars*'", "-1"},
                        {"'x' Not Like 'a*'", "-1"},
                        {"Null Like 'a*'", "Null"},
                        {"'b' Between 'A' And 'C'", "-1"},
                        {"'ARSENAL' In ('arsenal', 'chelsea')", "-1"},
                    });
    // Null as the text gives Null, but Null as a count raises 94: compare Left(Null, 2) in the
    // table above with Left('abc', Null) here. A count or position out of range raises 5, a count
    // that is no number raises 13, and a Like pattern with an unclosed bracket raises 93.
    // Positions start at 1, so 0 is refused by Mid and InStr.
    expectErrors(c, {
                        {"Left('abc', -1)", 5},
                        {"Left('abc', Null)", 94},
                        {"Left('abc', 'x')", 13},
                        {"Mid('abc', 0)", 5},
                        {"InStr(0, 'a', 'a')", 5},
                        {"Space(-1)", 5},
                        {"Space(Null)", 94},
                        {"StrConv('x', 99)", 5},
                        {"Asc('')", 5},
                        {"Chr(256)", 5},
                        {"'a' Like 'b[c'", 93},
                    });
}

// Conversions to whole numbers round halves to the even neighbour, so CLng(2.5) is 2 and CLng(3.5)
// is 4. Int and Fix drop the fraction instead and differ below zero: Int(-2.5) goes down to -3,
// Fix(-2.5) toward zero to -2. This differs from the format "0", which rounds 2.5 to 3.
TEST(Functions, NumbersAndConversions) {
    JetConnection c;
    expectValues(c, {
                        {"Val('  12.5abc')", "12.5"},
                        {"Val('1 2 3')", "123"},
                        {"Val('abc')", "0"},
                        {"Val('&HFF')", "255"},
                        {"Val('-3e2x')", "-300"},
                        {"Str(5)", " 5"},
                        {"Str(-5)", "-5"},
                        {"Str(1.5)", " 1.5"},
                        {"CStr(1.5)", "1.5"},
                        {"CLng(2.5)", "2"},
                        {"CLng(3.5)", "4"},
                        {"CLng('12')", "12"},
                        {"CInt(-2.5)", "-2"},
                        {"CByte(255)", "255"},
                        {"CDbl('1.5')", "1.5"},
                        {"CSng(1.1)", "1.10000002384186"},
                        {"CCur(1.23456)", "1.2346"},
                        {"CBool('True')", "-1"},
                        {"CBool(0)", "0"},
                        {"CBool(5)", "-1"},
                        {"CVar(5)", "5"},
                        {"Int(-2.5)", "-3"},
                        {"Fix(-2.5)", "-2"},
                        {"Int(7)", "7"},
                        {"Abs(-3)", "3"},
                        {"Abs(-2.5)", "2.5"},
                        {"Sgn(-2)", "-1"},
                        {"Sgn(0)", "0"},
                        {"Round(2.5)", "2"},
                        {"Round(3.5)", "4"},
                        {"Round(-2.5)", "-2"},
                        {"Round(2.675, 2)", "2.68"},
                        {"Round(2.665, 2)", "2.66"},
                        {"Sqr(16)", "4"},
                        {"Exp(0)", "1"},
                        {"Log(1)", "0"},
                        {"Round(Atn(1) * 4, 5)", "3.14159"},
                        {"'5' + 3", "8"},
                        {"1 + 2", "3"},
                        {"Null + 1", "Null"},
                        {"7 / 2", "3.5"},
                        {"7 \\ 2", "3"},
                        {"7.5 \\ 2", "4"},
                        {"-7 \\ 2", "-3"},
                        {"7 Mod 3", "1"},
                        {"-7 Mod 3", "-1"},
                        {"5.5 Mod 2", "0"},
                        {"2 ^ 10", "1024"},
                        {"2 ^ -1", "0.5"},
                        {"-2 ^ 2", "-4"},
                        {"2 ^ 3 ^ 2", "64"},
                        {"1 / 0", "Null"},
                        {"3 Between 1 And 5", "-1"},
                        {"5 In (1, 5)", "-1"},
                        {"5 Not In (1, 5)", "0"},
                        {"Null Is Null", "-1"},
                        {"1 Is Not Null", "-1"},
                    });
    // The conversions here refuse Null with 94, unlike CVar or arithmetic, where Null can pass
    // through. A number outside the target type raises 6: 3e9 exceeds 2147483647, 40000 exceeds
    // 32767, and a byte holds 0 to 255. Text that is no number raises 13, also as an operand
    // beside a number, although 'a' + 'b' joins two texts. A root or logarithm without a real
    // result raises 5, so (-8) ^ 0.5 is an error where 1 / 0 is Null.
    expectErrors(c, {
                        {"CStr(Null)", 94},
                        {"CLng(Null)", 94},
                        {"Val(Null)", 94},
                        {"CLng('x')", 13},
                        {"CLng(3e9)", 6},
                        {"CInt(40000)", 6},
                        {"CByte(256)", 6},
                        {"CByte(-1)", 6},
                        {"CBool('x')", 13},
                        {"CDate('x')", 13},
                        {"Sqr(-1)", 5},
                        {"Log(0)", 5},
                        {"'a' + 3", 13},
                        {"'a' - 3", 13},
                        {"(-8) ^ 0.5", 5},
                    });
}

// True is -1, which has each bit set, so one bitwise operation serves both truth values and whole
// numbers. Not 5 is therefore -6, and 5 And 3 is binary 101 with 011, which is 001.
TEST(Functions, LogicWorksOnMinusOneAndZeroWithNullAsUnknown) {
    JetConnection c;
    // Null gives way when the other operand alone settles the answer: Null And False is 0, True Or
    // Null is -1, and False Imp Null is -1. Otherwise the result is Null. The comparisons in
    // brackets check that a comparison yields -1 itself and not 1, since (1 = 1) = True would fail
    // with 1.
    expectValues(c, {
                        {"True And False", "0"},
                        {"True And True", "-1"},
                        {"True Or Null", "-1"},
                        {"False Or Null", "Null"},
                        {"Null And False", "0"},
                        {"Null And True", "Null"},
                        {"Not True", "0"},
                        {"Not False", "-1"},
                        {"Not Null", "Null"},
                        {"Not 5", "-6"},
                        {"5 And 3", "1"},
                        {"5 Or 3", "7"},
                        {"True Xor True", "0"},
                        {"True Xor False", "-1"},
                        {"True Eqv False", "0"},
                        {"False Eqv False", "-1"},
                        {"False Imp Null", "-1"},
                        {"True Imp False", "0"},
                        {"Null Imp True", "-1"},
                        {"(1 = 1) = True", "-1"},
                        {"(1 = 2) = False", "-1"},
                        {"Not (1 = 2)", "-1"},
                        {"1 < 2 And 2 < 3 Or False", "-1"},
                    });
}

TEST(Functions, Aggregates) {
    JetConnection c;
    c.raw("CREATE TABLE v (g TEXT, x DOUBLE, s TEXT)");
    // The rows mix 'a' with 'A' and include one row whose x and s are Null, so that grouping
    // without regard to case and the skipping of Null both show in the results.
    c.raw("INSERT INTO v VALUES ('a', 2, 'b'), ('A', 4, 'C'), ('a', 4, 'a'), ('b', NULL, NULL), ('b', 9, 'Z')");
    // Count(*) counts all five rows, while the other aggregates leave out the Null: the sum 2 + 4
    // + 4 + 9 = 19 over 4 values gives the average 4.75.
    EXPECT_EQ(c.run("SELECT Count(*), Count(x), Sum(x), Avg(x), Min(x), Max(x) FROM v"),
              (std::vector<std::string>{"5|4|19|4.75|2|9"}));
    // First and Last follow the order of the rows, giving 'b' and 'Z'. Min and Max ignore case:
    // compared by character code, 'C' would be the smallest and 'b' the largest.
    EXPECT_EQ(c.run("SELECT First(s), Last(s), Min(s), Max(s) FROM v"), (std::vector<std::string>{"b|Z|a|Z"}));
    // 'a' and 'A' form one group of three rows with the sum 2 + 4 + 4 = 10.
    EXPECT_EQ(c.run("SELECT g, Count(*) AS n, Sum(x) FROM v GROUP BY g ORDER BY g"),
              (std::vector<std::string>{"a|3|10", "b|2|9"}));
    // The condition also matches 'A', so the values are 2, 4 and 4 with the mean 10/3. The squared
    // deviations add up to 2.666667; divided by n - 1 = 2 they give Var 1.333333, divided by n = 3
    // they give VarP 0.888889. Rounding to six places keeps the text comparable.
    EXPECT_EQ(c.run("SELECT Round(StDev(x), 6), Round(Var(x), 6), Round(StDevP(x), 6), Round(VarP(x), 6) FROM v WHERE g = 'a'"),
              (std::vector<std::string>{"1.154701|1.333333|0.942809|0.888889"}));
    EXPECT_EQ(c.run("SELECT StDev(x), Var(x), StDevP(x), Sum(x) FROM v WHERE g = 'none'"),
              (std::vector<std::string>{"Null|Null|Null|Null"}));
    // With a single value the sample form would divide by n - 1 = 0 and gives Null, while the
    // population form divides by 1 and gives 0.
    EXPECT_EQ(c.run("SELECT StDev(x), StDevP(x) FROM v WHERE x = 9"), (std::vector<std::string>{"Null|0"}));
    // Text that is no number is a type mismatch in a numeric aggregate, and is not counted as
    // zero.
    EXPECT_EQ(errorOf([&] { c.run("SELECT StDev(s) FROM v"); }), 13);
}

TEST(Functions, UnknownFunctionsAreRefusedByName) {
    JetConnection c;
    try {
        c.value("Frobnicate(1)");
        // Reached if no error was raised; without this line the test would pass when the unknown
        // function is accepted.
        FAIL() << "no error";
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), 3085);
        EXPECT_EQ(e.description(), "Undefined function 'Frobnicate' in expression.");
    }
    // SQLite's own functions are not the language's.
    EXPECT_EQ(errorOf([&] { c.value("substr('abc', 1, 1)"); }), 3085);
    // A known function with too few arguments is a syntax error, 3075, distinct from the 3085 of
    // an unknown name.
    EXPECT_EQ(errorOf([&] { c.value("Left('abc')"); }), 3075);
}

// An error in a function travels through SQLite as message text of the form
// jet:number:description, and functionError takes it apart again. A message without the prefix, or
// with something other than a number after it, gives no value, so that the caller can tell
// SQLite's own errors from these.
TEST(Functions, ErrorsReadBackFromSQLitesMessage) {
    const auto e = database::engine::jet::functionError("jet:13:Type mismatch");
    // Stops the test if nothing was read, because the next lines dereference the result.
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->number(), 13);
    EXPECT_EQ(e->description(), "Type mismatch");
    EXPECT_FALSE(database::engine::jet::functionError("no such column: x").has_value());
    EXPECT_FALSE(database::engine::jet::functionError("jet:x:y").has_value());
}

// The user's formats apply where a value turns into text or text into a value, while the SQL
// itself keeps its own notation. The text '5/12/2026' in CDate is read day first as 5 December,
// but the literal #5/12/2026# stays 12 May. Likewise 1.5 in an expression keeps its point, though
// CStr writes it with a comma. A stored query thus means the same for users of different locales.
TEST(Functions, TheUsersLocaleShapesTextButNotTheLiterals) {
    JetConnection c(context(database::engine::jet::LocaleFormats::fromLocaleData("de_DE")));
    expectValues(c, {
                        {"CStr(1.5)", "1,5"},
                        {"'x' & 1.5", "x1,5"},
                        {"CDbl('1,5')", "1.5"},
                        {"1.5 + 1", "2.5"},
                        {"MonthName(3)", "März"},
                        {"WeekdayName(1)", "Montag"},  // the week starts on Monday there
                        {"Format(#12/20/2026#, 'Short Date')", "20.12.2026"},
                        {DAY("CDate('5/12/2026')"), "2026-12-05 00:00:00"},
                        {DAY("#5/12/2026#"), "2026-05-12 00:00:00"},
                    });
}

}  // namespace
}  // namespace qor::test::jet
