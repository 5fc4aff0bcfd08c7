// qor-db import-mdb OLD.mdb FILE.qor: a Jet file's tables and stored queries
// into one of the library's database files.
#include <ostream>

#include "CommandLine.h"
#include "CommandOptions.h"
#include "Notify.h"
#include "interchange/JetMigration.h"

namespace qor::dbtool {
namespace {

// The old file comes first here and the target second, the reverse of import. Nothing is printed
// until the migration has returned, so a failure that throws leaves no partial report on out.
void importMdbCommand(const CommandArgs& args, std::ostream& out) {
    const auto report = interchange::migrateJetFile(args.positional[0], args.positional[1]);
    for (const auto& t : report.tables) out << "table " << t.name << ": " << t.rows << " records\n";
    // Each column left out is paired with its reason. The closing summary counts tables and
    // queries only, so these lines are the one place where a lost column shows.
    for (const auto& [column, why] : report.columnsLeftOut) out << "column " << column << " not carried: " << why << '\n';
    for (const auto& q : report.queries) out << "query " << q << " carried\n";
    for (const auto& [query, why] : report.queriesLeftOut) out << "query " << query << " not carried: " << why << '\n';
    out << report.tables.size() << " tables, " << report.queries.size() << " queries carried, "
        << report.queriesLeftOut.size() << " queries not carried\n";
    if (args.flag("notify")) notifyUpdated(out);
}

// The equal limits of 2 and 2 demand both file names, which the handler indexes without checking.
const bool registered = registerCommand(
    {"import-mdb", "OLD.mdb FILE.qor [--notify]", "Copies the tables and stored queries of a Jet file.",
     "Copies the tables of a Jet 3 or Jet 4 file (names, column types, values, Nulls, dates, Yes/No) and the "
     "stored queries the engine accepts into FILE.qor (created when missing), in one transaction; every column "
     "and query that cannot be carried is listed with the reason.",
     {{"notify", "", "Tell the running fixture lists (\"UPDATED\") once the file is written."}}, 2, 2,
     importMdbCommand});

}  // namespace
}  // namespace qor::dbtool
