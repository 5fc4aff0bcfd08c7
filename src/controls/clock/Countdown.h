#pragma once
// The countdown control, published as `clock`: a strip of thirteen picture
// cells that counts the days, hours, minutes and seconds to the next fixture of
// the user's team, and reports that fixture's two description texts through
// fixtureInfo.
//
// The logic here knows no widget: it takes the time from platform::clock() (via
// qorDates), loads pictures through platform::pictures(), and drives a Timer that
// its view supplies. Hosts without a view attach their own Timer and call tick()
// by hand.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/Date.h"
#include "automation/Error.h"
#include "automation/Event.h"
#include "platform/Pictures.h"

namespace qor::controls {

// The one-second timer the control switches on and off. Whoever provides it
// calls Countdown::tick() when it fires; the control never asks it for the time.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

class Countdown {
public:
    static constexpr int kCellCount = 13;       // cell 12 lies beyond the right edge, always empty
    static constexpr int kImageCount = 12;      // digits 1-9, 0, separator, blank
    static constexpr int kCellPitch = 14;       // pixels between cells
    static constexpr int kWidth = 168;
    static constexpr int kHeight = 19;
    static constexpr int kIntervalMs = 1000;
    static constexpr std::int16_t kRefreshTicks = 600;  // ten minutes of ticks
    static constexpr const char* kSourceStart = "Countdown.start-db start";
    static constexpr const char* kSourceFixtures = "Countdown.start-db fixtures start";

    // Image-list positions of the separator and the blank.
    static constexpr int kPosSeparator = 11;
    static constexpr int kPosBlank = 12;

    Countdown();
    ~Countdown();
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    // The timer the control enables and disables; null detaches. The control keeps
    // its own notion of "enabled" as well, so it behaves the same without one; on
    // attach, the timer is set to that state.
    void attachTimer(Timer* timer);
    bool timerEnabled() const { return timerEnabled_; }

    // Reads the team and texts from "data.qor", loads the twelve digit pictures,
    // chooses the target, shows it and enables the timer. Throws automation::Error:
    // errc::DatabaseNotOpened / kSourceStart when "data.qor" does not open, the picture
    // loader's error for a missing or unreadable picture, getDate's errors.
    void start(const std::string& pApppath);

    // Chooses the next fixture, sets dtTarget, raises fixtureInfo once and returns
    // whether a fixture was found. Throws errc::DatabaseNotOpened / kSourceFixtures when
    // "fixtures.qor" does not open, the engine's error for anything else.
    // A file without the UserDates switch row counts as one whose switch is not
    // "Enabled"; a Null description is reported as an empty text.
    bool getDate();

    // The timer's handler: counts the tick, refreshes every 600th, shows the time
    // left, counted between UTC instants so that a change of the clocks in
    // between neither adds nor takes an hour. Never throws: a refresh that fails
    // inside a tick is reported once through the error report (context
    // "getDate") and recorded in lastTickError(); the strip goes on counting
    // down to the target it had, and the next 600-tick refresh tries again
    // without a second report until one has succeeded.
    void tick() noexcept;

    // (sDescription1, sDescription2)
    automation::Event<std::string, std::string> fixtureInfo;
    // Raised after any cell changed picture, so that a view can repaint.
    automation::Event<> cellsChanged;

    // What cell i (0..12) shows: a picture or null (nothing).
    platform::PicturePtr cell(int index) const;
    // The shown picture's file name ("dn_5.QOR"), empty for an empty cell.
    std::string cellName(int index) const;
    // The image list, 1-based; null outside 1..imageCount() or before start.
    platform::PicturePtr image(int position) const;
    int imageCount() const;

    std::int16_t iTicks() const { return iTicks_; }
    // The target in local time; 0 until the first getDate, the no-fixture date
    // (31 December 9999) when there is no next fixture.
    automation::Date dtTarget() const { return dtTarget_; }
    // Puts a target (local time) in place without a database, for tests and
    // scripted hosts; the instant counted down to is that local time's in the zone.
    void setDtTarget(automation::Date target);

    const std::string& sAppPath() const { return sAppPath_; }
    std::int32_t lTeamID() const { return lTeamID_; }
    const std::string& sDescription1None() const { return sDescription1None_; }
    const std::string& sDescription2None() const { return sDescription2None_; }
    const std::string& sHomeText() const { return sHomeText_; }
    const std::string& sAwayText() const { return sAwayText_; }
    const std::string& sNeutralText() const { return sNeutralText_; }

    // The error of the last refresh that failed inside tick(); cleared by a
    // getDate that completes.
    const std::optional<automation::Error>& lastTickError() const { return lastTickError_; }

    // 31 December 9999 00:00, built the same way wherever it is compared.
    static automation::Date noFixtureDate();

private:
    void setTimerEnabled(bool enabled);
    void showTwoDigits(int tensCell, int unitsCell, std::int16_t value);
    void showAllPairs(std::int16_t value);
    void setCell(int index, const platform::PicturePtr& picture);
    bool refreshFromTick();
    void tickBody();

    Timer* timer_ = nullptr;
    bool timerEnabled_ = false;

    std::string sAppPath_;
    std::int32_t lTeamID_ = 0;
    std::string sDescription1None_;
    std::string sDescription2None_;
    std::string sHomeText_;
    std::string sAwayText_;
    std::string sNeutralText_;
    automation::Date dtTarget_;
    std::int16_t iTicks_ = 0;

    // ImageList_nums; a second start puts the newest pictures in front.
    std::vector<platform::PicturePtr> images_;
    std::array<platform::PicturePtr, kCellCount> cells_{};

    // The target as a UTC instant: what the tick counts down to.
    automation::Date targetUtc_;
    // Set when a refresh inside a tick failed and until a getDate completes: the
    // failure has been reported, and a passed target waits for the 600-tick retry.
    bool refreshFailing_ = false;
    // Whether this start's reading of the UserDates switch has failed and been reported.
    bool switchReported_ = false;
    std::optional<automation::Error> lastTickError_;
    bool changed_ = false;
};

}  // namespace qor::controls
