// The database and recordsets that QORDatabase hands out, driven by member id
// as a host drives them: navigation, finds, field reads and changes, the
// engine's errors and the checks on how each member may be called.
#include <gtest/gtest.h>

#include <thread>

#include "Faults.h"
#include "automation/Error.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"
#include "support/World.h"
#include "typelib/Objects.h"
#include "typelib/qorcom.h"

namespace qor::typelib {
namespace {

using automation::Variant;
namespace rs = dispid::Recordset;
namespace dbo = dispid::Database;

// Drives the database and recordset objects through invoke, by member id, against a temporary
// database that the fixture writes anew for each test. Two kinds of failure are kept apart: the
// engine's error numbers, read with errorNumberOf, and dispatch faults, read with faultOf. The
// long table of steps runs in order on one recordset, so a step relies on the position and edits
// left by those before it. The table of refused calls leaves its recordset untouched, so its rows
// can stand in any order.
constexpr unsigned kGet = invoke::kPropertyGet;
constexpr unsigned kPut = invoke::kPropertyPut;
constexpr unsigned kCall = invoke::kMethod;

// The default flag asks for a method call alone, so a property read has to pass kGet: Eof with
// kCall is refused with QOR_DISP_E_MEMBERNOTFOUND. Arguments go in written order, and for a put
// the new value comes last, as in {name, value}.
Value call(const ObjectPtr& o, std::int32_t id, std::vector<Value> args = {}, unsigned flags = kCall) {
    return o->invoke(id, flags, args);
}

using test::faultOf;

Value v(Variant x) { return Value(std::move(x)); }
Value longV(std::int32_t n) { return Value(Variant(n)); }

class EngineObjectsTest : public ::testing::Test {
protected:
    // The rows go in as 8, 3, 5, out of key order, so the 3, 5, 8 that the tests read comes from
    // ORDER BY and not from the order of insertion. The file has to be written before start is
    // called, which takes the directory and the file name as separate arguments.
    EngineObjectsTest() {
        test::writeDatabase(dir.file("t.qor"), {"CREATE TABLE t (id LONG PRIMARY KEY, name TEXT)",
                                                "INSERT INTO t VALUES (8, 'c')", "INSERT INTO t VALUES (3, 'a')",
                                                "INSERT INTO t VALUES (5, 'b')"});
        session = createObject(classNamed("QORDatabase").clsid);
        call(session, dispid::QORDatabase::start, {Variant(dir.path()), Variant("t.qor")});
    }

    // A missing recordset is thrown as an exception, which gtest reports as a failure of the
    // running test, so callers can use the result without checking it for null.
    ObjectPtr openFullUpdate(const std::string& sql) {
        Value r = call(session, dispid::QORDatabase::OpenRsFullUpdate, {Variant(sql)});
        if (!r.object()) throw std::runtime_error("no recordset for " + sql);
        return r.object();
    }

