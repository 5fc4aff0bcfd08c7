// qor-host: hosts the library's controls without a window and speaks JSON
// lines, for scripts, tests and people who want the library's output as text.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Arguments.h"
#include "HeadlessServices.h"
#include "Host.h"
#include "Json.h"
#include "LineReader.h"
#include "Output.h"
#include "automation/Error.h"
#include "companion/Services.h"
#include "platform/World.h"
#include "platform/qt/QtMessages.h"
#include "windows/Services.h"

namespace {

int fail(const qor::automation::Error& e) {
    qor::host::writeLine(qor::host::wrapped("error", qor::host::JsonObject()
                                                         .str("command", "qor-host")
                                                         .num("number", e.number())
                                                         .str("source", e.source())
                                                         .str("description", e.description())));
    std::fprintf(stderr, "qor-host: %s\n", e.description().c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Headless by default; a caller may still choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qor::platform::qt::dropRuntimeFolderWarning();
    QApplication app(argc, argv);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    qor::host::Options options;
    try {
        options = qor::host::parseOptions(args);
    } catch (const qor::automation::Error& e) {
        return fail(e);
    }
    if (!QFileInfo(QString::fromStdString(options.appPath)).isDir())
        return fail(qor::automation::Error(qor::automation::errc::InvalidArgument,
                                           "--app: no such folder: " + options.appPath, "qor-host"));

    // Live as long as the process: the library may reach a service from a late destructor.
    static qor::host::ScriptedMessageBoxes messageBoxes(options.answer);
    static qor::host::ReportingShell shell;
    static qor::host::HeadlessDialogs dialogs(options.answer);
    static qor::host::ReportingSounds sounds;
    // The machine's zone, formats and registry; with --now, a clock that moves only when told.
    static qor::platform::World world({.now = options.now, .messageBoxes = &messageBoxes, .shell = &shell});
    qor::companion::set({.sounds = &sounds});
    qor::windows::set({.dialogs = &dialogs});

    int status = 0;
    {
        qor::host::Host host(options, world.clock());
        qor::host::LineReader reader(
            0, [&host](const std::string& line) { return host.execute(line); }, [&host] { host.lineTooLong(); },
            [] { QCoreApplication::quit(); });
        status = app.exec();
    }
    return status;
}
