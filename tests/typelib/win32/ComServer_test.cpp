// QORDatabase through the COM server as a C++ host calls it: BSTR, DATE,
// SAFEARRAY and by-reference arguments, named and left-out arguments, the
// engine's errors in EXCEPINFO, the default members, and the server's life.
#include <gtest/gtest.h>

#include <thread>

#include "ComHost.h"

namespace qor::test {
namespace {

// Gives each test its own loaded server and one fresh database object, with no file opened until
// the test calls start.
class ComServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.loaded());
        db_ = server_.createDatabase();
        ASSERT_NE(db_, nullptr);
    }
    // Runs even when SetUp stopped at an assertion, so db_ may be null. The object must go here,
    // before server_ is destroyed and the library freed.
    void TearDown() override {
        if (db_) db_->Release();
    }
    // start(appPath, pFileName) on the sample folder.
    void start(const std::string& file) {
        Outcome out;
        call(out, db_, "start", {Var(wide(QOR_SAMPLE_DIR)), Var(wide(file))});
        // Both checks are needed: start can return S_OK and still report a failure as text, as it
        // does for a file that is not there. A failed ASSERT leaves only this helper, not the test
        // that called it.
        ASSERT_EQ(out.hr, S_OK);
        ASSERT_EQ(out.result.text(), L"");
    }
    Var openRecordset(const std::string& sql) {
        Outcome out;
        call(out, db_, "OpenRsFullUpdate", {Var(wide(sql))});
        EXPECT_EQ(out.hr, S_OK);
        EXPECT_NE(out.result.object(), nullptr);
        // The copy takes its own reference, so the recordset lives on after out releases its one.
        return out.result;
    }

    Server server_;
    IDispatch* db_ = nullptr;
};

TEST_F(ComServerTest, ARecordsetIsWalkedAndReadAsAScriptDoes) {
    start("fixtures.qor");
    Var rs = openRecordset("SELECT orderid, description1, startdate FROM fixtureselector ORDER BY orderid");
    std::vector<long> ids;
    // The guard ends the walk after 1000 rows, so a recordset whose EOF never turns true fails the
    // test instead of hanging it.
    for (int guard = 0; guard < 1000; ++guard) {
        Outcome eof;
        call(eof, rs.object(), "EOF");
        // The type is checked before the union is read; V_BOOL of another type would be
        // meaningless bits.
        ASSERT_EQ(V_VT(&eof.result.v), VT_BOOL);
        if (V_BOOL(&eof.result.v) == VARIANT_TRUE) break;
        // rs("orderid"): the default member answers the field, whose default member is its value.
        Outcome field;
        invokeId(field, rs.object(), DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Var(std::wstring(L"orderid"))});
        ASSERT_EQ(field.hr, S_OK);
        Outcome value;
        invokeId(value, field.result.object(), DISPID_VALUE, DISPATCH_PROPERTYGET, {});
        ASSERT_EQ(V_VT(&value.result.v), VT_I4);
        ids.push_back(V_I4(&value.result.v));
        Outcome next;
        call(next, rs.object(), "MoveNext", {}, DISPATCH_METHOD);
        ASSERT_EQ(next.hr, S_OK);
    }
    // Without a row the comparison with getAllIDs below would pass having compared nothing.
    ASSERT_FALSE(ids.empty());

    // getAllIDs: a SAFEARRAY of Long from index 1, the rows in order; the
    // recordset goes in by reference, as a script variable does.
    Var rsVariable = rs;
    VARIANT byRef;
    VariantInit(&byRef);
    V_VT(&byRef) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&byRef) = &rsVariable.v;
    Var byRefArg;
    byRefArg.v = byRef;  // points at rsVariable, owns nothing
    Outcome all;
    // Copying byRefArg into the argument list keeps VT_BYREF, so the server still sees rsVariable
    // itself. The walk above left the recordset at EOF, yet the ids of all its rows are expected.
    call(all, db_, "getAllIDs", {byRefArg, Var(std::wstring(L"orderid"))});
    // Drops the borrowed pointer once the call is over; rsVariable remains the owner of its
    // reference.
    V_VT(&byRefArg.v) = VT_EMPTY;
    ASSERT_EQ(all.hr, S_OK);
    ASSERT_EQ(V_VT(&all.result.v), VT_ARRAY | VT_I4);
    SAFEARRAY* array = V_ARRAY(&all.result.v);
    LONG low = 0, high = 0;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    EXPECT_EQ(low, 1);
    // With a lower bound of 1 the upper bound equals the row count: three rows take indexes 1 to 3
    // and match ids[0] to ids[2].
    ASSERT_EQ(high, static_cast<LONG>(ids.size()));
    for (LONG i = low; i <= high; ++i) {
        LONG value = 0;
        SafeArrayGetElement(array, &i, &value);
        EXPECT_EQ(value, ids[static_cast<std::size_t>(i - 1)]);
    }
    EXPECT_EQ(rsVariable.object(), rs.object()) << "an unchanged by-reference object keeps its identity";

    // The Fields collection: Count, by name and by position, Name and Type.
    Outcome fields;
    call(fields, rs.object(), "Fields");
    ASSERT_NE(fields.result.object(), nullptr);
    Outcome count;
    call(count, fields.result.object(), "Count");
    // The three columns of the SELECT that opened rs.
    EXPECT_EQ(V_I4(&count.result.v), 3);
    Outcome second;
    // Positions count from 0, so 1 is the second column of the SELECT, description1.
    invokeId(second, fields.result.object(), DISPID_VALUE, DISPATCH_PROPERTYGET, {Var(1L)});
    Outcome name;
    call(name, second.result.object(), "Name");
    EXPECT_EQ(name.result.text(), L"description1");
    Outcome type;
    call(type, second.result.object(), "Type");
    EXPECT_EQ(V_VT(&type.result.v), VT_I2);
    EXPECT_EQ(V_I2(&type.result.v), 10) << "Text";
    Outcome missing;
    invokeId(missing, fields.result.object(), DISPID_VALUE, DISPATCH_PROPERTYGET, {Var(std::wstring(L"nosuch"))});
    // Invoke itself returns only DISP_E_EXCEPTION; the engine's number travels in scode, here 3265
    // as 0x800A0CC1.
    EXPECT_EQ(missing.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(missing.excep.scode, MAKE_HRESULT(1, FACILITY_CONTROL, 3265));
}

