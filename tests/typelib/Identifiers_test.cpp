// The published identity: a host built against the library binds to these
// exact values, so every one is checked against the published table.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "typelib/Identifiers.h"
#include "typelib/ToolboxBitmaps.h"
#include "typelib/qorcom.h"

namespace qor::typelib {
namespace {

// Checks the library's identity tables against literal values kept here, so a changed identifier,
// name, member id or argument fails a test. The guid tests come first because the later ones
// compare guids through parse() and text(). The table-driven tests look a class up with
// classNamed() and compare its fields with a row, and they also count entries, so an addition
// without a row fails as well. The last two tests hold the C header and the toolbox pictures to
// the same tables. The tests only read the library's tables, so they can run in any order.
TEST(Guid, ParsesWithAndWithoutBracesAndPrintsTheRegistryForm) {
    const Guid g = Guid::parse("c6d33e67-a3f2-431f-9e52-6aea0a61a935");
    EXPECT_EQ(g.data1, 0xC6D33E67u);
    EXPECT_EQ(g.data2, 0xA3F2u);
    EXPECT_EQ(g.data3, 0x431Fu);
    // The last two groups fill data4 in the order they are written: 9E52 gives data4[0] = 0x9E,
    // and the end of 6AEA0A61A935 gives data4[7] = 0x35.
    EXPECT_EQ(g.data4[0], 0x9E);
    EXPECT_EQ(g.data4[7], 0x35);
    // Lower case without braces went in; braces and upper case come out. The next check makes sure
    // parse() takes that form back.
    EXPECT_EQ(g.text(), "{C6D33E67-A3F2-431F-9E52-6AEA0A61A935}");
    EXPECT_EQ(Guid::parse(g.text()), g);
}

TEST(Guid, RejectsMalformedText) {
    // One fault per text: nothing at all, no hyphens, an opening brace without its closing one, a
    // G where a hex digit belongs, and one digit too many.
    for (const char* bad : {"", "C6D33E67A3F2431F9E526AEA0A61A935", "{C6D33E67-A3F2-431F-9E52-6AEA0A61A935",
                            "C6D33E67-A3F2-431F-9E52-6AEA0A61A93G", "C6D33E67-A3F2-431F-9E52-6AEA0A61A9355"}) {
        EXPECT_THROW(Guid::parse(bad), std::invalid_argument) << bad;
    }
}

TEST(Identifiers, Library) {
    const LibraryInfo& lib = library();
    EXPECT_EQ(lib.name, "QORCommonFixtures");
    EXPECT_EQ(lib.helpString, "QORCommonFixtures");
    EXPECT_EQ(lib.libid.text(), "{C6D33E67-A3F2-431F-9E52-6AEA0A61A935}");
    EXPECT_EQ(lib.versionText(), "7.0");
    // 1033 is 0x409, and the registration tests expect the type library's path under a key named
    // 409 for the same reason.
    EXPECT_EQ(lib.lcid, 1033u);
    EXPECT_EQ(lib.fileVersion, "1.0.0.31");
    EXPECT_EQ(lib.fileVersionText, "1.00.0031");
}

struct ClassCase {
    const char* name;
    const char* clsid;
    const char* iid;
    // An empty string rather than a null pointer, because the test reads the first character to
    // decide whether events are expected.
    const char* eventIid;  // empty: no events
    ClassKind kind;
    // Zero here and in bitmap for the creatable class, which is not a control. main's value
    // differs from that of the other two controls by 0x400 alone, and main is also the one checked
    // below as invisible at run time.
    std::uint32_t miscStatus;
    std::uint32_t bitmap;
};

TEST(Identifiers, Classes) {
    const ClassCase cases[] = {
        {"QORDatabase", "{C8158FEB-C2DF-461A-8AFA-3BC9B4CCCF4F}", "{5289B5FE-5CF4-4EE8-9B66-5502D7F968BB}", "",
         ClassKind::Creatable, 0, 0},
        {"selector", "{33E1B666-798D-4084-BFDA-F3372CBC8734}", "{0AA8BC80-A270-495F-ACA7-6B6D46BAF6A7}",
         "{1B94C7F4-3FEA-4839-AF67-E71247ED5FB4}", ClassKind::Control, 0x20191, 30002},
        {"main", "{4403B1D5-2E69-4E8A-9002-DC1B2A30B472}", "{82A86A6C-ED1C-4239-9FB7-7B7BDB5C1859}",
         "{E0C17FB3-CFD0-41D4-93EC-1E2FFFD34E7A}", ClassKind::Control, 0x20591, 30001},
        {"clock", "{DB4C59F0-0B2F-4BD7-AD84-EF6A90FB26A2}", "{17B2CDE0-EE45-41D3-A8D8-F916D131F978}",
         "{14E8BA24-D6BE-4E87-BEEF-0986D42F60CE}", ClassKind::Control, 0x20191, 30000},
    };
    // Stops the test when the number of classes differs from the rows, so a class added to the
    // library needs a row here too.
    ASSERT_EQ(classes().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClassInfo& info = classNamed(c.name);
        EXPECT_EQ(info.clsid.text(), c.clsid);
        // Compares addresses, not contents: the lookup by clsid and the lookup by name must reach
        // the same object, so a lookup that returned a copy would fail.
        EXPECT_EQ(findClass(Guid::parse(c.clsid)), &info);
        EXPECT_EQ(info.dispatch.iid.text(), c.iid);
        // One underscore before the class name marks the interface a host calls and two mark its
        // events, so main has _main and __main.
        EXPECT_EQ(info.dispatch.name, std::string("_") + c.name);
        EXPECT_EQ(info.events.has_value(), *c.eventIid != '\0');
        if (info.events) {
            EXPECT_EQ(info.events->iid.text(), c.eventIid);
            EXPECT_EQ(info.events->name, std::string("__") + c.name);
        }
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.miscStatus, c.miscStatus);
        EXPECT_EQ(info.toolboxBitmap, c.bitmap);
        EXPECT_EQ(info.progId(), std::string("QORCommonFixtures.") + c.name);
    }
    EXPECT_TRUE(classNamed("main").invisibleAtRuntime);
    // The library's own identifier is a valid guid but no class's, so the lookup must answer null
    // instead of some default entry.
    EXPECT_EQ(findClass(library().libid), nullptr);
}

struct MemberCase {
    const char* cls;
    const char* member;
    // Signed, as in the library's tables; the largest id used here, 0x68030000, still fits in a
    // positive 32-bit value.
    std::int32_t id;
    MemberKind kind;
    std::vector<std::string> args;
};

TEST(Identifiers, MembersWithTheirIdsAndArgumentNames) {
    const MemberCase cases[] = {
        {"QORDatabase", "closeRSnoErr", 0x60030000, MemberKind::Method, {"pRs"}},
        {"QORDatabase", "closeDB", 0x60030001, MemberKind::Method, {}},
        {"QORDatabase", "getDB", 0x60030002, MemberKind::Method, {}},
        {"QORDatabase", "OpenRsFullUpdate", 0x60030003, MemberKind::Method, {"sql"}},
        {"QORDatabase", "getAllIDs", 0x60030004, MemberKind::Method, {"rs", "sFieldName"}},
        {"QORDatabase", "start", 0x60030005, MemberKind::Method, {"appPath", "pFileName"}},
        {"selector", "start", 0x60030002, MemberKind::Method, {"pApppath"}},
        {"main", "showDirections", 0x60030001, MemberKind::Method, {}},
        {"main", "updateWWW", 0x60030002, MemberKind::Method, {}},
        {"main", "start", 0x60030003, MemberKind::Method, {"pApppath"}},
        {"main", "moveNextPage", 0x60030005, MemberKind::Method, {}},
        {"main", "movePrevPage", 0x60030006, MemberKind::Method, {}},
        {"main", "moveNextLine", 0x60030007, MemberKind::Method, {}},
        {"main", "movePrevLine", 0x60030008, MemberKind::Method, {}},
        {"main", "selectFixtureMode", 0x6003000A, MemberKind::Method, {"pKey", "pStartdate", "pEnddate"}},
        {"main", "iFixtureRows", 0x68030000, MemberKind::Property, {}},
        {"main", "refreshDisplay", 0x6003000D, MemberKind::Method, {}},
        {"clock", "getDate", 0x60030000, MemberKind::Method, {}},
        {"clock", "start", 0x60030004, MemberKind::Method, {"pApppath"}},
    };
    // Counts the rows of each class for the check after the loop. main has ten, so an eleventh
    // member, published for instance at the skipped id 0x60030004, would fail there.
    std::map<std::string, std::size_t> perClass;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.member);
        ++perClass[c.cls];
        const Interface& iface = classNamed(c.cls).dispatch;
        const Member* byId = iface.find(c.id);
        ASSERT_NE(byId, nullptr);
        EXPECT_EQ(byId->name, c.member);
        // The overload by name must return the very member found by id, which also fails when two
        // members of one interface share a name and the other one is found first.
        EXPECT_EQ(iface.find(std::string_view(c.member)), byId);
        EXPECT_EQ(byId->kind, c.kind);
        // An assertion rather than an expectation, because the loop below indexes both lists by
        // the same counter.
        ASSERT_EQ(byId->arguments.size(), c.args.size());
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            EXPECT_EQ(byId->arguments[i].name, c.args[i]);
            EXPECT_TRUE(byId->arguments[i].byRef);
        }
    }
    // Nothing published beyond the table: the gaps in the ids stay private.
    for (const auto& [cls, count] : perClass) EXPECT_EQ(classNamed(cls).dispatch.members.size(), count) << cls;
}

