/*
 * Holds the fixed description of the library and its classes, and the lookups that read it. The
 * tables are built on the first call of library() or classes() and kept until the program ends, so
 * the pointers and references handed out stay good and may be compared or stored. Identifiers are
 * written as text and go through Guid::parse, so a mistyped one throws at first use, not at
 * compile time. A caller usually goes from a class identifier or name to a ClassInfo, then through
 * its dispatch interface to a Member by id or name.
 */
#include "typelib/Identifiers.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "automation/Ascii.h"

namespace qor::typelib {
namespace {

using automation::ascii::equalsNoCase;
using automation::ascii::hexValue;

// Initialises by position: by reference and required, with no default. An optional argument has to
// be spelled out as a full Argument instead.
Argument arg(std::string name) { return Argument{std::move(name), true, false, {}}; }

Member method(std::string name, std::int32_t id, std::vector<Argument> args = {}) {
    return Member{std::move(name), id, MemberKind::Method, std::move(args)};
}

// Every event gets the same id, dispid::kEvent. That works because each event interface below has
// a single event; with a second one, Interface::find by id would return only the first.
Member event(std::vector<Argument> args, std::string name) {
    return Member{std::move(name), dispid::kEvent, MemberKind::Event, std::move(args)};
}

// Shared by the three controls: 0x20191 is recompose on resize, cannot link
// inside, inside-out, activate when visible and set client site first.
constexpr std::uint32_t kControlStatus = 0x20191;
// Combined with the shared flags this gives 0x20591, which registration writes in decimal as
// 132497.
constexpr std::uint32_t kInvisibleAtRuntime = 0x400;

// The entries are filled by position, so the order of the fields in ClassInfo matters. The last
// two are both 32-bit numbers, flags and then the bitmap's resource id, and swapping them would
// still compile.
std::vector<ClassInfo> makeClasses() {
    namespace d = dispid;
    std::vector<ClassInfo> out;

    // No event interface, and not a control, so registration writes no Control, MiscStatus or
    // ToolboxBitmap32 keys for it and the two zeros go unused there. Its start takes two arguments
    // but requires one: pFileName falls back to "data.qor".
    out.push_back(ClassInfo{
        "QORDatabase",
        Guid::parse("C8158FEB-C2DF-461A-8AFA-3BC9B4CCCF4F"),
        {"_QORDatabase",
         Guid::parse("5289B5FE-5CF4-4EE8-9B66-5502D7F968BB"),
         {method("closeRSnoErr", d::QORDatabase::closeRSnoErr, {arg("pRs")}),
          method("closeDB", d::QORDatabase::closeDB), method("getDB", d::QORDatabase::getDB),
          method("OpenRsFullUpdate", d::QORDatabase::OpenRsFullUpdate, {arg("sql")}),
          method("getAllIDs", d::QORDatabase::getAllIDs, {arg("rs"), arg("sFieldName")}),
          method("start", d::QORDatabase::start, {arg("appPath"), Argument{"pFileName", true, true, "data.qor"}})}},
        std::nullopt,
        ClassKind::Creatable,
        false,
        0,
        0});

    // The event's eight arguments stand in the order in which SelectorObject raises them, so a
    // change here needs the same change there.
    out.push_back(ClassInfo{"selector",
                            Guid::parse("33E1B666-798D-4084-BFDA-F3372CBC8734"),
                            {"_selector",
                             Guid::parse("0AA8BC80-A270-495F-ACA7-6B6D46BAF6A7"),
                             {method("start", d::selector::start, {arg("pApppath")})}},
                            Interface{"__selector",
                                      Guid::parse("1B94C7F4-3FEA-4839-AF67-E71247ED5FB4"),
                                      {event({arg("pID"), arg("pDescription1"), arg("pDescription2"), arg("pOption1"),
                                              arg("pOption2"), arg("pStartdate"), arg("pEnddate"), arg("pOrderid")},
                                             "evSelectFixtures")}},
                            ClassKind::Control,
                            false,
                            kControlStatus,
                            30002});

    // iFixtureRows lists no arguments even though it can be set: the new value arrives as the
    // first argument of a property put. Being invisible at run time is stated twice, by the bool
    // and by the status flag, and the two must agree.
    out.push_back(ClassInfo{
        "main",
        Guid::parse("4403B1D5-2E69-4E8A-9002-DC1B2A30B472"),
        {"_main",
         Guid::parse("82A86A6C-ED1C-4239-9FB7-7B7BDB5C1859"),
         {method("showDirections", d::main::showDirections), method("updateWWW", d::main::updateWWW),
          method("start", d::main::start, {arg("pApppath")}), method("moveNextPage", d::main::moveNextPage),
          method("movePrevPage", d::main::movePrevPage), method("moveNextLine", d::main::moveNextLine),
          method("movePrevLine", d::main::movePrevLine),
          method("selectFixtureMode", d::main::selectFixtureMode, {arg("pKey"), arg("pStartdate"), arg("pEnddate")}),
          Member{"iFixtureRows", d::main::iFixtureRows, MemberKind::Property, {}},
          method("refreshDisplay", d::main::refreshDisplay)}},
        Interface{"__main",
                  Guid::parse("E0C17FB3-CFD0-41D4-93EC-1E2FFFD34E7A"),
                  {event({arg("pRow"), arg("pInfo1l"), arg("pInfo1r"), arg("pInfo2a"), arg("pInfo2b"), arg("pInfo3a"),
                          arg("pInfo3b"), arg("pImageName")},
                         "fixtureInfo")}},
        ClassKind::Control,
        true,
        kControlStatus | kInvisibleAtRuntime,
        30001});

    // Its event shares the name fixtureInfo with the one of "main" but belongs to another
    // interface and carries two arguments, not eight.
    out.push_back(ClassInfo{"clock",
                            Guid::parse("DB4C59F0-0B2F-4BD7-AD84-EF6A90FB26A2"),
                            {"_clock",
                             Guid::parse("17B2CDE0-EE45-41D3-A8D8-F916D131F978"),
                             {method("getDate", d::clock::getDate), method("start", d::clock::start, {arg("pApppath")})}},
                            Interface{"__clock",
                                      Guid::parse("14E8BA24-D6BE-4E87-BEEF-0986D42F60CE"),
                                      {event({arg("sDescription1"), arg("sDescription2")}, "fixtureInfo")}},
                            ClassKind::Control,
                            false,
                            kControlStatus,
                            30000});
    return out;
}

}  // namespace

Guid Guid::parse(std::string_view text) {
    // 38 characters are the 36 of the bare form plus two braces. A single brace is not stripped
    // and fails the length check that follows.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        throw std::invalid_argument("not a class identifier: " + std::string(text));
    }
    std::array<std::uint8_t, 16> bytes{};
    std::size_t b = 0;
    // Reads two hex digits per round. The four dashes are already known to be in place, leaving 32
    // characters for 16 bytes. A stray dash in the middle of a pair fails as a low digit.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '-') continue;
        const int hi = hexValue(text[i]);
        const int lo = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        if (hi < 0 || lo < 0 || b >= bytes.size()) throw std::invalid_argument("not a class identifier: " + std::string(text));
        bytes[b++] = static_cast<std::uint8_t>(hi * 16 + lo);
        // Steps over the low digit; the loop's own increment then moves to the next pair.
        ++i;
    }
    // Catches stray dashes that took the place of a whole pair: both are skipped, and only 15
    // bytes have been read.
    if (b != bytes.size()) throw std::invalid_argument("not a class identifier: " + std::string(text));
    Guid g;
    // The text has the highest byte first, so C6 D3 3E 67 becomes 0xC6D33E67 on any machine. The
    // last eight bytes are copied in text order, without combining them.
    g.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    std::copy(bytes.begin() + 8, bytes.end(), g.data4.begin());
    return g;
}

