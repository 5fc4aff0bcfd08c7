#pragma once
// The published identity of the library: the type library, its four classes,
// their dispatch and event interfaces, every member under its member id with
// the argument names hosts bind to, and the settings a container reads for the
// three controls. Hosts built against the library find everything here under
// the same identifiers, so none of these values may change.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::typelib {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // "C6D33E67-A3F2-431F-9E52-6AEA0A61A935", braces optional; throws
    // std::invalid_argument for anything else.
    static Guid parse(std::string_view text);
    // "{C6D33E67-A3F2-431F-9E52-6AEA0A61A935}", the registry's form.
    std::string text() const;

    friend bool operator==(const Guid&, const Guid&) = default;
};

// Well-known interfaces every object answers to; constants of the compiler's,
// so that a host calling in from its own start-up code finds them set.
inline constexpr Guid kIID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr Guid kIID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr Guid kIID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

enum class MemberKind { Method, Property, Event };

struct Argument {
    std::string name;
    bool byRef = true;
    bool optional = false;
    std::string defaultValue;  // a text, for the one optional argument there is
};

struct Member {
    std::string name;
    std::int32_t id = 0;
    MemberKind kind = MemberKind::Method;
    std::vector<Argument> arguments;

    std::size_t requiredCount() const;
};

struct Interface {
    std::string name;
    Guid iid;
    std::vector<Member> members;

    const Member* find(std::int32_t id) const;
    // Names match without regard to letter case, as dispatch hosts expect.
    const Member* find(std::string_view name) const;
};

enum class ClassKind { Creatable, Control };

struct ClassInfo {
    std::string name;
    Guid clsid;
    Interface dispatch;
    std::optional<Interface> events;
    ClassKind kind = ClassKind::Creatable;
    bool invisibleAtRuntime = false;
    std::uint32_t miscStatus = 0;     // OLEMISC flags given to the container
    std::uint32_t toolboxBitmap = 0;  // resource id of the 16 x 15 toolbox picture

    // "QORCommonFixtures.main"
    std::string progId() const;
};

struct LibraryInfo {
    std::string name;
    std::string helpString;
    Guid libid;
    int majorVersion = 0;
    int minorVersion = 0;
    std::uint32_t lcid = 0;
    std::string fileVersion;      // "1.0.0.31", the version resource
    std::string fileVersionText;  // "1.00.0031", as the file shows it

    std::string versionText() const;  // "7.0"
};

const LibraryInfo& library();
const std::vector<ClassInfo>& classes();
// Null when the library publishes no such class.
const ClassInfo* findClass(const Guid& clsid);
// One of "QORDatabase", "selector", "main", "clock"; throws std::out_of_range otherwise.
const ClassInfo& classNamed(std::string_view name);

// Member ids, for the code that dispatches them.
namespace dispid {
inline constexpr std::int32_t kEvent = 1;
// The default member: what a host reaches by calling the object itself (rs("name")).
inline constexpr std::int32_t kValue = 0;
namespace QORDatabase {
inline constexpr std::int32_t closeRSnoErr = 0x60030000;
inline constexpr std::int32_t closeDB = 0x60030001;
inline constexpr std::int32_t getDB = 0x60030002;
inline constexpr std::int32_t OpenRsFullUpdate = 0x60030003;
inline constexpr std::int32_t getAllIDs = 0x60030004;
inline constexpr std::int32_t start = 0x60030005;
}  // namespace QORDatabase
namespace selector {
inline constexpr std::int32_t start = 0x60030002;
}
namespace main {
inline constexpr std::int32_t showDirections = 0x60030001;
inline constexpr std::int32_t updateWWW = 0x60030002;
inline constexpr std::int32_t start = 0x60030003;
inline constexpr std::int32_t moveNextPage = 0x60030005;
inline constexpr std::int32_t movePrevPage = 0x60030006;
inline constexpr std::int32_t moveNextLine = 0x60030007;
inline constexpr std::int32_t movePrevLine = 0x60030008;
inline constexpr std::int32_t selectFixtureMode = 0x6003000A;
inline constexpr std::int32_t iFixtureRows = 0x68030000;
inline constexpr std::int32_t refreshDisplay = 0x6003000D;
}  // namespace main
namespace clock {
inline constexpr std::int32_t getDate = 0x60030000;
inline constexpr std::int32_t start = 0x60030004;
}  // namespace clock
// The engine objects that QORDatabase hands out (getDB, OpenRsFullUpdate).
namespace Recordset {
inline constexpr std::int32_t RecordCount = 0x60040000;
inline constexpr std::int32_t AbsolutePosition = 0x60040001;
inline constexpr std::int32_t Bof = 0x60040002;
inline constexpr std::int32_t Eof = 0x60040003;
inline constexpr std::int32_t NoMatch = 0x60040004;
inline constexpr std::int32_t MoveFirst = 0x60040005;
inline constexpr std::int32_t MoveLast = 0x60040006;
inline constexpr std::int32_t MoveNext = 0x60040007;
inline constexpr std::int32_t MovePrevious = 0x60040008;
inline constexpr std::int32_t Move = 0x60040009;
inline constexpr std::int32_t FindFirst = 0x6004000A;
inline constexpr std::int32_t FindNext = 0x6004000B;
inline constexpr std::int32_t FindPrevious = 0x6004000C;
inline constexpr std::int32_t FindLast = 0x6004000D;
inline constexpr std::int32_t Requery = 0x6004000E;
inline constexpr std::int32_t Close = 0x6004000F;
inline constexpr std::int32_t Field = 0x60040010;
inline constexpr std::int32_t FieldCount = 0x60040011;
inline constexpr std::int32_t FieldName = 0x60040012;
inline constexpr std::int32_t Edit = 0x60040013;
inline constexpr std::int32_t AddNew = 0x60040014;
inline constexpr std::int32_t Update = 0x60040015;
inline constexpr std::int32_t CancelUpdate = 0x60040016;
inline constexpr std::int32_t Delete = 0x60040017;
// The default member, as DAO's recordsets have it: the field collection, or
// with an argument the field it names.
inline constexpr std::int32_t Fields = kValue;
}  // namespace Recordset
namespace Fields {
inline constexpr std::int32_t Item = kValue;
inline constexpr std::int32_t Count = 0x60060000;
}  // namespace Fields
namespace Field {
inline constexpr std::int32_t Value = kValue;
inline constexpr std::int32_t Name = 0x60070000;
inline constexpr std::int32_t Type = 0x60070001;
}  // namespace Field
namespace Database {
inline constexpr std::int32_t OpenRecordset = 0x60050000;
inline constexpr std::int32_t Execute = 0x60050001;
inline constexpr std::int32_t Close = 0x60050002;
}  // namespace Database
}  // namespace dispid

}  // namespace qor::typelib
