// Find criteria: translated against a recordset's fields over the fixtures
// table, then evaluated on its 385 rows. A criterion either translates or is
// refused with one of the translator's errors (a name that is no field is
// 3070); its condition counts rows in SQLite or ends with an error the engine
// reports (JetFuzz.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "JetFuzz.h"

namespace {

namespace jet = qor::fuzz::jet;

qor::fuzz::JetDb& database() {
    static qor::fuzz::JetDb db;
    return db;
}

// The fields of "SELECT f.*, h.name AS hometeam FROM fixtures AS f INNER JOIN teams AS h ON ...", as a
// recordset over it names them.
const std::vector<jet::CriterionField>& fields() {
    static const std::vector<jet::CriterionField> kFields = {
        {"id", "\"f\".\"id\"", jet::Type::Integer},          {"gmtdate", "\"f\".\"gmtdate\"", jet::Type::Date},
        {"homeid", "\"f\".\"homeid\"", jet::Type::Integer},  {"awayid", "\"f\".\"awayid\"", jet::Type::Integer},
        {"home", "\"f\".\"home\"", jet::Type::Boolean},      {"away", "\"f\".\"away\"", jet::Type::Boolean},
        {"round", "\"f\".\"round\"", jet::Type::Text},       {"info2a", "\"f\".\"info2a\"", jet::Type::Text},
        {"info2b", "\"f\".\"info2b\"", jet::Type::Text},     {"homegoals", "\"f\".\"homegoals\"", jet::Type::Integer},
        {"rating", "\"f\".\"rating\"", jet::Type::Double},   {"notes", "\"f\".\"notes\"", jet::Type::Text},
        {"played", "\"f\".\"played\"", jet::Type::Boolean},  {"hometeam", "\"h\".\"name\"", jet::Type::Text},
        {"Start Date", "\"f\".\"gmtdate\"", jet::Type::Date},
    };
    return kFields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view criterion(reinterpret_cast<const char*>(data), size);
    auto& db = database();
    std::string condition;
    try {
        condition = jet::translateCriterion(criterion, fields(), &db.schema());
    } catch (const qor::automation::Error& e) {
        qor::fuzz::checkTranslationError(e);
        return 0;
    }
    QOR_FUZZ_CHECK(!condition.empty());
    // A criterion names no parameters, so the condition has no markers to
    // bind. Forty rows are enough to meet every kind of value; a subquery
    // still sees all 385.
    db.query("SELECT count(*) FROM fixtures AS f INNER JOIN teams AS h ON f.homeid = h.id WHERE f.id <= 40 AND (" +
                 condition + ")",
             0);
    return 0;
}
