// qorfixtures-demo: a window that hosts the library's three controls on an
// application folder, as a product's own host would.
//
//   qorfixtures-demo --app DIR [--now YYYY-MM-DDTHH:MM:SSZ] [--screenshots OUTDIR]
//
// --now starts the clock at that UTC time (it then runs on in real time), so
// that the countdown and today's fixtures are those of a chosen moment.
// --screenshots renders the window, the message box and the directions window
// into OUTDIR and ends.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <iostream>

#include "DemoWindow.h"
#include "Screenshots.h"
#include "StartChecks.h"
#include "ToolCommandLine.h"
#include "automation/Date.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "platform/qt/QtMessages.h"

namespace {

// The UTC clock started at a given moment.
class StartedClock : public qor::platform::Clock {
public:
    explicit StartedClock(const QDateTime& start) : start_(start) { elapsed_.start(); }
    qor::automation::Date utcNow() const override {
        const QDateTime now = start_.addMSecs(elapsed_.elapsed());
        return qor::automation::Date::fromUnixSeconds(static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0);
    }

private:
    QDateTime start_;
    QElapsedTimer elapsed_;
};

constexpr const char* kTool = "qorfixtures-demo";
constexpr int kFolderStatus = 1;
constexpr int kNoDisplayStatus = 3;

}  // namespace

int main(int argc, char** argv) {
    // Everything below up to the application object needs no display: a
    // wrong command line, a wrong folder or an unusable display each end with
    // one line, never inside Qt.
    qor::tools::ToolCommandLine line(kTool, "--app DIR [--now YYYY-MM-DDTHH:MM:SSZ] [--screenshots OUTDIR]",
                                     "Hosts the fixture list, the countdown and the selector on an application "
                                     "folder in a window, as a product's own host would.");
    line.add({{"app"}, "DIR", "The application folder (qor-db sample DIR writes one).", {}})
        .add({{"now"}, "TIME", "Start the clock at this UTC time (YYYY-MM-DDTHH:MM:SSZ); it then runs on.", {}})
        .add({{"screenshots"}, "OUTDIR",
              "Render the window, the message box and the directions window into PNG files in OUTDIR and end "
              "(without a display, off screen).",
              {}})
        .epilog("Exit status: 0 the window was closed; 1 the folder lacks what the controls read (one line names "
                "it and the command that writes a sample folder); 2 a wrong command line; 3 no display could be "
                "opened (make demo then shows a tour of the folder as text instead).");
    if (const auto status = line.parse(qor::tools::argumentList(argc, argv), std::cout, std::cerr)) return *status;
    if (!line.isSet("app")) return qor::tools::wrongUsage(std::cerr, kTool, "--app DIR is required");
    if (!line.positional().empty())
        return qor::tools::wrongUsage(std::cerr, kTool, "unexpected argument \"" + line.positional().front() + "\"");
    std::optional<QDateTime> start;
    if (line.isSet("now")) {
        start = QDateTime::fromString(QString::fromStdString(line.value("now")), Qt::ISODate);
        if (!start->isValid()) return qor::tools::wrongUsage(std::cerr, kTool, "--now wants YYYY-MM-DDTHH:MM:SSZ");
        if (start->timeSpec() == Qt::LocalTime) start->setTimeSpec(Qt::UTC);
    }
    std::string appPath = line.value("app");
    if (appPath.empty() || appPath.back() != '/') appPath += '/';
    if (const auto missing = qor::demo::missingFromFolder(appPath); !missing.empty()) {
        std::cerr << kTool << ": " << qor::demo::folderProblem(appPath, missing) << '\n';
        return kFolderStatus;
    }

    const auto display = qor::demo::checkDisplay(qor::demo::processEnvironment, qor::demo::canOpenXDisplay);
    if (display.usable) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(display.platform));
    } else if (line.isSet("screenshots")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        std::cerr << kTool << ": " << display.reason << "; qor-host --app " << appPath
                  << " runs the controls without one\n";
        return kNoDisplayStatus;
    }

    qor::platform::qt::dropRuntimeFolderWarning();
    QApplication app(argc, argv);
    QApplication::setApplicationName(kTool);

    std::unique_ptr<StartedClock> clock;
    if (start) {
        clock = std::make_unique<StartedClock>(start->toUTC());
        qor::platform::set({.clock = clock.get()});
    }

    int status = 0;
    {
        qor::demo::DemoWindow window(appPath);
        window.resize(1180, 580);
        if (line.isSet("screenshots")) {
            status = qor::demo::takeScreenshots(window, QString::fromLocal8Bit(line.value("screenshots")));
        } else {
            window.show();
            window.startControls();
            status = QApplication::exec();
        }
    }
    return status;
}
