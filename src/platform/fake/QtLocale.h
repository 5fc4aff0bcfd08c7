#pragma once
// A real locale by name ("en_US", "de_DE"), independent of the machine's settings.
#include <string>

#include "platform/qt/QtLocaleFormats.h"

namespace qor::platform::fake {

class QtLocale : public qt::QtLocaleFormats {
public:
    explicit QtLocale(const std::string& name) : qt::QtLocaleFormats(QLocale(QString::fromStdString(name))) {}
};

}  // namespace qor::platform::fake