    // The order of these members matters. world_ is built before the constructor body creates any
    // object and is destroyed last, while session is released before dir, so the engine object
    // lets go before the directory's own cleanup runs.
    test::World world_{{.trap = test::Trap::Off}};
    test::TempDir dir;
    ObjectPtr session;
};

// One call and its outcome. A step either returns a value or raises an engine error: with a
// nonzero error, expected is ignored and the tables put none there.
struct Step {
    const char* what;
    std::int32_t id;
    unsigned flags;
    std::vector<Value> args;
    Value expected;       // compared when error is 0
    // Left out in most steps, which then demand that the call succeeds and returns expected.
    std::int32_t error = 0;  // the engine's error number the call raises
};

TEST_F(EngineObjectsTest, RecordsetMembersWalkFindReadAndChangeRows) {
    const ObjectPtr r = openFullUpdate("SELECT id, name FROM t ORDER BY id");
    // none is an empty Value. Methods and property writes must return exactly that, since their
    // results are compared like those of reads.
    const Value T = v(Variant(true)), F = v(Variant(false)), none;
    // Positions count from 0, so MoveNext from id 3 gives position 1, and writing 2 lands on id 8.
    // The refused position 7 leaves the record there, which is why one more MoveNext reaches Eof.
    // Later the failed FindFirst stays on id 3, so that is the row edited to z and then deleted.
    // Reading it raises 3167 until Requery finds a current row again. The count ends at 3: three
    // rows, plus id 9, minus id 3. Inserting a step in the middle shifts what all later ones see.
    const std::vector<Step> steps = {
        {"count is known at once", rs::RecordCount, kGet, {}, longV(3)},
        {"on the first row", rs::Bof, kGet, {}, F},
        {"", rs::Eof, kGet, {}, F},
        {"a field by name", rs::Field, kGet, {v(Variant("name"))}, v(Variant("a"))},
        {"a field by position", rs::Field, kGet, {v(Variant(std::int16_t{1}))}, v(Variant("a"))},
        {"names ignore case", rs::Field, kGet | kCall, {v(Variant("ID"))}, longV(3)},
        {"", rs::MoveNext, kCall, {}, none},
        {"", rs::AbsolutePosition, kGet, {}, longV(1)},
        {"position written", rs::AbsolutePosition, kPut, {longV(2)}, none},
        {"", rs::Field, kGet, {v(Variant("id"))}, longV(8)},
        {"position out of range", rs::AbsolutePosition, kPut, {longV(7)}, none, 3001},
        {"", rs::MoveNext, kCall, {}, none},
        {"stepped off the end", rs::Eof, kGet, {}, T},
        {"no current record", rs::Field, kGet, {v(Variant("id"))}, none, 3021},
        {"stepping again", rs::MoveNext, kCall, {}, none, 3021},
        {"", rs::MoveFirst, kCall, {}, none},
        {"", rs::MovePrevious, kCall, {}, none},
        {"before the first", rs::Bof, kGet, {}, T},
        {"", rs::MoveFirst, kCall, {}, none},
        {"move by rows", rs::Move, kCall, {v(Variant(std::int16_t{2}))}, none},
        {"", rs::Field, kGet, {v(Variant("id"))}, longV(8)},
        {"", rs::MoveLast, kCall, {}, none},
        {"", rs::Move, kCall, {longV(-1)}, none},
        {"", rs::Field, kGet, {v(Variant("id"))}, longV(5)},
        {"", rs::FindFirst, kCall, {v(Variant("id>3"))}, none},
        {"", rs::NoMatch, kGet, {}, F},
        {"found first", rs::Field, kGet, {v(Variant("id"))}, longV(5)},
        {"", rs::FindNext, kCall, {v(Variant("id>3"))}, none},
        {"found next", rs::Field, kGet, {v(Variant("id"))}, longV(8)},
        {"", rs::FindPrevious, kCall, {v(Variant("id<8"))}, none},
        {"found previous", rs::Field, kGet, {v(Variant("id"))}, longV(5)},
        {"", rs::FindLast, kCall, {v(Variant("id<5"))}, none},
        {"found last", rs::Field, kGet, {v(Variant("id"))}, longV(3)},
        {"", rs::FindFirst, kCall, {v(Variant("id>100"))}, none},
        {"no match", rs::NoMatch, kGet, {}, T},
        {"no match stays put", rs::Field, kGet, {v(Variant("id"))}, longV(3)},
        {"criterion on no field", rs::FindFirst, kCall, {v(Variant("nosuch=1"))}, none, 3070},
        {"", rs::FieldCount, kGet, {}, longV(2)},
        {"", rs::FieldName, kGet, {longV(1)}, v(Variant("name"))},
        {"field name past the end", rs::FieldName, kGet, {longV(2)}, none, 3265},
        {"field name before the start", rs::FieldName, kGet, {longV(-1)}, none, 3265},
        {"unknown field", rs::Field, kGet, {v(Variant("nosuch"))}, none, 3265},
        {"position past the end", rs::Field, kGet, {longV(2)}, none, 3265},
        {"write without edit", rs::Field, kPut, {v(Variant("name")), v(Variant("x"))}, none, 3020},
        {"", rs::Edit, kCall, {}, none},
        {"", rs::Field, kPut, {v(Variant("name")), v(Variant("z"))}, none},
        {"", rs::Update, kCall, {}, none},
        {"edited", rs::Field, kGet, {v(Variant("name"))}, v(Variant("z"))},
        {"", rs::AddNew, kCall, {}, none},
        {"", rs::Field, kPut, {v(Variant("id")), longV(9)}, none},
        {"", rs::Field, kPut, {v(Variant("name")), v(Variant("d"))}, none},
        {"", rs::Update, kCall, {}, none},
        {"added", rs::RecordCount, kGet, {}, longV(4)},
        {"", rs::AddNew, kCall, {}, none},
        {"", rs::Field, kPut, {v(Variant("id")), longV(5)}, none},
        {"duplicate key", rs::Update, kCall, {}, none, 3022},
        {"", rs::CancelUpdate, kCall, {}, none},
        {"", rs::Requery, kCall, {}, none},
        {"requery starts over", rs::Field, kGet, {v(Variant("id"))}, longV(3)},
        {"", rs::Edit, kCall, {}, none},
        {"", rs::Field, kPut, {v(Variant("name")), v(Variant("q"))}, none},
        {"", rs::CancelUpdate, kCall, {}, none},
        {"cancelled", rs::Field, kGet, {v(Variant("name"))}, v(Variant("z"))},
        {"", rs::Delete, kCall, {}, none},
        {"deleted row", rs::Field, kGet, {v(Variant("id"))}, none, 3167},
        {"", rs::Requery, kCall, {}, none},
        {"", rs::RecordCount, kGet, {}, longV(3)},
        {"", rs::Close, kCall, {}, none},
        {"closed", rs::RecordCount, kGet, {}, none, 3420},
        {"closed twice", rs::Close, kCall, {}, none, 3420},
    };
    // A failed expectation does not stop the loop, so one wrong step can make later ones fail as
    // well. The first step reported is the one to look at.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        // The index is part of the trace because many steps have an empty description.
        SCOPED_TRACE("step " + std::to_string(i) + " " + s.what);
        Value got;
        // got is assigned only when the call returns. After an error it keeps its empty value and
        // is not compared.
        const std::int32_t error = test::errorNumberOf([&] { got = call(r, s.id, s.args, s.flags); });
        EXPECT_EQ(error, s.error);
        if (s.error == 0) {
            EXPECT_EQ(got, s.expected) << got.describe();
        }
    }

