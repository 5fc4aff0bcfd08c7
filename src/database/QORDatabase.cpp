#include "database/QORDatabase.h"

#include <exception>

#include "automation/Error.h"
#include "database/qorapp.h"
#include "system/AppPaths.h"

namespace qor::database {
namespace {

automation::Error subscriptOutOfRange() {
    return automation::Error::standard(automation::errc::SubscriptOutOfRange);
}

}  // namespace

void QORDatabase::closeRSnoErr(RecordsetPtr& pRs) {
    if (!pRs) return;
    try {
        pRs->close();
    } catch (...) {
        // Teardown paths call this on recordsets in any state; nothing is to reach them.
    }
}

automation::Variant QORDatabase::closeDB() {
    if (!db_) throw automation::Error::standard(automation::errc::ObjectNotSet);
    db_->close();
    return {};
}

RecordsetPtr QORDatabase::OpenRsFullUpdate(const std::string& sql) {
    RecordsetPtr rs;
    try {
        if (!db_) throw automation::Error::standard(automation::errc::ObjectNotSet);
        rs = db_->openRecordset(sql, engine::RecordsetType::Dynaset);
    } catch (const automation::Error& e) {
        qorapp::reportUnexpectedError(e, "OpenRsFullUpdate");
        return nullptr;
    }
    // Stepping forward and back makes the whole set known before the caller
    // reads it; an empty set cannot move, which is no error for the caller.
    try {
        rs->moveNext();
        rs->moveFirst();
    } catch (const automation::Error&) {
    }
    return rs;
}

std::vector<std::int32_t> QORDatabase::getAllIDs(const RecordsetPtr& rs, const std::string& sFieldName) {
    if (!rs) throw automation::Error::standard(automation::errc::ObjectNotSet);
    const std::int32_t count = rs->recordCount();
    // The published result is an array with indexes 1 to the count: an empty set
    // has no such range and fails as the array's dimensioning would.
    if (count < 1) throw subscriptOutOfRange();
    std::vector<std::int32_t> ids;
    ids.reserve(static_cast<std::size_t>(count));
    rs->moveFirst();
    while (!rs->eof()) {
        if (ids.size() == static_cast<std::size_t>(count)) throw subscriptOutOfRange();
        ids.push_back(rs->field(sFieldName).toLong());
        rs->moveNext();
    }
    rs->moveFirst();
    return ids;
}

std::string QORDatabase::start(const std::string& appPath, const std::string& pFileName) {
    try {
        // The session adds a separator of its own; appFile folds the doubled one
        // that a folder with its trailing separator then gives.
        db_ = open(system::appFile(appPath, "\\" + pFileName));
        return {};
    } catch (const automation::Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    }
}

DatabasePtr QORDatabase::open(const std::string& path) const {
    engine::OpenOptions options;
    options.exclusive = false;
    options.readOnly = false;
    options.connect = connectString();
    options.queryContext = queryContext();
    return engine::openDatabase(path, options);
}

bool QORDatabase::followFile() {
    if (!db_ || !db_->isOpen() || db_->isFileAtPath()) return false;
    db_ = open(db_->path());
    return true;
}

}  // namespace qor::database