TEST_F(ComServerTest, DatesComeBackAsDates) {
    start("fixtures.qor");
    Var rs = openRecordset("SELECT gmtdate FROM UserDates ORDER BY gmtdate");
    Outcome field;
    // The name is in capitals though the SELECT has it in small letters, so the lookup must ignore
    // case. Field answers the value itself, where the recordset's default member answers a field
    // object.
    call(field, rs.object(), "Field", {Var(std::wstring(L"GMTDATE"))}, DISPATCH_PROPERTYGET);
    ASSERT_EQ(field.hr, S_OK);
    EXPECT_EQ(V_VT(&field.result.v), VT_DATE);
}

TEST_F(ComServerTest, FindFirstFindsARowAndNoMatchTellsAMiss) {
    start("fixtures.qor");
    Var rs = openRecordset("SELECT * FROM fixtureselector ORDER BY orderid");
    struct Case {
        const wchar_t* criterion;
        bool noMatch;
    };
    // Both cases use one recordset, the hit first, so NoMatch has to change from false to true
    // between the searches.
    for (const Case c : {Case{L"selected=TRUE", false}, Case{L"orderid=-12345", true}}) {
        Outcome find;
        call(find, rs.object(), "FindFirst", {Var(std::wstring(c.criterion))}, DISPATCH_METHOD);
        // A search without a match is no error: FindFirst returns S_OK either way, and only
        // NoMatch tells the two apart.
        ASSERT_EQ(find.hr, S_OK);
        Outcome noMatch;
        call(noMatch, rs.object(), "NoMatch");
        EXPECT_EQ(V_BOOL(&noMatch.result.v) == VARIANT_TRUE, c.noMatch) << std::string(c.criterion, c.criterion + wcslen(c.criterion));
    }
}

