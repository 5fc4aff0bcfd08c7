#pragma once
// All of one import or none of it: rolls back unless committed.
// FIXME: the engine's own RAII transaction replaces this once it has one.
#include <functional>
#include <memory>
#include <string>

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

// Opens the database file at path (creating it, with the library's password,
// when missing), runs work inside one transaction and commits. On any failure
// the file is as it was: rolled back, or removed again when it was created here.
void inFileTransaction(const std::string& path, const std::function<void(database::engine::Database&)>& work);

}  // namespace qor::interchange
