/*
 * Paints display digits, panel backgrounds, buttons and a street map in code and stores them as
 * PNG data. The picture functions start from canvas(), paint on that image and return it, while
 * drawPanel() and drawCompass() add to a painter that is already open. writePictures() passes the
 * results to savePicture(), which throws when a file cannot be written. mapPicture() is instead
 * called by writeMaps(), which saves it beside the HTML pages.
 */
#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <stdexcept>

#include "Sample.h"
#include "Sample_p.h"

namespace qor::dbtool::sample {
namespace detail {
namespace {

// kPanelTop and kGold repeat the heading colours in the style of page(), #1f3b5c and #e0a526, so a
// change here needs the same change there.
const QColor kPanelTop(0x1f, 0x3b, 0x5c);
const QColor kPanelBottom(0x0a, 0x16, 0x26);
const QColor kGold(0xe0, 0xa5, 0x26);
const QColor kLit(0xff, 0xb3, 0x1a);
const QColor kUnlit(0x2e, 0x1f, 0x05);

}  // namespace

// QImage::save does not create missing folders, so the path is made first. The result of mkpath is
// not checked here: a folder that cannot be made shows up as a failed save, which throws.
void savePicture(const QImage& image, const std::string& file) {
    const QString path = QString::fromStdString(file);
    QDir().mkpath(QFileInfo(path).path());
    // The format is named because the .qor and .QOR extensions tell Qt nothing about the file
    // type.
    if (!image.save(path, "PNG")) throw std::runtime_error("cannot write '" + file + "'");
}

namespace {

// A new QImage holds uninitialised memory, so the fill is needed even for a transparent picture.
QImage canvas(int w, int h, QColor fill = Qt::transparent) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// Seven segments, lit ones amber over the dim outline of all seven.
QImage digitPicture(int digit) {
    // a, b, c, d, e, f, g
    static const bool lit[10][7] = {
        {1, 1, 1, 1, 1, 1, 0}, {0, 1, 1, 0, 0, 0, 0}, {1, 1, 0, 1, 1, 0, 1}, {1, 1, 1, 1, 0, 0, 1},
        {0, 1, 1, 0, 0, 1, 1}, {1, 0, 1, 1, 0, 1, 1}, {1, 0, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 0, 0},
        {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 0, 1, 1},
    };
    // Same order as the columns of lit, each as x, y, width and height inside the 14 by 19 cell.
    static const QRectF segments[7] = {
        {4.0, 1.0, 6.0, 2.0},  {10.0, 2.5, 2.0, 6.5}, {10.0, 10.0, 2.0, 6.5}, {4.0, 16.0, 6.0, 2.0},
        {2.0, 10.0, 2.0, 6.5}, {2.0, 2.5, 2.0, 6.5},  {4.0, 8.5, 6.0, 2.0},
    };
    QImage image = canvas(14, 19, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        // A negative digit lights nothing, and testing it first keeps it from indexing the table;
        // the upper limit is 9. Digit 1 lights only entries 1 and 2, the two bars on the right.
        p.setBrush(digit >= 0 && lit[digit][i] ? kLit : kUnlit);
        p.drawRoundedRect(segments[i], 0.8, 0.8);
    }
    return image;
}

QImage separatorPicture() {
    QImage image = canvas(14, 19, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kLit);
    // Both dots centre on x = 5.8 + 1.2 = 7, half the cell width, and their centres at y 6.2 and
    // 12.8 lie evenly about the middle, 9.5.
    p.drawEllipse(QRectF(5.8, 5.0, 2.4, 2.4));
    p.drawEllipse(QRectF(5.8, 11.6, 2.4, 2.4));
    return image;
}

// Leaves its own pen and brush set on the painter, so callers must choose theirs again before
// drawing more.
void drawPanel(QPainter& p, const QRectF& r, qreal radius) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, kPanelTop);
    g.setColorAt(1, kPanelBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGold, 2));
    // The frame sits 6 pixels in with a corner radius 4 smaller, so radius must stay above 4: 18
    // gives 14 and 26 gives 22.
    p.drawRoundedRect(r.adjusted(6, 6, -6, -6), radius - 4, radius - 4);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // The half-pixel y lets the 1-pixel line cover exactly one row; on a whole number antialiasing
    // would spread it over two.
    p.drawLine(QPointF(r.left() + 24, r.top() + 14.5), QPointF(r.right() - 24, r.top() + 14.5));
}

