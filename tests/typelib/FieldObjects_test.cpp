// The recordsets' field collection and fields as hosts reach them: the
// recordset's default member (rs("name"), rs("name") = value), Fields with
// Count and by name or position, a Field's Name, Type and Value, which is its
// own default member and follows the recordset's current record.
#include <gtest/gtest.h>

#include "Faults.h"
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

// Reaches columns through field objects rather than through the recordset's Field member. The
// fixture opens one recordset on its first row, and the tests take field objects from it by name
// or position, then read and write through them. A field object keeps no value of its own: it
// reads the recordset's current row, so moving the recordset changes what it returns. Writes pass
// through the recordset too, and need its Edit before and its Update after.
constexpr unsigned kGet = invoke::kPropertyGet;
constexpr unsigned kPut = invoke::kPropertyPut;
constexpr unsigned kCall = invoke::kMethod;
// What a script host passes when it cannot tell a call from a read.
constexpr unsigned kCallOrGet = invoke::kMethod | invoke::kPropertyGet;

// The default flags allow a read as well as a call, so fetching a field or a collection needs no
// flags. Plain methods such as MoveNext are given kCall, and writes must be given kPut.
Value call(const ObjectPtr& o, std::int32_t id, std::vector<Value> args = {}, unsigned flags = kCallOrGet) {
    return o->invoke(id, flags, args);
}

Value text(const char* s) { return Value(Variant(s)); }
Value longV(std::int32_t n) { return Value(Variant(n)); }

class FieldObjectsTest : public ::testing::Test {
protected:
    FieldObjectsTest() {
        // The six columns have six different declared types, for the test of Type. Their order
        // counts as well: SELECT * keeps it, so position 0 is id and position 5 is legs.
        test::writeDatabase(dir.file("t.qor"),
                            {"CREATE TABLE t (id LONG PRIMARY KEY, name TEXT, kickoff DATETIME, home YESNO, "
                             "rating DOUBLE, legs SHORT)",
                             "INSERT INTO t VALUES (3, 'a', #12/20/2026#, TRUE, 1.5, 2)",
                             "INSERT INTO t VALUES (5, 'b', #12/27/2026#, FALSE, 2.5, 1)"});
        session = createObject(classNamed("QORDatabase").clsid);
        call(session, dispid::QORDatabase::start, {Variant(dir.path()), Variant("t.qor")}, kCall);
        // ORDER BY id puts the row with id 3 first, and that row is current when a test begins.
        recordset = call(session, dispid::QORDatabase::OpenRsFullUpdate, {text("SELECT * FROM t ORDER BY id")}, kCall)
                        .object();
    }

    // Members are destroyed from the last to the first: the recordset, then the session, then the
    // directory, with world_ outliving them all.
    test::World world_{{.trap = test::Trap::Off}};
    test::TempDir dir;
    ObjectPtr session;
    ObjectPtr recordset;
};

// The same id, kValue, does two things here. On the recordset, with a name or position, it returns
// a field object, and on that object, without arguments, it returns the value.
TEST_F(FieldObjectsTest, TheDefaultMemberReachesFieldsByNameAndPosition) {
    ASSERT_TRUE(recordset);
    // rs("name"): a field object, whose default member is the value.
    const ObjectPtr byName = call(recordset, dispid::kValue, {text("NAME")}).object();
    // The object is used in the next line and again after the move, so the test cannot go on
    // without it.
    ASSERT_TRUE(byName);
    EXPECT_EQ(call(byName, dispid::kValue, {}, kGet), text("a"));
    // Positions count from 0, and the name read back proves which column was reached.
    const ObjectPtr byPosition = call(recordset, dispid::kValue, {longV(0)}).object();
    EXPECT_EQ(call(byPosition, dispid::Field::Name, {}, kGet), text("id"));

    // rs.Fields and its members; Item is the collection's default member.
    const ObjectPtr fields = call(recordset, rs::Fields).object();
    ASSERT_TRUE(fields);
    EXPECT_EQ(call(fields, dispid::Fields::Count, {}, kGet), longV(6));
    const ObjectPtr item = call(fields, dispid::Fields::Item, {text("id")}).object();
    EXPECT_EQ(call(item, dispid::Field::Value, {}, kGet), longV(3));

    // A field stands for its column: it follows the current record.
    call(recordset, rs::MoveNext, {}, kCall);
    // byName was fetched on the row with id 3, where it read a. It is not fetched again, so
    // reading b shows that the value is looked up at the time of the read.
    EXPECT_EQ(call(byName, dispid::kValue, {}, kGet), text("b"));
    EXPECT_EQ(call(item, dispid::kValue, {}, kGet), longV(5));
}

