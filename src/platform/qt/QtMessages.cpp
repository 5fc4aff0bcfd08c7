#include "platform/qt/QtMessages.h"

#include <QString>
#include <QtGlobal>
#include <mutex>

namespace qor::platform::qt {
namespace {

QtMessageHandler previousHandler = nullptr;

void filterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    previousHandler(type, context, message);
}

}  // namespace

void dropRuntimeFolderWarning() {
    static std::once_flag once;
    // Qt hands back its default handler when none was installed before.
    std::call_once(once, [] { previousHandler = qInstallMessageHandler(filterMessage); });
}

}  // namespace qor::platform::qt