TEST(Identifiers, OnlyTheFileNameOfQORDatabaseStartIsOptional) {
    for (const ClassInfo& c : classes()) {
        for (const Member& m : c.dispatch.members) {
            for (const Argument& a : m.arguments) {
                // True for a single argument in the whole library. For the others the check
                // demands that optional is false, so a second optional argument anywhere is
                // caught.
                const bool expected = c.name == "QORDatabase" && m.name == "start" && a.name == "pFileName";
                EXPECT_EQ(a.optional, expected) << c.name << "." << m.name << "(" << a.name << ")";
                if (expected) {
                    EXPECT_EQ(a.defaultValue, "data.qor");
                }
            }
        }
    }
    // start takes appPath and pFileName; with the second one optional, one required argument
    // remains.
    EXPECT_EQ(classNamed("QORDatabase").dispatch.find(dispid::QORDatabase::start)->requiredCount(), 1u);
}

TEST(Identifiers, EventsAreMemberOneWithTheirArguments) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"selector",
         {"pID", "pDescription1", "pDescription2", "pOption1", "pOption2", "pStartdate", "pEnddate", "pOrderid"}},
        {"main", {"pRow", "pInfo1l", "pInfo1r", "pInfo2a", "pInfo2b", "pInfo3a", "pInfo3b", "pImageName"}},
        {"clock", {"sDescription1", "sDescription2"}},
    };
    for (const auto& [cls, args] : cases) {
        SCOPED_TRACE(cls);
        const Interface& events = *classNamed(cls).events;
        // Has to hold before members[0] is read.
        ASSERT_EQ(events.members.size(), 1u);
        const Member& e = events.members[0];
        EXPECT_EQ(e.id, 1);
        EXPECT_EQ(e.kind, MemberKind::Event);
        // main and clock use the same event name although their arguments differ; the selector has
        // a name of its own.
        EXPECT_EQ(e.name, std::string(cls) == "selector" ? "evSelectFixtures" : "fixtureInfo");
        ASSERT_EQ(e.arguments.size(), args.size());
        for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(e.arguments[i].name, args[i]);
    }
}

