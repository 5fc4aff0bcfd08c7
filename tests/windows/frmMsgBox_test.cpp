/*
 * Tests the picture-drawn message box, whose start() runs a modal loop and returns true for OK and
 * false for Cancel or another way of closing. Scripts scheduled with whenShown look at the box and
 * click its buttons while start() is waiting. The fixture replaces the screen, the system message
 * boxes and the sound player with fakes, so font scaling, error reports and sounds can be checked
 * without real devices. The third argument of start() decides whether the Cancel place is a
 * working button or an inert picture.
 */
#include "windows/frmMsgBox.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "automation/Error.h"
#include "companion/fake/RecordingSound.h"
#include "platform/Services.h"
#include "platform/fake/FakeScreen.h"
#include "platform/fake/RecordingMessageBoxes.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "windows/DialogTestSupport.h"
#include "windows/WindowDrag.h"
#include "windows/qorMsgBox.h"

namespace qor::windows {
namespace {

using companion::fake::SoundCall;
using test::click;
using test::whenShown;

// The six pictures of the box, each of its own size so that places and sizes show.
void writeBoxPictures(const test::TempDir& app) {
    // The background sets the size of the box, which the layout test expects to be 394 x 171. The
    // b2 pair is OK and the b1 pair Cancel.
    test::writePicture(app.file("data3/ax_console_12_noname.qor"), 394, 171, Qt::darkBlue);
    test::writePicture(app.file("data3/b/c12_b2_up.qor"), 52, 40, Qt::green);
    test::writePicture(app.file("data3/b/c12_b2_down.qor"), 52, 40, Qt::darkGreen);
    test::writePicture(app.file("data3/b/c12_b1_up.qor"), 50, 36, Qt::red);
    test::writePicture(app.file("data3/b/c12_b1_down.qor"), 50, 36, Qt::darkRed);
    // Shown under the key "blank" in the Cancel place when the box offers no choice. Its 48 x 30
    // differs from Cancel's 50 x 36, so the layout test can tell which of the two was used.
    test::writePicture(app.file("data3/b/c12_b4_closed.qor"), 48, 30, Qt::gray);
}

class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override { writeBoxPictures(app); }

