#pragma once
// A time zone of the machine's zone database, through QTimeZone.
#include <QTimeZone>

#include "platform/TimeZone.h"

namespace qor::platform::qt {

class QtZone : public TimeZone {
public:
    explicit QtZone(QTimeZone zone) : zone_(std::move(zone)) {}
    ZoneOffset offsetAt(automation::Date utc) const override;
    bool hasDaylightTime() const override;
    bool observesDaylightTimeIn(int year) const override;
    std::string id() const override;

private:
    QTimeZone zone_;
};

}  // namespace qor::platform::qt
