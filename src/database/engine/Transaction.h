#pragma once
// A transaction that rolls back unless it was committed: a run of changes that
// must all land or none, whichever way the code leaves the scope.
//
//     Transaction transaction(db);
//     for (const auto& s : statements) db.execute(s);
//     transaction.commit();
namespace qor::database::engine {

class Database;

class Transaction {
public:
    // Begins the transaction on db, which must outlive it.
    explicit Transaction(Database& db);
    // Rolls back unless commit() succeeded. A failing rollback is swallowed:
    // the error that left the scope is the one to report.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws the engine's error when the changes cannot be committed; they are then rolled back.
    void commit();

private:
    Database& db_;
    bool committed_ = false;
};

}  // namespace qor::database::engine
