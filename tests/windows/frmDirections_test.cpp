/*
 * Drives the modal directions window from inside its own event loop. Each test that expects the
 * window to appear schedules a script with whenShown before it calls start(), because start() does
 * not return until the window closes. The fixture builds a temporary application folder holding
 * the pictures and two small linked pages, and puts a sound recorder in place, so that a test can
 * compare exactly which sounds were asked for. Results that matter after closing are carried out
 * of the script in local variables captured by reference, which stay alive because start() is
 * still running.
 */
#include "windows/frmDirections.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "automation/Error.h"
#include "companion/fake/RecordingSound.h"
#include "database/QORDatabase.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "windows/DialogTestSupport.h"
#include "windows/Dialogs.h"
#include "windows/WindowDrag.h"

namespace qor::windows {
namespace {

using companion::fake::SoundCall;
using test::click;
using test::waitUntil;
using test::whenShown;

void writeText(const std::string& path, const std::string& text) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    QFile f(QString::fromStdString(path));
    // The assertion leaves only this helper, not the test that called it. The file is flushed and
    // closed when f goes out of scope, so the page is complete on disk before a window reads it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.c_str());
}

// Provides the smallest folder the window can start from: background, both close pictures and the
// two pages. The index and print pictures are left out because their absence is a case of its own.
class DirectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writePicture(app.file("data3/ax_console_18_maps.qor"), 576, 496, Qt::darkGreen);
        test::writePicture(app.file("data3/b/c18_b4_up.qor"), 63, 64, Qt::red);
        test::writePicture(app.file("data3/b/c18_b4_down.qor"), 63, 64, Qt::darkRed);
        writeText(app.file("maps/index.htm"),
                  "<html><body><a id='to' href='ground.htm'>Ground</a></body></html>");
        writeText(app.file("maps/ground.htm"), "<html><body>The ground</body></html>");
    }
    // Adds the optional buttons: the b1 pair belongs to index and the b2 pair to print. Must run
    // before start(), which loads the pictures.
    void withIndexAndPrint() {
        test::writePicture(app.file("data3/b/c18_b1_up.qor"), 63, 63, Qt::blue);
        test::writePicture(app.file("data3/b/c18_b1_down.qor"), 63, 63, Qt::darkBlue);
        test::writePicture(app.file("data3/b/c18_b2_up.qor"), 63, 63, Qt::yellow);
        test::writePicture(app.file("data3/b/c18_b2_down.qor"), 63, 63, Qt::darkYellow);
    }
    QUrl page(const char* name) const { return QUrl::fromLocalFile(QString::fromStdString(app.file(name))); }
    // True once the view shows url with its document complete, false after waitUntil's default of
    // 30 seconds. The script's answer comes back through the event loop, so a poll usually returns
    // what an earlier poll asked; the 10 ms waits between polls let it arrive.
    static bool loaded(QWebEngineView& wb, const QUrl& url) {
        // Shared: an answer may arrive after the wait is over.
        auto done = std::make_shared<bool>(false);
        return waitUntil([&] {
            if (wb.url() != url) return false;
            // The page counts as shown once its own document is complete. The view
            // reports the new address as soon as navigation starts, while the
            // document answering may still be the previous (or the blank) one,
            // so the document's address is checked too; a click into that
            // earlier document once went nowhere.
            wb.page()->runJavaScript("document.readyState + ' ' + document.URL", [done, url](const QVariant& v) {
                const QString answer = v.toString();
                const qsizetype space = answer.indexOf(' ');
                *done = space > 0 && answer.left(space) == "complete" && QUrl(answer.mid(space + 1)) == url;
            });
            return *done;
        });
    }

    test::TempDir app;
    database::QORDatabase db;
    companion::fake::RecordingSounds sounds;
    // Declared after sounds and so destroyed before it: the recorder outlives the scope that
    // points to it.
    companion::ScopedServices soundScope{{.sounds = &sounds}};
};

