/*
 * Puts the library's dispatch objects behind COM: wrap hands out one ComObject per live dispatch
 * object, found through a process-wide table, and implementationOf goes back the other way. A
 * late-bound call gets its ids from GetIDsOfNames and then goes through Invoke, which reorders and
 * converts the arguments, runs the member and carries the result, changed by-reference arguments
 * and errors back. The table holds no references, so its mutex and the reference count together
 * decide whether an entry may still be used.
 */
#include "typelib/win32/ComObject.h"

#include <oleauto.h>
#include <olectl.h>

#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "automation/Error.h"
#include "automation/win32/WideText.h"
#include "typelib/win32/Variants.h"

namespace qor::typelib::win32 {

std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};

namespace {

using automation::win32::narrow;
using automation::win32::widen;

// Answered only by this library's objects, to find the dispatch object behind one.
// {5D0C8E61-0B7B-4F57-9C1E-3D4A6F2B8E10}
const IID IID_QorImplementation = {0x5d0c8e61, 0x0b7b, 0x4f57, {0x9c, 0x1e, 0x3d, 0x4a, 0x6f, 0x2b, 0x8e, 0x10}};

IID iidOf(const Guid& g) {
    IID out;
    out.Data1 = g.data1;
    out.Data2 = g.data2;
    out.Data3 = g.data3;
    std::copy(g.data4.begin(), g.data4.end(), out.Data4);
    return out;
}

// The status code of an error number as hosts see it: runtime errors in the
// control range, numbers that already are status codes unchanged.
HRESULT scodeOf(std::int32_t number) {
    // A status code has its top bit set and so is negative here; it passes through. Number 13
    // becomes 0x800A000D: error bit, facility 10, code 13. Only the low 16 bits of a positive
    // number survive.
    if (number < 0) return number;
    return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, static_cast<std::uint32_t>(number) & 0xFFFFu);
}

void fillExcepInfo(EXCEPINFO* info, const std::string& source, const std::string& description, HRESULT scode) {
    if (!info) return;
    *info = EXCEPINFO{};
    info->bstrSource = SysAllocString(widen(source).c_str());
    info->bstrDescription = SysAllocString(widen(description).c_str());
    info->scode = scode;
}

class ComObject;

// Dispatch object -> its live COM object. Objects are bound to their thread,
// but the table is one for the process.
std::mutex tableMutex;
// Call only with tableMutex held. The pointers are uncounted: an entry stays until its object's
// Release takes it out or wrap replaces it.
std::unordered_map<const Dispatch*, ComObject*>& table() {
    static std::unordered_map<const Dispatch*, ComObject*> t;
    return t;
}

class ComObject final : public IDispatch, public IProvideClassInfo {
public:
    explicit ComObject(ObjectPtr impl) : impl_(std::move(impl)) { ++liveObjects; }
    ~ComObject() { --liveObjects; }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    const ObjectPtr& impl() const { return impl_; }
    // For the table: a reference taken under its lock, unless the object is already on its way out.
    bool tryAddRef() {
        // A plain increment could raise 0 to 1 and revive an object whose Release is already
        // heading for delete. The exchange succeeds only while the count is still the n that was
        // tested; otherwise n is reloaded and tested again.
        ULONG n = refs_.load();
        do {
            if (n == 0) return false;
        } while (!refs_.compare_exchange_weak(n, n + 1));
        return true;
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        const Interface* iface = impl_->dispatchInterface();
        // Both base interfaces derive from IUnknown, so the object has two such pointers.
        // Answering IUnknown with the IDispatch side each time gives hosts one identity to
        // compare.
        if (riid == IID_IUnknown || riid == IID_IDispatch || (iface && riid == iidOf(iface->iid))) {
            *object = static_cast<IDispatch*>(this);
        } else if (riid == IID_IProvideClassInfo && impl_->classInfo()) {
            *object = static_cast<IProvideClassInfo*>(this);
        } else if (riid == IID_QorImplementation) {
            *object = static_cast<IDispatch*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            {
                // Before this lock is taken, wrap may have seen the count at 0 and put a new
                // object under the same key, so the entry is erased only if it is still this one.
                // The lock also keeps the memory valid for a wrap that is looking at it, and ends
                // before the delete so that impl_ is not destroyed under it.
                std::lock_guard lock(tableMutex);
                auto it = table().find(impl_.get());
                if (it != table().end() && it->second == this) table().erase(it);
            }
            delete this;
        }
        return left;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        ITypeInfo* info = interfaceTypeInfo();
        *count = info ? 1 : 0;
        if (info) info->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        *info = interfaceTypeInfo();
        return *info ? S_OK : TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count > 0 && (!names || !ids)) return E_POINTER;
        if (count == 0) return S_OK;
        const Interface* iface = impl_->dispatchInterface();
        const Member* member = iface && names[0] ? iface->find(std::string_view(narrow(names[0]))) : nullptr;
        HRESULT hr = S_OK;
        ids[0] = member ? member->id : DISPID_UNKNOWN;
        if (!member) hr = DISP_E_UNKNOWNNAME;
        // Named arguments are known by their 0-based positions.
        for (UINT i = 1; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (member && names[i]) {
                const std::string name = narrow(names[i]);
                for (std::size_t a = 0; a < member->arguments.size(); ++a) {
                    // The position becomes the id that naturalOrder later uses as an index: the
                    // third argument gets 2. Case is ignored.
                    if (lstrcmpiA(member->arguments[a].name.c_str(), name.c_str()) == 0) ids[i] = static_cast<DISPID>(a);
                }
            }
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID memberId, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excepInfo, UINT* argErr) override;