std::string Guid::text() const {
    // The text is 38 characters and a terminating zero, 39 bytes in all. Digits come out in upper
    // case, and parse accepts the result again.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(data1),
                  static_cast<unsigned>(data2), static_cast<unsigned>(data3), data4[0], data4[1], data4[2], data4[3],
                  data4[4], data4[5], data4[6], data4[7]);
    return buf;
}

// Counts whatever is not optional, wherever it stands: 1 for the database's start, 8 for the event
// of "selector".
std::size_t Member::requiredCount() const {
    return static_cast<std::size_t>(
        std::count_if(arguments.begin(), arguments.end(), [](const Argument& a) { return !a.optional; }));
}

// The pointer leads into members, so it lasts only as long as this Interface and its vector stay
// unchanged.
const Member* Interface::find(std::int32_t id) const {
    for (const auto& m : members)
        if (m.id == id) return &m;
    return nullptr;
}

// The first match wins, so two members of an interface must not differ in letter case alone.
const Member* Interface::find(std::string_view name) const {
    for (const auto& m : members)
        if (equalsNoCase(m.name, name)) return &m;
    return nullptr;
}

std::string ClassInfo::progId() const { return library().name + "." + name; }

// Also names the version key under the type library's registry key, so a new version number moves
// the registration to another key.
std::string LibraryInfo::versionText() const {
    return std::to_string(majorVersion) + "." + std::to_string(minorVersion);
}

// Filled by position. Should parse throw, the static counts as not yet initialised and the next
// call tries again.
const LibraryInfo& library() {
    static const LibraryInfo info{"QORCommonFixtures",
                                  "QORCommonFixtures",
                                  Guid::parse("C6D33E67-A3F2-431F-9E52-6AEA0A61A935"),
                                  7,
                                  0,
                                  1033,
                                  "1.0.0.31",
                                  "1.00.0031"};
    return info;
}

// The order of this list is also the order in which registration writes and removes the classes.
const std::vector<ClassInfo>& classes() {
    static const std::vector<ClassInfo> all = makeClasses();
    return all;
}

const ClassInfo* findClass(const Guid& clsid) {
    for (const auto& c : classes())
        if (c.clsid == clsid) return &c;
    return nullptr;
}

// Compares letter case exactly, unlike Interface::find: "Main" throws where "main" is found.
const ClassInfo& classNamed(std::string_view name) {
    for (const auto& c : classes())
        if (c.name == name) return c;
    throw std::out_of_range("no published class " + std::string(name));
}

}  // namespace qor::typelib
