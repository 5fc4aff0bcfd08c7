#pragma once
// A real zone of the machine's zone database, named explicitly, so that a test
// never depends on the machine's own zone.
#include <stdexcept>
#include <string>

#include "platform/qt/QtZone.h"

namespace qor::platform::fake {

class QtTimeZone : public qt::QtZone {
public:
    // Throws std::invalid_argument for an id the zone database does not know.
    explicit QtTimeZone(const std::string& ianaId) : qt::QtZone(checked(ianaId)) {}

private:
    static QTimeZone checked(const std::string& ianaId) {
        QTimeZone zone(QByteArray::fromStdString(ianaId));
        if (!zone.isValid()) throw std::invalid_argument("unknown time zone: " + ianaId);
        return zone;
    }
};

}  // namespace qor::platform::fake
