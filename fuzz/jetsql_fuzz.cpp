// The query language's statements, translated against a fixtures file's
// tables and stored queries and then run on them, so that the language's
// functions and operators meet whatever arguments a statement gives them.
// A statement either translates or is refused with one of the translator's
// errors; what it translates to SQLite takes, and runs to its rows or to an
// error the engine reports (JetFuzz.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "JetFuzz.h"

namespace {

using qor::fuzz::jet::Translation;

// Eighty rows hold every kind of value the season has (played or not, a
// kick-off or none) at a fifth of the cost of a statement over all of them.
qor::fuzz::JetDb& database() {
    static qor::fuzz::JetDb db(80);
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view statement(reinterpret_cast<const char*>(data), size);
    auto& db = database();
    Translation t;
    try {
        t = qor::fuzz::jet::translate(statement, db.schema());
        if (!t.crosstabHeadings.empty()) {
            // A crosstab's headings come from its data: the headings query runs first.
            QOR_FUZZ_CHECK(t.sql.empty());
            const auto headings = db.query(t.crosstabHeadings, t.parameters.size());
            qor::fuzz::jet::TranslateOptions options;
            options.crosstabHeadings = &headings;
            t = qor::fuzz::jet::translate(statement, db.schema(), options);
            QOR_FUZZ_CHECK(t.crosstabHeadings.empty() || !t.sql.empty());
        }
    } catch (const qor::automation::Error& e) {
        qor::fuzz::checkTranslationError(e);
        return 0;
    }
    db.run(t);
    return 0;
}