QImage messageBackground() {
    QImage image = canvas(394, 171, kPanelBottom);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPanel(p, QRectF(0, 0, 394, 171), 18);
    return image;
}

// A round picture button: symbol is drawn in white over a coloured disc.
enum class Symbol { Tick, Cross, None };

QImage roundButton(int size, QColor colour, Symbol symbol, bool down) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = down ? 4.0 : 3.0;
    // Pressed, the disc shrinks and drops while its lower edge stays put. At size 48 it goes from
    // 42 wide at (3, 3) to 40 wide at (4, 5), and both end at y = 45.
    const QRectF disc(inset, inset + (down ? 1.0 : 0.0), size - 2 * inset, size - 2 * inset);
    QRadialGradient g(disc.center() - QPointF(disc.width() / 5, disc.height() / 5), disc.width() * 0.75);
    g.setColorAt(0, down ? colour : colour.lighter(150));
    g.setColorAt(1, down ? colour.darker(170) : colour.darker(120));
    p.setPen(QPen(down ? kGold.darker(130) : kGold, 2));
    p.setBrush(g);
    p.drawEllipse(disc);
    const QPointF c = disc.center();
    // The symbol is measured in sixths of the disc, so it follows the button size and the pressed
    // state: u is 7 for a raised 48-pixel button.
    const qreal u = disc.width() / 6.0;
    p.setPen(QPen(QColor(255, 255, 255, down ? 200 : 255), u * 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Symbol::None matches neither branch and leaves a plain disc.
    if (symbol == Symbol::Tick) {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-1.5 * u, 0.1 * u));
        tick.lineTo(c + QPointF(-0.4 * u, 1.2 * u));
        tick.lineTo(c + QPointF(1.6 * u, -1.2 * u));
        // The gradient brush is still set, so the open path is filled as well. That fill has the
        // same coordinates as the disc and blends into it; a different brush would show as a
        // wedge.
        p.drawPath(tick);
    } else if (symbol == Symbol::Cross) {
        p.drawLine(c + QPointF(-1.1 * u, -1.1 * u), c + QPointF(1.1 * u, 1.1 * u));
        p.drawLine(c + QPointF(1.1 * u, -1.1 * u), c + QPointF(-1.1 * u, 1.1 * u));
    }
    return image;
}

// The unused Cancel place: an empty ring, so that the box keeps its balance.
QImage closedButton(int size) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 45), 2));
    p.setBrush(QColor(0, 0, 0, 40));
    // The inset of 3 matches a raised roundButton, so at equal size the ring takes the same place
    // as its disc.
    p.drawEllipse(QRectF(3, 3, size - 6, size - 6));
    return image;
}

enum class Icon { Index, Print, Close };

