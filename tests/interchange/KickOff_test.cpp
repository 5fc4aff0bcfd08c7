// Local kick-offs to UTC on the clock-change weekends of the two real seasons'
// zones, the instants worked out by hand from the published rules (London:
// GMT+0 / BST+1, changing at 01:00 UTC on the last Sundays of March and
// October; Sydney: AEST+10 / AEDT+11, changing at 02:00 and 03:00 local on the
// first Sundays of October and April).
#include <gtest/gtest.h>

#include <QDateTime>

#include "interchange/KickOff.h"
#include "interchange/TextRules.h"

namespace qor::interchange {
namespace {

// Builds the expected instant from UTC parts, so neither the machine's own zone nor the zone
// lookup under test has a say in it. Seconds are not given and count as zero.
std::int64_t utc(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toSecsSinceEpoch();
}

// Sends a table of local times through findZone, offsetsOf and resolveLocalTime and compares both
// the instant and the kind. Rows stand just before, inside and just after a clock change, so an
// offset applied an hour early or late shows up. In London on 2025-10-26, 00:59 still uses +1 and
// gives 23:59 UTC on the 25th, while 02:00 uses +0 and stays 02:00 UTC.
TEST(KickOff, ClockChangeWeekendsInLondonAndSydney) {
    struct Case {
        const char* zone;
        QDate day;
        QTime time;
        std::int64_t expected;
        LocalTimeKind kind;
    };
    // A time inside the gap can come out later than the first valid time after it. In Sydney on
    // 2024-10-06, 02:30 is read at +10 and gives 16:30 UTC on the 5th, but 03:00 is read at +11
    // and gives 16:00 UTC.
    const Case cases[] = {
        {"Europe/London", {2025, 8, 16}, {15, 0}, utc(2025, 8, 16, 14, 0), LocalTimeKind::Unique},
        {"Europe/London", {2025, 10, 25}, {17, 30}, utc(2025, 10, 25, 16, 30), LocalTimeKind::Unique},
        {"Europe/London", {2025, 10, 26}, {0, 59}, utc(2025, 10, 25, 23, 59), LocalTimeKind::Unique},
        // The repeated hour: its first occurrence, still summer time.
        {"Europe/London", {2025, 10, 26}, {1, 30}, utc(2025, 10, 26, 0, 30), LocalTimeKind::Repeated},
        {"Europe/London", {2025, 10, 26}, {2, 0}, utc(2025, 10, 26, 2, 0), LocalTimeKind::Unique},
        {"Europe/London", {2025, 10, 26}, {14, 0}, utc(2025, 10, 26, 14, 0), LocalTimeKind::Unique},
        // The gap: read with the offset before it, so 01:30 is 01:30 UTC (02:30 BST).
        {"Europe/London", {2026, 3, 29}, {1, 30}, utc(2026, 3, 29, 1, 30), LocalTimeKind::InGap},
        {"Europe/London", {2026, 3, 29}, {0, 59}, utc(2026, 3, 29, 0, 59), LocalTimeKind::Unique},
        {"Europe/London", {2026, 3, 29}, {2, 0}, utc(2026, 3, 29, 1, 0), LocalTimeKind::Unique},
        {"Europe/London", {2026, 3, 29}, {16, 30}, utc(2026, 3, 29, 15, 30), LocalTimeKind::Unique},
        {"Europe/London", {2026, 3, 28}, {15, 0}, utc(2026, 3, 28, 15, 0), LocalTimeKind::Unique},
        {"Australia/Sydney", {2024, 10, 5}, {19, 35}, utc(2024, 10, 5, 9, 35), LocalTimeKind::Unique},
        {"Australia/Sydney", {2024, 10, 6}, {2, 30}, utc(2024, 10, 5, 16, 30), LocalTimeKind::InGap},
        {"Australia/Sydney", {2024, 10, 6}, {3, 0}, utc(2024, 10, 5, 16, 0), LocalTimeKind::Unique},
        {"Australia/Sydney", {2024, 10, 6}, {15, 0}, utc(2024, 10, 6, 4, 0), LocalTimeKind::Unique},
        {"Australia/Sydney", {2025, 4, 6}, {2, 30}, utc(2025, 4, 5, 15, 30), LocalTimeKind::Repeated},
        {"Australia/Sydney", {2025, 4, 6}, {3, 0}, utc(2025, 4, 5, 17, 0), LocalTimeKind::Unique},
        {"Australia/Sydney", {2025, 4, 5}, {19, 35}, utc(2025, 4, 5, 8, 35), LocalTimeKind::Unique},
        {"Australia/Sydney", {2025, 4, 6}, {17, 0}, utc(2025, 4, 6, 7, 0), LocalTimeKind::Unique},
        // A zone without daylight time, and one half an hour off the hour.
        {"Australia/Brisbane", {2024, 10, 6}, {2, 30}, utc(2024, 10, 5, 16, 30), LocalTimeKind::Unique},
        {"Australia/Adelaide", {2024, 10, 6}, {2, 30}, utc(2024, 10, 5, 17, 0), LocalTimeKind::InGap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.day.toString(Qt::ISODate).toStdString() + " " +
                     c.time.toString("HH:mm").toStdString());
        const auto zone = findZone(c.zone);
        // Ends the whole test and not just this row, because the next statement dereferences the
        // zone.
        ASSERT_TRUE(zone);
        // The resolver gets offsets and no zone name, which is why describeResolution is handed
        // the name again below.
        const auto r = resolveLocalTime(c.day, c.time, offsetsOf(*zone));
        EXPECT_EQ(r.utcSeconds, c.expected);
        EXPECT_EQ(r.kind, c.kind);
        // An empty description is the sign that there is nothing to warn about, so it must be
        // empty for Unique and filled for both InGap and Repeated.
        EXPECT_EQ(describeResolution(c.day, c.time, c.zone, r).empty(), c.kind == LocalTimeKind::Unique);
    }
}

// Pins the full wording of both warnings, so a change of text in describeResolution has to be made
// here too.
TEST(KickOff, WarningsNameBothReadingsOfAnAmbiguousTime) {
    const auto london = *findZone("Europe/London");
    // At +01:00 this 01:30 is 00:30 UTC and at +00:00 it is 01:30 UTC. The message must state the
    // pair, so that a reader can correct the choice.
    const auto repeated = resolveLocalTime({2025, 10, 26}, {1, 30}, offsetsOf(london));
    EXPECT_EQ(describeResolution({2025, 10, 26}, {1, 30}, "Europe/London", repeated),
              "01:30 on 2025-10-26 occurs twice in Europe/London (the clocks go back): took the first (+01:00, "
              "00:30 UTC), not the second (+00:00, 01:30 UTC)");
    // The offset before the change is +00:00, giving 01:30 UTC. By then the clocks have gone
    // forward, so the same instant shows as 02:30 local.
    const auto gap = resolveLocalTime({2026, 3, 29}, {1, 30}, offsetsOf(london));
    EXPECT_EQ(describeResolution({2026, 3, 29}, {1, 30}, "Europe/London", gap),
              "01:30 on 2026-03-29 does not exist in Europe/London (the clocks go forward): read with the offset "
              "before the change (+00:00) as 01:30 UTC, 02:30 local");
}

// Whatever spelling comes in, the zone found must carry the IANA id. Windows names are therefore
// translated, and a path in front of an IANA id is dropped.
TEST(KickOff, ZonesAreFoundByIanaIdWindowsNameAndPrefixedId) {
    const struct {
        const char* name;
        const char* id;
    } cases[] = {
        {"Europe/London", "Europe/London"},
        {"GMT Standard Time", "Europe/London"},
        {"AUS Eastern Standard Time", "Australia/Sydney"},
        {"/example.org/20050126_1/Europe/London", "Europe/London"},
        {"UTC", "UTC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto zone = findZone(c.name);
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->id().toStdString(), c.id);
    }
    // An unknown or empty name gives an empty result and no substitute zone, so the caller has to
    // deal with it.
    EXPECT_FALSE(findZone("Middle Earth/Hobbiton"));
    EXPECT_FALSE(findZone(""));
}

// The separator may be v, vs, VS. or a dash with blanks around it. Blanks around the names are
// trimmed, and text before a colon becomes the competition, which stays empty when there is none.
TEST(TextRules, SummariesSplitIntoHomeAndAway) {
    const struct {
        const char* summary;
        const char* competition;
        const char* home;
        const char* away;
    } split[] = {
        {"Arsenal v Chelsea", "", "Arsenal", "Chelsea"},
        {"Arsenal vs Chelsea", "", "Arsenal", "Chelsea"},
        {"Arsenal VS. Chelsea", "", "Arsenal", "Chelsea"},
        {"Arsenal - Chelsea", "", "Arsenal", "Chelsea"},
        {"  Brighton & Hove Albion   v  Manchester United ", "", "Brighton & Hove Albion", "Manchester United"},
        {"Premier League: Arsenal v Chelsea", "Premier League", "Arsenal", "Chelsea"},
        // " v " wins over a dash inside a name.
        {"Wolverhampton - Wanderers v Stoke-on-Trent", "", "Wolverhampton - Wanderers", "Stoke-on-Trent"},
        {"Sieger EF v Auckland FC", "", "Sieger EF", "Auckland FC"},
    };
    for (const auto& c : split) {
        SCOPED_TRACE(c.summary);
        const auto s = splitSummary(c.summary);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->competition, c.competition);
        EXPECT_EQ(s->home, c.home);
        EXPECT_EQ(s->away, c.away);
    }
    // Refused are texts with no separator, with two dashes and so no single split, with one side
    // missing, and with a v that is merely part of a word.
    for (const char* notAFixture : {"Open training", "Cup - Arsenal - Chelsea", "v Chelsea", "Arsenal v ", "Vvv"}) {
        EXPECT_FALSE(splitSummary(notAFixture)) << notAFixture;
    }
}

}  // namespace
}  // namespace qor::interchange
