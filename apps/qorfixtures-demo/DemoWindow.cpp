/*
 * Shows a fixture list, a countdown and a selector in one Qt window and turns the events they
 * raise into labels and table rows. The constructor builds the widgets before it connects the
 * events, because the handlers write into those widgets. startControls is a separate, later step:
 * it starts the controls, and the selector's first choice already arrives through the connected
 * events. A selection sets the fixture list's mode, and the rows the list reports fill the table.
 * Starting, moving and updating go through guarded, which turns an exception into a reported error
 * and a false return.
 */
#include "DemoWindow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <utility>

#include "automation/Error.h"
#include "controls/clock/CountdownView.h"
#include "controls/selector/SelectorView.h"
#include "database/QORDatabase.h"
#include "database/qorapp.h"
#include "platform/Services.h"
#include "platform/Shell.h"
#include "system/qorDates.h"

namespace qor::demo {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The order must match the header labels in buildLayout and the texts array in showRow.
// ColumnCount stays last, because its value is the number of columns.
enum Column { Date, Time, Home, Away, Venue, Competition, Round, ColumnCount };

// Every rule names the demo's own widgets: a box the window parents (an
// error report, a library's message) keeps the platform's own colours.
const char* kStyle = R"(
QWidget#demo { background: #0f1e30; }
QFrame#panel QLabel, QWidget#demo > QLabel#status { color: #e8edf3; }
QFrame#panel QLabel#team { font-size: 20px; font-weight: bold; color: #ffffff; }
QFrame#panel QLabel#caption { color: #e0a526; font-weight: bold; letter-spacing: 1px; }
QFrame#panel QLabel#selection { font-size: 15px; font-weight: bold; color: #ffffff; }
QFrame#panel QLabel#detail, QWidget#demo > QLabel#status { color: #9fb3c8; }
QFrame#panel { background: #172b42; border: 1px solid #2b4866; border-radius: 8px; }
QFrame#panel QListWidget { background: #10243a; color: #e8edf3; border: none; font-size: 13px; }
QFrame#panel QListWidget::item { padding: 4px 2px; }
QFrame#panel QListWidget::item:selected { background: #e0a526; color: #0f1e30; }
QFrame#panel QTableWidget { background: #10243a; alternate-background-color: #132a43; color: #e8edf3;
                            gridline-color: #1d3652; border: none; font-size: 13px; }
QFrame#panel QHeaderView::section { background: #1f3b5c; color: #e0a526; border: none; padding: 4px;
                                    font-weight: bold; }
QFrame#panel QPushButton { background: #1f3b5c; color: #ffffff; border: 1px solid #e0a526; border-radius: 5px;
                           padding: 5px 12px; }
QFrame#panel QPushButton:pressed { background: #e0a526; color: #0f1e30; }
)";

// The shell in force, and what it answered: the library shows a failure in
// its own box, the status line then says so instead of claiming success.
class WatchedShell : public platform::Shell {
public:
    // Only a reference is kept, so the inner shell must outlive this object.
    explicit WatchedShell(platform::Shell& inner) : inner_(inner) {}
    std::int32_t execute(const platform::ShellRequest& request) override {
        // Stored before the inner call, so the name is known even if that call throws.
        file_ = request.file;
        result_ = inner_.execute(request);
        return *result_;
    }
    // Empty until a call to execute has returned, which is how webUpdate tells that the shell was
    // never asked. A later call replaces the earlier answer.
    const std::optional<std::int32_t>& result() const { return result_; }
    const std::string& file() const { return file_; }

private:
    platform::Shell& inner_;
    std::optional<std::int32_t> result_;
    std::string file_;
};

// The style sheet finds its widgets by object name, so a frame or label without the right name
// loses its colours and fonts.
QFrame* panel(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName("panel");
    return frame;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName("caption");
    return label;
}

