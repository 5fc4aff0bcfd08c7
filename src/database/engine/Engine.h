#pragma once
// The database engine the library's files are read through: databases of
// tables and stored queries, opened with a password, and navigable recordsets.
// Numbers of the errors it throws (automation::Error) are the engine's own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/ErrorTable.h"
#include "automation/Variant.h"

namespace qor::database::engine {

namespace jet {
struct Context;
}

// The engine's error numbers, in the library's one table (automation/ErrorTable.h).
namespace err = automation::errc::engine;

// Dynaset (and Table, which opens as one): the rows of a query on one table are
// held as their identities, in the query's order, and their values are read
// from the file around the cursor as it moves, so that the count and positions
// are exact at once, a row another process changed shows its new values when
// it is read again and a row it deleted answers 3167 "Record is deleted.".
// Rows added by others appear after requery. Rows that have no identity of
// one table's (joins, GROUP BY, DISTINCT, UNION, aggregates) are read whole,
// as a snapshot is.
// Snapshot: every row read whole when the recordset opens; read-only.
// ForwardOnly: the rows as the query gives them, read one by one as the
// cursor steps forward, so that a reader that stops early reads no further;
// read-only; while it is neither at its end nor closed it keeps the file's
// read lock (other processes may not commit), so open it only for a read
// that ends within one operation.
enum class RecordsetType { Table = 1, Dynaset = 2, Snapshot = 4, ForwardOnly = 8 };

class Recordset;
class QueryDef;

// A field's type, numbered as DAO numbers them for hosts (Field.Type).
enum class FieldType : std::int16_t { Undeclared = 0, Boolean = 1, Integer = 3, Long = 4, Double = 7, Date = 8, Text = 10 };

struct Parameter {
    std::string name;
    std::string type;  // as declared: "DATETIME", "LONG", "TEXT", ...
};

class Database {
public:
    virtual ~Database() = default;

    virtual std::shared_ptr<Recordset> openRecordset(const std::string& sql,
                                                     RecordsetType type = RecordsetType::Dynaset) = 0;
    // Runs a statement that returns no rows (CREATE, INSERT, UPDATE, DELETE, ...).
    virtual void execute(const std::string& sql) = 0;

    // Stored queries, looked up without regard to letter case; a missing name is 3265.
    virtual std::shared_ptr<QueryDef> queryDef(const std::string& name) = 0;
    virtual std::vector<std::string> queryDefNames() = 0;
    // Creates or replaces.
    virtual std::shared_ptr<QueryDef> createQueryDef(const std::string& name, const std::string& sql) = 0;
    // A query kept only by the object, not in the file: a statement run many
    // times with other parameter values (see QueryDef::execute).
    virtual std::shared_ptr<QueryDef> temporaryQueryDef(const std::string& sql) = 0;
    virtual std::vector<std::string> tableNames() = 0;

    virtual const std::string& path() const = 0;
    virtual bool isOpen() const = 0;
    // Whether the file at path() is still the one this database has open:
    // false once another file has been renamed over it, when it has been
    // rewritten in place as another file (another key salt in its first 16
    // bytes), or when nothing is there any more. Costs a stat and a read of
    // 16 bytes, no lock. A closed database is 3420.
    virtual bool isFileAtPath() const { return true; }
    // Closing twice is 3420.
    virtual void close() = 0;
};

class QueryDef {
public:
    virtual ~QueryDef() = default;
    virtual const std::string& name() const = 0;
    virtual const std::string& sql() const = 0;
    virtual std::vector<Parameter> parameters() const = 0;
    // The parameters are the names PARAMETERS declares and those that are no
    // field of the statement's tables, matched without regard to case; any
    // other name is 3265.
    virtual void setParameter(const std::string& name, const automation::Variant& value) = 0;
    virtual automation::Variant parameter(const std::string& name) const = 0;
    // A parameter left without a value is 3061 "Too few parameters. Expected N.".
    virtual std::shared_ptr<Recordset> openRecordset(RecordsetType type = RecordsetType::Dynaset) = 0;
    // Runs an action query (INSERT, UPDATE, DELETE, ...) with the parameters'
    // values; a select query is 3065. The statement is prepared on the first
    // run and kept, so that a run with other values costs only the run.
    virtual void execute() = 0;
};

// A recordset (see RecordsetType). The cursor is 0-based; -1 means no current
// record (before the first, after the last, or an empty set). A forward-only
// recordset answers 3251 to every move but forward, to finds and to positions,
// and counts the rows it has read so far.
class Recordset {
public:
    virtual ~Recordset() = default;

