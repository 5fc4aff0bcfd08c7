#pragma once
// A real zone of the machine's zone database, named explicitly, so that a test
// never depends on the machine's own zone.
#include <stdexcept>
#include <string>

#include "platform/qt/QtZone.h"

namespace qor::platform::qt {

class NamedTimeZone : public QtZone {
public:
    // Throws std::invalid_argument for an id the zone database does not know.
    explicit NamedTimeZone(const std::string& ianaId) : QtZone(checked(ianaId)) {}

private:
    static QTimeZone checked(const std::string& ianaId) {
        QTimeZone zone(QByteArray::fromStdString(ianaId));
        if (!zone.isValid()) throw std::invalid_argument("unknown time zone: " + ianaId);
        return zone;
    }
};

}  // namespace qor::platform::qt
