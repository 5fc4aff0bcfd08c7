#pragma once
// The regional formats of a QLocale.
#include <QLocale>

#include "platform/Locale.h"

namespace qor::platform::qt {

class QtLocaleFormats : public Locale {
public:
    explicit QtLocaleFormats(QLocale locale) : locale_(std::move(locale)) {}
    std::string formatShortDate(int year, int month, int day) const override;
    std::string formatTime24(int hour, int minute) const override;
    bool parseNumber(const std::string& text, double& out) const override;
    std::string name() const override;

private:
    QLocale locale_;
};

// The locale's short time format with the 12-hour clock, the seconds and the
// morning/afternoon marker taken out ("h:mm:ss AP" gives "H:mm").
QString time24Format(const QString& shortTimeFormat);

}  // namespace qor::platform::qt