    // What the recordset changed is in the file.
    const ObjectPtr again = openFullUpdate("SELECT id, name FROM t ORDER BY id");
    // The rows are read through a second recordset, opened after the first was closed, so they
    // cannot come from the first one's own state.
    std::vector<std::string> rows;
    // The loop runs only while Eof is exactly false, and it ends through the MoveNext at its foot.
    // Without that step the first row would be read forever.
    while (call(again, rs::Eof, {}, kGet) == v(Variant(false))) {
        rows.push_back(call(again, rs::Field, {v(Variant("id"))}, kGet).variant().toText() + "=" +
                       call(again, rs::Field, {v(Variant("name"))}, kGet).variant().toText());
        call(again, rs::MoveNext);
    }
    // Row 3 is gone together with its edit to z, the duplicate 5 was never stored and so b is
    // unchanged, and 9 is the row added with AddNew.
    EXPECT_EQ(rows, (std::vector<std::string>{"5=b", "8=c", "9=d"}));
}

// Looks names up in the member tables without calling anything. The ids found must be the same
// ones the other tests pass to invoke.
TEST_F(EngineObjectsTest, MembersAreFoundByNameWithoutRegardToCase) {
    const ObjectPtr r = openFullUpdate("SELECT id FROM t");
    const ObjectPtr db = call(session, dispid::QORDatabase::getDB).object();
    // Both tables are dereferenced below, so the test stops here if either is null.
    ASSERT_TRUE(r->dispatchInterface() && db->dispatchInterface());
    const struct {
        // Points at the local r or db, which outlive the table.
        const ObjectPtr* object;
        const char* name;
        std::int32_t id;
    } cases[] = {{&r, "eof", rs::Eof},           {&r, "Bof", rs::Bof},
                 {&r, "FIELD", rs::Field},       {&r, "movenext", rs::MoveNext},
                 {&r, "CancelUpdate", rs::CancelUpdate}, {&r, "Delete", rs::Delete},
                 {&db, "openrecordset", dbo::OpenRecordset}, {&db, "Execute", dbo::Execute},
                 {&db, "close", dbo::Close}};
    for (const auto& c : cases) {
        const Member* m = (*c.object)->dispatchInterface()->find(std::string_view(c.name));
        // Stops before m->id is read through a null pointer.
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->id, c.id) << c.name;
    }
    // The two kinds of object have separate tables: a name that belongs to one must not be found
    // on the other.
    EXPECT_EQ(r->dispatchInterface()->find(std::string_view("OpenRecordset")), nullptr);
    EXPECT_EQ(db->dispatchInterface()->find(std::string_view("MoveNext")), nullptr);
    // Still engine objects, not published classes.
    EXPECT_EQ(r->classInfo(), nullptr);
    EXPECT_EQ(db->classInfo(), nullptr);
}