// The C header repeats the identifiers for hosts in C; both must agree.
TEST(Identifiers, CHeaderAgrees) {
    // The C struct and the C++ class are different types, so they are compared field by field,
    // with the eight trailing bytes taken in order.
    auto same = [](const QORGUID& c, const Guid& g) {
        return c.Data1 == g.data1 && c.Data2 == g.data2 && c.Data3 == g.data3 &&
               std::equal(std::begin(c.Data4), std::end(c.Data4), g.data4.begin());
    };
    // The macros serve as initialisers, so each gets a variable that can be passed to same(). The
    // underscores follow the interface names: QOR_IID__main is the interface _main and
    // QOR_IID___main the event interface __main.
    const QORGUID libid = QOR_LIBID_QORCommonFixtures, dbClsid = QOR_CLSID_QORDatabase, dbIid = QOR_IID__QORDatabase,
                  selClsid = QOR_CLSID_selector, selIid = QOR_IID__selector, selEv = QOR_IID___selector,
                  mainClsid = QOR_CLSID_main, mainIid = QOR_IID__main, mainEv = QOR_IID___main,
                  clockClsid = QOR_CLSID_clock, clockIid = QOR_IID__clock, clockEv = QOR_IID___clock;
    EXPECT_TRUE(same(libid, library().libid));
    EXPECT_TRUE(same(dbClsid, classNamed("QORDatabase").clsid));
    EXPECT_TRUE(same(dbIid, classNamed("QORDatabase").dispatch.iid));
    EXPECT_TRUE(same(selClsid, classNamed("selector").clsid));
    EXPECT_TRUE(same(selIid, classNamed("selector").dispatch.iid));
    EXPECT_TRUE(same(selEv, classNamed("selector").events->iid));
    EXPECT_TRUE(same(mainClsid, classNamed("main").clsid));
    EXPECT_TRUE(same(mainIid, classNamed("main").dispatch.iid));
    EXPECT_TRUE(same(mainEv, classNamed("main").events->iid));
    EXPECT_TRUE(same(clockClsid, classNamed("clock").clsid));
    EXPECT_TRUE(same(clockIid, classNamed("clock").dispatch.iid));
    EXPECT_TRUE(same(clockEv, classNamed("clock").events->iid));
    // Member ids are spot checks: one method, the one property, and start for three classes, whose
    // id differs from class to class.
    EXPECT_EQ(QOR_DISPID_main_selectFixtureMode, dispid::main::selectFixtureMode);
    EXPECT_EQ(QOR_DISPID_main_iFixtureRows, dispid::main::iFixtureRows);
    EXPECT_EQ(QOR_DISPID_QORDatabase_start, dispid::QORDatabase::start);
    EXPECT_EQ(QOR_DISPID_clock_start, dispid::clock::start);
    EXPECT_EQ(QOR_DISPID_selector_start, dispid::selector::start);
}

