#pragma once
// A real locale by name ("en_US", "de_DE"), independent of the machine's settings.
#include <string>

#include "platform/qt/QtLocaleFormats.h"

namespace qor::platform::qt {

class NamedLocale : public QtLocaleFormats {
public:
    explicit NamedLocale(const std::string& name) : QtLocaleFormats(QLocale(QString::fromStdString(name))) {}
};

}  // namespace qor::platform::qt