// Checks the fault code and also which argument is blamed, since a host can point its user to that
// argument.
TEST_F(EngineObjectsTest, CallsThatDoNotFitARecordsetMemberAreRefused) {
    const ObjectPtr r = openFullUpdate("SELECT id, name FROM t ORDER BY id");
    // A live object of another class, used as a value that no field can hold.
    const ObjectPtr other = createObject(classNamed("clock").clsid);
    struct Case {
        const char* what;
        std::int32_t id;
        unsigned flags;
        std::vector<Value> args;
        std::int32_t fault;
        // Counts from 0 in written order, so the value in {name, value} is 1. It is -1 when the
        // fault concerns the member or the number of arguments as a whole.
        int argIndex;
    };
    // Missing arguments are refused in two ways. Field reports a wrong count and names no
    // argument, while Move reports its row count as not optional and names argument 0. The last
    // case needs the id of Execute to differ from those of the recordset's methods, or the call
    // would reach one of them.
    const std::vector<Case> cases = {
        {"read-only property written", rs::RecordCount, kPut, {longV(1)}, QOR_DISP_E_MEMBERNOTFOUND, -1},
        {"read-only flag written", rs::Eof, kPut, {v(Variant(true))}, QOR_DISP_E_MEMBERNOTFOUND, -1},
        {"field without a name", rs::Field, kGet, {}, QOR_DISP_E_BADPARAMCOUNT, -1},
        {"field written without a value", rs::Field, kPut, {v(Variant("name"))}, QOR_DISP_E_BADPARAMCOUNT, -1},
        {"field written with an object", rs::Field, kPut, {v(Variant("name")), Value(other)},
         QOR_DISP_E_TYPEMISMATCH, 1},
        {"move by a text", rs::Move, kCall, {v(Variant("far"))}, QOR_DISP_E_TYPEMISMATCH, 0},
        {"move without rows", rs::Move, kCall, {}, QOR_DISP_E_PARAMNOTOPTIONAL, 0},
        {"a property called", rs::Eof, kCall, {}, QOR_DISP_E_MEMBERNOTFOUND, -1},
        {"a method read", rs::MoveNext, kGet, {}, QOR_DISP_E_MEMBERNOTFOUND, -1},
        {"a member of the database", dbo::Execute, kCall, {v(Variant("x"))}, QOR_DISP_E_MEMBERNOTFOUND, -1},
    };
    for (const Case& c : cases) {
        // Reset for each case, because faultOf writes it only when a fault is caught. A call that
        // wrongly succeeds gives fault 0 and leaves -1.
        int arg = -1;
        EXPECT_EQ(faultOf([&] { call(r, c.id, c.args, c.flags); }, &arg), c.fault) << c.what;
        EXPECT_EQ(arg, c.argIndex) << c.what;
    }
    // None of it moved or changed anything.
    EXPECT_EQ(call(r, rs::Field, {v(Variant("id"))}, kGet), longV(3));
}