TEST_F(FieldObjectsTest, FieldsTellTheirNamesAndDeclaredTypes) {
    struct Case {
        const char* name;
        // Sixteen bits wide, so the expected Type is built as a short and not as a long.
        std::int16_t type;  // DAO's numbers
        Value value;
    };
    // The values are those of the first row. The literal #12/20/2026# is read month first, giving
    // 20 December 2026.
    const Case cases[] = {
        {"id", 4, longV(3)},
        {"name", 10, text("a")},
        {"kickoff", 8, Value(Variant(automation::Date::fromParts(2026, 12, 20)))},
        {"home", 1, Value(Variant(true))},
        {"rating", 7, Value(Variant(1.5))},
        {"legs", 3, Value(Variant(std::int16_t{2}))},
    };
    // Passing the name to Fields returns the field in one call, without taking the collection
    // first and then asking for its Item.
    for (const auto& c : cases) {
        const ObjectPtr f = call(recordset, rs::Fields, {text(c.name)}).object();
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(call(f, dispid::Field::Name, {}, kGet), text(c.name));
        EXPECT_EQ(call(f, dispid::Field::Type, {}, kGet), Value(Variant(c.type))) << c.name;
        EXPECT_EQ(call(f, dispid::Field::Value, {}, kGet), c.value) << c.name;
    }
    // A computed column declares nothing: its type is that of its value.
    const ObjectPtr computed =
        call(session, dispid::QORDatabase::OpenRsFullUpdate, {text("SELECT count(*) AS n FROM t")}, kCall).object();
    // The alias n is the only name this column has, and the field is found by it.
    const ObjectPtr n = call(computed, rs::Fields, {text("n")}).object();
    // The count is 2 and comes back as a long, so Type is 4, the same number as for the LONG
    // column id.
    EXPECT_EQ(call(n, dispid::Field::Type, {}, kGet), Value(Variant(std::int16_t{4})));
}

// Both ways of writing are used within one Edit and take effect with one Update. Requery then runs
// the query again and returns to the first row, so the values checked are the stored ones and not
// those of the edit buffer.
TEST_F(FieldObjectsTest, ValuesAreWrittenThroughTheDefaultMemberAndTheField) {
    call(recordset, rs::Edit, {}, kCall);
    // The field's name comes first and the new value last.
    call(recordset, dispid::kValue, {text("name"), text("changed")}, kPut);
    // Taken during the edit and used again after Requery, so the field object has to outlast both.
    const ObjectPtr rating = call(recordset, rs::Fields, {text("rating")}).object();
    call(rating, dispid::Field::Value, {Value(Variant(9.5))}, kPut);
    call(recordset, rs::Update, {}, kCall);
    call(recordset, rs::Requery, {}, kCall);
    EXPECT_EQ(call(recordset, rs::Field, {text("name")}, kGet), text("changed"));
    EXPECT_EQ(call(recordset, rs::Field, {text("rating")}, kGet), Value(Variant(9.5)));
    // Outside Edit and Update a write is the engine's 3020.
    EXPECT_EQ(test::errorNumberOf([&] { call(rating, dispid::Field::Value, {Value(Variant(1.0))}, kPut); }), 3020);
}

// Naming a field that does not exist is an engine error, 3265, whereas a call of the wrong shape
// is a dispatch fault. The two tables keep these apart because they are caught by different
// helpers.
TEST_F(FieldObjectsTest, WhatNamesNoFieldOrDoesNotFitIsRefused) {
    const ObjectPtr fields = call(recordset, rs::Fields).object();
    struct ErrorCase {
        const char* what;
        ObjectPtr object;
        std::int32_t id;
        std::vector<Value> args;
        std::int32_t number;
    };
    // With six columns the positions run from 0 to 5, so 6 is the first one past the end.
    const ErrorCase errors[] = {
        {"no field of that name", recordset, dispid::kValue, {text("nosuch")}, 3265},
        {"a position past the last", fields, dispid::Fields::Item, {longV(6)}, 3265},
        {"a negative position", fields, dispid::Fields::Item, {longV(-1)}, 3265},
    };
    for (const auto& c : errors) {
        EXPECT_EQ(test::errorNumberOf([&] { call(c.object, c.id, c.args); }), c.number) << c.what;
    }
    // Carries its own flags, since the same member can be readable and yet refuse a write, as
    // Count and Name do.
    struct FaultCase {
        const char* what;
        ObjectPtr object;
        std::int32_t id;
        std::vector<Value> args;
        unsigned flags;
        std::int32_t fault;
    };
    // A put on the recordset's default member needs both a field and a value, so a single argument
    // is a wrong count. An object cannot serve as a name or a position, hence the type mismatch
    // for session.
    const FaultCase faults[] = {
        {"Count written", fields, dispid::Fields::Count, {longV(1)}, kPut, QOR_DISP_E_MEMBERNOTFOUND},
        {"the collection written without a field", recordset, dispid::kValue, {text("x")}, kPut, QOR_DISP_E_BADPARAMCOUNT},
        {"Item without a field", fields, dispid::Fields::Item, {}, kGet, QOR_DISP_E_BADPARAMCOUNT},
        {"a field by an object", fields, dispid::Fields::Item, {Value(session)}, kGet, QOR_DISP_E_TYPEMISMATCH},
        {"Name written", call(fields, dispid::Fields::Item, {longV(0)}).object(), dispid::Field::Name, {text("x")}, kPut,
         QOR_DISP_E_MEMBERNOTFOUND},
    };
    for (const auto& c : faults) EXPECT_EQ(test::faultOf([&] { call(c.object, c.id, c.args, c.flags); }), c.fault) << c.what;
    // Found by name as hosts look them up.
    EXPECT_EQ(recordset->dispatchInterface()->find(std::string_view("fields"))->id, dispid::kValue);
    // The table spells this member differently, so finding it also shows that case is ignored.
    EXPECT_EQ(fields->dispatchInterface()->find(std::string_view("COUNT"))->id, dispid::Fields::Count);
}

}  // namespace
}  // namespace qor::typelib
