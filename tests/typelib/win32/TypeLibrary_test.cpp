// The type library embedded in the COM server, read back as hosts read it
// and compared with the published tables member by member: member ids,
// names, kinds and argument names.
#include "typelib/DatabaseObjects.h"
#include "typelib/Identifiers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ComHost.h"

namespace qor::test {
namespace {

using typelib::Guid;
using typelib::Interface;
using typelib::MemberKind;

GUID guidOf(const Guid& g) {
    GUID out{g.data1, g.data2, g.data3, {}};
    std::copy(g.data4.begin(), g.data4.end(), out.Data4);
    return out;
}

// Goes by the stored length, not a terminator, and gives an empty string for a null BSTR. Each
// character is cut to a char, so only ASCII survives.
std::string narrowAscii(BSTR s) { return s ? std::string(s, s + SysStringLen(s)) : std::string(); }

struct Described {
    std::string name;
    MemberKind kind;
    std::vector<std::string> arguments;
};

// Every member id of a dispinterface with its name, kind and argument names.
// A property read and write share one id; the value of a write is not one of its arguments.
std::map<std::int32_t, Described> describe(ITypeInfo* info) {
    std::map<std::int32_t, Described> out;
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        info->GetFuncDesc(i, &f);
        // Room for the member's name and up to 15 argument names; count tells how many were
        // filled, and those strings are the caller's to free.
        BSTR names[16] = {};
        UINT count = 0;
        info->GetNames(f->memid, names, 16, &count);
        // names[0] is the member itself and the arguments start at 1. Every kind of call other
        // than INVOKE_FUNC counts as a property.
        Described d{narrowAscii(names[0]), f->invkind == INVOKE_FUNC ? MemberKind::Method : MemberKind::Property, {}};
        for (UINT n = 1; n < count; ++n) d.arguments.push_back(narrowAscii(names[n]));
        for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
        // For a write the last name is the new value: a put listing index and value keeps only
        // index, so it compares equal to the read.
        if (f->invkind == INVOKE_PROPERTYPUT && !d.arguments.empty()) d.arguments.pop_back();
        // The read wins whichever comes first: a put is stored only while the id is still free,
        // and a later get replaces it. A property that can only be written keeps its put.
        if (f->invkind != INVOKE_PROPERTYPUT || !out.count(f->memid)) out[f->memid] = d;
        info->ReleaseFuncDesc(f);
    }
    info->ReleaseTypeAttr(attr);
    return out;
}

TEST(TypeLibrary, DescribesWhatTheServerServesUnderThePublishedIdentifiers) {
    ITypeLib* lib = nullptr;
    // REGKIND_NONE reads the library from the file without registering it on the machine.
    ASSERT_EQ(LoadTypeLibEx(wide(QOR_COMSERVER_DLL).c_str(), REGKIND_NONE, &lib), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    const auto& published = typelib::library();
    EXPECT_TRUE(IsEqualGUID(attr->guid, guidOf(published.libid)));
    EXPECT_EQ(attr->wMajorVerNum, published.majorVersion);
    EXPECT_EQ(attr->wMinorVerNum, published.minorVersion);
    EXPECT_EQ(attr->lcid, published.lcid);
    lib->ReleaseTLibAttr(attr);

    const Interface* interfaces[] = {&typelib::classNamed("QORDatabase").dispatch, &typelib::recordsetInterface(),
                                     &typelib::databaseInterface(), &typelib::fieldsInterface(),
                                     &typelib::fieldInterface()};
    for (const Interface* iface : interfaces) {
        // Adds the interface's name to failures inside the loop, which would otherwise not tell
        // which of the five was at fault.
        SCOPED_TRACE(iface->name);
        ITypeInfo* info = nullptr;
        ASSERT_EQ(lib->GetTypeInfoOfGuid(guidOf(iface->iid), &info), S_OK);
        BSTR name = nullptr;
        info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        EXPECT_EQ(narrowAscii(name), iface->name);
        SysFreeString(name);
        const auto described = describe(info);
        // The lookups below go through the published members only, so an extra member in the
        // library would show up just here.
        EXPECT_EQ(described.size(), iface->members.size());
        for (const auto& m : iface->members) {
            const auto it = described.find(m.id);
            // Stops the test, as the next lines read through the iterator.
            ASSERT_NE(it, described.end()) << m.name;
            EXPECT_EQ(it->second.name, m.name);
            EXPECT_EQ(it->second.kind, m.kind) << m.name;
            std::vector<std::string> args;
            for (const auto& a : m.arguments) args.push_back(a.name);
            EXPECT_EQ(it->second.arguments, args) << m.name;
        }
        info->Release();
    }

    ITypeInfo* coclass = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(guidOf(typelib::classNamed("QORDatabase").clsid), &coclass), S_OK);
    // A coclass names its interfaces by reference: the first one, index 0, gives a handle that
    // GetRefTypeInfo turns into a type description. Its GUID must be the published dispatch
    // interface's.
    HREFTYPE ref = 0;
    ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &ref), S_OK);
    ITypeInfo* defaultInterface = nullptr;
    ASSERT_EQ(coclass->GetRefTypeInfo(ref, &defaultInterface), S_OK);
    TYPEATTR* d = nullptr;
    defaultInterface->GetTypeAttr(&d);
    EXPECT_TRUE(IsEqualGUID(d->guid, guidOf(typelib::classNamed("QORDatabase").dispatch.iid)));
    defaultInterface->ReleaseTypeAttr(d);
    defaultInterface->Release();
    coclass->Release();
    lib->Release();
}

// The version block: the published file version, and self-registration declared.
TEST(VersionResource, CarriesTheFileVersionAndDeclaresSelfRegistration) {
    const std::wstring path = wide(QOR_COMSERVER_DLL);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    // A size of 0 means the file has no version block that can be read, and nothing after this
    // could work.
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    // VerQueryValueW sets this to a place inside block, so it is not freed and is good only while
    // block lives; the same holds for text below.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(version, typelib::library().fileVersion);
    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::wstring(text), wide(typelib::library().fileVersionText));
    // Only the presence of the entry is checked, not its value.
    EXPECT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\OLESelfRegister", reinterpret_cast<void**>(&text), &length));
}

}  // namespace
}  // namespace qor::test