TEST_F(ComServerTest, ErrorsReachTheHostWithNumberSourceAndDescription) {
    start("fixtures.qor");
    Outcome getDB;
    call(getDB, db_, "getDB");
    ASSERT_NE(getDB.result.object(), nullptr);
    Outcome bad;
    call(bad, getDB.result.object(), "OpenRecordset", {Var(std::wstring(L"SELECT nothing nothing FROM fixtures"))});
    EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
    // The number 3075 sits in the low 16 bits, under the failure bit and the control facility:
    // 0x800A0C03.
    EXPECT_EQ(bad.excep.scode, MAKE_HRESULT(1, FACILITY_CONTROL, 3075));
    EXPECT_EQ(bad.source(), L"QORCommonFixtures.engine");
    EXPECT_NE(bad.description().find(L"Syntax error"), std::wstring::npos);

    IDispatch* fresh = server_.createDatabase();
    Outcome wrongPassword;
    call(wrongPassword, fresh, "start", {Var(wide(QOR_SAMPLE_DIR)), Var(std::wstring(L"missing.qor"))});
    // A file that cannot be found is told in the returned text with S_OK, not raised as an
    // exception.
    EXPECT_EQ(wrongPassword.hr, S_OK);
    EXPECT_NE(wrongPassword.result.text().find(L"Could not find file"), std::wstring::npos);
    Outcome close;
    // The failed start left no database open, so closing raises error 91, which arrives as
    // 0x800A005B.
    call(close, fresh, "closeDB", {}, DISPATCH_METHOD);
    EXPECT_EQ(close.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(close.excep.scode, MAKE_HRESULT(1, FACILITY_CONTROL, 91));
    fresh->Release();
}

TEST_F(ComServerTest, CallsThatDoNotFitTheMemberAreRefused) {
    Outcome unknown;
    std::wstring name = L"noSuchMember";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    // Asked directly, not through idOf, which would drop the HRESULT under test.
    EXPECT_EQ(db_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    Outcome tooMany;
    // The argument count is refused even though no file was opened: the answer is
    // DISP_E_BADPARAMCOUNT, not an error raised by closeDB.
    call(tooMany, db_, "closeDB", {Var(1L)}, DISPATCH_METHOD);
    EXPECT_EQ(tooMany.hr, DISP_E_BADPARAMCOUNT);
    Outcome notOptional;
    call(notOptional, db_, "start", {}, DISPATCH_METHOD);
    EXPECT_EQ(notOptional.hr, DISP_E_PARAMNOTOPTIONAL);
    // Another implementation's object cannot stand for a recordset: the second argument (index 1 from the last) is at fault.
    IDispatch* other = server_.createDatabase();
    // Takes over the reference from createDatabase without adding one, so its destructor releases
    // the object. It holds a database, which is an IDispatch like a recordset but not one.
    Var foreign;
    V_VT(&foreign.v) = VT_DISPATCH;
    V_DISPATCH(&foreign.v) = other;
    Outcome misfit;
    call(misfit, db_, "getAllIDs", {foreign, Var(std::wstring(L"id"))}, DISPATCH_METHOD);
    EXPECT_EQ(misfit.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(misfit.argErr, 1u);
}

TEST_F(ComServerTest, ArgumentsGoByNameAndTheOptionalOneDefaults) {
    // start(pFileName:="fixtures.qor", appPath:=folder): named arguments in any order.
    std::wstring member = L"start", app = L"appPath", file = L"pFileName";
    // The member's name goes first and its parameters follow in any order. The ids that come back
    // for parameters are their positions from 0: appPath is 0, pFileName is 1.
    LPOLESTR names[] = {member.data(), file.data(), app.data()};
    DISPID ids[3] = {};
    ASSERT_EQ(db_->GetIDsOfNames(IID_NULL, names, 3, LOCALE_USER_DEFAULT, ids), S_OK);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 0);
    // invokeId turns {file, folder} into folder, file, but passes the named ids as they are. They
    // must therefore be written in the turned order, {0, 1}, to pair the folder with appPath and
    // the file with pFileName.
    Outcome named;
    // DISPPARAMS holds the arguments last first: appPath, then pFileName, named so.
    invokeId(named, db_, ids[0], DISPATCH_METHOD, {Var(std::wstring(L"fixtures.qor")), Var(wide(QOR_SAMPLE_DIR))}, {ids[2], ids[1]});
    EXPECT_EQ(named.hr, S_OK);
    EXPECT_EQ(named.result.text(), L"");
    // Left out: "data.qor", whose table strings then answers.
    Outcome defaulted;
    call(defaulted, db_, "start", {Var(wide(QOR_SAMPLE_DIR)), Var::missing()}, DISPATCH_METHOD);
    EXPECT_EQ(defaulted.result.text(), L"");
    Var rs = openRecordset("SELECT field FROM strings WHERE id = 'ax_cf_main_updated'");
    Outcome value;
    call(value, rs.object(), "Field", {Var(std::wstring(L"field"))}, DISPATCH_PROPERTYGET);
    EXPECT_EQ(V_VT(&value.result.v), VT_BSTR);
}

TEST_F(ComServerTest, ObjectsAnswerOnlyOnTheirThread) {
    // Begins as S_OK, so the test fails if the thread never stores a result.
    HRESULT offThread = S_OK;
    std::thread([&] {
        Outcome out;
        // db_ crosses to the thread as a bare pointer, without marshalling, so the call reaches
        // the object directly and the object itself has to refuse it. The name lookup happens on
        // that thread too, but only the HRESULT of Invoke is kept.
        call(out, db_, "closeDB", {}, DISPATCH_METHOD);
        offThread = out.hr;
    }).join();
    EXPECT_EQ(offThread, RPC_E_WRONG_THREAD);
}

TEST_F(ComServerTest, TheClassTellsItsTypeAndTheServerWhenItMayGo) {
    IProvideClassInfo* provide = nullptr;
    ASSERT_EQ(db_->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provide)), S_OK);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(provide->GetClassInfo(&info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_TRUE(IsEqualGUID(attr->guid, Server::kClsid));
    // The attributes belong to info and are given back before it. With info and provide released,
    // db_ is the last reference the test holds.
    info->ReleaseTypeAttr(attr);
    info->Release();
    provide->Release();

    // The server may not be unloaded while db_ lives; releasing it must turn the answer to S_OK,
    // which shows that no other object is still counted.
    EXPECT_EQ(server_.canUnloadNow(), S_FALSE);
    db_->Release();
    // Keeps TearDown from releasing the object a second time.
    db_ = nullptr;
    EXPECT_EQ(server_.canUnloadNow(), S_OK);
    IClassFactory* factory = nullptr;
    // A class id other than kClsid, which the server must refuse instead of handing out its
    // factory.
    const CLSID main = {0x4403B1D5, 0x2E69, 0x4E8A, {0x90, 0x02, 0xDC, 0x1B, 0x2A, 0x30, 0xB4, 0x72}};
    EXPECT_EQ(server_.getClassObject(main, IID_IClassFactory, reinterpret_cast<void**>(&factory)), CLASS_E_CLASSNOTAVAILABLE)
        << "the controls are not served by the Windows build";
}

}  // namespace
}  // namespace qor::test
