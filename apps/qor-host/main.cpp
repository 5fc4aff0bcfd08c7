// qor-host: hosts the library's controls without a window and speaks JSON
// lines, for scripts, tests and people who want the library's output as text.
#include <QApplication>
#include <QFileInfo>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Arguments.h"
#include "HeadlessServices.h"
#include "Host.h"
#include "Json.h"
#include "LineReader.h"
#include "Output.h"
#include "ToolCommandLine.h"
#include "automation/Error.h"
#include "companion/Services.h"
#include "platform/World.h"
#include "platform/qt/QtMessages.h"
#include "windows/Services.h"

namespace {

// A wrong command line: one error line for a script reading the output, one
// line on standard error for a person, and status 2.
int fail(const qor::automation::Error& e) {
    qor::host::writeLine(qor::host::wrapped("error", qor::host::JsonObject()
                                                         .str("command", "qor-host")
                                                         .num("number", e.number())
                                                         .str("source", e.source())
                                                         .str("description", e.description())));
    return qor::tools::wrongUsage(std::cerr, "qor-host", e.description());
}

}  // namespace

int main(int argc, char** argv) {
    // Read before any Qt application exists: --help and --version need no platform.
    const auto line = qor::host::commandLine();
    qor::host::Options options;
    switch (line->read(qor::tools::argumentList(argc, argv))) {
    case qor::tools::ToolCommandLine::Outcome::Help: std::cout << line->helpText(); return 0;
    case qor::tools::ToolCommandLine::Outcome::Version: std::cout << qor::tools::versionLine("qor-host") << '\n'; return 0;
    case qor::tools::ToolCommandLine::Outcome::Wrong:
        return fail(qor::automation::Error(qor::automation::errc::InvalidArgument, line->error(), "qor-host"));
    case qor::tools::ToolCommandLine::Outcome::Go: break;
    }
    try {
        options = qor::host::optionsOf(*line);
    } catch (const qor::automation::Error& e) {
        return fail(e);
    }
    if (!QFileInfo(QString::fromStdString(options.appPath)).isDir())
        return fail(qor::automation::Error(qor::automation::errc::InvalidArgument,
                                           "--app: no such folder: " + options.appPath, "qor-host"));

    // Headless by default; a caller may still choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qor::platform::qt::dropRuntimeFolderWarning();
    QApplication app(argc, argv);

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
