#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "automation/Error.h"
#include "platform/RealBackends.h"
#include "platform/fake/Fakes.h"
#include "platform/qt/QtPicture.h"
#include "platform/qt/QtShell.h"
#include "support/Errors.h"
#include "support/TempDir.h"

using qor::automation::Date;
using qor::automation::Error;
namespace platform = qor::platform;
namespace fake = qor::platform::fake;
namespace qt = qor::platform::qt;
using qor::platform::SettableClock;

// The London rows come in pairs one second apart, so the new offset must hold from the very second
// of the change. The Sydney rows have summer in January, which rules out judging daylight time by
// the month.
TEST(QtZone, OffsetsChangeAtTheHourOfTheChange) {
    const qt::NamedTimeZone london("Europe/London");
    const qt::NamedTimeZone sydney("Australia/Sydney");
    struct Case {
        // Refers to the two zones created above, which therefore have to outlive the table.
        const qt::NamedTimeZone& zone;
        Date utc;
        int offsetSeconds;
        bool daylight;
    } cases[] = {
        // London goes forward at 01:00 UTC on the last Sunday of March, back at 01:00 UTC in October.
        {london, Date::fromParts(2026, 3, 29, 0, 59, 59), 0, false},
        {london, Date::fromParts(2026, 3, 29, 1, 0, 0), 3600, true},
        {london, Date::fromParts(2026, 10, 25, 0, 59, 59), 3600, true},
        {london, Date::fromParts(2026, 10, 25, 1, 0, 0), 0, false},
        {sydney, Date::fromParts(2026, 1, 15, 9, 0, 0), 11 * 3600, true},
        {sydney, Date::fromParts(2026, 7, 15, 9, 0, 0), 10 * 3600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone.id() + " " + std::to_string(c.utc.serial()));
        const auto off = c.zone.offsetAt(c.utc);
        EXPECT_EQ(off.offsetSeconds, c.offsetSeconds);
        EXPECT_EQ(off.daylight, c.daylight);
    }
}

// The answer belongs to a year and not to the zone as such: Tokyo gives true for 1949 and false
// for 2026.
TEST(QtZone, DaylightTimeIsJudgedByTheRulesOfThatYear) {
    EXPECT_TRUE(qt::NamedTimeZone("Europe/London").observesDaylightTimeIn(2026));
    EXPECT_TRUE(qt::NamedTimeZone("Australia/Sydney").observesDaylightTimeIn(2026));
    // Tokyo kept daylight time from 1948 to 1951 only.
    EXPECT_TRUE(qt::NamedTimeZone("Asia/Tokyo").observesDaylightTimeIn(1949));
    EXPECT_FALSE(qt::NamedTimeZone("Asia/Tokyo").observesDaylightTimeIn(2026));
    // Etc zones have a fixed offset. Their sign is reversed, so this one lies three hours ahead of
    // UTC.
    EXPECT_FALSE(qt::NamedTimeZone("Etc/GMT-3").observesDaylightTimeIn(2026));
    EXPECT_THROW(qt::NamedTimeZone("Nowhere/Atlantis"), std::invalid_argument);
    EXPECT_FALSE(fake::FixedTimeZone(3600).observesDaylightTimeIn(2026));
    // The sign covers hours and minutes together: -19800 seconds is five and a half hours behind,
    // written -05:30 and not -06:30.
    EXPECT_EQ(fake::FixedTimeZone(-5 * 3600 - 1800).id(), "UTC-05:30");
}

// Only the clock is forced. Separators and the order of the date stay the locale's own, as the
// Finnish 19.45 shows.
TEST(QtLocale, TimesAreForcedToTheTwentyFourHourClockWithoutSeconds) {
    struct Case {
        const char* locale;
        const char* time;
        const char* date;
    } cases[] = {
        {"en_US", "19:45", "3/9/26"},   {"de_DE", "19:45", "09.03.26"}, {"en_GB", "19:45", "09/03/2026"},
        {"ko_KR", "19:45", "26. 3. 9."}, {"fi_FI", "19.45", "9.3.2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const qt::NamedLocale l(c.locale);
        EXPECT_EQ(l.formatTime24(19, 45), c.time);
        EXPECT_EQ(l.formatShortDate(2026, 3, 9), c.date);
    }
    // The user's own padding of the hour is kept.
    EXPECT_EQ(qt::NamedLocale("en_US").formatTime24(7, 5), "7:05");
    EXPECT_EQ(qt::NamedLocale("de_DE").formatTime24(7, 5), "07:05");
    double n = 0;
    // The comma is the decimal sign in German, so this is one and a half. The result arrives
    // through the second argument, and the return value tells whether there is one.
    EXPECT_TRUE(qt::NamedLocale("de_DE").parseNumber("1,5", n));
    EXPECT_EQ(n, 1.5);
    EXPECT_FALSE(qt::NamedLocale("en_US").parseNumber("abc", n));
}

// Dropping a part takes its separator along, so "HH:mm:ss" leaves no colon at the end. The number
// of hour letters is kept, h to H and hh to HH, and quoted text such as 'h' is left alone.
TEST(QtLocale, FormatsLoseMarkersSecondsAndTheTwelveHourClock) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"h:mm AP", "H:mm"},     {"AP h:mm", "H:mm"},         {"h:mm:ss ap t", "H:mm"},
        {"HH:mm:ss", "HH:mm"},   {"H:mm 'h' A", "H:mm 'h'"}, {"hh.mm.ss.zzz", "HH.mm"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::qt::time24Format(c.in).toStdString(), c.out) << c.in;
}

