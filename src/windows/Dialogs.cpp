/*
 * Supplies the Dialogs that controls use to open the library's windows: a replacement registered
 * in Services if there is one, otherwise QtDialogs, which forwards to the real message box and
 * directions window.
 */
#include "windows/Dialogs.h"

#include "windows/ModalWindow_p.h"
#include "windows/Services.h"
#include "windows/frmDirections.h"
#include "windows/qorMsgBox.h"

namespace qor::windows {
namespace {

class QtDialogs : public Dialogs {
public:
    bool showMessageBox(const std::string& appPath, const std::string& message, std::int16_t choice,
                        const std::string& okSound, const std::string& cancelSound) override {
        return qorMsgBox::showMessageBox(appPath, message, choice, okSound, cancelSound);
    }
    void showDirections(database::QORDatabase& db, const std::string& appPath) override {
        // Must come before the window is constructed, because creating a widget without a
        // QApplication ends the process.
        detail::requireWidgets("The directions window");
        frmDirections window;  // unloaded on every way out
        window.start(db, appPath);
    }
};

std::unique_ptr<Dialogs> makeQtDialogs() { return std::make_unique<QtDialogs>(); }

}  // namespace

Dialogs& dialogs() { return platform::replacementOrReal(platform::overrides<Services>().dialogs, &makeQtDialogs); }

}  // namespace qor::windows