// Follows the bitmap number in each control's class entry to the stored bytes and decodes them
// with Qt, so both a wrong number and damaged picture data fail. Classes that are not controls are
// skipped, since their bitmap number is 0.
TEST(ToolboxBitmaps, EachControlHasASixteenByFifteenPicture) {
    for (const ClassInfo& c : classes()) {
        if (c.kind != ClassKind::Control) continue;
        SCOPED_TRACE(c.name);
        const auto* bmp = toolboxBitmap(c.toolboxBitmap);
        ASSERT_NE(bmp, nullptr);
        QImage image;
        // The format is named, so the bytes have to decode as a BMP.
        ASSERT_TRUE(image.loadFromData(bmp->data(), static_cast<int>(bmp->size()), "BMP"));
        EXPECT_EQ(image.width(), 16);
        EXPECT_EQ(image.height(), 15);
        // Drawn, not blank: more than the background colour, which the bottom-left pixel shows.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
        // Three colours mean the background and at least two more.
        EXPECT_GE(colours.size(), 3u);
        // Rows count from the top in QImage, so in a picture 15 high the bottom-left pixel is (0,
        // 14).
        EXPECT_EQ(image.pixel(0, 14), qRgb(192, 192, 192));
    }
    // One below the lowest number in use, 30000: an unknown number gives null.
    EXPECT_EQ(toolboxBitmap(29999), nullptr);
}

}  // namespace
}  // namespace qor::typelib