// The suffix must not decide. A PNG named .qor loads, while a file named .png that holds plain
// text does not.
TEST(QtPictures, FormatComesFromTheBytesAndFailuresCarryTheirNumbers) {
    qor::test::TempDir dir;
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The format is named because Qt would otherwise take it from the suffix, and it knows none
    // called qor.
    ASSERT_TRUE(image.save(QString::fromStdString(dir.file("digit.qor")), "PNG"));
    QFile junk(QString::fromStdString(dir.file("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture at all");
    junk.close();

    auto pictures = platform::makeQtPictures();
    const auto picture = pictures->load(dir.file("digit.qor"));
    EXPECT_EQ(picture->width(), 7);
    EXPECT_EQ(picture->height(), 5);
    EXPECT_EQ(platform::imageOf(*picture).pixelColor(0, 0), QColor(Qt::red));

    // A missing file, a folder and an empty path share one number, while a file that exists but
    // holds no picture has another.
    struct Case {
        std::string path;
        int number;
    } failures[] = {{dir.file("missing.qor"), 53}, {dir.path(), 53}, {"", 53}, {dir.file("junk.png"), 481}};
    for (const auto& c : failures) {
        const auto e = qor::test::errorOf([&] { pictures->load(c.path); });
        ASSERT_TRUE(e) << c.path << " loaded";
        EXPECT_EQ(e->number(), c.number) << c.path;
    }
}

TEST(SystemShell, TargetsAreNeverReadAsOptions) {
    using platform::ShellRequest;
    using platform::qt::openArguments;
    EXPECT_EQ(*openArguments(ShellRequest{"", "http://example.org/update", "", "", 3}), QStringList{"http://example.org/update"});
    // A leading ./ still names the same file but can no longer be taken for an option.
    EXPECT_EQ(*openArguments(ShellRequest{"open", "--help", "", "", 3}), QStringList{"./--help"});
    EXPECT_EQ(*openArguments(ShellRequest{"", "a file; rm -rf ~", "", "", 3}), QStringList{"a file; rm -rf ~"})
        << "one argument, no shell";
    // No target, or a verb other than open, gives no argument list at all, so there is nothing to
    // start.
    EXPECT_FALSE(openArguments(ShellRequest{"", "", "", "", 3}));
    EXPECT_FALSE(openArguments(ShellRequest{"print", "x.txt", "", "", 3}));
}

// Code under test relies on these rules of the fakes, so they are pinned here.
TEST(Fakes, BehaveAsTheirServicesDo) {
    SettableClock clock(Date::fromParts(2026, 12, 20, 23, 59, 59));
    EXPECT_EQ(clock.utcNow(), clock.utcNow()) << "never ticks by itself";
    clock.advanceSeconds(1);
    // One second past 23:59:59 has to carry over into the next day.
    EXPECT_EQ(clock.utcNow().parts().day, 21);

    fake::RecordingMessageBoxes boxes;
    boxes.setDefaultAnswer(platform::MessageBoxAnswer::No);
    // Queued answers are used up first, and the default takes over once the queue is empty.
    boxes.queueAnswer(platform::MessageBoxAnswer::Yes);
    EXPECT_EQ(boxes.show({"first", std::nullopt}), platform::MessageBoxAnswer::Yes);
    EXPECT_EQ(boxes.show({"second", "Title"}), platform::MessageBoxAnswer::No);
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[1].title, "Title");

    qor::test::TempDir dir;
    QFile f(QString::fromStdString(dir.file("any.qor")));
    // The file stays empty. The fake needs it to exist but takes the size from setSize, not from
    // the content.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    fake::FakePictures pictures;
    pictures.setSize(168, 19);
    const auto p = pictures.load(dir.file("any.qor"));
    EXPECT_EQ(platform::imageOf(*p).size(), QSize(168, 19));
    EXPECT_THROW(pictures.load(dir.file("none.qor")), Error);
    // The failed load counts as well, so a test can see what was asked for and not just what
    // succeeded.
    EXPECT_EQ(pictures.loaded().size(), 2u);
}

TEST(QtScreen, ReportsALogicalResolution) {
    EXPECT_GT(platform::makeQtScreen()->logicalDpiX(), 0.0);
}
