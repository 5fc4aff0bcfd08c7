#pragma once
// The one entry to the styled message box.
#include <cstdint>
#include <string>

namespace qor::windows::qorMsgBox {

// Shows a fresh frmMsgBox modally and disposes of it: true when the user
// clicked OK. A picture that cannot be loaded passes its error out, and then
// nothing was shown. Needs a running QApplication (error 5 without one).
bool showMessageBox(const std::string& appPath, const std::string& message, std::int16_t choice,
                    const std::string& okSound, const std::string& cancelSound);

}  // namespace qor::windows::qorMsgBox
