#include "controls/clock/Countdown.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "automation/Variant.h"
#include "database/QORDatabase.h"
#include "database/qorapp.h"
#include "platform/Pictures.h"
#include "platform/TimeZone.h"
#include "system/AppPaths.h"
#include "system/ErrorReport.h"
#include "system/qorDates.h"

namespace qor::controls {
namespace {

using automation::Date;
using automation::Error;
using automation::Variant;
namespace qorDates = system::qorDates;

constexpr const char* kMarkerSql = "SELECT Description FROM UserDates WHERE gmtdate=#1000/1/1#";
constexpr const char* kEnabled = "Enabled";

// Image-list order: positions 1 to 9 the digits 1 to 9, then 0, separator, blank.
constexpr std::array<const char*, Countdown::kImageCount> kPictureNames = {
    "n_1", "n_2", "n_3", "n_4", "n_5", "n_6", "n_7", "n_8", "n_9", "n_0", "n_col", "n_empty"};

// The digit pairs, left to right: days, hours, minutes, seconds.
constexpr int kDaysTens = 0, kDaysUnits = 1;
constexpr int kHoursTens = 4, kHoursUnits = 5;
constexpr int kMinutesTens = 7, kMinutesUnits = 8;
constexpr int kSecondsTens = 10, kSecondsUnits = 11;

constexpr std::int64_t kSecondsPerDay = 86400;

constexpr const char* kTickSource = "Countdown.tick";

// A session that is closed on every way out, so that no operation of the control
// leaves a file open behind it, not even one that fails half-way.
class Session {
public:
    Session(const std::string& appPath, const std::string& file, const char* source) {
        const std::string failure = db_.start(appPath, file);
        if (!failure.empty()) throw Error(automation::errc::DatabaseNotOpened, failure, source);
    }
    ~Session() {
        if (closed_) return;
        db_.closeRSnoErr(rs_);
        try {
            db_.closeDB();
        } catch (...) {
            // Already failing: the first error is the one the caller gets.
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    database::QORDatabase& db() { return db_; }
    database::RecordsetPtr& rs() { return rs_; }

    void close() {
        closed_ = true;
        db_.closeRSnoErr(rs_);
        db_.closeDB();
    }

private:
    database::QORDatabase db_;
    database::RecordsetPtr rs_;
    bool closed_ = false;
};

// The UTC instant of a local time: the zone's offset at the instant that the
// local time less the offset at it names. A local time that a change of the
// clocks skips or repeats gets one of its neighbours.
Date localToUtc(Date local) {
    const auto offsetAt = [](Date utc) { return platform::timeZone().offsetAt(utc).offsetSeconds; };
    return local.addSeconds(-offsetAt(local.addSeconds(-offsetAt(local))));
}

// A yes/no field read as a condition; Null is false.
bool isTrue(const Variant& v) { return !v.isNull() && !v.isEmpty() && v.toBoolean(); }

// A description read as a template; a Null one stands for no text at all.
std::string templateText(const Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : v.toText(); }

}  // namespace

Countdown::Countdown() = default;
Countdown::~Countdown() = default;

Date Countdown::noFixtureDate() {
    static const Date date = qorDates::dateFromParts(31, 12, 9999);
    return date;
}

void Countdown::attachTimer(Timer* timer) {
    timer_ = timer;
    if (timer_) timer_->setEnabled(timerEnabled_);
}

void Countdown::setTimerEnabled(bool enabled) {
    timerEnabled_ = enabled;
    if (timer_) timer_->setEnabled(enabled);
}

void Countdown::setDtTarget(Date target) {
    dtTarget_ = target;
    targetUtc_ = target == noFixtureDate() ? target : localToUtc(target);
}

void Countdown::start(const std::string& pApppath) {
    sAppPath_ = pApppath;
    switchReported_ = false;
    Session session(sAppPath_, "data.qor", kSourceStart);
    auto& db = session.db();

    lTeamID_ = database::qorapp::getTeamID(db);
    using database::qorapp::GetString;
    using database::qorapp::kOptional;
    sDescription1None_ = GetString(db, "ax_countdown_description1_none", kOptional);
    sDescription2None_ = GetString(db, "ax_countdown_description2_none", kOptional);
    sHomeText_ = GetString(db, "ax_countdown_home", kOptional);
    sAwayText_ = GetString(db, "ax_countdown_away", kOptional);
    sNeutralText_ = GetString(db, "ax_countdown_neutral", kOptional);

    // All twelve are read before the list changes, so that a missing picture
    // leaves the list as it was instead of half replaced.
    std::vector<platform::PicturePtr> loaded;
    loaded.reserve(kImageCount);
    for (const char* name : kPictureNames) {
        const std::string path = system::appFile(sAppPath_, std::string("data3\\numbers\\d") + name + ".QOR");
        loaded.push_back(platform::pictures().load(path));
    }
    images_.insert(images_.begin(), loaded.begin(), loaded.end());

    setCell(2, image(kPosBlank));
    setCell(3, image(kPosBlank));
    setCell(6, image(kPosSeparator));
    setCell(9, image(kPosSeparator));

    getDate();
    tick();
    setTimerEnabled(true);
    session.close();
}

bool Countdown::getDate() {
    Session session(sAppPath_, "fixtures.qor", kSourceFixtures);
    auto& db = session.db();
    auto& rsCountdown = session.rs();

    auto dbHandle = db.getDB();
    if (!dbHandle) throw Error::standard(automation::errc::ObjectNotSet);
    // The switch row is optional: a file without it (or whose UserDates cannot be
    // read) counts down the team's fixtures only, as a marker other than
    // "Enabled" does. A switch that cannot be read is reported once a start,
    // not at every ten-minute refresh.
    bool withUser = false;
    try {
        rsCountdown = dbHandle->openRecordset(kMarkerSql, database::engine::RecordsetType::Dynaset);
    } catch (const Error& e) {
        if (!switchReported_) {
            switchReported_ = true;
            system::reportUnexpectedError(e, "OpenRsFullUpdate");
        }
    }
    if (rsCountdown && !rsCountdown->eof()) {
        const Variant marker = rsCountdown->field("Description");
        withUser = marker.type() == automation::VarType::String && marker.asString() == kEnabled;
    }
    auto query = dbHandle->queryDef(withUser ? "countdownwithuser" : "countdown");
    db.closeRSnoErr(rsCountdown);

    query->setParameter("teamid", Variant(lTeamID_));
    // Local now less two days, though the name says GMT: it is the value the data
    // files' queries are written for, and two days back is wider than any zone's
    // offset, so no fixture still to start falls outside the window.
    query->setParameter("FromDateGMT", Variant(qorDates::nowLocal().addDays(-2)));
    rsCountdown = query->openRecordset(database::engine::RecordsetType::ForwardOnly);

    // The rows come in ascending start order; the first that has not begun is
    // the target. The clock is read per row, as the walk may cross a second.
    // Compared in whole seconds, so that a start stored with a rounding error
    // still counts in its own second.
    bool found = false;
    Date gmt;
    while (!rsCountdown->eof()) {
        const Variant v = rsCountdown->field("gmtdate");
        // A stored date outside the Automation range (a damaged file) is no date: like Null, it never qualifies.
        const bool outside = v.type() == automation::VarType::Date && !Date::inRange(v.toDouble());
        if (!v.isNull() && !v.isEmpty() && !outside) {
            gmt = v.toDate();
            if (qorDates::nowUTC().secondsUntil(gmt) >= 0) {
                found = true;
                break;
            }
        }
        rsCountdown->moveNext();
    }

    if (!found) {
        dtTarget_ = noFixtureDate();
        targetUtc_ = dtTarget_;
        refreshFailing_ = false;
        lastTickError_.reset();
        std::string d1 = sDescription1None_;
        std::string d2 = sDescription2None_;
        fixtureInfo.raise(d1, d2);
        session.close();
        return false;
    }

    // The target moves as soon as it is known: a row whose venue or texts then
    // fail to read still leaves the countdown running towards its start.
    bool inDaylight = false;
    const Date target = qorDates::utcToLocal(gmt, inDaylight);
    dtTarget_ = target;
    targetUtc_ = gmt;

    const std::string& venue = isTrue(rsCountdown->field("home"))   ? sHomeText_
                               : isTrue(rsCountdown->field("away")) ? sAwayText_
                                                                    : sNeutralText_;
    const std::string suffix = venue.empty() ? std::string() : " " + venue;

    const std::string dateText = qorDates::formatDateLocal(target);
    const std::string timeText = qorDates::formatTime24(target);
    std::string d1 = templateText(rsCountdown->field("description1"));
    std::string d2 = templateText(rsCountdown->field("description2"));
    db.closeRSnoErr(rsCountdown);  // a forward-only read holds the file's read lock: not while the host handles the event
    database::qorapp::fillPlaceholders(d1, dateText, timeText, suffix);
    database::qorapp::fillPlaceholders(d2, dateText, timeText, suffix);

    refreshFailing_ = false;
    lastTickError_.reset();
    fixtureInfo.raise(d1, d2);
    setTimerEnabled(true);
    session.close();
    return true;
}

// A refresh started by the timer: whatever it throws stays here. The first
// failure after a success is reported; the target stays as it was, so that the
// strip keeps counting down to it rather than showing zeros that read as
// "kick-off now".
bool Countdown::refreshFromTick() {
    std::optional<Error> failure;
    try {
        return getDate();
    } catch (const Error& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure = Error(automation::errc::Unspecified, e.what(), kTickSource);
    } catch (...) {
        failure = Error(automation::errc::Unspecified, "Unexpected failure of the countdown refresh", kTickSource);
    }
    lastTickError_ = failure;
    // Marked before the report, whose modal box lets further ticks run.
    const bool first = !refreshFailing_;
    refreshFailing_ = true;
    if (first) system::reportUnexpectedError(*failure, "getDate");
    return false;
}

void Countdown::tick() noexcept {
    try {
        tickBody();
    } catch (const Error& e) {
        // Reading the clock or the zone failed: nothing to count against.
        lastTickError_ = e;
        showAllPairs(0);
    } catch (const std::exception& e) {
        lastTickError_ = Error(automation::errc::Unspecified, e.what(), kTickSource);
        showAllPairs(0);
    } catch (...) {
        lastTickError_ = Error(automation::errc::Unspecified, "Unexpected failure of the countdown", kTickSource);
        showAllPairs(0);
    }

    if (changed_) {
        changed_ = false;
        try {
            cellsChanged.raise();
        } catch (...) {
            // A view's repaint must not take the timer's handler down.
        }
    }
}

void Countdown::tickBody() {
    // Reset before the refresh, so that a tick that runs inside the refresh (a
    // modal window in the host's fixtureInfo handler) cannot carry the count past 600.
    if (++iTicks_ >= kRefreshTicks) {
        iTicks_ = 0;
        refreshFromTick();
    }

    // Between UTC instants: local time less local time would be an hour out
    // across a change of the clocks. Whole seconds first and split
    // afterwards: splitting the fraction of a day count can round
    // 23:59:59.9999 up to midnight without carrying the day.
    const std::int64_t remaining = qorDates::nowUTC().secondsUntil(targetUtc_);
    if (remaining >= 0) {
        const std::int64_t days = remaining / kSecondsPerDay;
        if (dtTarget_ == noFixtureDate() || days > 99) {
            showAllPairs(99);
        } else {
            const std::int64_t rest = remaining % kSecondsPerDay;
            showTwoDigits(kDaysTens, kDaysUnits, static_cast<std::int16_t>(days));
            showTwoDigits(kHoursTens, kHoursUnits, static_cast<std::int16_t>(rest / 3600));
            showTwoDigits(kMinutesTens, kMinutesUnits, static_cast<std::int16_t>(rest / 60 % 60));
            showTwoDigits(kSecondsTens, kSecondsUnits, static_cast<std::int16_t>(rest % 60));
        }
    } else {
        // The negative span read as a date value: under the rule for negative
        // serials, it lies after 02:00 of day 0 exactly when the target passed
        // more than two hours but less than one day ago. It is built from the
        // whole seconds, as a raw difference of serials a hair short of -1
        // would read as 23:59:59.99 on day 0 and pass the test a day late.
        const Date passed(static_cast<double>(remaining) / static_cast<double>(kSecondsPerDay));
        const Date limit = qorDates::addTimeOfDay(0, 0, 0).addMinutes(120);
        // After a failed refresh the retry waits for the next 600th tick
        // rather than opening the file every second.
        if (passed.secondsUntil(limit) < 0 && !refreshFailing_) {
            const bool found = refreshFromTick();
            if (!found) {
                showAllPairs(0);
                // Only a refresh that found nothing stops the clock; one that
                // failed leaves it running for the next 600-tick retry.
                if (!refreshFailing_) setTimerEnabled(false);
            }
        } else {
            showAllPairs(0);
        }
    }
}

void Countdown::showTwoDigits(int tensCell, int unitsCell, std::int16_t value) {
    auto digit = [this](int d) { return image(d == 0 ? 10 : d); };
    if (value >= 100) {
        setCell(tensCell, digit(9));
        setCell(unitsCell, digit(9));
        return;
    }
    const int v = std::max<int>(value, 0);
    setCell(tensCell, digit(v / 10));
    setCell(unitsCell, digit(v % 10));
}

void Countdown::showAllPairs(std::int16_t value) {
    showTwoDigits(kDaysTens, kDaysUnits, value);
    showTwoDigits(kHoursTens, kHoursUnits, value);
    showTwoDigits(kMinutesTens, kMinutesUnits, value);
    showTwoDigits(kSecondsTens, kSecondsUnits, value);
}

void Countdown::setCell(int index, const platform::PicturePtr& picture) {
    auto& slot = cells_[static_cast<std::size_t>(index)];
    if (slot != picture) {
        slot = picture;
        changed_ = true;
    }
}

platform::PicturePtr Countdown::cell(int index) const {
    if (index < 0 || index >= kCellCount) return nullptr;
    return cells_[static_cast<std::size_t>(index)];
}

std::string Countdown::cellName(int index) const {
    const auto picture = cell(index);
    if (!picture) return {};
    const std::string& source = picture->source();
    const auto slash = source.find_last_of("/\\");
    return slash == std::string::npos ? source : source.substr(slash + 1);
}

platform::PicturePtr Countdown::image(int position) const {
    if (position < 1 || position > imageCount()) return nullptr;
    return images_[static_cast<std::size_t>(position - 1)];
}

int Countdown::imageCount() const { return static_cast<int>(images_.size()); }

}  // namespace qor::controls
