#pragma once
// The fixture list control, published as `main`: a pager over a stored
// selection of fixtures. It draws nothing; after every selection, move or
// refresh it reports the rows of the current page through fixtureInfo and the
// host draws them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "automation/Date.h"
#include "automation/Event.h"
#include "database/QORDatabase.h"
#include "platform/PropertyBag.h"

namespace qor::companion {
class Sound;
}
namespace qor::windows {
class MessageTrap;
}

namespace qor::controls {

class FixtureList {
public:
    FixtureList();
    // Closes the selection and the fixtures session and unloads the trap; never throws.
    ~FixtureList();
    FixtureList(const FixtureList&) = delete;
    FixtureList& operator=(const FixtureList&) = delete;

    // Modal directions window on a fresh "data.qor" session.
    void showDirections();
    // Plays "sc1_s01", then has the shell open "http://" + the configured "wwwupdate" address.
    void updateWWW();
    // Opens "fixtures.qor" and "data.qor" (failures surface later) and, unless the
    // current user's "Testing" switch is exactly "Yes", the "QORMessageTrap" window.
    void start(const std::string& pApppath);
    // True when the list moved. Without a selection the page moves return false;
    // the line moves and refreshDisplay throw error 91.
    bool moveNextPage();
    bool movePrevPage();
    bool moveNextLine();
    bool movePrevLine();
    // Opens stored query "FixtureList<pKey>" for the date range and the user's
    // team, puts the cursor on today's fixtures (UTC) and reports the page.
    // The sessions first follow their files (see refreshDisplay); when the file
    // now at the fixtures path does not open, its error reaches the caller and
    // the old selection stays.
    void selectFixtureMode(std::int16_t pKey, automation::Date pStartdate, automation::Date pEnddate);

    // Rows per page, 8 for a new control. Stored unchanged; a value below 1 makes
    // pages of no rows (no fixtureInfo) and page moves that return false.
    std::int16_t iFixtureRows() const { return iFixtureRows_; }
    // Takes effect from the next selection, move or refresh; reports nothing.
    void setIFixtureRows(std::int16_t value);

    // Runs the selection's query again and goes back to today's fixtures. When
    // another file has been put at the fixtures path (an updater that renames
    // a new file over it, or copies one over it in place), the session opens
    // that file first and the selection is opened on it anew with the same key
    // and parameter values. Any failure reaches the caller before a row is
    // reported: the old rows and cursor stay, and the next refresh tries again.
    void refreshDisplay();

    // The host's property store: entry "iFixtureRows", 16-bit, default 8.
    void readProperties(platform::PropertyBag& bag);
    void writeProperties(platform::PropertyBag& bag) const;
    // Called with the property's name after every write of a persisted property,
    // so that the host marks its store dirty.
    std::function<void(const std::string&)> propertyChanged;

    // The trap window made by start, or null (not started, or "Testing" is "Yes").
    windows::MessageTrap* messageTrap() const { return frmMessages_.get(); }

    // pRow, pInfo1l, pInfo1r, pInfo2a, pInfo2b, pInfo3a, pInfo3b, pImageName
    automation::Event<std::int16_t, std::string, std::string, std::string, std::string, std::string, std::string,
                      std::string>
        fixtureInfo;

private:
    void positionAtToday();
    bool clampPagePosition();
    bool displayPage();
    void fixtureDateTexts(std::string& dateText, std::string& timeText);
    void onMessageReceived(std::string& text);
    // A line move: step, then on an error (an empty set, a step off an end the
    // cursor is already off) go to fallback's record and show the page.
    bool moveLine(const char* operation, void (database::engine::Recordset::*step)(),
                  void (database::engine::Recordset::*fallback)());
    database::RecordsetPtr selection(const char* operation);
    // The selection query's rows for the parameter values of the last selectFixtureMode.
    database::RecordsetPtr openSelection(database::engine::QueryDef& query);
    // The sessions onto the files now at their paths; a "data.qor" that does not
    // open leaves its session as it was (its lookups report what they meet).
    void followFiles();

    std::string sAppPath_;
    std::unique_ptr<database::QORDatabase> dbFixtures_;
    std::unique_ptr<database::QORDatabase> dbData_;
    database::RecordsetPtr rsFixtures_;
    // What rsFixtures_ was opened with and on, so that it can be opened again on
    // a file that has replaced the old one.
    struct Selection {
        std::int16_t key = 0;
        automation::Date startDate;
        automation::Date endDate;
        std::int32_t teamID = 0;
        database::DatabasePtr db;
    } selection_;
    std::int16_t iFixtureRows_ = 8;
    std::unique_ptr<windows::MessageTrap> frmMessages_;
    std::unique_ptr<companion::Sound> sound1_;
};

}  // namespace qor::controls
