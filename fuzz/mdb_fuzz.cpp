// The reader of Jet database files (.mdb), over libmdb reading from memory,
// and the stored queries' texts put together from the rows it read. A file
// either reads (every row with one value per column) or is refused with the
// one SourceError naming it; a stored query's text is carried or not, with a
// reason, and the language translates a carried one or says why not.
//
// The input is cut to a whole number of pages first: the reader refuses a
// file that is not, so without the cut nearly every mutation would end there.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "automation/Error.h"
#include "database/engine/jet/Schema.h"
#include "database/engine/jet/Translator.h"
#include "interchange/Fixture.h"
#include "interchange/JetFile.h"
#include "interchange/JetQuery.h"

namespace {

namespace ix = qor::interchange;
namespace jet = qor::database::engine::jet;

std::string wholePages(const std::string& bytes) {
    if (bytes.size() <= 0x14) return bytes;
    const std::size_t page = bytes[0x14] == 0 ? 2048 : 4096;
    if (bytes.size() < 2 * page) return bytes;
    return bytes.substr(0, bytes.size() / page * page);
}

void queriesOf(const ix::JetDatabase& db) {
    jet::ListSchema schema;
    for (const auto& t : db.tables) {
        jet::TableInfo info{t.name, {}};
        for (const auto& c : t.columns) {
            if (!c.declaredType.empty()) info.columns.push_back({c.name, c.declaredType});
        }
        schema.add(std::move(info));
    }
    for (const auto& q : db.queries) {
        const ix::QueryText text = ix::jetQuerySql(q);
        if (!text.sql) {
            QOR_FUZZ_CHECK(!text.reason.empty());
            continue;
        }
        try {
            jet::translate(*text.sql, schema);
        } catch (const qor::automation::Error& e) {
            QOR_FUZZ_CHECK(!e.description().empty());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = wholePages(std::string(reinterpret_cast<const char*>(data), size));
    ix::JetDatabase db;
    try {
        db = ix::readJetBytes(bytes, "fuzz.mdb");
    } catch (const ix::SourceError& e) {
        QOR_FUZZ_CHECK(e.file() == "fuzz.mdb");
        QOR_FUZZ_CHECK(!e.problem().empty());
        return 0;
    }
    QOR_FUZZ_CHECK(db.jetVersion == 3 || db.jetVersion == 4);
    for (const auto& t : db.tables) {
        for (const auto& row : t.rows) QOR_FUZZ_CHECK(row.size() == t.columns.size());
    }
    queriesOf(db);
    return 0;
}
