// The Windows backends behind the platform services, against the real
// Windows calls (under Wine in CI).
// The library's headers before <windows.h>, which makes the registry's
// constant names in platform/Registry.h macros.
#include "platform/RealBackends.h"
#include "system/AppPaths.h"
#include "system/qorDates.h"
#include "system/qorFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <thread>

#include "automation/Date.h"
#include "automation/win32/WideText.h"
#include "support/win32/WinTestSupport.h"

namespace qor::test {
namespace {

using automation::Date;

// Read afresh on each call and compared with the table's names as plain text, so TZ must be
// spelled exactly as in a case; an unset TZ counts as UTC.
std::string currentZone() { return environmentVariable("TZ").value_or("UTC"); }

// offsetMinutes is local time minus UTC, daylight time included, so zones east of Greenwich are
// positive: Berlin has 60 in winter and 120 in summer.
struct ZoneCase {
    const char* zone;
    const char* name;
    Date utc;
    int offsetMinutes;
    bool daylight;
};

// The hour of each change counts: Europe changes at 01:00 UTC, New York at
// 02:00 local, Sydney's summer spans the change of year.
TEST(Win32Zone, OffsetsFollowTheZonesRulesToTheHour) {
    // Each change is bracketed by a minute on either side. In Berlin 00:59 UTC on 29 March is
    // 01:59 local at +60, while 01:01 UTC is already 03:01 local at +120. New York's 02:00 local
    // at -300 is 07:00 UTC, so 07:01 UTC has -240.
    const ZoneCase cases[] = {
        {"UTC", "summer", Date::fromParts(2026, 7, 1, 12), 0, false},
        {"Europe/Berlin", "winter", Date::fromParts(2026, 1, 15, 12), 60, false},
        {"Europe/Berlin", "just before the change to summer time", Date::fromParts(2026, 3, 29, 0, 59), 60, false},
        {"Europe/Berlin", "just after it", Date::fromParts(2026, 3, 29, 1, 1), 120, true},
        {"Europe/Berlin", "just before the change back", Date::fromParts(2026, 10, 25, 0, 59), 120, true},
        {"Europe/Berlin", "just after it", Date::fromParts(2026, 10, 25, 1, 1), 60, false},
        {"America/New_York", "winter", Date::fromParts(2026, 1, 15, 12), -300, false},
        {"America/New_York", "summer", Date::fromParts(2026, 7, 1, 12), -240, true},
        {"America/New_York", "an hour after the change, 07:00 UTC", Date::fromParts(2026, 3, 8, 7, 1), -240, true},
        {"Australia/Sydney", "southern summer", Date::fromParts(2026, 1, 15, 12), 660, true},
        {"Australia/Sydney", "southern winter", Date::fromParts(2026, 7, 1, 12), 600, false},
    };
    const auto zone = platform::makeSystemTimeZone();
    int checked = 0;
    for (const auto& c : cases) {
        // One run covers the cases of a single zone, the process's own; the others need a run with
        // another TZ.
        if (currentZone() != c.zone) continue;
        SCOPED_TRACE(std::string(c.zone) + ", " + c.name);
        const auto offset = zone->offsetAt(c.utc);
        EXPECT_EQ(offset.offsetSeconds, c.offsetMinutes * 60);
        EXPECT_EQ(offset.daylight, c.daylight);
        bool inDaylight = !c.daylight;
        const Date local = system::qorDates::utcToLocal(c.utc, inDaylight);
        // The same offset must come out of the date helper: Berlin's 12:00 UTC in January becomes
        // 13:00, which is 3600 seconds, or 60 * 60.
        EXPECT_EQ(c.utc.secondsUntil(local), c.offsetMinutes * 60);
        ++checked;
    }
    // Without this count, a zone that has no cases would pass having checked nothing.
    EXPECT_GT(checked, 0) << "no cases for the zone " << currentZone();
    // Holds because every zone in the table but UTC changes its clocks in 2026; adding one that
    // does not means changing this line too.
    const bool keepsDaylight = currentZone() != "UTC";
    EXPECT_EQ(zone->hasDaylightTime(), keepsDaylight);
    EXPECT_EQ(zone->observesDaylightTimeIn(2026), keepsDaylight);
}

TEST(Win32Zone, TheNoFixtureDateIsLeftAlone) {
    const Date noFixture = system::qorDates::dateFromParts(31, 12, 9999);
    // Starts as true, so that a call which cleared the flag for this date would show.
    bool inDaylight = true;
    EXPECT_EQ(system::qorDates::utcToLocal(noFixture, inDaylight), noFixture);
    EXPECT_TRUE(inDaylight);
}

// number is text in the locale's own format and value is what it must parse to. morning is
// separate from time because only an hour below ten shows whether the locale pads it: "7:05"
// against "07:05".
struct LocaleCase {
    const char* lang;
    const char* date;
    const char* time;
    const char* morning;
    const char* number;
    double value;
};

TEST(Win32Locale, TextsFollowTheUsersFormats) {
    const LocaleCase cases[] = {
        {"C.UTF-8", "12/20/2026", "19:45", "7:05", "1,234.5", 1234.5},
        {"de_DE.UTF-8", "20.12.2026", "19:45", "07:05", "1.234,5", 1234.5},
    };
    // An unset LANG becomes empty text, which matches no case, so the count at the end fails the
    // test.
    const std::string lang = environmentVariable("LANG").value_or("");
    int checked = 0;
    for (const auto& c : cases) {
        if (lang != c.lang) continue;
        SCOPED_TRACE(c.lang);
        // The 40 seconds here and the 59 below must be dropped, not rounded: 19:45:40 reads as
        // 19:45 and 7:05:59 as 7:05.
        const Date at = Date::fromParts(2026, 12, 20, 19, 45, 40);
        EXPECT_EQ(system::qorDates::formatDateLocal(at), c.date);
        EXPECT_EQ(system::qorDates::formatTime24(at), c.time);
        EXPECT_EQ(system::qorDates::formatTime24(Date::fromParts(2026, 12, 20, 7, 5, 59)), c.morning);
        const auto locale = platform::makeSystemLocale();
        double value = 0;
        // Grouping and decimal marks swap roles between the cases: "1,234.5" and "1.234,5" are
        // both 1234.5.
        EXPECT_TRUE(locale->parseNumber(c.number, value));
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_FALSE(locale->parseNumber("twelve", value));
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no cases for LANG=" << lang;
}

TEST(Win32Clock, UtcNowIsTheSystemsTimeToTheMillisecond) {
    const auto clock = platform::makeSystemClock();
    const double before = static_cast<double>(std::time(nullptr));
    const double now = clock->utcNow().toUnixSeconds();
    // std::time gives whole seconds, so the upper bound needs one more: at 100.7 it returns 100,
    // and only 101 is surely not earlier than now.
    const double after = static_cast<double>(std::time(nullptr)) + 1;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    // A double near 1.8e9 seconds moves in steps of about 0.00024 ms, so a whole millisecond
    // seldom comes back exact; the tolerance of 0.001 ms allows for that and still catches finer
    // fractions.
    const double ms = now * 1000.0;
    EXPECT_NEAR(ms, std::round(ms), 1e-3);
}

TEST(Win32Screen, ReportsTheDesktopsResolution) {
    // 96 dots per inch is Windows' scale of 100 percent.
    EXPECT_DOUBLE_EQ(platform::makeQtScreen()->logicalDpiX(), 96.0);
}

// Closes the message box with that title from another thread, as a user's click would.
class BoxCloser {
public:
    BoxCloser(std::wstring title, int button) : thread_([this, title, button] {
          // The thread starts before the box exists, so it looks up to 500 times with 20 ms
          // between tries, about ten seconds, and stops early once done_ is set.
          for (int i = 0; i < 500 && !done_; ++i) {
              // A null class name makes the title the only thing matched, so titles must differ
              // from box to box.
              if (HWND box = ::FindWindowW(nullptr, title.c_str())) {
                  ::PostMessageW(box, WM_COMMAND, button, 0);
                  found_ = true;
                  return;
              }
              ::Sleep(20);
          }
      }) {}
    ~BoxCloser() {
        // Ends a search that is still going, so the join waits for little more than one sleep;
        // destroying a thread that was not joined would end the program.
        done_ = true;
        thread_.join();
    }
    bool found() const { return found_; }

private:
    // The flags must stay declared before thread_: members are initialised in this order, and the
    // thread reads them as soon as it starts.
    std::atomic<bool> done_{false};
    std::atomic<bool> found_{false};
    std::thread thread_;
};

TEST(Win32MessageBoxes, TheAnswerIsTheButtonTheUserChose) {
    struct Case {
        platform::MessageBoxButtons buttons;
        int button;
        platform::MessageBoxAnswer answer;
    };
    const Case cases[] = {
        {platform::MessageBoxButtons::Ok, IDOK, platform::MessageBoxAnswer::Ok},
        {platform::MessageBoxButtons::OkCancel, IDCANCEL, platform::MessageBoxAnswer::Cancel},
        {platform::MessageBoxButtons::YesNo, IDNO, platform::MessageBoxAnswer::No},
        {platform::MessageBoxButtons::YesNo, IDYES, platform::MessageBoxAnswer::Yes},
    };
    const auto boxes = platform::makeQtMessageBoxes();
    int n = 0;
    for (const auto& c : cases) {
        // The number gives each box its own title, so a closer cannot take the box of an earlier
        // case for its own.
        const std::string title = "QOR test box " + std::to_string(++n);
        // Must be made before show, which holds this thread until the box is answered.
        BoxCloser closer(automation::win32::widen(title), c.button);
        const auto answer = boxes->show({"Missing field x in data table", title, c.buttons, platform::MessageBoxIcon::Critical});
        EXPECT_TRUE(closer.found()) << title;
        EXPECT_EQ(answer, c.answer) << title;
    }
}

TEST(Win32Paths, ApplicationFilesGetOneKindOfSeparator) {
    struct Case {
        const char* appPath;
        const char* relative;
        const char* expected;
    };
    // The folder ends with a separator and the relative part may begin with one, yet only one may
    // stand at the join. Forward slashes become backslashes, and the double backslash that opens a
    // network path has to survive.
    const Case cases[] = {
        {"C:\\app\\", "\\data.qor", "C:\\app\\data.qor"},
        {"C:\\app\\", "data3\\b\\c12_b2_up.qor", "C:\\app\\data3\\b\\c12_b2_up.qor"},
        {"C:/app/", "maps/index.htm", "C:\\app\\maps\\index.htm"},
        {"\\\\server\\share\\app\\", "\\data.qor", "\\\\server\\share\\app\\data.qor"},
    };
    for (const auto& c : cases) EXPECT_EQ(system::appFile(c.appPath, c.relative), c.expected) << c.appPath << c.relative;
    // The folder keeps its closing separator, so a file name can be added directly; a bare name
    // has no folder and gives empty text.
    EXPECT_EQ(system::folderOf("C:\\dir\\QORCommonFixtures.dll"), "C:\\dir\\");
    EXPECT_EQ(system::folderOf("QORCommonFixtures.dll"), "");
}

TEST(Win32Files, FoldersAndFilesExistNothingElseDoes) {
    TempDir dir;
    // The bytes C3 AB are a small e with diaeresis in UTF-8, so the path has to reach Windows as
    // wide text.
    writeFile(dir.file("Zo\xC3\xAB.txt"), "x");
    EXPECT_TRUE(system::qorFile::fileExists(dir.path()));
    EXPECT_TRUE(system::qorFile::fileExists(dir.file("Zo\xC3\xAB.txt")));
    // C3 8B is the capital of the same letter: Windows ignores case in file names beyond ASCII
    // too.
    EXPECT_TRUE(system::qorFile::fileExists(dir.file("ZO\xC3\x8B.TXT")));
    EXPECT_FALSE(system::qorFile::fileExists(dir.file("missing.txt")));
    EXPECT_FALSE(system::qorFile::fileExists(""));
}

}  // namespace
}  // namespace qor::test