// The insert runs before the recordset is opened, so id 1 is among the rows that getAllIDs
// collects, ahead of the fixture's 3, 5 and 8.
TEST_F(EngineObjectsTest, DatabaseOpensRecordsetsAndRunsStatements) {
    const ObjectPtr db = call(session, dispid::QORDatabase::getDB).object();
    ASSERT_TRUE(db);
    call(db, dbo::Execute, {v(Variant("INSERT INTO t VALUES (1, 'z')"))});
    const Value opened = call(db, dbo::OpenRecordset, {v(Variant("SELECT id FROM t ORDER BY id"))});
    ASSERT_TRUE(opened.isObject() && opened.object());
    // A recordset of the database is one QORDatabase takes back.
    EXPECT_EQ(call(session, dispid::QORDatabase::getAllIDs, {opened, Variant("id")}),
              Value(LongArray{1, {1, 3, 5, 8}}));

    // Execute refuses a query that returns rows with 3065, and OpenRecordset reports an unknown
    // table with 3078.
    EXPECT_EQ(test::errorNumberOf([&] { call(db, dbo::Execute, {v(Variant("SELECT id FROM t"))}); }), 3065);
    EXPECT_EQ(test::errorNumberOf([&] { call(db, dbo::OpenRecordset, {v(Variant("SELECT id FROM nosuch"))}); }),
              3078);
    // Id 1 was inserted at the start of this test, so inserting it again breaks the primary key.
    // errorOf hands back the whole error, which allows its source and description to be checked
    // besides the number.
    const auto e = test::errorOf([&] { call(db, dbo::Execute, {v(Variant("INSERT INTO t VALUES (1, 'again')"))}); });
    ASSERT_TRUE(e) << "expected the duplicate key";
    EXPECT_EQ(e->number(), 3022);
    EXPECT_FALSE(e->source().empty());
    EXPECT_FALSE(e->description().empty());

    // The first Close must succeed. After it the object still answers, but with 3420, for a second
    // Close as for any attempt to open a recordset.
    call(db, dbo::Close);
    EXPECT_EQ(test::errorNumberOf([&] { call(db, dbo::Close); }), 3420);
    EXPECT_EQ(test::errorNumberOf([&] { call(db, dbo::OpenRecordset, {v(Variant("SELECT id FROM t"))}); }), 3420);
}

TEST_F(EngineObjectsTest, EngineObjectsRefuseCallsFromAnotherThread) {
    const ObjectPtr r = openFullUpdate("SELECT id FROM t ORDER BY id");
    const ObjectPtr db = call(session, dispid::QORDatabase::getDB).object();
    // Both start at 0, which is also what faultOf returns for a call that succeeds, so a call let
    // through from the other thread fails the test.
    std::int32_t rsFault = 0, dbFault = 0;
    // faultOf catches dispatch faults alone. Any other exception would leave the thread's function
    // and end the whole test program.
    std::thread other([&] {
        rsFault = faultOf([&] { call(r, rs::MoveNext); });
        dbFault = faultOf([&] { call(db, dbo::Close); });
    });
    // Joining first makes the two results readable without a race and keeps the captured locals
    // alive while the thread uses them.
    other.join();
    EXPECT_EQ(rsFault, QOR_RPC_E_WRONG_THREAD);
    EXPECT_EQ(dbFault, QOR_RPC_E_WRONG_THREAD);
    EXPECT_EQ(call(r, rs::Field, {v(Variant("id"))}, kGet), longV(3));  // it did not move
    // This succeeds only if the refused Close had no effect. On a database already closed it would
    // raise 3420 and fail the test.
    call(db, dbo::Close);
}

}  // namespace
}  // namespace qor::typelib
