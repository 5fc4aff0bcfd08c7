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
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <iostream>

#include "DemoWindow.h"
#include "Screenshots.h"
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

}  // namespace

int main(int argc, char** argv) {
    qor::platform::qt::dropRuntimeFolderWarning();
    QApplication app(argc, argv);
    QApplication::setApplicationName("qorfixtures-demo");

    QCommandLineParser parser;
    parser.setApplicationDescription("Hosts the fixture list, the countdown and the selector on an application folder.");
    parser.addHelpOption();
    const QCommandLineOption appOption("app", "The application folder.", "DIR");
    const QCommandLineOption nowOption("now", "Start the clock at this UTC time (YYYY-MM-DDTHH:MM:SSZ).", "TIME");
    const QCommandLineOption shotsOption("screenshots", "Render the windows into PNG files in OUTDIR and end.",
                                         "OUTDIR");
    parser.addOptions({appOption, nowOption, shotsOption});
    parser.process(app);
    if (!parser.isSet(appOption)) {
        std::cerr << "qorfixtures-demo: --app DIR is required\n";
        return 2;
    }
    std::string appPath = parser.value(appOption).toStdString();
    if (appPath.empty() || appPath.back() != '/') appPath += '/';

    std::unique_ptr<StartedClock> clock;
    if (parser.isSet(nowOption)) {
        QDateTime start = QDateTime::fromString(parser.value(nowOption), Qt::ISODate);
        if (!start.isValid()) {
            std::cerr << "qorfixtures-demo: --now wants YYYY-MM-DDTHH:MM:SSZ\n";
            return 2;
        }
        if (start.timeSpec() == Qt::LocalTime) start.setTimeSpec(Qt::UTC);
        clock = std::make_unique<StartedClock>(start.toUTC());
        qor::platform::set({.clock = clock.get()});
    }

    int status = 0;
    {
        qor::demo::DemoWindow window(appPath);
        window.resize(1180, 580);
        if (parser.isSet(shotsOption)) {
            status = qor::demo::takeScreenshots(window, parser.value(shotsOption));
        } else {
            window.show();
            window.startControls();
            status = QApplication::exec();
        }
    }
    return status;
}