QImage squareButton(Icon icon, bool down) {
    constexpr int kSize = 63;
    QImage image = canvas(kSize, kSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The pressed face moves down one pixel, and since the icon is placed from the centre of r, it
    // moves too.
    const QRectF r = QRectF(4, 4, kSize - 8, kSize - 8).translated(0, down ? 1 : 0);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, down ? QColor(0x16, 0x2c, 0x45) : QColor(0x35, 0x5e, 0x8c));
    g.setColorAt(1, down ? QColor(0x0b, 0x18, 0x28) : QColor(0x16, 0x2c, 0x45));
    p.setPen(QPen(down ? kGold.darker(130) : kGold, 2));
    p.setBrush(g);
    p.drawRoundedRect(r, 12, 12);
    const QPointF c = r.center();
    p.setPen(QPen(QColor(255, 255, 255, down ? 190 : 255), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Drops the face gradient so that the icon shapes are drawn as outlines only.
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case Icon::Index: {  // a house: back to the first page
        QPainterPath house;
        house.moveTo(c + QPointF(-13, -1));
        house.lineTo(c + QPointF(0, -13));
        house.lineTo(c + QPointF(13, -1));
        p.drawPath(house);
        p.drawRect(QRectF(c + QPointF(-9, -3), QSizeF(18, 15)));
        p.drawLine(c + QPointF(0, 12), c + QPointF(0, 5));
        break;
    }
    case Icon::Print: {  // a printer with its sheet
        p.drawRect(QRectF(c + QPointF(-8, -14), QSizeF(16, 9)));
        p.drawRoundedRect(QRectF(c + QPointF(-14, -5), QSizeF(28, 13)), 3, 3);
        p.drawRect(QRectF(c + QPointF(-8, 4), QSizeF(16, 10)));
        break;
    }
    case Icon::Close:
        p.drawLine(c + QPointF(-10, -10), c + QPointF(10, 10));
        p.drawLine(c + QPointF(10, -10), c + QPointF(-10, 10));
        break;
    }
    return image;
}

void drawCompass(QPainter& p, const QPointF& c, qreal radius) {
    p.setPen(QPen(kGold, 1.5));
    p.setBrush(QColor(255, 255, 255, 18));
    p.drawEllipse(c, radius, radius);
    for (int i = 0; i < 4; ++i) {
        QPainterPath point;
        // Each point is built around (0, 0) facing up, which is negative y, so that translate and
        // rotate can place it. With radius 27 the tip lies 23 from the centre.
        point.moveTo(0, -radius + 4);
        point.lineTo(radius / 5, 0);
        point.lineTo(-radius / 5, 0);
        point.closeSubpath();
        // Without save and restore the shift and turn would add up from one pass to the next.
        p.save();
        p.translate(c);
        p.rotate(90.0 * i);
        p.setPen(Qt::NoPen);
        p.setBrush(i == 0 ? QColor(0xd6, 0x3a, 0x2f) : QColor(255, 255, 255, 200));
        p.drawPath(point);
        p.restore();
    }
}

QImage directionsBackground() {
    QImage image = canvas(576, 496, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPanel(p, QRectF(0, 0, 576, 496), 26);
    // The frame the browser sits in (46, 41, 480 x 360).
    p.setPen(QPen(kGold, 3));
    p.setBrush(Qt::white);
    // The 3-pixel pen reaches 1.5 to each side, so its inner edges are at x 44 and 528. The
    // browser spans 46 to 526, which leaves 2 pixels of white around it.
    p.drawRoundedRect(QRectF(42.5, 37.5, 487, 367), 6, 6);
    // The button bar below it.
    p.setPen(QPen(QColor(255, 255, 255, 35), 1));
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(QRectF(118.5, 414.5, 148, 79), 14, 14);
    p.drawRoundedRect(QRectF(473.5, 414.5, 87, 79), 14, 14);
    drawCompass(p, QPointF(72, 453), 27);
    return image;
}

}  // namespace

// Later shapes cover earlier ones, so the order matters: roads cross over the river, and the
// markers lie on top of the railway. The size must match the img tag in index.htm, and the page
// text relies on the blue station, red ground and dotted route.
QImage mapPicture() {
    QImage image = canvas(440, 200, QColor(0xef, 0xeb, 0xe1));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0xe3, 0xb4));  // a park
    p.drawRoundedRect(QRectF(20, 122, 130, 66), 18, 18);
    QPainterPath river;  // a river across the map
    river.moveTo(0, 44);
    river.cubicTo(120, 14, 200, 96, 440, 52);
    p.setPen(QPen(QColor(0x9c, 0xc8, 0xea), 16, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(river);
    p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap));  // roads
    p.drawLine(QPointF(0, 160), QPointF(440, 144));
    p.drawLine(QPointF(250, 0), QPointF(280, 200));
    p.drawLine(QPointF(60, 0), QPointF(160, 200));
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 3, Qt::DashLine));  // the railway
    p.drawLine(QPointF(0, 96), QPointF(440, 88));
    // The station and the ground.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0x1f, 0x5f, 0xb0));
    p.drawRoundedRect(QRectF(82, 82, 22, 22), 4, 4);
    p.setBrush(QColor(0xc8, 0x1e, 0x2d));
    p.drawEllipse(QRectF(300, 104, 70, 46));
    p.setBrush(QColor(0x4c, 0xa6, 0x4c));
    // Shares its centre, (335, 127), with the red ellipse, leaving a red ring around the green.
    p.drawEllipse(QRectF(314, 114, 42, 26));
    p.setPen(QPen(QColor(0xc8, 0x1e, 0x2d), 3, Qt::DotLine));  // the walk from the station
    p.setBrush(Qt::NoBrush);
    QPainterPath walk;
    walk.moveTo(104, 94);
    // Runs from the station's right edge at x = 104 to the leftmost point of the ground, (300,
    // 127).
    walk.cubicTo(180, 100, 240, 118, 300, 127);
    p.drawPath(walk);
    return image;
}

