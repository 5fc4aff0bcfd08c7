/*
 * Wraps a piece of work on a database file in opening, one transaction and closing, and cleans up
 * when a step throws.
 */
#include "interchange/FileTransaction.h"

#include <QFile>
#include <QFileInfo>

#include "automation/Error.h"
#include "database/QORDatabase.h"
#include "database/engine/Transaction.h"

namespace qor::interchange {

namespace engine = database::engine;

void inFileTransaction(const std::string& path, const std::function<void(engine::Database&)>& work) {
    // Asked before opening, because afterwards the file exists in both cases; only a file made
    // here may be removed.
    const bool created = !QFileInfo::exists(QString::fromStdString(path));
    std::shared_ptr<engine::Database> db;
    try {
        engine::OpenOptions options{false, false, database::connectString()};
        options.queryContext = database::queryContext();
        db = created ? engine::createDatabase(path, database::databasePassword(), options.queryContext)
                     : engine::openDatabase(path, options);
        {
            // The inner block ends the transaction's life before the database is closed.
            engine::Transaction transaction(*db);
            work(*db);
            transaction.commit();
        }
        db->close();
    } catch (...) {
        if (created) {
            // Closed before the removal, as Windows does not delete a file that is still open.
            if (db && db->isOpen()) {
                try {
                    db->close();
                } catch (const automation::Error&) {
                    // Removed below either way.
                }
            }
            QFile::remove(QString::fromStdString(path));
        }
        // Passes on the first error, not one from the cleanup.
        throw;
    }
}

}  // namespace qor::interchange
