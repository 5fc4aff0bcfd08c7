/*
 * Sends BEGIN when constructed and ROLLBACK when destroyed, unless COMMIT returned without
 * throwing, since only then is the committed flag set.
 */
#include "database/engine/Transaction.h"

#include "database/engine/Engine.h"

namespace qor::database::engine {

Transaction::Transaction(Database& db) : db_(db) { db_.execute("BEGIN"); }

Transaction::~Transaction() {
    if (committed_) return;
    try {
        db_.execute("ROLLBACK");
    } catch (...) {
    }
}

void Transaction::commit() {
    db_.execute("COMMIT");
    committed_ = true;
}

}  // namespace qor::database::engine
