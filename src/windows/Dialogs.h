#pragma once
// How controls open the library's own windows. The real implementation shows
// frmMsgBox and frmDirections; tests and the scriptable host put their own in
// place through windows/Services.h.
#include <cstdint>
#include <string>

#include "database/QORDatabase.h"

namespace qor::windows {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // qorMsgBox.showMessageBox: True when the user clicked OK.
    virtual bool showMessageBox(const std::string& appPath, const std::string& message, std::int16_t choice,
                                const std::string& okSound, const std::string& cancelSound) = 0;
    // A fresh frmDirections, started modally, unloaded when it returns.
    virtual void showDirections(database::QORDatabase& db, const std::string& appPath) = 0;
};

// The dialogs in force: a replacement, else the real windows.
Dialogs& dialogs();

}  // namespace qor::windows
