// The objects as a host drives them by member id, in process: arguments by
// reference, optional arguments, property access, event sinks, the errors a
// host sees and the owning thread.
#include <gtest/gtest.h>

#include <thread>

#include "Faults.h"
#include "automation/Error.h"
#include "controls/clock/CountdownFixture.h"
#include "controls/fixturelist/FixtureListHarness.h"
#include "controls/selector/SelectorFiles.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"
#include "support/World.h"
#include "typelib/Objects.h"
#include "typelib/qorcom.h"

namespace qor::typelib {
namespace {

using automation::Date;
using automation::Variant;
namespace d = dispid;

// One event as a sink received it, kept for checking after the call that raised it has returned.
struct Recorded {
    std::int32_t memberId;
    std::vector<Value> args;
};

class RecordingSink : public EventSink {
public:
    // The argument list is only lent for the duration of the event, so it is copied.
    void onEvent(std::int32_t memberId, std::vector<Value>& args) override { calls.push_back({memberId, args}); }
    std::vector<Recorded> calls;
};

// Makes an object from the name of its class by way of the class identifier. An unknown object
// ends the test with an exception, so callers never go on with a null pointer.
ObjectPtr create(const char* name) {
    ObjectPtr o = createObject(classNamed(name).clsid);
    if (!o) throw std::runtime_error(std::string("no object for ") + name);
    return o;
}

// Stands in for a host's call by member id. The arguments are taken by value, so the list a test
// passes in can be used again unchanged; property access needs its own flag.
Value call(const ObjectPtr& o, std::int32_t id, std::vector<Value> args = {}, unsigned flags = invoke::kMethod) {
    return o->invoke(id, flags, args);
}

using test::faultOf;

class DispatchTest : public ::testing::Test {
protected:
    // The trap is not what these tests are about.
    test::World world_{{.trap = test::Trap::Off}};
    test::TempDir dir;
};

TEST_F(DispatchTest, QORDatabaseOpensAFileAndHandsOutRecordsetsThatComeBack) {
    test::writeDatabase(dir.file("ids.qor"), {"CREATE TABLE t (id LONG, name TEXT)", "INSERT INTO t VALUES (8, 'c')",
                                              "INSERT INTO t VALUES (3, 'a')", "INSERT INTO t VALUES (5, 'b')"});
    ObjectPtr db = create("QORDatabase");
    // An empty text is the sign of success here; a failed open is described in the same return
    // value.
    EXPECT_EQ(call(db, d::QORDatabase::start, {Variant(dir.path()), Variant("ids.qor")}), Value(Variant("")));
    EXPECT_TRUE(call(db, d::QORDatabase::getDB).object());

    Value rs = call(db, d::QORDatabase::OpenRsFullUpdate, {Variant("SELECT id FROM t ORDER BY id")});
    ASSERT_TRUE(rs.isObject() && rs.object());
    EXPECT_EQ(rs.object()->classInfo(), nullptr);  // an engine object, not a published class
    // The rows were inserted as 8, 3, 5; the ids come back as 3, 5, 8 in the order of the query.
    EXPECT_EQ(call(db, d::QORDatabase::getAllIDs, {rs, Variant("id")}), Value(LongArray{1, {3, 5, 8}}));

    call(db, d::QORDatabase::closeRSnoErr, {rs});
    // Looks at the recordset behind the value: the host still holds the object after closing, only
    // its state has changed.
    EXPECT_FALSE(recordsetIn(rs)->isOpen());
    call(db, d::QORDatabase::closeRSnoErr, {rs});  // closing twice stays silent
    call(db, d::QORDatabase::closeRSnoErr, {Value::nothing()});
    EXPECT_EQ(call(db, d::QORDatabase::closeDB), Value());
}

TEST_F(DispatchTest, QORDatabaseStartOpensDataQorWhenNoFileIsNamed) {
    test::writeDatabase(dir.file("data.qor"), {"CREATE TABLE data (id TEXT, field TEXT)"});
    ObjectPtr db = create("QORDatabase");
    EXPECT_EQ(call(db, d::QORDatabase::start, {Variant(dir.path())}), Value(Variant("")));
    // A file that is not there comes back as the description, not as an error.
    ObjectPtr other = create("QORDatabase");
    const Value missing = call(other, d::QORDatabase::start, {Variant(dir.path()), Variant("none.qor")});
    EXPECT_NE(missing.variant().toText(), "");
    // After a failed start no database is handed out, so a host can test for Nothing.
    EXPECT_EQ(call(other, d::QORDatabase::getDB), Value::nothing());
}

TEST_F(DispatchTest, QORDatabaseRefusesWhatIsNotARecordset) {
    ObjectPtr db = create("QORDatabase");
    // faultOf writes the position of the offending argument here; -1 is a value no argument has.
    int arg = -1;
    EXPECT_EQ(faultOf([&] { call(db, d::QORDatabase::getAllIDs, {Variant("rs"), Variant("id")}); }, &arg),
              QOR_DISP_E_TYPEMISMATCH);
    EXPECT_EQ(arg, 0);
    // An object of the wrong class is refused in the same way as a text, before the operation
    // starts.
    EXPECT_EQ(faultOf([&] { call(db, d::QORDatabase::getAllIDs, {Value(create("clock")), Variant("id")}); }),
              QOR_DISP_E_TYPEMISMATCH);
    // Nothing is no misfit of the call: the operation itself fails, with error 91.
    const auto e = test::errorOf([&] { call(db, d::QORDatabase::getAllIDs, {Value::nothing(), Variant("id")}); });
    ASSERT_TRUE(e) << "expected an error";
    EXPECT_EQ(e->number(), automation::errc::ObjectNotSet);
}

TEST_F(DispatchTest, CallsThatDoNotFitTheMemberAreRefused) {
    ObjectPtr m = create("main");
    int arg = -1;
    // The position counts from 0 and stays -1 where the fault concerns the call as a whole. With
    // too few arguments it names the first one missing: one is given, so it is 1. The key is a
    // 16-bit number, so 100000 overflows at position 0.
    const struct {
        const char* what;
        std::int32_t id;
        std::vector<Value> args;
        unsigned flags;
        std::int32_t fault;
        int argIndex;
    } cases[] = {
        {"unknown id", 0x60030004, {}, invoke::kMethod, QOR_DISP_E_MEMBERNOTFOUND, -1},
        {"event id on the dispatch interface", 1, {}, invoke::kMethod, QOR_DISP_E_MEMBERNOTFOUND, -1},
        {"too many arguments", d::main::moveNextPage, {Variant(1)}, invoke::kMethod, QOR_DISP_E_BADPARAMCOUNT, -1},
        {"too few arguments", d::main::selectFixtureMode, {Variant(std::int16_t{1})}, invoke::kMethod,
         QOR_DISP_E_PARAMNOTOPTIONAL, 1},
        {"text for a date", d::main::selectFixtureMode,
         {Variant(std::int16_t{1}), Variant("not a date"), Variant(Date(1.0))}, invoke::kMethod,
         QOR_DISP_E_TYPEMISMATCH, 1},
        {"key out of range", d::main::selectFixtureMode, {Variant(100000), Variant(Date(1.0)), Variant(Date(2.0))},
         invoke::kMethod, QOR_DISP_E_OVERFLOW, 0},
        {"object for a text", d::main::start, {Value::nothing()}, invoke::kMethod, QOR_DISP_E_TYPEMISMATCH, 0},
        {"property called as a method", d::main::iFixtureRows, {}, invoke::kMethod, QOR_DISP_E_MEMBERNOTFOUND, -1},
        {"property read with an argument", d::main::iFixtureRows, {Variant(1)}, invoke::kPropertyGet,
         QOR_DISP_E_BADPARAMCOUNT, -1},
        {"method written as a property", d::main::moveNextPage, {Variant(1)}, invoke::kPropertyPut,
         QOR_DISP_E_MEMBERNOTFOUND, -1},
    };
    for (const auto& c : cases) {
        // Reset for each case, so that the position left by the one before cannot pass for this
        // one's.
        arg = -1;
        EXPECT_EQ(faultOf([&] { call(m, c.id, c.args, c.flags); }, &arg), c.fault) << c.what;
        EXPECT_EQ(arg, c.argIndex) << c.what;
    }
}

TEST_F(DispatchTest, OperationErrorsReachTheHostWithNumberSourceAndDescription) {
    ObjectPtr m = create("main");
    const auto e = test::errorOf([&] { call(m, d::main::moveNextLine); });  // no selection yet
    ASSERT_TRUE(e) << "expected an error";
    EXPECT_EQ(e->number(), automation::errc::ObjectNotSet);
    // The wording is left open; what matters is that neither text is lost on the way to the host.
    EXPECT_FALSE(e->source().empty());
    EXPECT_FALSE(e->description().empty());
}

// A main object already started on a folder with three daily fixtures, with a recording sink
// attached to it.
class MainDispatchTest : public DispatchTest {
protected:
    void SetUp() override {
        using namespace test::fixturelist;
        writeData(dir.file("data.qor"), {{"registrypath", "Software\\Test Club"}, {"teamid", "7"}}, {});
        writeFixtures(dir.file("fixtures.qor"), daily(3, utc(2027, 1, 1)));
        m = create("main");
        // The sink is connected before start and the cookie kept, since it is the only means of
        // disconnecting this sink again.
        ASSERT_NO_THROW(cookie = m->advise(classNamed("main").events->iid, sink));
        call(m, d::main::start, {Variant(dir.path())});
    }
    ObjectPtr m;
    // Shared, because the object keeps the sink as well while the test reads what it recorded.
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::uint32_t cookie = 0;
};

TEST_F(MainDispatchTest, SelectFixtureModeByIdReportsThePageToTheSink) {
    // Four rows for three fixtures: the page must have one blank row at its end.
    call(m, d::main::iFixtureRows, {Variant(std::int16_t{4})}, invoke::kPropertyPut);
    // Long and Double arguments convert as a host's would.
    call(m, d::main::selectFixtureMode, {Variant(3), Variant(Date(1.0)), Variant(73051.0)});
    // One event is raised for each row of the page, blank ones included: four rows, four events.
    ASSERT_EQ(sink->calls.size(), 4u);
    for (std::size_t i = 0; i < sink->calls.size(); ++i) {
        const Recorded& r = sink->calls[i];
        EXPECT_EQ(r.memberId, 1);
        ASSERT_EQ(r.args.size(), 8u);
        // The first argument is the row number, counted from 1 and sent as a 16-bit integer; the
        // other seven are texts.
        EXPECT_EQ(r.args[0], Value(Variant(static_cast<std::int16_t>(i + 1))));
        for (std::size_t a = 1; a < 8; ++a) EXPECT_EQ(r.args[a].variant().type(), automation::VarType::String);
    }
    EXPECT_EQ(sink->calls[0].args[3], Value(Variant("F0")));
    EXPECT_EQ(sink->calls[2].args[3], Value(Variant("F2")));
    EXPECT_EQ(sink->calls[3].args[3], Value(Variant("")));  // blank row after the end of the list

    // The three fixtures fit on a page of four rows, so there is no further page to move to.
    EXPECT_EQ(call(m, d::main::moveNextPage), Value(Variant(false)));
    // Emptied first, so that an event recorded by refreshDisplay after the disconnection could not
    // be missed among the old ones.
    sink->calls.clear();
    m->unadvise(cookie);
    call(m, d::main::refreshDisplay);
    EXPECT_TRUE(sink->calls.empty());
    // A cookie is good for one disconnection; using it again is an error and not a silent success.
    EXPECT_EQ(faultOf([&] { m->unadvise(cookie); }), QOR_CONNECT_E_NOCONNECTION);
}

TEST_F(MainDispatchTest, IFixtureRowsReadsAndWrites) {
    // The page has eight rows until a host sets another number.
    EXPECT_EQ(call(m, d::main::iFixtureRows, {}, invoke::kPropertyGet), Value(Variant(std::int16_t{8})));
    // Hosts that cannot tell a property from a method ask for both.
    call(m, d::main::iFixtureRows, {Variant("2")}, invoke::kPropertyPut);
    EXPECT_EQ(call(m, d::main::iFixtureRows, {}, invoke::kMethod | invoke::kPropertyGet),
              Value(Variant(std::int16_t{2})));
    // Asks the list itself, past the dispatch layer, to show that the written 2 arrived there and
    // was not merely echoed.
    EXPECT_EQ(fixtureListOf(*m)->iFixtureRows(), 2);
}

TEST_F(MainDispatchTest, SinksConnectOnlyToTheObjectsOwnEventInterface) {
    // The second and third identifiers are interfaces a host may well know, but neither is the one
    // through which this object sends its events.
    const std::pair<const char*, Guid> wrong[] = {{"another control's", classNamed("clock").events->iid},
                                                  {"the dispatch interface", classNamed("main").dispatch.iid},
                                                  {"IDispatch", kIID_IDispatch}};
    for (const auto& [what, iid] : wrong) {
        EXPECT_EQ(faultOf([&] { m->advise(iid, std::make_shared<RecordingSink>()); }), QOR_CONNECT_E_NOCONNECTION)
            << what;
    }
    // An interface that main accepts is refused by an object that does not send those events.
    EXPECT_EQ(faultOf([&] { create("QORDatabase")->advise(classNamed("main").events->iid, sink); }),
              QOR_CONNECT_E_NOCONNECTION);
}

TEST_F(MainDispatchTest, ASinkMayDisconnectItselfWhileBeingCalled) {
    // Disconnects itself from inside the event, which changes the list of sinks while the object
    // is still working through it.
    class Once : public EventSink {
    public:
        Once(Dispatch& o) : object(o) {}
        void onEvent(std::int32_t, std::vector<Value>&) override {
            ++calls;
            object.unadvise(cookie);
        }
        // The cookie is known only after advise returns, so the test fills it in afterwards,
        // before the first event can arrive.
        Dispatch& object;
        std::uint32_t cookie = 0;
        int calls = 0;
    };
    auto once = std::make_shared<Once>(*m);
    once->cookie = m->advise(classNamed("main").events->iid, once);
    call(m, d::main::selectFixtureMode, {Variant(std::int16_t{3}), Variant(Date(1.0)), Variant(Date(2.0))});
    // Eight rows are reported, but this sink is gone after the first. Skipping or repeating the
    // other sink when the list changes would alter its count of eight.
    EXPECT_EQ(once->calls, 1);
    EXPECT_EQ(sink->calls.size(), 8u);  // the other sink saw the whole page
}

TEST_F(MainDispatchTest, CallsFromAnotherThreadAreRefused) {
    std::int32_t invokeFault = 0, adviseFault = 0;
    std::thread other([&] {
        // The faults are stored and checked only after join, when the other thread has finished
        // writing them. faultOf also keeps the errors inside that thread; one that escaped would
        // end the whole process.
        invokeFault = faultOf([&] { call(m, d::main::moveNextPage); });
        adviseFault = faultOf([&] { m->advise(classNamed("main").events->iid, sink); });
    });
    other.join();
    EXPECT_EQ(invokeFault, QOR_RPC_E_WRONG_THREAD);
    EXPECT_EQ(adviseFault, QOR_RPC_E_WRONG_THREAD);
    // Still just the sink from SetUp: the refused advise left nothing behind.
    EXPECT_EQ(m->sinkCount(), 1u);
    // Still usable from its own thread.
    EXPECT_EQ(call(m, d::main::moveNextPage), Value(Variant(false)));
}

TEST_F(DispatchTest, SelectorReportsTheDefaultSelectionWithItsEightArguments) {
    controls::test::SelectorFiles files;
    const Date start = Date::fromParts(2026, 8, 1), end = Date::fromParts(2027, 5, 31);
    // Fields not named here keep the defaults of Row. The texts are again pieces of SQL, with
    // their own quotes.
    controls::test::Row row{.orderid = "4", .description1 = "'League'", .selected = "-1",
                            .startdate = controls::test::serial(start), .enddate = controls::test::serial(end),
                            .passid = "2", .option1 = "-1"};
    files.writeFixtures({row});
    ObjectPtr s = create("selector");
    auto events = std::make_shared<RecordingSink>();
    // Connected before start, because start itself reports the default selection and a later sink
    // would miss it.
    s->advise(classNamed("selector").events->iid, events);
    EXPECT_EQ(call(s, d::selector::start, {Variant(files.appPath())}), Value());
    ASSERT_EQ(events->calls.size(), 1u);
    const auto& a = events->calls[0].args;
    ASSERT_EQ(a.size(), 8u);
    // The order of the event differs from that of the table: passid 2 comes first as a 16-bit
    // number, then the descriptions, the two options, the dates, and orderid 4 last as a 32-bit
    // number. The stored -1 arrives as True.
    EXPECT_EQ(a[0], Value(Variant(std::int16_t{2})));
    EXPECT_EQ(a[1].variant().toText(), "League");
    EXPECT_EQ(a[3], Value(Variant(true)));
    EXPECT_EQ(a[4], Value(Variant(false)));
    EXPECT_EQ(a[5], Value(Variant(start)));
    EXPECT_EQ(a[6], Value(Variant(end)));
    EXPECT_EQ(a[7], Value(Variant(std::int32_t{4})));
    EXPECT_NE(selectorListOf(*s), nullptr);
}

TEST_F(DispatchTest, ClockRunsHeadlessOnItsOwnTimer) {
    ObjectPtr c = create("clock");
    controls::Countdown* logic = countdownOf(*c);
    ASSERT_NE(logic, nullptr);
    // Creating the clock does not start its timer.
    EXPECT_FALSE(logic->timerEnabled());
    // Without its files the clock reports its own error to the host.
    const auto e = test::errorOf([&] { call(c, d::clock::start, {Variant(dir.path())}); });
    ASSERT_TRUE(e) << "expected an error";
    EXPECT_EQ(e->number(), automation::errc::DatabaseNotOpened);
    EXPECT_EQ(e->source(), controls::Countdown::kSourceStart);
    // Asking a clock for its fixture list gives null, so the accessors can be used to tell the
    // kinds of object apart.
    EXPECT_EQ(fixtureListOf(*c), nullptr);
    // The library's identifier is well formed but names no class, and an unknown class gives null
    // rather than an error.
    EXPECT_EQ(createObject(library().libid), nullptr);
}

}  // namespace
}  // namespace qor::typelib

namespace qor::typelib {
namespace {

// The clock's event through its event interface: member 1 with the two texts,
// once for start's first choice and once for each getDate after it.
class ClockDispatchTest : public test::CountdownFixture {};

TEST_F(ClockDispatchTest, FixtureInfoReachesTheSinkWithItsTwoTexts) {
    ObjectPtr c = create("clock");
    auto events = std::make_shared<RecordingSink>();
    // Has to come before start, which raises the first of the two events expected below.
    c->advise(classNamed("clock").events->iid, events);
    EXPECT_EQ(call(c, d::clock::start, {Variant(appPath())}), Value());
    // No fixture ahead: the "none" texts, and getDate answers False.
    EXPECT_EQ(call(c, d::clock::getDate), Value(Variant(false)));
    ASSERT_EQ(events->calls.size(), 2u);
    for (const Recorded& r : events->calls) {
        EXPECT_EQ(r.memberId, 1);
        ASSERT_EQ(r.args.size(), 2u);
        EXPECT_EQ(r.args[0].variant().type(), automation::VarType::String);
        // Both events carry the same second text, since no fixture is found by start or by
        // getDate.
        EXPECT_EQ(r.args[1], Value(Variant("none2")));
    }
}

}  // namespace
}  // namespace qor::typelib