    // IProvideClassInfo
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        const ClassInfo* c = impl_->classInfo();
        ITypeLib* lib = typeLibrary();
        if (!c || !lib) return E_FAIL;
        const HRESULT hr = lib->GetTypeInfoOfGuid(iidOf(c->clsid), info);
        lib->Release();
        return hr;
    }

private:
    // Null when the object has no interface, the type library cannot be loaded or it does not
    // describe the interface. Otherwise the caller owns a reference, which GetTypeInfo passes on
    // to the host and GetTypeInfoCount releases.
    ITypeInfo* interfaceTypeInfo() const {
        const Interface* iface = impl_->dispatchInterface();
        ITypeLib* lib = typeLibrary();
        if (!iface || !lib) return nullptr;
        ITypeInfo* info = nullptr;
        if (FAILED(lib->GetTypeInfoOfGuid(iidOf(iface->iid), &info))) info = nullptr;
        lib->Release();
        return info;
    }

    std::atomic<ULONG> refs_{1};
    ObjectPtr impl_;
};

// The arguments in natural order (the host passes them last first), named
// ones put in their places; the new value of a property write comes last.
std::vector<VARIANT*> naturalOrder(DISPPARAMS& params, bool put) {
    const UINT named = params.cNamedArgs;
    const UINT positional = params.cArgs - named;
    std::vector<VARIANT*> out(positional, nullptr);
    // Named arguments fill the front of rgvarg and the positional ones follow in reverse. With
    // three arguments, one of them named, out[0] is rgvarg[2] and out[1] is rgvarg[1]; rgvarg[0]
    // is left for the loop below.
    for (UINT i = 0; i < positional; ++i) out[i] = &params.rgvarg[params.cArgs - 1 - i];
    VARIANT* value = nullptr;
    for (UINT j = 0; j < named; ++j) {
        const DISPID id = params.rgdispidNamedArgs[j];
        if (id == DISPID_PROPERTYPUT && put) {
            // The new value has no position of its own, so it is set aside and appended after the
            // trailing gaps have been dropped.
            value = &params.rgvarg[j];
            continue;
        }
        if (id < 0) throw DispatchFault(DISP_E_PARAMNOTFOUND, "Unknown named argument");
        // Slots skipped by the growth stay null and count as missing: two positional arguments and
        // a named one with id 3 leave slot 2 empty, which is reported below as not optional.
        if (static_cast<std::size_t>(id) >= out.size()) out.resize(static_cast<std::size_t>(id) + 1, nullptr);
        if (out[static_cast<std::size_t>(id)]) throw DispatchFault(DISP_E_PARAMNOTFOUND, "An argument given twice");
        out[static_cast<std::size_t>(id)] = &params.rgvarg[j];
    }
    // A left-out optional argument comes as the "missing" error value; only
    // trailing ones can be left out.
    auto missing = [](const VARIANT* v) {
        return !v || (V_VT(v) == VT_ERROR && V_ERROR(v) == DISP_E_PARAMNOTFOUND);
    };
    while (!out.empty() && missing(out.back())) out.pop_back();
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (missing(out[i])) throw DispatchFault(DISP_E_PARAMNOTOPTIONAL, "Argument not optional", static_cast<int>(i));
    }
    if (put) {
        if (!value && named == 0 && !out.empty()) {
            // A host that passes the new value without naming it.
            value = out.back();
            out.pop_back();
        }
        if (!value) throw DispatchFault(DISP_E_PARAMNOTOPTIONAL, "A property write needs its value");
        out.push_back(value);
    }
    return out;
}

