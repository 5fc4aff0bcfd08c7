#pragma once
#include "automation/Date.h"

namespace qor::platform {

// The UTC system clock. Nothing in the library reads the machine's clock but through this.
class Clock {
public:
    virtual ~Clock() = default;
    // Current UTC date and time, to the millisecond.
    virtual automation::Date utcNow() const = 0;
};

// The clock in force: a replacement put in place through platform/Services.h, else the real one.
Clock& clock();

}  // namespace qor::platform
