#pragma once
// All of one import or none of it: rolls back unless committed.
// FIXME: the engine's own RAII transaction replaces this once it has one.
#include "automation/Error.h"
#include "database/engine/Engine.h"

namespace qor::interchange {

class Transaction {
public:
    explicit Transaction(database::engine::Database& db) : db_(db) { db_.execute("BEGIN"); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (done_) return;
        try {
            db_.execute("ROLLBACK");
        } catch (const automation::Error&) {
            // The failure that unwinds is the one to report.
        }
    }
    void commit() {
        db_.execute("COMMIT");
        done_ = true;
    }

private:
    database::engine::Database& db_;
    bool done_ = false;
};

}  // namespace qor::interchange