// The units over the countdown's pairs of digits, each centred on its pair.
class ClockUnits : public QWidget {
public:
    // As wide as the countdown's own drawing, so that cell positions here and in the view placed
    // below it agree.
    explicit ClockUnits(QWidget* parent) : QWidget(parent) { setFixedSize(controls::Countdown::kWidth, 14); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont f = font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x9f, 0xb3, 0xc8));
        const int pitch = controls::Countdown::kCellPitch;
        // The number is the cell where a pair of digits begins. The rectangle starts 8 pixels
        // before that cell and is two cells plus 16 pixels wide, so its middle lies at (cell + 1)
        // * pitch, between the two digits, with room for a word wider than the pair.
        const std::pair<int, const char*> units[] = {{0, "DAYS"}, {4, "HRS"}, {7, "MIN"}, {10, "SEC"}};
        for (const auto& [cell, text] : units)
            p.drawText(QRect(cell * pitch - 8, 0, 2 * pitch + 16, height()), Qt::AlignCenter, text);
    }
};

}  // namespace

// The list and the clock are made in the initialiser list because buildLayout hands *clock_ to its
// view and connectControls uses both. The selector's logic comes with its view instead.
DemoWindow::DemoWindow(std::string appPath, QWidget* parent)
    : QWidget(parent), appPath_(std::move(appPath)), list_(std::make_unique<controls::FixtureList>()),
      clock_(std::make_unique<controls::Countdown>()) {
    setObjectName("demo");
    setWindowTitle("QOR fixtures demo");
    setStyleSheet(kStyle);
    // The default report opens a modal box, so a guarded call that failed returns only after the
    // user has closed it.
    reportError = [this](const std::string& what, const std::string& text) { errorBox(what, text)->exec(); };
    buildLayout();
    connectControls();
}

DemoWindow::~DemoWindow() {
    // The views hold on to the controls' logic, which the members own; child
    // widgets would only go in QWidget's destructor, after the members.
    delete clockView_;
    // A deleted child widget takes itself off its parent's list, so QWidget's destructor does not
    // delete it a second time.
    clockView_ = nullptr;
}