HRESULT ComObject::Invoke(DISPID memberId, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* excepInfo, UINT* argErr) {
    // Done first, so that the early returns leave a valid empty VARIANT. VariantInit does not free
    // what was there before.
    if (result) VariantInit(result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    if (params->cArgs > 0 && !params->rgvarg) return E_POINTER;
    // naturalOrder subtracts these unsigned counts, and a larger named count would wrap round to a
    // huge size.
    if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    const std::string source = impl_->classInfo() ? library().name + "." + impl_->classInfo()->name : library().name;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    unsigned ourFlags = 0;
    if (flags & DISPATCH_METHOD) ourFlags |= invoke::kMethod;
    if (flags & DISPATCH_PROPERTYGET) ourFlags |= invoke::kPropertyGet;
    // A write drops the other bits, while method and property get may stay set together.
    if (put) ourFlags = invoke::kPropertyPut;

    std::vector<VARIANT*> args;
    // Turns a position in natural order back into the host's index by comparing addresses, which
    // works for named arguments too. With two positional arguments, position 0 is rgvarg[1], so
    // argErr becomes 1.
    auto fault = [&](const DispatchFault& f) {
        // The host counts arguments from the last one.
        if (argErr && f.argIndex() >= 0 && static_cast<std::size_t>(f.argIndex()) < args.size()) {
            for (UINT k = 0; k < params->cArgs; ++k)
                if (&params->rgvarg[k] == args[static_cast<std::size_t>(f.argIndex())]) *argErr = k;
        }
        return static_cast<HRESULT>(f.hresult());
    };

    // Held for the call: the host's last reference may go from inside it.
    AddRef();
    // The destructor runs on every way out from here, returns from the catch blocks included, and
    // may delete this object.
    struct Release {
        ComObject* self;
        ~Release() { self->Release(); }
    } release{this};
    const ObjectPtr impl = impl_;
    try {
        // Nothing of the object is touched off its thread.
        impl->checkThread();
        args = naturalOrder(*params, put);
        std::vector<Value> values;
        values.reserve(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) values.push_back(fromVariant(*args[i], static_cast<int>(i)));
        // The copy shows what the call changed: a by-reference argument that came in as 5 is
        // written back if it is now 7, but not if it is still 5. When invoke throws, none is
        // written.
        const std::vector<Value> before = values;

        const Value out = impl->invoke(memberId, ourFlags, values);

        // Write back only what the call changed, so that the host's own object
        // references keep their identity.
        for (std::size_t i = 0; i < args.size(); ++i) {
            if ((V_VT(args[i]) & VT_BYREF) == 0 || values[i] == before[i]) continue;
            writeBack(values[i], *args[i]);
        }
        if (result) {
            const HRESULT hr = toVariant(out, *result);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    } catch (const DispatchFault& f) {
        return fault(f);
    } catch (const automation::Error& e) {
        fillExcepInfo(excepInfo, e.source(), e.description(), scodeOf(e.number()));
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        // Has to be caught ahead of std::exception, its base class, to keep its own status code.
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        fillExcepInfo(excepInfo, source, e.what(), E_FAIL);
        return DISP_E_EXCEPTION;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace

// The object must not be null, as the COM object's methods use it unchecked. One lock spans lookup
// and insertion, so two threads cannot each create a COM object for the same dispatch object.
IDispatch* wrap(const ObjectPtr& object) {
    std::lock_guard lock(tableMutex);
    auto it = table().find(object.get());
    if (it != table().end() && it->second->tryAddRef()) return it->second;
    auto* com = new ComObject(object);
    table()[object.get()] = com;
    return com;
}

ObjectPtr implementationOf(IUnknown* unknown) {
    if (!unknown) return nullptr;
    IDispatch* ours = nullptr;
    if (FAILED(unknown->QueryInterface(IID_QorImplementation, reinterpret_cast<void**>(&ours))) || !ours) return nullptr;
    // The cast holds because ComObject answers this id with its own IDispatch part. The pointer is
    // copied out before the reference is given back.
    ObjectPtr impl = static_cast<ComObject*>(ours)->impl();
    ours->Release();
    return impl;
}

// Finds the module by the address of this very function, whatever file name it was loaded under.
// The handle carries no reference, so it must not be freed and does not keep the module loaded.
HMODULE thisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

ITypeLib* typeLibrary() {
    static std::mutex m;
    static ITypeLib* lib = nullptr;
    static bool tried = false;
    std::lock_guard lock(m);
    if (!tried) {
        // Set before the attempt, so that a failure is remembered and later calls return null
        // without trying again.
        tried = true;
        wchar_t path[MAX_PATH];
        const DWORD n = ::GetModuleFileNameW(thisModule(), path, MAX_PATH);
        // A length of MAX_PATH means the path was cut off. REGKIND_NONE loads the library without
        // registering it.
        if (n > 0 && n < MAX_PATH && FAILED(LoadTypeLibEx(path, REGKIND_NONE, &lib))) lib = nullptr;
    }
    // The static pointer keeps its own reference; this one is the caller's to release.
    if (lib) lib->AddRef();
    return lib;
}

}  // namespace qor::typelib::win32
