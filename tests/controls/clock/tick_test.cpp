// start, the tick and what the thirteen cells show.
#include <gtest/gtest.h>

#include <filesystem>

#include "automation/Error.h"
#include "CountdownFixture.h"
#include "database/engine/Engine.h"
#include "support/Errors.h"
#include "system/qorDates.h"

namespace qor::test {
namespace {

using controls::Countdown;
using database::engine::openCount;

// A timer that only records what the control asks of it.
class ManualTimer : public controls::Timer {
public:
    void setEnabled(bool enabled) override {
        enabled_ = enabled;
        ++changes_;
    }
    bool isEnabled() const override { return enabled_; }
    int changes() const { return changes_; }

private:
    bool enabled_ = false;
    int changes_ = 0;
};

class Tick : public CountdownFixture {
protected:
    // Started on a far fixture, so that start's own choice does not interfere.
    void startFar(Countdown& c) {
        writeFixtures({{.gmtdate = utcNow().addDays(200)}});
        c.attachTimer(&timer_);
        c.start(appPath());
    }
    // One second passes and the timer fires.
    void second(Countdown& c) {
        world_.clock().advanceSeconds(1);
        c.tick();
    }

    ManualTimer timer_;
};

TEST_F(Tick, StartLoadsTwelvePicturesSetsTheFixedCellsAndRuns) {
    Countdown c;
    listen(c);
    c.attachTimer(&timer_);
    writeFixtures({{.gmtdate = utcNow().addDays(1).addHours(23)}});
    c.start(appPath());

    ASSERT_EQ(c.imageCount(), 12);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(std::filesystem::path(c.image(i)->source()).filename().string(),
                  "d" + pictureNames()[static_cast<std::size_t>(i - 1)] + ".QOR");
    EXPECT_EQ(c.image(0), nullptr);
    EXPECT_EQ(c.image(13), nullptr);
    // 1 day 23 hours are whole 24-hour periods, not calendar days.
    EXPECT_EQ(shown(c), "01__23:00:00 ");
    EXPECT_EQ(c.iTicks(), 1);
    EXPECT_TRUE(timer_.isEnabled());
    EXPECT_EQ(c.lTeamID(), kTeam);
    EXPECT_EQ(c.sNeutralText(), "neutral");
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(Tick, PicturesAreFoundWhateverTheLetterCaseOfTheirFiles) {
    for (const auto& n : pictureNames()) {
        const auto upper = dir_.file("data3/numbers/d" + n + ".QOR");
        std::filesystem::rename(upper, dir_.file("data3/numbers/d" + n + ".qor"));
    }
    Countdown c;
    c.start(appPath());
    EXPECT_EQ(c.imageCount(), 12);
}

struct RemainingCase {
    const char* name;
    double seconds;  // target minus local now
    const char* expected;
};

// The listing names a case by its name, not by its bytes.
void PrintTo(const RemainingCase& c, std::ostream* os) { *os << c.name; }

class Remaining : public Tick, public ::testing::WithParamInterface<RemainingCase> {};

TEST_P(Remaining, ShowsDaysHoursMinutesSeconds) {
    Countdown c;
    startFar(c);
    c.setDtTarget(localNow().addSeconds(GetParam().seconds));
    c.tick();
    EXPECT_EQ(shown(c), GetParam().expected);
}

constexpr double kDay = 86400;
INSTANTIATE_TEST_SUITE_P(
    Cases, Remaining,
    ::testing::Values(RemainingCase{"atTarget", 0, "00__00:00:00 "},
                      RemainingCase{"oneSecond", 1, "00__00:00:01 "},
                      RemainingCase{"oneSecondPast", -1, "00__00:00:00 "},
                      RemainingCase{"justUnderADay", kDay - 1, "00__23:59:59 "},
                      RemainingCase{"twoDaysExactly", 2 * kDay, "02__00:00:00 "},
                      RemainingCase{"mixed", 12 * kDay + 3 * 3600 + 4 * 60 + 5, "12__03:04:05 "},
                      RemainingCase{"ninetyNineDays", 99 * kDay + 3600 + 120 + 3, "99__01:02:03 "},
                      RemainingCase{"justUnderAHundredDays", 100 * kDay - 1, "99__23:59:59 "},
                      RemainingCase{"aHundredDays", 100 * kDay, "99__99:99:99 "},
                      RemainingCase{"years", 3000 * kDay, "99__99:99:99 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tick, NoFixtureShowsNinetyNineAndKeepsRunning) {
    Countdown c;
    c.attachTimer(&timer_);
    c.start(appPath());
    EXPECT_EQ(c.dtTarget(), Countdown::noFixtureDate());
    EXPECT_EQ(shown(c), "99__99:99:99 ");
    EXPECT_TRUE(timer_.isEnabled());
}

TEST_F(Tick, CountsDownOneSecondPerTickIntoThePassedTarget) {
    writeFixtures({{.gmtdate = utcNow().addSeconds(2)}});
    Countdown c;
    c.start(appPath());
    EXPECT_EQ(shown(c), "00__00:00:02 ");
    second(c);
    EXPECT_EQ(shown(c), "00__00:00:01 ");
    second(c);
    EXPECT_EQ(shown(c), "00__00:00:00 ");
    second(c);
    EXPECT_EQ(shown(c), "00__00:00:00 ");
    EXPECT_EQ(c.iTicks(), 4);
}

// Ticks between refreshes cost no database: only every 600th chooses afresh.
TEST_F(Tick, RefreshesEverySixHundredTicksAndTouchesNoDatabaseBetween) {
    Countdown c;
    listen(c);
    startFar(c);
    ASSERT_EQ(c.iTicks(), 1);
    const auto opens = openCount();
    for (int i = 0; i < 598; ++i) second(c);
    EXPECT_EQ(c.iTicks(), 599);
    EXPECT_EQ(openCount(), opens);
    EXPECT_EQ(events_.size(), 1u);

    writeFixtures({{.gmtdate = utcNow().addDays(5), .description1 = "'sooner'"}});
    second(c);
    EXPECT_EQ(c.iTicks(), 0);
    EXPECT_EQ(openCount(), opens + 1);
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[1], "sooner|d2");
    // 5 days after the first now, 599 seconds of which have gone.
    EXPECT_EQ(shown(c), "04__23:50:01 ");
    second(c);
    EXPECT_EQ(c.iTicks(), 1);
}

struct PassedCase {
    const char* name;
    double secondsAgo;
    bool refreshes;
};

void PrintTo(const PassedCase& c, std::ostream* os) { *os << c.name; }

class Passed : public Tick, public ::testing::WithParamInterface<PassedCase> {};

// The limit comes from reading the negative span as a date value; these are the
// points where that must agree with "more than two hours, less than a day".
TEST_P(Passed, RefreshesOnlyStrictlyBetweenTwoHoursAndOneDay) {
    Countdown c;
    startFar(c);
    writeFixtures({});
    c.setDtTarget(localNow().addSeconds(-GetParam().secondsAgo));
    const auto opens = openCount();
    c.tick();
    EXPECT_EQ(openCount() - opens, GetParam().refreshes ? 1u : 0u);
    EXPECT_EQ(shown(c), "00__00:00:00 ");
    // A refresh that finds nothing stops the clock; no refresh leaves it running.
    EXPECT_EQ(timer_.isEnabled(), !GetParam().refreshes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Passed,
                         ::testing::Values(PassedCase{"ninetyMinutes", 5400, false},
                                           PassedCase{"justUnderTwoHours", 7199, false},
                                           PassedCase{"twoHours", 7200, false},
                                           PassedCase{"justOverTwoHours", 7201, true},
                                           PassedCase{"threeHours", 3 * 3600, true},
                                           PassedCase{"halfADay", 43200, true},
                                           PassedCase{"justUnderADay", 86399, true},
                                           PassedCase{"aDay", 86400, false},
                                           PassedCase{"justOverADay", 86401, false},
                                           PassedCase{"aDayAndThreeHours", 86400 + 3 * 3600, false},
                                           PassedCase{"aWeek", 7 * 86400, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tick, APassedTargetWithANextFixtureMovesOnFromTheNextTick) {
    Countdown c;
    startFar(c);
    const std::string before = shown(c);
    writeFixtures({{.gmtdate = utcNow().addHours(5)}});
    c.setDtTarget(localNow().addSeconds(-3 * 3600));
    c.tick();
    EXPECT_EQ(c.dtTarget().secondsUntil(localNow().addHours(5)), 0);
    EXPECT_EQ(shown(c), before);  // unchanged this tick
    EXPECT_TRUE(timer_.isEnabled());
    second(c);
    EXPECT_EQ(shown(c), "00__04:59:59 ");
}

TEST_F(Tick, AStoppedClockRestartsWhenAHostGetDateFindsAFixture) {
    Countdown c;
    startFar(c);
    writeFixtures({});
    c.setDtTarget(localNow().addSeconds(-3 * 3600));
    c.tick();
    ASSERT_FALSE(timer_.isEnabled());
    // Finding nothing leaves the timer as it was, here off.
    EXPECT_FALSE(c.getDate());
    EXPECT_FALSE(timer_.isEnabled());
    writeFixtures({{.gmtdate = utcNow().addHours(1)}});
    EXPECT_TRUE(c.getDate());
    EXPECT_TRUE(timer_.isEnabled());
}

// A refresh that fails inside a tick stays inside it: the strip goes on
// counting down to the target it had (zeros would read as "kick-off now"), the
// failure is reported once, and every 600th tick tries again until one succeeds.
TEST_F(Tick, AFailedRefreshKeepsCountingIsReportedOnceAndRetriedAtTheNextSixHundredth) {
    Countdown c;
    writeFixtures({{.gmtdate = utcNow().addDays(5)}});
    c.attachTimer(&timer_);
    c.start(appPath());
    std::filesystem::rename(dir_.file("fixtures.qor"), dir_.file("fixtures.bak"));
    for (int i = 0; i < 599; ++i) second(c);
    ASSERT_EQ(c.iTicks(), 0);
    ASSERT_TRUE(c.lastTickError().has_value());
    EXPECT_EQ(c.lastTickError()->number(), -2147220991);
    EXPECT_EQ(c.lastTickError()->source(), "Countdown.start-db fixtures start");
    EXPECT_EQ(shown(c), "04__23:50:01 ");
    ASSERT_EQ(world_.boxes.requests().size(), 1u);
    EXPECT_EQ(world_.boxes.requests()[0].title, "Unexpected Error -2147220991, getDate");
    EXPECT_TRUE(timer_.isEnabled());

    // The next refresh fails again: one more open, no second report.
    const auto opens = openCount();
    for (int i = 0; i < 600; ++i) second(c);
    EXPECT_EQ(openCount(), opens + 1);
    EXPECT_EQ(shown(c), "04__23:40:01 ");
    EXPECT_EQ(world_.boxes.requests().size(), 1u);

    std::filesystem::rename(dir_.file("fixtures.bak"), dir_.file("fixtures.qor"));
    for (int i = 0; i < 600; ++i) second(c);
    EXPECT_FALSE(c.lastTickError().has_value());
    EXPECT_EQ(shown(c), "04__23:30:01 ");
    EXPECT_EQ(world_.boxes.requests().size(), 1u);

    // A new failure after a success is news again.
    std::filesystem::remove(dir_.file("fixtures.qor"));
    for (int i = 0; i < 600; ++i) second(c);
    EXPECT_EQ(world_.boxes.requests().size(), 2u);
    EXPECT_EQ(shown(c), "04__23:20:01 ");
}

// A target passed more than two hours ago refreshes at once, but after a failed
// refresh it waits for the 600-tick retry rather than opening the file every second.
TEST_F(Tick, APassedTargetAfterAFailedRefreshWaitsForTheSixHundredth) {
    Countdown c;
    startFar(c);
    std::filesystem::remove(dir_.file("fixtures.qor"));
    c.setDtTarget(localNow().addSeconds(-3 * 3600));
    const auto opens = openCount();
    second(c);
    second(c);
    EXPECT_EQ(openCount(), opens + 1);
    EXPECT_EQ(world_.boxes.requests().size(), 1u);
    EXPECT_EQ(shown(c), "00__00:00:00 ");
    EXPECT_TRUE(timer_.isEnabled());
}

struct ClockChangeCase {
    const char* name;
    const char* zone;
    Date now;      // UTC
    Date kickOff;  // UTC
};

void PrintTo(const ClockChangeCase& c, std::ostream* os) { *os << c.name; }

class ClockChange : public Tick, public ::testing::WithParamInterface<ClockChangeCase> {};

// The time left is real seconds between two instants: across the change of the
// clocks between now and the fixture, 24 real hours show as 01 00:00:00 (local
// time less local time once showed 23 or 25 hours), and after 13 real hours of
// ticks, through the change, 11 hours are left.
TEST_P(ClockChange, CountsRealSecondsAcrossTheChange) {
    const auto& p = GetParam();
    World world({.now = p.now, .zone = p.zone, .locale = "en_GB"});
    writeFixtures({{.gmtdate = p.kickOff}});
    Countdown c;
    c.attachTimer(&timer_);
    c.start(appPath());
    EXPECT_EQ(shown(c), "01__00:00:00 ");
    world.clock().advanceSeconds(13 * 3600 - 1);
    c.tick();
    EXPECT_EQ(shown(c), "00__11:00:01 ");
    world.clock().advanceSeconds(11 * 3600);
    c.tick();
    EXPECT_EQ(shown(c), "00__00:00:01 ");
    // The target kept is the local start as before: 24 real hours on, shown by the zone's clock.
    bool inDaylight = false;
    EXPECT_EQ(c.dtTarget(), system::qorDates::utcToLocal(p.kickOff, inDaylight));
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ClockChange,
    ::testing::Values(
        // Clocks go back at 01:00 UTC on 25 October 2026: one local hour more.
        ClockChangeCase{"londonAutumn", "Europe/London", Date::fromParts(2026, 10, 24, 12, 0, 0),
                        Date::fromParts(2026, 10, 25, 12, 0, 0)},
        // Clocks go forward at 01:00 UTC on 29 March 2026.
        ClockChangeCase{"londonSpring", "Europe/London", Date::fromParts(2026, 3, 28, 12, 0, 0),
                        Date::fromParts(2026, 3, 29, 12, 0, 0)},
        // Summer time ends at 16:00 UTC on 4 April 2026 (03:00 local on the 5th).
        ClockChangeCase{"sydneyAutumn", "Australia/Sydney", Date::fromParts(2026, 4, 4, 6, 0, 0),
                        Date::fromParts(2026, 4, 5, 6, 0, 0)},
        // Summer time starts at 16:00 UTC on 3 October 2026 (02:00 local on the 4th).
        ClockChangeCase{"sydneySpring", "Australia/Sydney", Date::fromParts(2026, 10, 3, 6, 0, 0),
                        Date::fromParts(2026, 10, 4, 6, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tick, AThrowingHostHandlerDoesNotEscapeTheTick) {
    Countdown c;
    startFar(c);
    c.fixtureInfo.connect([](std::string&, std::string&) { throw std::runtime_error("host failed"); });
    for (int i = 0; i < 599; ++i) EXPECT_NO_THROW(second(c));
    ASSERT_TRUE(c.lastTickError().has_value());
    EXPECT_EQ(c.lastTickError()->description(), "host failed");
}

TEST_F(Tick, MissingDataFileFailsStartWithTheClocksErrorAndLoadsNothing) {
    std::filesystem::remove(dir_.file("data.qor"));
    const std::string failure = database::QORDatabase().start(appPath(), "data.qor");
    ASSERT_FALSE(failure.empty());
    Countdown c;
    c.attachTimer(&timer_);
    const auto e = test::errorOf([&] { c.start(appPath()); });
    ASSERT_TRUE(e) << "no error";
    EXPECT_EQ(e->number(), -2147220991);
    EXPECT_EQ(e->source(), "Countdown.start-db start");
    EXPECT_EQ(e->description(), failure);
    EXPECT_TRUE(world_.blankPictures.loaded().empty());
    EXPECT_FALSE(timer_.isEnabled());
}

TEST_F(Tick, AMissingPictureFailsStartWithTheLoadersErrorAndChangesNothing) {
    std::filesystem::remove(dir_.file("data3/numbers/dn_col.QOR"));
    Countdown c;
    listen(c);
    c.attachTimer(&timer_);
    const auto e = test::errorOf([&] { c.start(appPath()); });
    ASSERT_TRUE(e) << "no error";
    EXPECT_EQ(e->number(), automation::errc::FileNotFound);
    EXPECT_EQ(c.imageCount(), 0);
    EXPECT_EQ(shown(c), "             ");
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(timer_.isEnabled());
}

TEST_F(Tick, AGetDateFailureInStartReachesTheHostWithTheTimerOff) {
    std::filesystem::remove(dir_.file("fixtures.qor"));
    Countdown c;
    c.attachTimer(&timer_);
    const auto e = test::errorOf([&] { c.start(appPath()); });
    ASSERT_TRUE(e) << "no error";
    EXPECT_EQ(e->source(), "Countdown.start-db fixtures start");
    EXPECT_FALSE(timer_.isEnabled());
}

TEST_F(Tick, ASecondStartPutsTheNewestPicturesFirstAndRereadsTheTexts) {
    Countdown c;
    listen(c);
    startFar(c);
    const auto firstOne = c.image(1);
    writeData("'elsewhere'");
    writeFixtures({{.gmtdate = utcNow().addDays(3), .description1 = "'again'"}});
    c.start(appPath());
    // The target is chosen afresh.
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[1], "again|d2");
    EXPECT_EQ(shown(c), "03__00:00:00 ");
    ASSERT_EQ(c.imageCount(), 24);
    EXPECT_NE(c.image(1), firstOne);
    EXPECT_EQ(c.image(13), firstOne);
    EXPECT_EQ(c.cell(2), c.image(12));
    EXPECT_EQ(c.sNeutralText(), "elsewhere");
    EXPECT_TRUE(timer_.isEnabled());
}

TEST_F(Tick, BeforeStartATickShowsNothingAndDoesNotThrow) {
    Countdown c;
    EXPECT_NO_THROW(c.tick());
    EXPECT_EQ(shown(c), "             ");
    EXPECT_FALSE(c.timerEnabled());
}

}  // namespace
}  // namespace qor::test
