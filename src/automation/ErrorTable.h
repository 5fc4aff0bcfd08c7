#pragma once
// Every error number the library raises, with its standard description where
// it has one. Automation's runtime errors, the HRESULTs that reach a host as
// error numbers, the library's own application-defined number, and the
// engine's numbers (its texts that name a file, a count or a detail are built
// where they are raised).
#include <cstdint>

namespace qor::automation {

namespace errc {

inline constexpr std::int32_t InvalidArgument = 5;
inline constexpr std::int32_t Overflow = 6;
inline constexpr std::int32_t OutOfMemory = 7;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t DivisionByZero = 11;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t InternalError = 51;
inline constexpr std::int32_t FileNotFound = 53;
inline constexpr std::int32_t PathFileAccessError = 75;
inline constexpr std::int32_t ObjectNotSet = 91;
inline constexpr std::int32_t InvalidPatternString = 93;  // a LIKE pattern with '[' and no ']'
inline constexpr std::int32_t InvalidUseOfNull = 94;
inline constexpr std::int32_t NotSupported = 438;
inline constexpr std::int32_t WrongArguments = 450;
inline constexpr std::int32_t InvalidPicture = 481;

inline constexpr std::int32_t Unspecified = -2147467259;  // E_FAIL, 0x80004005
inline constexpr std::int32_t WrongThread = -2147417842;  // RPC_E_WRONG_THREAD, 0x8001010E

// The countdown's own: a database file that does not open (the application
// range 0x80040000 plus 513). Its description is the failure's.
inline constexpr std::int32_t DatabaseNotOpened = -2147220991;

// The database engine's.
namespace engine {
inline constexpr std::int32_t EngineFailure = 3000;          // any other failure of the storage engine
inline constexpr std::int32_t InvalidArgument = 3001;        // a position out of range
inline constexpr std::int32_t UpdateWithoutEdit = 3020;
inline constexpr std::int32_t NoCurrentRecord = 3021;
inline constexpr std::int32_t DuplicateKey = 3022;           // a change would duplicate a key or unique index
inline constexpr std::int32_t FileNotFound = 3024;           // "Could not find file '<path>'."
inline constexpr std::int32_t ReadOnly = 3027;
inline constexpr std::int32_t NotValidPassword = 3031;
inline constexpr std::int32_t NoPermission = 3051;           // the file cannot be opened for lack of rights
inline constexpr std::int32_t TooFewParameters = 3061;       // "Too few parameters. Expected <n>."
inline constexpr std::int32_t CannotExecuteSelect = 3065;    // execute() given a query that returns rows
inline constexpr std::int32_t UnknownNameInCriteria = 3070;  // a criterion names no field of the recordset
inline constexpr std::int32_t SyntaxError = 3075;            // in an expression or query; the text says where
inline constexpr std::int32_t NoSuchTable = 3078;            // "Cannot find the input table or query '<name>'."
inline constexpr std::int32_t UndefinedFunction = 3085;      // "Undefined function '<name>' in expression."
inline constexpr std::int32_t CharactersAfterEnd = 3142;
inline constexpr std::int32_t RecordDeleted = 3167;
inline constexpr std::int32_t DatabaseExists = 3204;
inline constexpr std::int32_t InvalidOperation = 3219;       // a change through openRecordset
inline constexpr std::int32_t NotSupported = 3251;           // an operation a forward-only recordset does not offer
inline constexpr std::int32_t Locked = 3260;                 // "Couldn't update; currently locked by user '<user>' on machine '<machine>'."
inline constexpr std::int32_t ItemNotFound = 3265;
inline constexpr std::int32_t UnrecognizedFormat = 3343;     // "Unrecognized database format '<path>'."
inline constexpr std::int32_t ObjectClosed = 3420;
inline constexpr std::int32_t ConversionError = 3421;
inline constexpr std::int32_t TypeMismatchInCriteria = 3464;
}  // namespace engine

}  // namespace errc

struct StandardError {
    std::int32_t number;
    const char* description;
};

inline constexpr StandardError kStandardErrors[] = {
    {errc::InvalidArgument, "Invalid procedure call or argument"},
    {errc::Overflow, "Overflow"},
    {errc::OutOfMemory, "Out of memory"},
    {errc::SubscriptOutOfRange, "Subscript out of range"},
    {errc::DivisionByZero, "Division by zero"},
    {errc::TypeMismatch, "Type mismatch"},
    {errc::InternalError, "Internal error"},
    {errc::FileNotFound, "File not found"},
    {errc::PathFileAccessError, "Path/File access error"},
    {errc::ObjectNotSet, "Object variable or With block variable not set"},
    {errc::InvalidPatternString, "Invalid pattern string"},
    {errc::InvalidUseOfNull, "Invalid use of Null"},
    {errc::NotSupported, "Object doesn't support this property or method"},
    {errc::WrongArguments, "Wrong number of arguments or invalid property assignment"},
    {errc::InvalidPicture, "Invalid picture"},
    {errc::Unspecified, "Unspecified error"},
    {errc::WrongThread, "The object was called from a thread other than the one that created it"},
    {errc::engine::InvalidArgument, "Invalid argument."},
    {errc::engine::UpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit."},
    {errc::engine::NoCurrentRecord, "No current record."},
    {errc::engine::ReadOnly, "Cannot update. Database or object is read-only."},
    {errc::engine::NotValidPassword, "Not a valid password."},
    {errc::engine::CharactersAfterEnd, "Characters found after end of SQL statement."},
    {errc::engine::RecordDeleted, "Record is deleted."},
    {errc::engine::DatabaseExists, "Database already exists."},
    {errc::engine::InvalidOperation, "Invalid operation."},
    {errc::engine::NotSupported, "Operation is not supported for this type of object."},
    {errc::engine::ItemNotFound, "Item not found in this collection."},
    {errc::engine::ObjectClosed, "Object invalid or no longer set."},
    {errc::engine::ConversionError, "Data type conversion error."},
    {errc::engine::TypeMismatchInCriteria, "Data type mismatch in criteria expression."},
};

}  // namespace qor::automation