TEST_F(DirectionsTest, FullWindowLaysOutInPixelsAndCloseReturnsFromStart) {
    withIndexAndPrint();
    frmDirections window;
    bool closed = false;
    whenShown<frmDirections>([&](frmDirections& w) {
        EXPECT_EQ(w.size(), QSize(576, 496));
        EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
        // Qt::Tool shares bits with Qt::Dialog, so a plain "flags & Qt::Tool" would also hold for
        // an ordinary dialog. Masking out the type and comparing it whole tells them apart.
        EXPECT_EQ(w.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_TRUE(w.isModal());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Centres are whole pixels, so an even width or height can put them one off in each
        // direction; a distance of 2 allows for that.
        EXPECT_LE((w.geometry().center() - screen.center()).manhattanLength(), 2);

        EXPECT_EQ(w.wb().geometry(), QRect(46, 41, 480, 360));
        EXPECT_EQ(w.Image_close().geometry(), QRect(485, 422, 63, 64));
        EXPECT_EQ(w.Image_index().geometry(), QRect(130, 422, 63, 63));
        EXPECT_EQ(w.Image_print().geometry(), QRect(195, 422, 63, 63));
        EXPECT_TRUE(w.Image_index().isVisible());
        EXPECT_TRUE(w.Image_print().isVisible());
        EXPECT_EQ(w.Image_print().shownKey(), "print_up");
        // The comparison covers order as well as content: close, index, print, each with up before
        // down.
        EXPECT_EQ(w.ilButtons().keys(), (std::vector<std::string>{"close_up", "close_down", "index_up", "index_down",
                                                                  "print_up", "print_down"}));
        const QImage shot = w.grab().toImage();
        // x = 20 lies left of the browser, which begins at 46, so this pixel can only come from
        // the background picture.
        EXPECT_EQ(shot.pixelColor(20, 200), QColor(Qt::darkGreen));  // the background, at the top left

        const QRegion mask = w.mask();
        // The last pixel is (575, 495) in a window of 576 x 496. (5, 5) shows that the corner is
        // cut as a curve and not just at its tip, while (24, 0) and its mirror image (575 - 24,
        // 495) are already inside.
        for (QPoint outside : {QPoint(0, 0), QPoint(575, 0), QPoint(0, 495), QPoint(575, 495), QPoint(5, 5)})
            EXPECT_FALSE(mask.contains(outside)) << outside.x() << "," << outside.y();
        for (QPoint inside : {QPoint(24, 0), QPoint(0, 248), QPoint(288, 248), QPoint(551, 495)})
            EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();

        EXPECT_TRUE(loaded(w.wb(), page("maps/index.htm")));

        // Held down, the close button shows its down picture and does nothing until clicked.
        QTest::mousePress(&w.Image_close(), Qt::LeftButton);
        EXPECT_EQ(w.Image_close().shownKey(), "close_down");
        // Releasing outside the button gives up the click, so the window must stay open and
        // silent.
        QTest::mouseRelease(&w.Image_close(), Qt::LeftButton, {}, QPoint(-10, -10));
        EXPECT_EQ(w.Image_close().shownKey(), "close_up");
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(sounds.calls().empty());

        click(w.Image_close());
        // Read here, before whenShown closes whatever the script left open; after start() returns,
        // a dead close button would look the same as a working one.
        closed = !w.isVisible();
    });
    window.start(db, app.path());
    EXPECT_TRUE(closed) << "start returned before the close click";
    // Exactly one entry, so the abandoned press above added no sound of its own.
    EXPECT_EQ(sounds.calls(), (std::vector<SoundCall>{{app.path(), 1, "g1_s11", 6, companion::PlayFlags::Third}}));
}

TEST_F(DirectionsTest, WithoutIndexAndPrintPicturesOnlyCloseShows) {
    frmDirections window;
    whenShown<frmDirections>([](frmDirections& w) {
        EXPECT_FALSE(w.Image_index().isVisible());
        EXPECT_FALSE(w.Image_print().isVisible());
        EXPECT_TRUE(w.Image_close().isVisible());
        EXPECT_EQ(w.ilButtons().keys(), (std::vector<std::string>{"close_up", "close_down"}));
        click(w.Image_close());
    });
    window.start(db, app.path());
    EXPECT_EQ(sounds.calls().size(), 1u);
}

TEST_F(DirectionsTest, IndexReturnsToTheIndexPageAfterFollowingALink) {
    withIndexAndPrint();
    frmDirections window;
    whenShown<frmDirections>([&](frmDirections& w) {
        // A failed assertion returns from the script only. whenShown then closes the window, so
        // start() still comes back.
        ASSERT_TRUE(loaded(w.wb(), page("maps/index.htm")));
        w.wb().page()->runJavaScript("document.getElementById('to').click()");
        ASSERT_TRUE(loaded(w.wb(), page("maps/ground.htm")));
        // The first pass returns from the ground page; the second clicks while the index page is
        // already showing, which must still play the sound and leave that page in place.
        for (int i = 0; i < 2; ++i) {
            click(w.Image_index());
            EXPECT_TRUE(loaded(w.wb(), page("maps/index.htm")));
        }
        EXPECT_EQ(sounds.calls(), (std::vector<SoundCall>(2, {app.path(), 1, "g1_s02", 3, companion::PlayFlags::None})));
        click(w.Image_close());
    });
    window.start(db, app.path());
}

// A sound that cannot be played is silence: index and close still do their work.
TEST_F(DirectionsTest, FailingSoundLeavesIndexAndCloseWorking) {
    withIndexAndPrint();
    test::FailingSounds failing;
    // Takes the place of the fixture's recorder for this test, so each attempt to play throws
    // error 53.
    companion::ScopedServices failingScope{{.sounds = &failing}};
    frmDirections window;
    bool closed = false;
    whenShown<frmDirections>([&](frmDirections& w) {
        ASSERT_TRUE(loaded(w.wb(), page("maps/index.htm")));
        w.wb().page()->runJavaScript("document.getElementById('to').click()");
        ASSERT_TRUE(loaded(w.wb(), page("maps/ground.htm")));
        click(w.Image_index());
        EXPECT_TRUE(loaded(w.wb(), page("maps/index.htm")));
        click(w.Image_close());
        closed = !w.isVisible();
    });
    window.start(db, app.path());
    EXPECT_TRUE(closed) << "the close click did not close the window";
}

// Print shows the print dialog to the user; cancelling it leaves the window as it was.
TEST_F(DirectionsTest, PrintPlaysItsSoundAndAsksTheUser) {
    withIndexAndPrint();
    frmDirections window;
    bool asked = false;
    whenShown<frmDirections>([&](frmDirections& w) {
        // Queued before the click because the print dialog runs its own modal loop inside click();
        // the timer fires in that loop. Code placed after the click would run only once the dialog
        // was gone.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = nullptr;
            // The directions window is modal too and is the active modal widget at first, so the
            // wait goes on until a different one appears.
            waitUntil([&] { return (dialog = QApplication::activeModalWidget()) != &w && dialog; }, 10000);
            if (auto* print = qobject_cast<QPrintDialog*>(dialog)) {
                asked = true;
                print->reject();
            }
        });
        click(w.Image_print());
        EXPECT_TRUE(asked);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(sounds.calls(), (std::vector<SoundCall>{{app.path(), 1, "sc1_s02", 3, companion::PlayFlags::None}}));
        click(w.Image_close());
    });
    window.start(db, app.path());
}

