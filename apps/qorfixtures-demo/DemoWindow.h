#pragma once
// The demo host's window: the selector on the left, the page of fixtures that
// the fixture list reports on the right with its move buttons, the countdown
// with its two texts above, and the side commands below. It does what a real
// host does: hands the selector's choice to the fixture list and draws the rows.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "controls/clock/Countdown.h"
#include "controls/fixturelist/FixtureList.h"

class QLabel;
class QMessageBox;
class QPushButton;
class QTableWidget;

namespace qor::controls {
class CountdownView;
class SelectorView;
}  // namespace qor::controls

namespace qor::demo {

class DemoWindow : public QWidget {
    Q_OBJECT
public:
    // appPath ends with a separator.
    explicit DemoWindow(std::string appPath, QWidget* parent = nullptr);
    ~DemoWindow() override;

    // Starts the three controls; an error of one is shown and the others still start.
    void startControls();

    controls::FixtureList& fixtureList() { return *list_; }
    controls::Countdown& countdown() { return *clock_; }
    QTableWidget& table() const { return *table_; }

    // Where errors go: a message box by default, stderr for unattended runs.
    std::function<void(const std::string& what, const std::string& text)> reportError;
    // The box reportError shows by default, parented by the window.
    std::unique_ptr<QMessageBox> errorBox(const std::string& what, const std::string& text);
    // The status line's text.
    QString statusText() const;

private:
    void buildLayout();
    void connectControls();
    void showRow(int row, const std::string& date, const std::string& time, const std::string& home,
                 const std::string& away, const std::string& competition, const std::string& round,
                 const std::string& image);
    // Runs a call into a control; an automation::Error is reported, not thrown.
    bool guarded(const std::string& what, const std::function<void()>& call);
    // "Web update": the library opens the page; the status line says what became of it.
    void webUpdate();
    void status(const QString& text);

    std::string appPath_;
    std::unique_ptr<controls::FixtureList> list_;
    std::unique_ptr<controls::Countdown> clock_;

    controls::SelectorView* selector_ = nullptr;
    controls::CountdownView* clockView_ = nullptr;
    QLabel* team_ = nullptr;
    QLabel* clockText1_ = nullptr;
    QLabel* clockText2_ = nullptr;
    QLabel* selection_ = nullptr;
    QLabel* selectionDetail_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace qor::demo