    test::TempDir app;
    // 120 dots per inch instead of the usual 96, so that a font left unscaled would show up as a
    // wrong size.
    platform::fake::FakeScreen screen{120.0};
    platform::fake::RecordingMessageBoxes boxes;
    // Declared after the fakes it points to, so it is destroyed before them; the sound scope below
    // follows the same order.
    platform::ScopedServices services{{.messageBoxes = &boxes, .screen = &screen}};
    companion::fake::RecordingSounds sounds;
    companion::ScopedServices soundScope{{.sounds = &sounds}};
};

TEST_F(MsgBoxTest, LaysOutInPixelsWithTheDpiScaledFont) {
    frmMsgBox box;
    whenShown<frmMsgBox>([](frmMsgBox& b) {
        EXPECT_EQ(b.size(), QSize(394, 171));
        EXPECT_TRUE(b.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(b.windowFlags() & Qt::WindowType_Mask, Qt::Tool);  // not in the taskbar
        EXPECT_TRUE(b.isModal());

        EXPECT_EQ(b.Label_description().geometry(), QRect(32, 32, 305, 90));
        EXPECT_EQ(b.Label_description().text(), "Saved <ok>");
        // Plain text keeps the angle brackets of "Saved <ok>" as characters instead of reading
        // them as markup.
        EXPECT_EQ(b.Label_description().textFormat(), Qt::PlainText);
        EXPECT_TRUE(b.Label_description().wordWrap());
        const QFont font = b.Label_description().font();
        EXPECT_TRUE(font.bold());
        EXPECT_EQ(font.family(), "Arial");
        // 9.75 x 96 / 120 = 7.8: the point size shrinks as the resolution grows, so the text keeps
        // its size in pixels and still fits the fixed label. The tolerance is for floating-point
        // rounding.
        EXPECT_NEAR(font.pointSizeF(), 7.8, 1e-6);  // 9.75 point at 120 dots per inch
        EXPECT_EQ(b.Label_description().palette().color(QPalette::WindowText), QColor(255, 255, 255));

        EXPECT_EQ(b.Image_ok().geometry(), QRect(328, 81, 52, 40));
        EXPECT_EQ(b.Image_ok().shownKey(), "ok_up");
        // start() was given 0, so the place takes the size of the blank picture, 48 x 30.
        EXPECT_EQ(b.Image_cancel().geometry(), QRect(270, 108, 48, 30));
        EXPECT_EQ(b.Image_cancel().shownKey(), "blank");
        EXPECT_EQ(b.Image_ok().cursor().shape(), Qt::PointingHandCursor);
        // Five keys for six pictures, as the background is not a button picture. The Cancel pair
        // is loaded even though this box does not show it.
        EXPECT_EQ(b.ilButtons().keys(),
                  (std::vector<std::string>{"ok_up", "ok_down", "cancel_up", "cancel_down", "blank"}));

        // Corners cut by a 30 x 30 ellipse, the rest of the window kept.
        const QRegion mask = b.mask();
        // The corner ellipse has radius 15 and its centre near (15, 15). (2, 2) is 13 away both
        // ways, and 169 + 169 = 338 exceeds 15 x 15 = 225, so it is cut off.
        for (QPoint outside : {QPoint(0, 0), QPoint(393, 0), QPoint(0, 170), QPoint(393, 170), QPoint(2, 2)})
            EXPECT_FALSE(mask.contains(outside)) << outside.x() << "," << outside.y();
        // (15, 0) and (378, 170), which is 393 - 15 along the bottom edge, are where the curves
        // meet the straight edges.
        for (QPoint inside : {QPoint(15, 0), QPoint(0, 85), QPoint(197, 85), QPoint(393, 85), QPoint(378, 170)})
            EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();

        // The background is drawn at the top left at its own size.
        EXPECT_EQ(b.grab().toImage().pixelColor(5, 100), QColor(Qt::darkBlue));
        click(b.Image_ok());
    });
    EXPECT_TRUE(box.start(app.path(), "Saved <ok>", 0));
}

// Each way of answering the box, with the sounds it plays.
TEST_F(MsgBoxTest, AnswersAndSounds) {
    enum class Act { Ok, Cancel, CancelThenOk, CloseOtherwise };
    struct Case {
        const char* name;
        // 0 makes a notice with OK alone. Both -1 and 1 appear in the cases because any of these
        // nonzero values must offer Cancel.
        std::int16_t choice;
        std::string okSound, cancelSound;
        Act act;
        bool answer;
        std::vector<SoundCall> calls;
    };
    const std::string p = app.path();
    // An empty sound name means no call to the player at all, while a single blank counts as a
    // name. Closing the box another way answers false, like Cancel, but plays nothing.
    const Case cases[] = {
        {"notice, OK", 0, "", "", Act::Ok, true, {}},
        {"notice, the blank place is inert", 0, "ok1", "c1", Act::CancelThenOk, true,
         {{p, 1, "ok1", 6, companion::PlayFlags::Third}}},
        {"choice, OK", -1, "ok1", "c1", Act::Ok, true, {{p, 1, "ok1", 6, companion::PlayFlags::Third}}},
        {"choice, Cancel", 1, "ok1", "c1", Act::Cancel, false, {{p, 1, "c1", 6, companion::PlayFlags::Third}}},
        {"choice, Cancel without a sound", 1, "ok1", "", Act::Cancel, false, {}},
        {"blanks are a name and play", 1, " ", "", Act::Ok, true, {{p, 1, " ", 6, companion::PlayFlags::Third}}},
        {"closed another way", 1, "ok1", "c1", Act::CloseOtherwise, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases, so calls of the previous one must go before the
        // lists are compared.
        sounds.clear();
        frmMsgBox box;
        box.sOKSound = c.okSound;
        box.sCancelSound = c.cancelSound;
        whenShown<frmMsgBox>([&c](frmMsgBox& b) {
            switch (c.act) {
            case Act::Ok: click(b.Image_ok()); break;
            case Act::Cancel:
                EXPECT_EQ(b.Image_cancel().shownKey(), "cancel_up");
                click(b.Image_cancel());
                break;
            case Act::CancelThenOk:
                // Press and release are sent separately so that the picture can be checked while
                // the button is held: the blank place has no down picture to change to.
                QTest::mousePress(&b.Image_cancel(), Qt::LeftButton);
                EXPECT_EQ(b.Image_cancel().shownKey(), "blank");
                QTest::mouseRelease(&b.Image_cancel(), Qt::LeftButton);
                EXPECT_TRUE(b.isVisible());
                EXPECT_EQ(b.drag().movesStarted(), 0) << "the blank place is not surface";
                click(b.Image_ok());
                break;
            case Act::CloseOtherwise: b.close(); break;
            }
        });
        EXPECT_EQ(box.start(app.path(), "Sure?", c.choice), c.answer);
        EXPECT_EQ(sounds.calls(), c.calls);
        EXPECT_FALSE(box.isVisible());
    }
}

// A sound that cannot be played is silence: OK and Cancel still answer the box,
// and nothing is reported.
TEST_F(MsgBoxTest, FailingSoundLeavesTheButtonsWorking) {
    test::FailingSounds failing;
    companion::ScopedServices failingScope{{.sounds = &failing}};
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        frmMsgBox box;
        box.sOKSound = "ok1";
        box.sCancelSound = "c1";
        whenShown<frmMsgBox>([ok](frmMsgBox& b) {
            click(ok ? b.Image_ok() : b.Image_cancel());
            // Checked inside the script, before whenShown closes a box left open. For Cancel the
            // answer alone proves little, because a box closed in any other way also returns
            // false.
            EXPECT_FALSE(b.isVisible());
        });
        EXPECT_EQ(box.start(app.path(), "Sure?", 1), ok);
    }
    // An error that escaped from a button's action would be reported through the message box
    // service, so an empty list shows that the failed sound was dropped earlier.
    EXPECT_TRUE(boxes.requests().empty());
}

// start names no owner: the box opens centred over the window active at the
// time, and on the screen when no window is active.
TEST_F(MsgBoxTest, CentredOverTheActiveWindowElseOnTheScreen) {
    QWidget host;
    host.setGeometry(40, 60, 700, 500);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    frmMsgBox box;
    QPoint overHost;
    whenShown<frmMsgBox>([&](frmMsgBox& b) {
        overHost = b.frameGeometry().center() - host.frameGeometry().center();
        click(b.Image_ok());
    });
    box.start(app.path(), "x", 0);
    // Whole-pixel centres can be one off in each direction, hence a distance of up to 2.
    EXPECT_LE(overHost.manhattanLength(), 2) << overHost.x() << "," << overHost.y();

    host.hide();
    // Lets the event loop handle the loss of activation; the assertion below makes sure that the
    // second half really starts with no active window.
    QTest::qWait(0);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    frmMsgBox alone;
    QPoint onScreen;
    whenShown<frmMsgBox>([&](frmMsgBox& b) {
        onScreen = b.frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        click(b.Image_ok());
    });
    alone.start(app.path(), "x", 0);
    EXPECT_LE(onScreen.manhattanLength(), 2) << onScreen.x() << "," << onScreen.y();
}

// The picture follows any held button, but a click needs the left button, released over the
// picture.
TEST_F(MsgBoxTest, DownPictureWhileHeldAndNoClickWhenReleasedElsewhere) {
    frmMsgBox box;
    whenShown<frmMsgBox>([](frmMsgBox& b) {
        PictureButton& ok = b.Image_ok();
        // (5, 5) is inside the 52 x 40 button; the release at x = -40 is well outside it.
        QTest::mousePress(&ok, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(ok.shownKey(), "ok_down");
        QTest::mouseRelease(&ok, Qt::LeftButton, {}, QPoint(-40, 5));  // outside the button
        EXPECT_EQ(ok.shownKey(), "ok_up");
        EXPECT_TRUE(b.isVisible());

        // The right button swaps the picture just as the left one does, yet releasing it over the
        // button must not answer the box.
        QTest::mousePress(&ok, Qt::RightButton);
        EXPECT_EQ(ok.shownKey(), "ok_down");
        QTest::mouseRelease(&ok, Qt::RightButton);
        EXPECT_EQ(ok.shownKey(), "ok_up");
        EXPECT_TRUE(b.isVisible()) << "only the left button clicks";
        click(ok);
    });
    EXPECT_TRUE(box.start(app.path(), "x", 1));
}

TEST_F(MsgBoxTest, KeysDoNothing) {
    frmMsgBox box;
    whenShown<frmMsgBox>([](frmMsgBox& b) {
        b.activateWindow();
        // These keys would normally answer or close a dialog, Escape by cancelling and Return by
        // pressing a default button. The second keyClick adds Alt, which also covers Alt+F4.
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Y, Qt::Key_F4}) {
            QTest::keyClick(&b, key);
            QTest::keyClick(&b, key, Qt::AltModifier);
            EXPECT_TRUE(b.isVisible()) << key;
        }
        click(b.Image_cancel());
    });
    EXPECT_FALSE(box.start(app.path(), "x", 1));
    // No sound names were set on this box, so even the closing click on Cancel stays silent.
    EXPECT_TRUE(sounds.calls().empty());
}

TEST_F(MsgBoxTest, LeftPressOnTheSurfaceMovesTheBoxOtherPressesDoNot) {
    frmMsgBox box;
    whenShown<frmMsgBox>([](frmMsgBox& b) {
        // A bare spot: left of the label (x from 32) and below its last row at 121.
        const QPoint surface(12, 150);
        auto dragBy = [&](QWidget& w, QPoint from, Qt::MouseButton button) {
            const QPoint before = b.pos();
            QTest::mousePress(&w, button, {}, from);
            QTest::mouseMove(&w, from + QPoint(30, 20));
            QTest::mouseRelease(&w, button, {}, from + QPoint(30, 20));
            return b.pos() - before;
        };
        EXPECT_EQ(dragBy(b, surface, Qt::RightButton), QPoint(0, 0));
        EXPECT_EQ(dragBy(b, surface, Qt::MiddleButton), QPoint(0, 0));
        // The label is not surface: a left press on it must not start a move, though the same
        // press beside it does.
        EXPECT_EQ(dragBy(b.Label_description(), QPoint(10, 10), Qt::LeftButton), QPoint(0, 0));
        EXPECT_EQ(b.drag().movesStarted(), 0);
        // The box follows the pointer by exactly the distance dragged, and the counter below shows
        // that the four drags started one move in total.
        EXPECT_EQ(dragBy(b, surface, Qt::LeftButton), QPoint(30, 20));
        EXPECT_EQ(b.drag().movesStarted(), 1);
        click(b.Image_ok());
    });
    EXPECT_TRUE(box.start(app.path(), "x", 0));
}

// A long message is wrapped and cut inside the label; the box never grows.
TEST_F(MsgBoxTest, LongMessageStaysInsideTheLabel) {
    std::string message;
    // 80 x 8 = 640 characters that can wrap at blanks, far more than 90 pixels of height can hold;
    // the word added next cannot be wrapped at a blank at all.
    for (int i = 0; i < 80; ++i) message += "fixture ";
    message += std::string(200, 'W');  // one word wider than the label
    frmMsgBox box;
    whenShown<frmMsgBox>([](frmMsgBox& b) {
        EXPECT_EQ(b.size(), QSize(394, 171));
        EXPECT_EQ(b.Label_description().geometry(), QRect(32, 32, 305, 90));
        // Nothing of the text is drawn outside the label: below it, left of the Cancel
        // place, the background shows.
        const QImage shot = b.grab().toImage();
        // The label ends at 32 + 90 = 122, so row 125 is just below it. x stops before 270, where
        // the Cancel place begins and covers the background.
        for (int x = 32; x < 270; x += 7) EXPECT_EQ(shot.pixelColor(x, 125), QColor(Qt::darkBlue)) << x;
        click(b.Image_ok());
    });
    EXPECT_TRUE(box.start(app.path(), message, 0));
}

TEST_F(MsgBoxTest, ShowMessageBoxAnswersAndUnloadsTheBox) {
    // showMessageBox creates the box itself, so the script has to reach it by type.
    whenShown<frmMsgBox>([](frmMsgBox& b) { click(b.Image_cancel()); });
    EXPECT_FALSE(qorMsgBox::showMessageBox(app.path(), "Sure?", 1, "", "c1"));
    EXPECT_EQ(sounds.calls(), (std::vector<SoundCall>{{app.path(), 1, "c1", 6, companion::PlayFlags::Third}}));
    // A deletion left to the event loop gets its turn here, before the count, which includes
    // hidden boxes.
    QTest::qWait(0);
    EXPECT_EQ(test::windowsAlive<frmMsgBox>(), 0);
}

// Any of the six pictures missing or unreadable ends start before anything is shown.
TEST_F(MsgBoxTest, PictureThatCannotBeLoadedFailsBeforeShowing) {
    // Five pictures are removed outright; the last is replaced by text, so that a file which
    // exists but cannot be read as a picture gives its own error number.
    const std::pair<const char*, int> cases[] = {
        {"data3/ax_console_12_noname.qor", automation::errc::FileNotFound},
        {"data3/b/c12_b2_up.qor", automation::errc::FileNotFound},
        {"data3/b/c12_b2_down.qor", automation::errc::FileNotFound},
        {"data3/b/c12_b1_up.qor", automation::errc::FileNotFound},
        {"data3/b/c12_b1_down.qor", automation::errc::FileNotFound},
        {"data3/b/c12_b4_closed.qor", automation::errc::InvalidPicture},
    };
    for (const auto& [file, number] : cases) {
        SCOPED_TRACE(file);
        // Writes all six again, which repairs the picture the previous pass removed or spoiled.
        writeBoxPictures(app);
        QFile::remove(QString::fromStdString(app.file(file)));
        if (number == automation::errc::InvalidPicture) {
            // Lives only in this block, so the text is flushed and the file closed before the box
            // tries to load it.
            QFile broken(QString::fromStdString(app.file(file)));
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
            broken.write("not a picture");
        }
        // Without a script, because the error has to come before the modal loop begins.
        const auto e = qor::test::errorOf([&] { qorMsgBox::showMessageBox(app.path(), "x", 1, "ok1", "c1"); });
        ASSERT_TRUE(e) << "no error";
        EXPECT_EQ(e->number(), number);
        EXPECT_EQ(test::shownWindow<frmMsgBox>(), nullptr);
        // The recorder is not cleared between passes, so this holds for all the failures so far.
        EXPECT_TRUE(sounds.calls().empty());
    }
}

}  // namespace
}  // namespace qor::windows
