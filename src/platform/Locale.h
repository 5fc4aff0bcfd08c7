#pragma once
#include <string>

namespace qor::platform {

// The user's regional formats.
class Locale {
public:
    virtual ~Locale() = default;
    // The user's short date format.
    virtual std::string formatShortDate(int year, int month, int day) const = 0;
    // The user's time format forced to the 24-hour clock, hours and minutes only,
    // no morning/afternoon marker.
    virtual std::string formatTime24(int hour, int minute) const = 0;
    // A number written in the user's number format; false when the text is not one.
    virtual bool parseNumber(const std::string& text, double& out) const = 0;
    virtual std::string name() const = 0;
};

// The locale in force: a replacement put in place through platform/Services.h, else the real one.
Locale& locale();

}  // namespace qor::platform
