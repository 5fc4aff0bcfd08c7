#include "windows/qorMsgBox.h"

#include <memory>

#include "windows/ModalWindow_p.h"
#include "windows/frmMsgBox.h"

namespace qor::windows::qorMsgBox {

bool showMessageBox(const std::string& appPath, const std::string& message, std::int16_t choice,
                    const std::string& okSound, const std::string& cancelSound) {
    detail::requireWidgets("The message box");
    // Owned here, so the box is unloaded on every way out, the error of a picture included.
    auto box = std::make_unique<frmMsgBox>();
    box->sOKSound = okSound;
    box->sCancelSound = cancelSound;
    return box->start(appPath, message, choice);
}

}  // namespace qor::windows::qorMsgBox
