#pragma once
// A UTC clock that stands still until told to move: what a test, a benchmark or
// a scripted host runs against when "now" must be a chosen moment.
#include "platform/Clock.h"

namespace qor::platform {

class SettableClock : public Clock {
public:
    SettableClock() = default;
    explicit SettableClock(automation::Date utc) : now_(utc) {}
    automation::Date utcNow() const override { return now_; }
    void set(automation::Date utc) { now_ = utc; }
    void advanceSeconds(double seconds) { now_ = now_.addSeconds(seconds); }

private:
    automation::Date now_ = automation::Date::fromParts(2026, 12, 20, 12, 0, 0);
};

}  // namespace qor::platform
