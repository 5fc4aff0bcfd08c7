// The in-process COM server: the class factory of QORDatabase and the four
// entry points regsvr32 and COM call. The controls are Qt windows and stay
// with the Linux build; this library serves the one class that needs none.
//
// The library's own headers come first: <windows.h> turns the registry's
// constant names, which platform/Registry.h declares, into macros.
#include "platform/Services.h"
#include "typelib/DatabaseObjects.h"
#include "typelib/Registration.h"

#include <windows.h>
#include <olectl.h>

#include <new>
#include <string>

#include "automation/win32/WideText.h"
#include "typelib/win32/ComObject.h"

namespace qor::typelib::win32 {
namespace {

Guid guidOf(REFIID iid) {
    Guid g;
    g.data1 = iid.Data1;
    g.data2 = iid.Data2;
    g.data3 = iid.Data3;
    std::copy(std::begin(iid.Data4), std::end(iid.Data4), g.data4.begin());
    return g;
}

bool served(const ClassInfo& c) { return c.kind == ClassKind::Creatable; }

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(const ClassInfo& c) : info_(&c) { ++liveObjects; }
    ~ClassFactory() { --liveObjects; }
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        try {
            IDispatch* com = wrap(createDatabaseObject());
            const HRESULT hr = com->QueryInterface(riid, object);
            com->Release();
            return hr;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) {
            ++serverLocks;
            return S_OK;
        }
        // An unlock without a lock would let the library go while another holder counts on it.
        long held = serverLocks.load();
        do {
            if (held <= 0) return E_UNEXPECTED;
        } while (!serverLocks.compare_exchange_weak(held, held - 1));
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
    const ClassInfo* info_;
};

// The path the library was loaded from, for the registration records.
std::string modulePath() {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(thisModule(), path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return automation::win32::narrow(std::wstring_view(path, n));
}

}  // namespace
}  // namespace qor::typelib::win32

using namespace qor::typelib;
using namespace qor::typelib::win32;

extern "C" {

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    const ClassInfo* info = findClass(guidOf(clsid));
    if (!info || !served(*info)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) ClassFactory(*info);
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

STDAPI DllCanUnloadNow() { return liveObjects.load() == 0 && serverLocks.load() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
    const std::string path = modulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    try {
        return registerServer(qor::platform::registry(), path, &served);
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

STDAPI DllUnregisterServer() {
    try {
        return unregisterServer(qor::platform::registry(), &served);
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

}  // extern "C"
