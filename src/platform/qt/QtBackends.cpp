// The real backends of the platform services.
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <chrono>

#include "automation/Error.h"
#include "platform/RealBackends.h"
#include "platform/qt/QtLocaleFormats.h"
#include "platform/qt/QtPicture.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/QtZone.h"
#include "platform/registry/FileRegistry.h"

namespace qor::platform {
namespace qt {
namespace {

QDateTime toUtcDateTime(automation::Date utc) {
    // Rounding, not truncating, keeps a value just under a whole second from slipping into the one
    // before: 59.9999999 becomes 60000 ms, not 59999.
    const auto ms = static_cast<qint64>(std::llround(utc.toUnixSeconds() * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

class SystemClock : public Clock {
public:
    automation::Date utcNow() const override {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        // Dividing as a double keeps the milliseconds: 1500 ms gives 1.5 seconds.
        return automation::Date::fromUnixSeconds(static_cast<double>(ms) / 1000.0);
    }
};

class QtMessageBoxes : public MessageBoxes {
public:
    MessageBoxAnswer show(const MessageBoxRequest& r) override {
        // A process without widgets has nobody to ask: it gets the answer that closing the box gives.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            switch (r.buttons) {
            case MessageBoxButtons::Ok: return MessageBoxAnswer::Ok;
            case MessageBoxButtons::OkCancel: return MessageBoxAnswer::Cancel;
            case MessageBoxButtons::YesNo: return MessageBoxAnswer::No;
            }
        }
        QMessageBox box;
        box.setText(QString::fromStdString(r.text));
        // Only an absent title falls back to the application's name; a title that is present but
        // empty is passed on as it is.
        box.setWindowTitle(r.title ? QString::fromStdString(*r.title) : QCoreApplication::applicationName());
        switch (r.icon) {
        case MessageBoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MessageBoxIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case MessageBoxIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MessageBoxIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MessageBoxIcon::Information: box.setIcon(QMessageBox::Information); break;
        }
        switch (r.buttons) {
        case MessageBoxButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            // The escape button is what exec reports when the box is closed or Esc is pressed, so
            // here closing counts as Ok, and in the next case as Cancel.
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case MessageBoxButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case MessageBoxButtons::YesNo:
            // The system's Yes/No box cannot be closed without an answer.
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        }
        // exec returns the value of the standard button chosen; Ok is the one left for the default
        // branch.
        switch (box.exec()) {
        case QMessageBox::Cancel: return MessageBoxAnswer::Cancel;
        case QMessageBox::Yes: return MessageBoxAnswer::Yes;
        case QMessageBox::No: return MessageBoxAnswer::No;
        default: return MessageBoxAnswer::Ok;
        }
    }
};

class SystemShell : public Shell {
public:
    std::int32_t execute(const ShellRequest& request) override {
        auto args = openArguments(request);
        // openArguments refuses for two reasons and does not say which: an empty file gives code
        // 2, an operation other than open gives 31.
        if (!args) return request.file.empty() ? kShellFileNotFound : kShellNoAssociation;
        const QString dir = QString::fromStdString(request.directory);
        // Success means only that xdg-open was started. The process is detached, so whether it
        // then found a program for the target is not known here.
        return QProcess::startDetached("xdg-open", *args, dir) ? kShellOk : kShellNoAssociation;
    }
};

class QtScreen : public Screen {
public:
    double logicalDpiX() const override {
        // Without a GUI application there is no screen to ask, so 96 stands in, as it does when no
        // primary screen is connected.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 96.0;
        const QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->logicalDotsPerInchX() : 96.0;
    }
};

class QtPictures : public Pictures {
public:
    PicturePtr load(const std::string& path) override {
        const QString file = QString::fromStdString(path);
        // A folder fails isFile and so counts as not found, just like a missing file or an empty
        // path.
        if (path.empty() || !QFileInfo(file).isFile())
            throw automation::Error::standard(automation::errc::FileNotFound);
        QImageReader reader(file);
        // The library's pictures carry the extension .qor: only the bytes tell what they are.
        reader.setDecideFormatFromContent(true);
        QImage image = reader.read();
        // A null image is how the reader reports that the bytes could not be decoded; the file
        // itself was found above.
        if (image.isNull()) throw automation::Error::standard(automation::errc::InvalidPicture);
        return std::make_shared<QtPicture>(std::move(image), path);
    }
};

}  // namespace

ZoneOffset QtZone::offsetAt(automation::Date utc) const {
    const QDateTime at = toUtcDateTime(utc);
    // The offset is in seconds, positive east of UTC, and both values are taken at the same
    // instant so that they agree around a change.
    return ZoneOffset{zone_.offsetFromUtc(at), zone_.isDaylightTime(at)};
}

bool QtZone::hasDaylightTime() const { return zone_.hasDaylightTime(); }

bool QtZone::observesDaylightTimeIn(int year) const {
    // A zone that has never had daylight time is settled here without looking at its transitions.
    if (!zone_.hasDaylightTime()) return false;
    const QDateTime start(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime end(QDate(year + 1, 1, 1), QTime(0, 0), QTimeZone::utc());
    // Checking both halves of the year covers zones that stay on daylight time
    // across a change of year and those that never leave it.
    if (zone_.isDaylightTime(start) || zone_.isDaylightTime(start.addMonths(6))) return true;
    // The two samples, 1 January and 1 July, can miss a short daylight period lying between them;
    // the transitions within the year catch it.
    for (const auto& t : zone_.transitions(start, end)) {
        if (t.daylightTimeOffset != 0) return true;
    }
    return false;
}

std::string QtZone::id() const { return zone_.id().toStdString(); }

// Scans the format once and builds the result in out, so dropping a field can also take back the
// separator already copied. For "h:mm:ss AP": h becomes H, ":mm:" is copied, s removes the last
// colon and skips its twin, and AP removes the space before it, leaving "H:mm".
QString time24Format(const QString& fmt) {
    QString out;
    bool inQuote = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == '\'') {
            // Quoted text is literal and copied unchanged, so a letter h or s inside it is not
            // taken for a field. A doubled quote flips the state twice and leaves it as it was.
            inQuote = !inQuote;
            out += c;
            continue;
        }
        if (inQuote) {
            out += c;
            continue;
        }
        if (c == 'h') {
            // Each h is replaced singly, so "hh" becomes "HH" and keeps its leading zero; an H
            // already there is copied by the last branch.
            out += 'H';
        } else if (c == 'a' || c == 'A') {
            // The marker may be one letter or two; the p is skipped here so that it is not copied
            // as text.
            if (i + 1 < fmt.size() && (fmt[i + 1] == 'p' || fmt[i + 1] == 'P')) ++i;
            // The marker's separator from the time goes with it.
            while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
        } else if (c == 's' || c == 'z') {
            // Seconds and their fractions, with the separator before them.
            while (!out.isEmpty() && !out.back().isLetter() && out.back() != '\'') out.chop(1);
            while (i + 1 < fmt.size() && fmt[i + 1] == c) ++i;
        } else if (c == 't') {
            while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
        } else {
            out += c;
        }
    }
    while (!out.isEmpty() && out.front().isSpace()) out.remove(0, 1);
    while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
    // The trimming before this matters when the marker comes first: "AP h:mm" leaves " H:mm" with
    // a space that had no time before it.
    return out;
}

std::string QtLocaleFormats::formatShortDate(int year, int month, int day) const {
    // An impossible date, such as 30 February, makes an invalid QDate and gives an empty text.
    return locale_.toString(QDate(year, month, day), QLocale::ShortFormat).toStdString();
}

std::string QtLocaleFormats::formatTime24(int hour, int minute) const {
    return locale_.toString(QTime(hour, minute), time24Format(locale_.timeFormat(QLocale::ShortFormat))).toStdString();
}

bool QtLocaleFormats::parseNumber(const std::string& text, double& out) const {
    bool ok = false;
    // The locale decides what the separators mean: under de_DE "1.234,5" reads as 1234.5. On
    // failure out keeps its earlier value, so callers must test the result.
    const double v = locale_.toDouble(QString::fromStdString(text).trimmed(), &ok);
    if (ok) out = v;
    return ok;
}

std::string QtLocaleFormats::name() const { return locale_.name().toStdString(); }

const QImage& imageOf(const Picture& picture) {
    // The static null image gives the returned reference something to refer to for foreign
    // pictures; otherwise the reference lives only as long as the picture.
    static const QImage kNone;
    const auto* p = dynamic_cast<const QtPicture*>(&picture);
    return p ? p->image() : kNone;
}

std::optional<QStringList> openArguments(const ShellRequest& request) {
    if (request.file.empty()) return std::nullopt;
    const QString op = QString::fromStdString(request.operation);
    // An empty operation means open, and the word is matched in any case; another one, such as
    // "print", is refused.
    if (!op.isEmpty() && op.compare("open", Qt::CaseInsensitive) != 0) return std::nullopt;
    QString target = QString::fromStdString(request.file);
    if (target.startsWith('-')) target.prepend("./");
    // The target is one list element and no shell splits it, so spaces in a path need no quoting.
    return QStringList{target};
}

}  // namespace qt

std::unique_ptr<Clock> makeSystemClock() { return std::make_unique<qt::SystemClock>(); }
// The zone is fetched once, when the service is made, and kept in it.
std::unique_ptr<TimeZone> makeSystemTimeZone() { return std::make_unique<qt::QtZone>(QTimeZone::systemTimeZone()); }
std::unique_ptr<Locale> makeSystemLocale() { return std::make_unique<qt::QtLocaleFormats>(QLocale::system()); }
std::unique_ptr<Registry> makeFileRegistry() { return std::make_unique<regstore::FileRegistry>(); }
// The message boxes and the screen look for the application object on each call, so both services
// may be made before it exists.
std::unique_ptr<MessageBoxes> makeQtMessageBoxes() { return std::make_unique<qt::QtMessageBoxes>(); }
std::unique_ptr<Shell> makeSystemShell() { return std::make_unique<qt::SystemShell>(); }
std::unique_ptr<Screen> makeQtScreen() { return std::make_unique<qt::QtScreen>(); }
std::unique_ptr<Pictures> makeQtPictures() { return std::make_unique<qt::QtPictures>(); }

}  // namespace qor::platform
