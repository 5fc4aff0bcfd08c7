#pragma once
// QORDatabase as a dispatch object, and the database, recordsets, field
// collections and fields it hands out. None of them needs a window, so the
// Windows target's COM server serves them as they are.
#include "database/QORDatabase.h"
#include "typelib/Dispatch.h"

namespace qor::typelib {

// A new QORDatabase object.
ObjectPtr createDatabaseObject();

// The logic behind an object made by createDatabaseObject, or null for another kind.
database::QORDatabase* databaseOf(Dispatch& object);

// The engine objects that QORDatabase hands out (getDB, OpenRsFullUpdate),
// held so that they can come back as arguments (closeRSnoErr, getAllIDs).
database::DatabasePtr databaseIn(const Value& value);
database::RecordsetPtr recordsetIn(const Value& value);

// The dispatch interfaces of the handed-out objects, for hosts that ask for
// them by identifier and for the type library.
const Interface& recordsetInterface();
const Interface& databaseInterface();
const Interface& fieldsInterface();
const Interface& fieldInterface();

}  // namespace qor::typelib