TEST_F(DirectionsTest, LeftPressOnTheSurfaceMovesTheWindowOtherPressesDoNot) {
    frmDirections window;
    whenShown<frmDirections>([](frmDirections& w) {
        // Presses, moves by (-25, 15) and releases on the given widget, and returns how far the
        // window itself travelled, even when the widget is one of its children.
        auto dragBy = [&](QWidget& on, QPoint from, Qt::MouseButton button) {
            const QPoint before = w.pos();
            QTest::mousePress(&on, button, {}, from);
            QTest::mouseMove(&on, from + QPoint(-25, 15));
            QTest::mouseRelease(&on, button, {}, from + QPoint(-25, 15));
            return w.pos() - before;
        };
        // A bare spot: left of the browser (x from 46) and of the close button (x from 485), and
        // below the browser's last row at 400.
        const QPoint surface(20, 440);
        EXPECT_EQ(dragBy(w, surface, Qt::RightButton), QPoint(0, 0));
        EXPECT_EQ(dragBy(w.Image_close(), QPoint(5, 5), Qt::RightButton), QPoint(0, 0));
        EXPECT_EQ(w.drag().movesStarted(), 0);
        EXPECT_EQ(dragBy(w, surface, Qt::LeftButton), QPoint(-25, 15));
        EXPECT_EQ(w.drag().movesStarted(), 1);
        click(w.Image_close());
    });
    window.start(db, app.path());
}

// A picture that cannot be loaded ends start before the window shows; for index
// and print only the up picture is tested, so a missing down picture beside it fails.
TEST_F(DirectionsTest, PictureThatCannotBeLoadedFailsBeforeShowing) {
    const char* cases[] = {"data3/ax_console_18_maps.qor", "data3/b/c18_b4_up.qor", "data3/b/c18_b4_down.qor",
                           "data3/b/c18_b1_down.qor", "data3/b/c18_b2_down.qor"};
    for (const char* file : cases) {
        SCOPED_TRACE(file);
        // Called again by hand to put back the file the previous pass removed, so that just one
        // picture is missing at a time.
        SetUp();
        withIndexAndPrint();
        QFile::remove(QString::fromStdString(app.file(file)));
        frmDirections window;
        // No script is scheduled, since start() has to throw before it reaches its modal loop.
        const auto e = test::errorOf([&] { window.start(db, app.path()); });
        ASSERT_TRUE(e) << "no error";
        EXPECT_EQ(e->number(), automation::errc::FileNotFound);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(DirectionsTest, RealDialogsOpenAFreshWindowAndUnloadIt) {
    // The script finds the window by its type, which is needed here because showDirections makes
    // the window itself and the test holds no reference to it.
    whenShown<frmDirections>([](frmDirections& w) { click(w.Image_close()); });
    dialogs().showDirections(db, app.path());
    // Gives the event loop a turn, so that a deletion left to it is done before the count.
    // windowsAlive counts hidden windows as well, so closing alone would not satisfy it.
    QTest::qWait(0);
    EXPECT_EQ(test::windowsAlive<frmDirections>(), 0);
    EXPECT_EQ(sounds.calls().size(), 1u);
}

}  // namespace
}  // namespace qor::windows
