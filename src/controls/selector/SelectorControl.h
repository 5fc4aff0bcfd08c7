#pragma once
// The fixture selector, published as `selector`: lists the predefined
// selections of table `fixtureselector` in a companion scroll list and, when
// the user chooses one, reports that row to the host through evSelectFixtures.
//
// This is the control's logic only; SelectorView shows it with a real scroll
// list. Errors reach the host as automation::Error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "automation/Date.h"
#include "automation/Event.h"
#include "automation/Variant.h"
#include "companion/Scrollbox.h"
#include "database/QORDatabase.h"

namespace qor::controls {

class SelectorControl {
public:
    // The source of the errors this control raises itself.
    static constexpr const char* kErrorSource = "QORCommonFixtures.selector";

    // The list must outlive the control: the control listens to its itemChosen
    // event until it is destroyed.
    explicit SelectorControl(companion::Scrollbox& list);
    // Terminate: closes the recordset and the fixtures session, every error ignored.
    ~SelectorControl();

    SelectorControl(const SelectorControl&) = delete;
    SelectorControl& operator=(const SelectorControl&) = delete;

    // Opens the sessions on "fixtures.qor" and "data.qor" in pApppath (which
    // ends with a separator), fills the list with the selections in ascending
    // orderid and marks the default one. May be called again; the list then
    // holds only the rows of the latest call. Always returns Empty.
    automation::Variant start(const std::string& pApppath);

    // The control was resized: the list fills it.
    void resize(int width, int height);

    // (pID, pDescription1, pDescription2, pOption1, pOption2, pStartdate, pEnddate, pOrderid)
    automation::Event<std::int16_t, std::string, std::string, bool, bool, automation::Date, automation::Date,
                      std::int32_t>
        evSelectFixtures;

private:
    void itemChosen(const std::string& key);
    std::string displayText() const;

    companion::Scrollbox& list_;
    std::size_t listSink_ = 0;

    std::unique_ptr<database::QORDatabase> dbFixtures_;
    std::unique_ptr<database::QORDatabase> dbData_;
    std::string sTeamName_;
    database::RecordsetPtr rsSelections_;
};

}  // namespace qor::controls
