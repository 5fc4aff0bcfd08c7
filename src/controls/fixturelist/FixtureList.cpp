#include "controls/fixturelist/FixtureList.h"

#include <cstdio>

#include "automation/Ascii.h"
#include "automation/Error.h"
#include "automation/Variant.h"
#include "companion/Sound.h"
#include "database/qorapp.h"
#include "system/ErrorReport.h"
#include "system/qorDates.h"
#include "system/qorRegistry.h"
#include "windows/Dialogs.h"
#include "windows/MessageTrap.h"

namespace qor::controls {

namespace {

namespace ascii = automation::ascii;
using automation::Error;
using database::engine::Recordset;

constexpr std::int16_t kDefaultFixtureRows = 8;
constexpr const char* kRowsProperty = "iFixtureRows";

// Runs f and drops any error: teardown and the optional steps of a selection
// must never fail the caller.
template <typename F>
void ignoringErrors(F&& f) noexcept {
    try {
        f();
    } catch (...) {
    }
}

std::string fourDigits(int value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", value);
    return buf;
}

// The engine's Find* criterion for "on or after midnight of that UTC day".
std::string onOrAfterDayCriterion(const automation::Date& utc) {
    const auto d = utc.parts();
    return "gmtdate>=#" + ascii::twoDigits(d.month) + "/" + ascii::twoDigits(d.day) + "/" + fourDigits(d.year) + "#";
}

}  // namespace

FixtureList::FixtureList() : sound1_(companion::createSound()) {}

FixtureList::~FixtureList() {
    ignoringErrors([&] {
        if (rsFixtures_) rsFixtures_->close();
    });
    ignoringErrors([&] {
        if (dbFixtures_) dbFixtures_->closeDB();
    });
    ignoringErrors([&] {
        if (frmMessages_) frmMessages_->unload();
    });
}

void FixtureList::start(const std::string& pApppath) {
    sAppPath_ = pApppath;
    // A failed open is not this call's business: the operations that need the
    // session report it when they use it.
    dbFixtures_ = std::make_unique<database::QORDatabase>();
    dbFixtures_->start(pApppath, "fixtures.qor");
    dbData_ = std::make_unique<database::QORDatabase>();
    dbData_->start(pApppath, "data.qor");

    // A second start must not leave the first trap listening under the same caption.
    if (frmMessages_) {
        ignoringErrors([&] { frmMessages_->unload(); });
        frmMessages_.reset();
    }
    // Test installations run without a trap, so that no other program can
    // trigger a reload under a running test; only the exact "Yes" switches it off.
    namespace qorRegistry = system::qorRegistry;
    if (qorRegistry::getHKCUValue(qorRegistry::kTestingSwitch, qorRegistry::kProductKey) != qorRegistry::kSwitchOn) {
        auto trap = windows::createMessageTrap();
        trap->messageReceived.connect([this](std::string& text) { onMessageReceived(text); });
        trap->setCaption("QORMessageTrap");
        frmMessages_ = std::move(trap);
    }
}

void FixtureList::selectFixtureMode(std::int16_t pKey, automation::Date pStartdate, automation::Date pEnddate) {
    followFiles();
    ignoringErrors([&] {
        if (rsFixtures_) rsFixtures_->close();
    });
    // From here on the old selection is gone, also when this call fails.
    rsFixtures_.reset();

    const auto db = dbFixtures_ ? dbFixtures_->getDB() : nullptr;
    if (!db || !dbData_)
        throw Error(automation::errc::ObjectNotSet,
                    "selectFixtureMode: the fixtures database is not open (start has not been called or could not "
                    "open \"fixtures.qor\")");
    auto query = db->queryDef("FixtureList" + std::to_string(pKey));
    selection_ = {pKey, pStartdate, pEnddate, database::qorapp::getTeamID(*dbData_), db};
    rsFixtures_ = openSelection(*query);
    positionAtToday();
    displayPage();
}

database::RecordsetPtr FixtureList::openSelection(database::engine::QueryDef& query) {
    // Each selection query declares only the parameters it needs.
    ignoringErrors([&] { query.setParameter("p_startdate", automation::Variant(selection_.startDate)); });
    ignoringErrors([&] { query.setParameter("p_enddate", automation::Variant(selection_.endDate)); });
    ignoringErrors([&] { query.setParameter("p_teamid", automation::Variant(selection_.teamID)); });
    return query.openRecordset();
}

void FixtureList::followFiles() {
    if (dbData_) ignoringErrors([&] { dbData_->followFile(); });
    if (dbFixtures_) dbFixtures_->followFile();
}

void FixtureList::positionAtToday() {
    Recordset& rs = *rsFixtures_;
    try {
        rs.findFirst(onOrAfterDayCriterion(system::qorDates::nowUTC()));
        // Nothing from today on: show the end of the list.
        if (rs.noMatch()) rs.moveLast();
    } catch (const Error&) {
        if (rs.recordCount() > 0) rs.moveFirst();
    }
}

bool FixtureList::clampPagePosition() {
    Recordset& rs = *rsFixtures_;
    const std::int64_t n = rs.recordCount();
    const std::int64_t r = iFixtureRows_;
    bool moved = false;
    if (n > 0) {
        if (n <= r) {
            rs.moveFirst();
            moved = true;
        } else {
            const std::int64_t p = rs.absolutePosition();
            if (p > n - r) {
                // Pull back so that the page ends exactly at the last record.
                rs.move(static_cast<std::int32_t>(n - p - r));
                if (rs.absolutePosition() == -1) rs.moveLast();
                moved = true;
            }
        }
    }
    if (n > 0 && rs.absolutePosition() == -1) {
        // Off an end. A step past the last record stays at the end, on the last
        // full page: going to the first record would jump the list back to the
        // top (a one-row page, or a page enlarged while the cursor stood on the
        // last record), and the last record alone would leave a short last page.
        // Here n > r, so the last full page starts at a real record. A step
        // before the first lands on the first.
        if (rs.eof() && !rs.bof()) {
            rs.moveLast();
            if (r > 1) rs.move(static_cast<std::int32_t>(1 - r));
        } else {
            rs.moveFirst();
        }
        moved = true;
    }
    return moved;
}

void FixtureList::fixtureDateTexts(std::string& dateText, std::string& timeText) {
    Recordset& rs = *rsFixtures_;
    automation::Date local;
    bool haveDate = false;
    try {
        bool inDaylight = false;
        local = system::qorDates::utcToLocal(rs.field("gmtdate").toDate(), inDaylight);
        haveDate = true;
    } catch (const Error&) {
        // A fixture without a usable start carries its own texts.
    }
    if (haveDate) {
        dateText = system::qorDates::formatDateLocal(local);
        timeText = system::qorDates::formatTime24(local);
    } else {
        dateText = rs.field("info1l").toText();
        timeText = rs.field("info1r").toText();
    }
}

bool FixtureList::displayPage() {
    const bool moved = clampPagePosition();
    // Held here because a fixtureInfo handler may make a new selection, which
    // releases this recordset; the newer page has then been reported in full and
    // this one stops.
    const database::RecordsetPtr keep = rsFixtures_;
    Recordset& rs = *keep;
    database::QORDatabase& data = *dbData_;
    const std::int32_t first = rs.absolutePosition();
    for (int row = 1; row <= iFixtureRows_; ++row) {
        auto pRow = static_cast<std::int16_t>(row);
        if (rs.eof()) {
            std::string e1, e2, e3, e4, e5, e6, e7;
            fixtureInfo.raise(pRow, e1, e2, e3, e4, e5, e6, e7);
            if (rsFixtures_ != keep) return !moved;
            continue;
        }
        // An error below ends the page here and leaves the cursor on this record.
        std::string dateText, timeText;
        fixtureDateTexts(dateText, timeText);
        std::string info1l = database::qorapp::expandStringMarker(data, dateText);
        std::string info1r = database::qorapp::expandStringMarker(data, timeText);
        std::string info2a = database::qorapp::expandStringMarker(data, rs.field("info2a").toText());
        std::string info2b = database::qorapp::expandStringMarker(data, rs.field("info2b").toText());
        std::string info3a = rs.field("info3a").toText();
        std::string info3b = rs.field("info3b").toText();
        std::string imageName = rs.field("imagename").toText();
        fixtureInfo.raise(pRow, info1l, info1r, info2a, info2b, info3a, info3b, imageName);
        if (rsFixtures_ != keep) return !moved;
        rs.moveNext();
    }
    if (first != -1) rs.setAbsolutePosition(first);
    return !moved;
}

database::RecordsetPtr FixtureList::selection(const char* operation) {
    if (!rsFixtures_)
        throw Error(automation::errc::ObjectNotSet,
                    std::string(operation) + ": no fixture selection is open (selectFixtureMode has not succeeded)");
    return rsFixtures_;
}

bool FixtureList::moveNextPage() {
    bool result = false;
    // Pages of fewer than one row have nowhere to go.
    if (!rsFixtures_ || iFixtureRows_ < 1) return result;
    try {
        Recordset& rs = *rsFixtures_;
        const std::int64_t p = rs.absolutePosition();
        const std::int64_t n = rs.recordCount();
        if (p < n - iFixtureRows_) {
            result = true;
            // Pages overlap by one row: the old last row becomes the new first.
            rs.move(iFixtureRows_ - 1);
            displayPage();
        }
    } catch (const Error&) {
    }
    return result;
}

bool FixtureList::movePrevPage() {
    bool result = false;
    if (!rsFixtures_ || iFixtureRows_ < 1) return result;
    try {
        Recordset& rs = *rsFixtures_;
        if (rs.absolutePosition() > 0) {
            result = true;
            rs.move(-(iFixtureRows_ - 1));
            displayPage();
        }
    } catch (const Error&) {
    }
    return result;
}

bool FixtureList::moveNextLine() {
    return moveLine("moveNextLine", &Recordset::moveNext, &Recordset::moveLast);
}

bool FixtureList::movePrevLine() {
    return moveLine("movePrevLine", &Recordset::movePrevious, &Recordset::moveFirst);
}

bool FixtureList::moveLine(const char* operation, void (Recordset::*step)(), void (Recordset::*fallback)()) {
    // Kept alive for the fallback: a fixtureInfo handler that fails a new
    // selection releases this recordset before its error arrives here.
    const database::RecordsetPtr keep = selection(operation);
    Recordset& rs = *keep;
    try {
        (rs.*step)();
        return displayPage();
    } catch (const Error&) {
        // A handler's new selection failed and closed this one: its error is the host's.
        if (rsFixtures_ != keep) throw;
        if (rs.recordCount() > 0) {
            (rs.*fallback)();
            displayPage();
        }
        return false;
    }
}

void FixtureList::refreshDisplay() {
    const database::RecordsetPtr current = selection("refreshDisplay");
    followFiles();
    const database::DatabasePtr db = dbFixtures_->getDB();
    if (db && db != selection_.db) {
        // Another file is at the path now: the same selection on it, and the old
        // file let go only once the new rows are there.
        database::RecordsetPtr fresh = openSelection(*db->queryDef("FixtureList" + std::to_string(selection_.key)));
        ignoringErrors([&] { current->close(); });
        rsFixtures_ = std::move(fresh);
        selection_.db = db;
    } else {
        current->requery();
    }
    positionAtToday();
    displayPage();
}

void FixtureList::setIFixtureRows(std::int16_t value) {
    iFixtureRows_ = value;
    if (propertyChanged) propertyChanged(kRowsProperty);
}

void FixtureList::readProperties(platform::PropertyBag& bag) {
    // A stored value that is not a 16-bit number fails the load and keeps the current value.
    iFixtureRows_ = bag.read(kRowsProperty, automation::Variant(kDefaultFixtureRows)).toInteger();
}

void FixtureList::writeProperties(platform::PropertyBag& bag) const {
    bag.write(kRowsProperty, automation::Variant(iFixtureRows_), automation::Variant(kDefaultFixtureRows));
}

void FixtureList::showDirections() {
    database::QORDatabase session;
    session.start(sAppPath_, "data.qor");
    windows::dialogs().showDirections(session, sAppPath_);
}

void FixtureList::updateWWW() {
    database::QORDatabase session;
    session.start(sAppPath_, "data.qor");
    // The sound comes first, so the user hears the click even when no address is configured.
    sound1_->playSound(sAppPath_, 1, "sc1_s01", companion::PlayFlags::Third);
    namespace qorapp = database::qorapp;
    const std::string address = qorapp::GetData(session, "wwwupdate", qorapp::ShowMissing::Yes);
    qorapp::openDocument(address, qorapp::AddPrefix::Yes);
}

void FixtureList::onMessageReceived(std::string& text) {
    if (text != "UPDATED") return;
    // This runs on the trap's message path, where nothing above would catch an
    // error: whatever fails here is shown to the user as an unexpected error and
    // the host carries on.
    system::reportingErrors("messageReceived", [&] {
        // The notice's text may itself be new.
        ignoringErrors([&] { dbData_->followFile(); });
        const std::string notice = database::qorapp::GetString(*dbData_, "ax_cf_main_updated", "");
        windows::dialogs().showMessageBox(sAppPath_, notice, 0, "", "");
        // Before any selection there is nothing on screen to bring up to date:
        // the first selectFixtureMode reads the file as it is then.
        if (!rsFixtures_) return;
        refreshDisplay();
    });
}

}  // namespace qor::controls