    virtual std::int32_t recordCount() const = 0;
    virtual std::int32_t absolutePosition() const = 0;
    virtual void setAbsolutePosition(std::int32_t position) = 0;  // out of range: 3001-style error
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;

    // Find* with a criterion such as "gmtdate>=#12/20/2026#", "selected=TRUE" or
    // "orderid=5": an expression of the query language over the recordset's
    // fields (a name that is no field is 3070). On no match, noMatch() is
    // true and the cursor stays where it was.
    virtual void findFirst(const std::string& criterion) = 0;
    virtual void findNext(const std::string& criterion) = 0;
    virtual void findPrevious(const std::string& criterion) = 0;
    virtual void findLast(const std::string& criterion) = 0;
    virtual bool noMatch() const = 0;

    // Past either end leaves no current record, without error.
    virtual void move(std::int32_t rows) = 0;
    // 3021 on an empty set.
    virtual void moveFirst() = 0;
    virtual void moveLast() = 0;
    // Stepping off an end leaves no current record; stepping again is 3021.
    virtual void moveNext() = 0;
    virtual void movePrevious() = 0;

    // Runs the same query again with the current parameter values; the cursor
    // goes to the first record. The new rows replace the old ones only once they
    // have been read whole: on failure (a writer holding the file longer than
    // the busy wait, 3260) the old rows and the cursor stay and the error is
    // thrown.
    virtual void requery() = 0;
    // A second close is 3420.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Field value of the current record, name matched without regard to case.
    // Unknown field 3265; no current record 3021.
    virtual automation::Variant field(const std::string& name) const = 0;
    virtual std::vector<std::string> fieldNames() const = 0;
    virtual int fieldCount() const = 0;
    // Field value by 0-based index, for results whose names repeat (joins).
    virtual automation::Variant fieldAt(int index) const { return field(fieldNames().at(static_cast<std::size_t>(index))); }
    // The type of the field at a 0-based index as its column declares it, or
    // Undeclared for a computed one.
    virtual FieldType fieldType(int index) const {
        (void)index;
        return FieldType::Undeclared;
    }

    // Changes through a recordset on a single table.
    virtual void edit() = 0;
    virtual void addNew() = 0;
    virtual void setField(const std::string& name, const automation::Variant& value) = 0;
    virtual void update() = 0;
    virtual void cancelUpdate() = 0;
    virtual void deleteCurrent() = 0;
};

// How long a read waits for another process's write (its commit) to end before
// it fails with 3260; the setting QOR_DATABASE_BUSY_TIMEOUT_MS (milliseconds,
// 0 for no wait) changes it for every open that does not say otherwise.
inline constexpr int kDefaultBusyTimeoutMs = 5000;
inline constexpr int kBusyTimeoutFromSetting = -1;

struct OpenOptions {
    bool exclusive = false;
    bool readOnly = false;
    // "MS ACCESS;pwd=<password>"
    std::string connect;
    // Milliseconds, or kBusyTimeoutFromSetting. The wait applies from the first
    // read of the file, the one that opening it does included.
    int busyTimeoutMs = kBusyTimeoutFromSetting;
    // What the query language's functions take from the platform: "now" (Date,
    // Now, ...), the user's formats (Format, Short Date) and text order. The
    // engine reads no clock or locale of its own: callers pass the platform's
    // (jet/PlatformContext.h); left empty, "now" is the serial 0 and the
    // formats are the United States ones.
    std::shared_ptr<const jet::Context> queryContext = nullptr;
};
// The busy wait the setting gives (kDefaultBusyTimeoutMs when it is unset or
// not a number of milliseconds).
int busyTimeoutSetting();

// Opens an existing file; never creates one.
std::shared_ptr<Database> openDatabase(const std::string& path, const OpenOptions& options);
// Creates a new, empty, password-protected file; refuses to overwrite.
std::shared_ptr<Database> createDatabase(const std::string& path, const std::string& password,
                                         std::shared_ptr<const jet::Context> queryContext = nullptr);

// Counts every openDatabase, so that tests can prove an operation touched no file.
std::uint64_t openCount();
// The database files open now (a released session's file stays open while a
// recordset of it lives), so that tests can prove a teardown closed them all.
int openDatabaseCount();

// The storage library the engine runs on: its SQLite version ("3.15.2"), and
// whether it keeps files encrypted (SQLCipher) or plain (the system's SQLite,
// a build option for proving the engine against another release).
std::string sqliteVersion();
bool encryptsFiles();

}  // namespace qor::database::engine
