/*
 * Reaches the COM server without registration: Server loads the library by path and asks its class
 * factory for objects directly. A call goes from a member's name through idOf to invokeId, which
 * lays out the arguments and fills an Outcome with what Invoke gives back. Var holds arguments and
 * results, so a pointer taken with object() is borrowed and good only while its Var or another
 * reference lives. A Server must outlive the objects it made, since its destructor frees the
 * library their code runs from.
 */
#pragma once
// A host of the COM server in C++: the library loaded from its file, objects
// made by its class factory, members called through IDispatch by name with
// arguments in the order the host writes them.
#include <windows.h>
#include <oleauto.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {

inline std::wstring wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());  // the tests' names and texts are ASCII
}

// An owned VARIANT.
struct Var {
    VARIANT v;
    Var() { VariantInit(&v); }
    explicit Var(const std::wstring& text) : Var() {
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = SysAllocString(text.c_str());
    }
    explicit Var(long n) : Var() {
        V_VT(&v) = VT_I4;
        V_I4(&v) = n;
    }
    // Automation's mark for an optional argument left out: VT_ERROR holding DISP_E_PARAMNOTFOUND,
    // not an empty VARIANT.
    static Var missing() {
        Var m;
        V_VT(&m.v) = VT_ERROR;
        V_ERROR(&m.v) = DISP_E_PARAMNOTFOUND;
        return m;
    }
    // VariantCopy duplicates a string and adds a reference to an object, so each copy is cleared
    // on its own.
    Var(const Var& o) : Var() { VariantCopy(&v, const_cast<VARIANT*>(&o.v)); }
    Var& operator=(const Var& o) {
        if (this != &o) VariantCopy(&v, const_cast<VARIANT*>(&o.v));
        return *this;
    }
    ~Var() { VariantClear(&v); }
    // Anything but a string gives "?", so an empty VARIANT cannot pass for an empty text in a
    // comparison.
    std::wstring text() const { return V_VT(&v) == VT_BSTR ? std::wstring(V_BSTR(&v), SysStringLen(V_BSTR(&v))) : L"?"; }
    IDispatch* object() const { return V_VT(&v) == VT_DISPATCH ? V_DISPATCH(&v) : nullptr; }
};

// What one Invoke left behind. The caller owns the strings in EXCEPINFO, so they are freed here,
// and copying is deleted because two copies would free them twice.
struct Outcome {
    HRESULT hr = E_FAIL;
    Var result;
    EXCEPINFO excep{};
    // Starts at a value no argument index takes, so an index of 0 set by the server can be told
    // from none.
    UINT argErr = ~0u;
    ~Outcome() {
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
    }
    Outcome() = default;
    Outcome(const Outcome&) = delete;
    Outcome& operator=(const Outcome&) = delete;
    std::wstring source() const { return excep.bstrSource ? excep.bstrSource : L""; }
    std::wstring description() const { return excep.bstrDescription ? excep.bstrDescription : L""; }
};

// The HRESULT is dropped: a name that is not found shows as DISPID_UNKNOWN, and call still passes
// that id to Invoke.
inline DISPID idOf(IDispatch* object, const std::string& name) {
    std::wstring w = wide(name);
    LPOLESTR names[] = {w.data()};
    DISPID id = DISPID_UNKNOWN;
    object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

// Calls id with args in natural order (reversed here, as DISPPARAMS holds them).
inline void invokeId(Outcome& out, IDispatch* object, DISPID id, WORD flags, std::vector<Var> args,
                     std::vector<DISPID> named = {}) {
    // Shallow copies: args keeps ownership and clears the values after Invoke returns, so nothing
    // in this vector is freed. For {a, b} it holds b, a.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->v);
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), named.empty() ? nullptr : named.data(),
                      static_cast<UINT>(reversed.size()), static_cast<UINT>(named.size())};
    out.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &out.result.v, &out.excep, &out.argErr);
}

inline void call(Outcome& out, IDispatch* object, const std::string& name, std::vector<Var> args = {},
                 WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET) {
    invokeId(out, object, idOf(object, name), flags, std::move(args));
}

// The library loaded from its file for the test's life, and its class factory's objects.
class Server {
public:
    Server() {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        module_ = ::LoadLibraryW(wide(QOR_COMSERVER_DLL).c_str());
        getClassObject_ = reinterpret_cast<decltype(getClassObject_)>(reinterpret_cast<void*>(::GetProcAddress(module_, "DllGetClassObject")));
        canUnloadNow_ = reinterpret_cast<decltype(canUnloadNow_)>(reinterpret_cast<void*>(::GetProcAddress(module_, "DllCanUnloadNow")));
    }
    ~Server() {
        if (module_) ::FreeLibrary(module_);
        ::CoUninitialize();
    }
    // Must be true before canUnloadNow or getClassObject is called, as both go through the
    // pointers unchecked.
    bool loaded() const { return getClassObject_ && canUnloadNow_; }
    HRESULT canUnloadNow() const { return canUnloadNow_(); }
    HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** object) const { return getClassObject_(clsid, iid, object); }

    // A new QORDatabase, with one reference for the caller.
    IDispatch* createDatabase() const {
        // The factory is needed for one object only and is released at once; object stays null
        // unless CreateInstance sets it, which SetUp checks for.
        IClassFactory* factory = nullptr;
        if (FAILED(getClassObject(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
        IDispatch* object = nullptr;
        factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
        factory->Release();
        return object;
    }

    static constexpr CLSID kClsid = {0xC8158FEB, 0xC2DF, 0x461A, {0x8A, 0xFA, 0x3B, 0xC9, 0xB4, 0xCC, 0xCF, 0x4F}};

private:
    HMODULE module_ = nullptr;
    HRESULT(STDAPICALLTYPE* getClassObject_)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* canUnloadNow_)() = nullptr;
};

}  // namespace qor::test
