#include "HeadlessWindows.h"

#include <QGuiApplication>

#include "platform/MessageBoxes.h"
#include "platform/Services.h"
#include "windows/Dialogs.h"
#include "windows/Services.h"

namespace qor::typelib {
namespace {

// Closing a box answers as its cancelling button: OK alone, otherwise Cancel or No.
class DismissedMessageBoxes : public platform::MessageBoxes {
public:
    platform::MessageBoxAnswer show(const platform::MessageBoxRequest& request) override {
        switch (request.buttons) {
        case platform::MessageBoxButtons::Ok: return platform::MessageBoxAnswer::Ok;
        case platform::MessageBoxButtons::OkCancel: return platform::MessageBoxAnswer::Cancel;
        case platform::MessageBoxButtons::YesNo: return platform::MessageBoxAnswer::No;
        }
        return platform::MessageBoxAnswer::Cancel;
    }
};

class DismissedDialogs : public windows::Dialogs {
public:
    bool showMessageBox(const std::string&, const std::string&, std::int16_t, const std::string&,
                        const std::string&) override {
        return false;
    }
    void showDirections(database::QORDatabase&, const std::string&) override {}
};

}  // namespace

bool useHeadlessWindowsIfInvisible() {
    static bool installed = false;
    if (installed) return true;
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal") return false;
    // Kept for the life of the process, like the application they stand in for.
    static DismissedMessageBoxes boxes;
    static DismissedDialogs dialogs;
    platform::set({.messageBoxes = &boxes});
    windows::set({.dialogs = &dialogs});
    installed = true;
    return true;
}

}  // namespace qor::typelib