// Widgets are made with a parent, and nested layouts are added to an outer one, so Qt deletes them
// with the window and the bare new needs no matching delete.
void DemoWindow::buildLayout() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 12, 14, 10);
    root->setSpacing(10);

    // The team and the countdown.
    auto* top = panel(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(14, 10, 14, 10);
    auto* teamBox = new QVBoxLayout;
    teamBox->addWidget(caption("YOUR TEAM", top));
    team_ = new QLabel(top);
    team_->setObjectName("team");
    teamBox->addWidget(team_);
    // The stretch gives the team's side the spare width, so the countdown keeps its own size at
    // the right.
    topLayout->addLayout(teamBox, 1);
    auto* clockBox = new QVBoxLayout;
    clockBox->addWidget(caption("NEXT UP", top));
    clockBox->addWidget(new ClockUnits(top));
    clockView_ = new controls::CountdownView(*clock_, top);
    clockBox->addWidget(clockView_);
    clockText1_ = new QLabel(top);
    clockText2_ = new QLabel(top);
    clockText2_->setObjectName("detail");
    clockBox->addWidget(clockText1_);
    clockBox->addWidget(clockText2_);
    topLayout->addLayout(clockBox);
    root->addWidget(top);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(10);

    // The selector, as it draws itself.
    auto* left = panel(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(10, 10, 10, 10);
    leftLayout->addWidget(caption("SELECTIONS", left));
    selector_ = new controls::SelectorView(left);
    selector_->setMinimumWidth(270);
    leftLayout->addWidget(selector_, 1);
    middle->addWidget(left);

    // The page the fixture list reports, drawn as a table.
    auto* right = panel(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(10, 10, 10, 10);
    selection_ = new QLabel(right);
    selection_->setObjectName("selection");
    selectionDetail_ = new QLabel(right);
    selectionDetail_->setObjectName("detail");
    rightLayout->addWidget(selection_);
    rightLayout->addWidget(selectionDetail_);

    // Starts without rows; startControls sets their number and showRow adds more when a higher row
    // is reported.
    table_ = new QTableWidget(0, ColumnCount, right);
    table_->setHorizontalHeaderLabels({"Date", "Time", "Home", "Away", "", "Competition", "Round"});
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    auto* header = table_->horizontalHeader();
    // The call without a column sets the mode of all columns, so it must come before the two that
    // let Home and Away share the spare width. In the other order it would undo them.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Home, QHeaderView::Stretch);
    header->setSectionResizeMode(Away, QHeaderView::Stretch);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->setMinimumWidth(720);
    rightLayout->addWidget(table_, 1);

    auto* moves = new QHBoxLayout;
    // Makes one button for a moving method of the list, given as a member pointer so that the four
    // buttons share one handler.
    auto move = [&](const QString& text, bool (controls::FixtureList::*op)()) {
        auto* b = new QPushButton(text, right);
        // The button outlives this function, so op and text are captured by value; a reference to
        // them would dangle at the first click.
        connect(b, &QPushButton::clicked, this, [this, op, text] {
            bool moved = false;
            guarded(text.toStdString(), [&] { moved = ((*list_).*op)(); });
            status(moved ? text + ": moved" : text + ": no further");
        });
        moves->addWidget(b);
    };
    move("Previous page", &controls::FixtureList::movePrevPage);
    move("Previous line", &controls::FixtureList::movePrevLine);
    move("Next line", &controls::FixtureList::moveNextLine);
    move("Next page", &controls::FixtureList::moveNextPage);
    moves->addStretch(1);
    auto* directions = new QPushButton("Directions", right);
    connect(directions, &QPushButton::clicked, this,
            [this] { guarded("Directions", [this] { list_->showDirections(); }); });
    auto* update = new QPushButton("Web update", right);
    connect(update, &QPushButton::clicked, this, [this] { webUpdate(); });
    moves->addWidget(directions);
    moves->addWidget(update);
    rightLayout->addLayout(moves);
    middle->addWidget(right, 1);
    root->addLayout(middle, 1);

    status_ = new QLabel(this);
    status_->setObjectName("status");
    root->addWidget(status_);
}

void DemoWindow::connectControls() {
    // The event passes its arguments by reference, but showRow takes them as a copy or as const,
    // so this handler changes nothing for the list.
    list_->fixtureInfo.connect([this](std::int16_t& row, std::string& date, std::string& time, std::string& home,
                                      std::string& away, std::string& competition, std::string& round,
                                      std::string& image) {
        showRow(row, date, time, home, away, competition, round, image);
    });
    clock_->fixtureInfo.connect([this](std::string& d1, std::string& d2) {
        clockText1_->setText(q(d1));
        clockText2_->setText(q(d2));
    });
    // The selection's id goes to the list as its mode, with the two dates as the range. The order
    // id and the two options are only shown in the status line.
    selector_->control().evSelectFixtures.connect(
        [this](std::int16_t& id, std::string& d1, std::string& d2, bool& o1, bool& o2, automation::Date& from,
               automation::Date& to, std::int32_t& orderid) {
            selection_->setText(q(d1));
            selectionDetail_->setText(q(d2.empty() ? std::string(" ") : d2));
            // Caught here, so that an error of the list does not travel back through the selector
            // that raised the event.
            guarded("Selection", [&] { list_->selectFixtureMode(id, from, to); });
            // Each arg call fills the lowest marker left, so the calls must keep this order: order
            // id 3, list 12, the first option on and the second off read "Selection 3 (list 12,
            // options on/off)".
            status(QString("Selection %1 (list %2, options %3/%4)")
                       .arg(orderid)
                       .arg(id)
                       .arg(o1 ? "on" : "off")
                       .arg(o2 ? "on" : "off"));
        });
}

// The list is started before the selector, whose first choice already calls selectFixtureMode on
// it. Each start has its own guard, so one that fails does not keep the next from being tried.
void DemoWindow::startControls() {
    // A host may read the library's files itself, through a session of its own.
    database::QORDatabase data;
    // An empty answer counts as success. With any other, the team's label stays blank and the
    // controls are started all the same. The session is closed before they start.
    if (data.start(appPath_, "data.qor").empty()) {
        team_->setText(q(database::qorapp::getTeamName(data)));
        data.closeDB();
    }
    // A count of zero or below gives an empty table, since a table cannot have a negative number
    // of rows.
    table_->setRowCount(list_->iFixtureRows() > 0 ? list_->iFixtureRows() : 0);
    guarded("Fixture list", [this] { list_->start(appPath_); });
    guarded("Countdown", [this] { clock_->start(appPath_); });
    // The selector's default choice reaches the fixture list through evSelectFixtures.
    guarded("Selector", [this] { selector_->control().start(appPath_); });
    // Comes last, so it replaces the status that the selector's first choice may have left.
    if (list_->messageTrap()) status("Listening for \"UPDATED\" notices (qor-notify UPDATED)");
}

void DemoWindow::showRow(int row, const std::string& date, const std::string& time, const std::string& home,
                         const std::string& away, const std::string& competition, const std::string& round,
                         const std::string& image) {
    // Reported rows count from 1, so row 1 fills table row 0 and a 0 or a negative number has no
    // place in the table.
    if (row < 1) return;
    // The table only grows here: with 10 rows, a report for row 12 makes it 12, and a lower row
    // leaves the size alone.
    if (row > table_->rowCount()) table_->setRowCount(row);
    const int r = row - 1;
    const QString texts[ColumnCount] = {q(date), q(time), q(home), q(away), "", q(competition), q(round)};
    for (int c = 0; c < ColumnCount; ++c) {
        // The table takes ownership of the new item and deletes the one it replaces. Colours and
        // bold type of the fixture shown there before go with it, so nothing has to be reset.
        auto* item = new QTableWidgetItem(texts[c]);
        table_->setItem(r, c, item);
    }
    // The image name tells where the user's team plays.
    auto* venue = table_->item(r, Venue);
    venue->setTextAlignment(Qt::AlignCenter);
    // Only these three names get a letter and a colour; for any other the column stays blank.
    if (image == "home") {
        venue->setText("H");
        venue->setBackground(QColor(0x2e, 0x8b, 0x57));
    } else if (image == "away") {
        venue->setText("A");
        venue->setBackground(QColor(0x1f, 0x5f, 0xb0));
    } else if (image == "neutral") {
        venue->setText("N");
        venue->setBackground(QColor(0x8a, 0x5a, 0xb8));
    }
    // The user's team is found by comparing the shown names with the team label, so the label must
    // be set before rows arrive and both must be spelled alike. A row without an image name is not
    // searched.
    if (!image.empty()) {
        for (int c : {Home, Away}) {
            auto* item = table_->item(r, c);
            if (item->text() == team_->text()) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
                item->setForeground(QColor(0xe0, 0xa5, 0x26));
            }
        }
    }
}

// Builds the box without showing it and leaves it to the caller, who must let go of it before the
// window is destroyed: the window is its parent and would delete it too.
std::unique_ptr<QMessageBox> DemoWindow::errorBox(const std::string& what, const std::string& text) {
    return std::make_unique<QMessageBox>(QMessageBox::Warning, q(what), q(text), QMessageBox::Ok, this);
}

void DemoWindow::webUpdate() {
    // Takes the shell in force before the scope below puts this one in its place; asked for
    // afterwards, it would be handed itself and call itself without end. The scope is declared
    // second and so ends first, while the shell it points to still lives.
    WatchedShell shell(platform::shell());
    const platform::ScopedServices scope({.shell = &shell});
    // The order of the tests matters: an exception is told first, then the case that the shell was
    // never called, and only after that may the optional result be read.
    if (!guarded("Web update", [this] { list_->updateWWW(); })) {
        status("Web update: failed; the message said why");
    } else if (!shell.result()) {
        status("Web update: no page was opened");
    } else if (*shell.result() <= 32) {
        // The shell's failure codes: 2 nothing to open, 31 no program for it.
        status(QString("Web update: %1 could not be opened (shell error %2%3)")
                   .arg(q(shell.file()))
                   .arg(*shell.result())
                   .arg(*shell.result() == 31 ? ": nothing here opens web pages; scripts/install-deps installs xdg-utils"
                                              : ""));
    } else {
        // Answers above 32 mean success, as with ShellExecute, so 33 ends up here while 32 is
        // still reported as an error.
        status("Web update: " + q(shell.file()) + " was handed to the system's web browser");
    }
}

// Returns true only when the call came to its end. Automation errors have a handler of their own
// because they carry a number and a source: number 5 from "list" with the text "bad" reads "Error
// 5 (list): bad". Something thrown that is neither kind passes through to the caller.
bool DemoWindow::guarded(const std::string& what, const std::function<void()>& call) {
    try {
        call();
        return true;
    } catch (const automation::Error& e) {
        reportError(what, "Error " + std::to_string(e.number()) + " (" + e.source() + "): " + e.description());
    } catch (const std::exception& e) {
        reportError(what, e.what());
    }
    return false;
}

void DemoWindow::status(const QString& text) { status_->setText(text); }

QString DemoWindow::statusText() const { return status_->text(); }

}  // namespace qor::demo