void writePictures(const std::string& dir) {
    const char* names[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    for (const char* n : names) savePicture(digitPicture(n[0] - '0'), dir + "data3/numbers/dn_" + n + ".QOR");
    savePicture(separatorPicture(), dir + "data3/numbers/dn_col.QOR");
    // An unlit cell has the same 14 by 19 size as the digits, so it can stand in for one.
    savePicture(canvas(14, 19, Qt::black), dir + "data3/numbers/dn_empty.QOR");

    savePicture(messageBackground(), dir + "data3/ax_console_12_noname.qor");
    const QColor ok(0x2e, 0x8b, 0x57), cancel(0xb0, 0x2e, 0x2e);
    savePicture(roundButton(48, ok, Symbol::Tick, false), dir + "data3/b/c12_b2_up.qor");
    savePicture(roundButton(48, ok, Symbol::Tick, true), dir + "data3/b/c12_b2_down.qor");
    savePicture(roundButton(48, cancel, Symbol::Cross, false), dir + "data3/b/c12_b1_up.qor");
    savePicture(roundButton(48, cancel, Symbol::Cross, true), dir + "data3/b/c12_b1_down.qor");
    savePicture(closedButton(48), dir + "data3/b/c12_b4_closed.qor");

    savePicture(directionsBackground(), dir + "data3/ax_console_18_maps.qor");
    const std::pair<const char*, Icon> buttons[] = {{"c18_b4", Icon::Close}, {"c18_b1", Icon::Index}, {"c18_b2", Icon::Print}};
    for (const auto& [name, icon] : buttons) {
        savePicture(squareButton(icon, false), dir + "data3/b/" + name + "_up.qor");
        savePicture(squareButton(icon, true), dir + "data3/b/" + name + "_down.qor");
    }
}

}  // namespace detail

// Must name the same files as writePictures, including the upper-case .QOR of the digits, but
// relative and with backslashes.
const std::vector<std::string>& pictureFiles() {
    static const std::vector<std::string> files = {
        "data3\\numbers\\dn_1.QOR", "data3\\numbers\\dn_2.QOR", "data3\\numbers\\dn_3.QOR",
        "data3\\numbers\\dn_4.QOR", "data3\\numbers\\dn_5.QOR", "data3\\numbers\\dn_6.QOR",
        "data3\\numbers\\dn_7.QOR", "data3\\numbers\\dn_8.QOR", "data3\\numbers\\dn_9.QOR",
        "data3\\numbers\\dn_0.QOR", "data3\\numbers\\dn_col.QOR", "data3\\numbers\\dn_empty.QOR",
        "data3\\ax_console_12_noname.qor", "data3\\b\\c12_b2_up.qor", "data3\\b\\c12_b2_down.qor",
        "data3\\b\\c12_b1_up.qor", "data3\\b\\c12_b1_down.qor", "data3\\b\\c12_b4_closed.qor",
        "data3\\ax_console_18_maps.qor", "data3\\b\\c18_b4_up.qor", "data3\\b\\c18_b4_down.qor",
        "data3\\b\\c18_b1_up.qor", "data3\\b\\c18_b1_down.qor", "data3\\b\\c18_b2_up.qor",
        "data3\\b\\c18_b2_down.qor",
    };
    return files;
}

}  // namespace qor::dbtool::sample
