#include "controls/selector/SelectorControl.h"

#include <limits>

#include "automation/Error.h"
#include "database/qorapp.h"
#include "system/qorDates.h"

namespace qor::controls {

namespace {

using automation::Error;
using automation::Variant;

constexpr const char* kSelectionsQuery = "SELECT * FROM fixtureselector ORDER BY orderid";

// The key arrives from the list as text, and the row is found with an engine
// criterion. Only a whole number is ever put into that criterion, so no item
// text, however it was stored, can change what the search means. A key that is
// not a whole number in the range of orderid cannot name a row.
bool parseOrderId(const std::string& key, std::int32_t& out) {
    std::size_t i = 0;
    const std::size_t n = key.size();
    auto blank = [&](std::size_t at) { return key[at] == ' ' || key[at] == '\t'; };
    while (i < n && blank(i)) ++i;
    bool negative = false;
    if (i < n && (key[i] == '+' || key[i] == '-')) negative = key[i++] == '-';
    const std::size_t firstDigit = i;
    std::int64_t value = 0;
    constexpr std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    while (i < n && key[i] >= '0' && key[i] <= '9') {
        value = value * 10 + (key[i++] - '0');
        if (value > limit) return false;
    }
    if (i == firstDigit) return false;
    while (i < n && blank(i)) ++i;
    if (i != n) return false;
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// These fields are converted without a Null fallback, so a Null here is a
// broken row: the host gets error 94 with the field's name rather than a bare
// "Invalid use of Null" it cannot trace.
Variant required(const database::engine::Recordset& rs, const char* field) {
    Variant value = rs.field(field);
    if (value.isNull()) {
        throw Error(automation::errc::InvalidUseOfNull,
                    std::string(Error::standardDescription(automation::errc::InvalidUseOfNull)) + " (fixtureselector." +
                        field + ")",
                    SelectorControl::kErrorSource);
    }
    return value;
}

automation::Date dateOrDefault(const Variant& value) {
    // A stored date outside the Automation range (a damaged file) is no date either.
    const bool noDate = value.isNull() || (value.type() == automation::VarType::Date &&
                                           !automation::Date::inRange(value.toDouble()));
    return noDate ? system::qorDates::dateFromParts(1, 1, 2000) : value.toDate();
}

}  // namespace

SelectorControl::SelectorControl(companion::Scrollbox& list) : list_(list) {
    listSink_ = list_.itemChosen.connect([this](std::string& key) { itemChosen(key); });
}

SelectorControl::~SelectorControl() {
    list_.itemChosen.disconnect(listSink_);
    try {
        if (rsSelections_) rsSelections_->close();
    } catch (...) {
    }
    try {
        if (dbFixtures_) dbFixtures_->closeDB();
    } catch (...) {
    }
}

automation::Variant SelectorControl::start(const std::string& pApppath) {
    // The recordset of an earlier start belongs to the session closed next; it
    // is let go first so that a start failing below leaves no stale rows to
    // search.
    if (dbFixtures_) dbFixtures_->closeRSnoErr(rsSelections_);
    rsSelections_.reset();
    try {
        if (dbFixtures_) dbFixtures_->closeDB();
    } catch (...) {
    }

    dbFixtures_ = std::make_unique<database::QORDatabase>();
    dbFixtures_->start(pApppath, "fixtures.qor");
    dbData_ = std::make_unique<database::QORDatabase>();
    dbData_->start(pApppath, "data.qor");

    sTeamName_ = database::qorapp::getTeamName(*dbData_);

    list_.clearItems();

    rsSelections_ = dbFixtures_->OpenRsFullUpdate(kSelectionsQuery);
    // OpenRsFullUpdate has already shown its own report; the host still has to
    // learn that start failed.
    if (!rsSelections_) throw Error::standard(automation::errc::ObjectNotSet, kErrorSource);

    while (!rsSelections_->eof()) {
        const std::string key = required(*rsSelections_, "orderid").toText();
        const std::string text = displayText();
        list_.addItem(key, text, rsSelections_->field("indexlevel"));
        rsSelections_->moveNext();
    }

    rsSelections_->findFirst("selected=TRUE");
    if (rsSelections_->noMatch()) {
        list_.noDefaultSelection();
    } else {
        list_.selectItem(required(*rsSelections_, "orderid"), true);
    }
    return {};
}

void SelectorControl::resize(int width, int height) { list_.place(0, 0, width, height); }

std::string SelectorControl::displayText() const {
    const std::string description1 = required(*rsSelections_, "description1").toText();
    return database::qorapp::replaceFirst(database::qorapp::expandStringMarker(*dbData_, description1), "%t",
                                          sTeamName_);
}

void SelectorControl::itemChosen(const std::string& key) {
    // Nothing can be chosen before a start has filled the list.
    if (!rsSelections_) return;
    std::int32_t orderid = 0;
    if (!parseOrderId(key, orderid)) return;
    rsSelections_->findFirst("orderid=" + std::to_string(orderid));
    if (rsSelections_->noMatch()) return;

    const database::engine::Recordset& row = *rsSelections_;
    std::string pDescription1 = displayText();
    const Variant description2 = row.field("description2");
    std::string pDescription2 = description2.isNull() ? std::string() : description2.toText();
    automation::Date pStartdate = dateOrDefault(row.field("startdate"));
    automation::Date pEnddate = dateOrDefault(row.field("enddate"));
    std::int16_t pID = required(row, "passid").toInteger();
    bool pOption1 = required(row, "Option1").toBoolean();
    bool pOption2 = required(row, "Option2").toBoolean();
    std::int32_t pOrderid = required(row, "orderid").toLong();

    evSelectFixtures.raise(pID, pDescription1, pDescription2, pOption1, pOption2, pStartdate, pEnddate, pOrderid);
}

}  // namespace qor::controls
