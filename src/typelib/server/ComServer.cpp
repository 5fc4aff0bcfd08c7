// The C interface of the shared library (qorcom.h): reference-counted wrappers
// around the dispatch objects, the class factory, the Qt application the
// controls need, and the four entry points.
#include <dlfcn.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "automation/Error.h"
#include "platform/Registry.h"
#include "platform/qt/QtMessages.h"
#include "platform/registry/FileRegistry.h"
#include "HeadlessWindows.h"
#include "typelib/Dispatch.h"
#include "typelib/Objects.h"
#include "typelib/Registration.h"
#include "typelib/ToolboxBitmaps.h"
#include "typelib/qorcom.h"

namespace qor::typelib {
namespace {

using automation::Variant;
using automation::VarType;

// Objects and locks alive; the library may be unloaded only when both are zero.
std::atomic<long> liveObjects{0};
// Counted for the whole library and not per factory, so a lock outlasts the factory it was taken
// through.
std::atomic<long> serverLocks{0};
// Depth of event calls into host sinks on the user-interface thread: an object
// released from inside one is deleted once the event has returned, so that the
// control raising it is not destroyed under its own feet.
thread_local int eventDepth = 0;

Guid toGuid(const QORGUID& g) {
    Guid out;
    out.data1 = g.Data1;
    out.data2 = g.Data2;
    out.data3 = g.Data3;
    std::memcpy(out.data4.data(), g.Data4, 8);
    return out;
}

// Passes the size along, so nothing is measured again. The result is null when memory runs out,
// and the caller of this function owns it.
QORBSTR allocText(const std::string& s) { return QorStringAllocLen(s.data(), static_cast<uint32_t>(s.size())); }

// The record is cleared before it is filled, which frees the texts it holds. It must therefore
// come in zeroed or filled by this library, since stray pointers in it would be freed. A null
// record means the host does not want details.
void fillExcepInfo(QOREXCEPINFO* info, std::int32_t number, const std::string& source, const std::string& description,
                   QORHRESULT scode) {
    if (!info) return;
    QorExcepInfoClear(info);
    info->number = number;
    info->source = allocText(source);
    info->description = allocText(description);
    info->scode = scode;
}

// The status code of an error number as hosts see it: runtime errors in the
// control range, numbers that already are status codes unchanged.
QORHRESULT scodeOf(std::int32_t number) {
    // Status codes for failures have the top bit set and so are negative as signed numbers. A
    // positive number keeps its low 16 bits under 0x800A: error 13 becomes 0x800A000D.
    if (number < 0) return number;
    return static_cast<QORHRESULT>(0x800A0000u | (static_cast<std::uint32_t>(number) & 0xFFFFu));
}

// ---------------------------------------------------------------- error information

// What the last entry point that failed on this thread had to say, until
// QorGetErrorInfo takes it.
struct ErrorInfo {
    // Tells an empty record from a stored failure, which is how QorGetErrorInfo decides between
    // QOR_S_FALSE and QOR_S_OK.
    bool set = false;
    QORHRESULT scode = QOR_S_OK;
    std::string source;
    std::string description;
};
// One record per thread, so a host has to ask for the reason on the thread where the registration
// call failed.
thread_local ErrorInfo lastError;

// The outcome of a registration entry point, remembered with its reason when it failed.
QORHRESULT registrationResult(QORHRESULT hr, const char* entry, std::string why = {}) {
    // Taken before the outcome is looked at, so that a write failure noted during this call cannot
    // turn up as the reason for a later one. The caller's own text in why goes before it; with
    // neither, the general sentence about a refused record is used.
    const platform::regstore::WriteFailure failure = platform::regstore::takeWriteFailure();
    if (QOR_SUCCEEDED(hr)) {
        lastError = ErrorInfo{};
        return hr;
    }
    if (why.empty()) {
        why = failure.file.empty() ? "The registry store refused a record."
                                   : "Cannot write " + failure.file + ": " + failure.reason;
    }
    lastError = ErrorInfo{true, hr, entry, std::move(why)};
    return hr;
}

// ---------------------------------------------------------------- the Qt application

// The controls need a QApplication on the thread that uses them. A host that
// has one keeps it; otherwise the first object makes one on the calling thread.
QORHRESULT ensureApplication(std::string& why) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // are static and not locals that end with this call.
        static int argc = 1;
        static char arg0[] = "QORCommonFixtures";
        static char arg1[] = "-platform";
        static char arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        const bool chosen = std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        // With a display or platform chosen in the environment, Qt sees just the program name and
        // picks for itself. Otherwise argc is 3, which lets the arguments "-platform offscreen"
        // through. A variable that is set but empty counts as chosen, because only its presence is
        // tested.
        argc = chosen ? 1 : 3;
        platform::qt::dropRuntimeFolderWarning();
        // Kept for the life of the process: Qt cannot be torn down and set up
        // again safely while its libraries stay loaded.
        new QApplication(argc, argv);
        return QOR_S_OK;
    }
    // Checked before the kind of application, so a call from the wrong thread gets the thread
    // status even when the application has no widgets.
    if (app->thread() != QThread::currentThread()) {
        why = "Objects are created and called on the thread of the Qt application.";
        return QOR_RPC_E_WRONG_THREAD;
    }
    if (!qobject_cast<QApplication*>(app)) {
        why = "The process runs a Qt application without widgets; the controls need a QApplication.";
        return QOR_E_UNEXPECTED;
    }
    return QOR_S_OK;
}

// ---------------------------------------------------------------- dispatch objects

QORHRESULT dispQueryInterface(QORDispatch* self, const QORGUID* iid, void** object);
uint32_t dispAddRef(QORDispatch* self);
uint32_t dispRelease(QORDispatch* self);
QORHRESULT dispGetIDsOfNames(QORDispatch* self, const char* const* names, uint32_t count, int32_t* ids);
QORHRESULT dispInvoke(QORDispatch* self, int32_t memberId, uint16_t flags, QORVARIANT* args, uint32_t argCount,
                      QORVARIANT* result, QOREXCEPINFO* excepInfo, uint32_t* argErr);
QORHRESULT dispAdvise(QORDispatch* self, const QORGUID* eventIid, QORDispatch* sink, uint32_t* cookie);
QORHRESULT dispUnadvise(QORDispatch* self, uint32_t cookie);

// The address of this table also serves as the mark of the library's own objects: ours compares
// against it. Giving ComObject a second table would make its objects look foreign.
const QORDispatchVtbl kDispatchVtbl = {dispQueryInterface, dispAddRef,  dispRelease, dispGetIDsOfNames,
                                       dispInvoke,         dispAdvise, dispUnadvise};

// The object a host holds: a vtable pointer and a reference count around a shared dispatch object.
// It derives from QORDispatch, so a host's pointer can be cast back once ours has recognised it.
// The count of live objects follows construction and destruction, which keeps the library loaded
// while a wrapper exists.
struct ComObject : QORDispatch {
    explicit ComObject(ObjectPtr object) : impl(std::move(object)) {
        lpVtbl = &kDispatchVtbl;
        ++liveObjects;
    }
    ~ComObject() { --liveObjects; }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // Starts at 1: that reference belongs to whoever receives the new object, so no AddRef follows
    // wrap.
    std::atomic<uint32_t> refs{1};
    ObjectPtr impl;
};

// Tells the library's objects from those a host implements itself. It reads the vtable pointer, so
// a non-null p must point to a live object. The result is null for a foreign object, and the
// functions of the vtable treat that like a null pointer.
ComObject* ours(QORDispatch* p) {
    return p && p->lpVtbl == &kDispatchVtbl ? static_cast<ComObject*>(p) : nullptr;
}

// Makes a new wrapper at each call, even for an object that already has one. Two host pointers may
// thus differ and still stand for the same object; identity is settled by comparing impl, as Value
// does.
QORDispatch* wrap(ObjectPtr object) { return new ComObject(std::move(object)); }

QORHRESULT dispQueryInterface(QORDispatch* self, const QORGUID* iid, void** object) {
    if (!object) return QOR_E_POINTER;
    *object = nullptr;
    // The output is already null here, so a host that ignores the status finds no stale pointer.
    ComObject* o = ours(self);
    if (!o || !iid) return QOR_E_POINTER;
    const Guid g = toGuid(*iid);
    const Interface* iface = o->impl->dispatchInterface();
    // The answer is the same pointer with one more reference, since one vtable serves all the
    // accepted interfaces. An object without a dispatch interface answers to the two general ids
    // alone.
    if (g == kIID_IUnknown || g == kIID_IDispatch || (iface && g == iface->iid)) {
        dispAddRef(self);
        *object = self;
        return QOR_S_OK;
    }
    return QOR_E_NOINTERFACE;
}

uint32_t dispAddRef(QORDispatch* self) {
    ComObject* o = ours(self);
    return o ? ++o->refs : 0;
}

// Drops one reference and ends the wrapper at zero, either at once or through the event queue of
// the Qt application. A queued wrapper stays in liveObjects until the queue runs, so
// DllCanUnloadNow says no in the meantime. A host without an event loop has to call
// QorPumpMessages for that to happen.
uint32_t dispRelease(QORDispatch* self) {
    ComObject* o = ours(self);
    if (!o) return 0;
    // The decremented value is kept in a local, because reading refs again could see another
    // thread's change, and two threads might then both find zero.
    const uint32_t left = --o->refs;
    if (left != 0) return left;
    // The objects' Qt parts live on the owning thread: they end there, and not
    // while one of their events is still being delivered.
    if (o->impl->onOwnerThread() && eventDepth == 0) {
        delete o;
    } else if (QCoreApplication* app = QCoreApplication::instance()) {
        // The lambda runs on the application's thread from its event loop, after the present call
        // has returned to it.
        QMetaObject::invokeMethod(app, [o] { delete o; }, Qt::QueuedConnection);
    } else {
        delete o;
    }
    return 0;
}

// Looks up the member first and then matches the other names against its arguments, ignoring
// letter case. All ids are filled in even when one is unknown: for a known member with a known and
// an unknown argument name, the host gets the member id, a position and -1, with the status for an
// unknown name.
QORHRESULT dispGetIDsOfNames(QORDispatch* self, const char* const* names, uint32_t count, int32_t* ids) {
    ComObject* o = ours(self);
    if (!o || (count > 0 && (!names || !ids))) return QOR_E_POINTER;
    if (count == 0) return QOR_S_OK;
    const Interface* iface = o->impl->dispatchInterface();
    const Member* member = iface && names[0] ? iface->find(std::string_view(names[0])) : nullptr;
    QORHRESULT hr = QOR_S_OK;
    ids[0] = member ? member->id : QOR_DISPID_UNKNOWN;
    if (!member) hr = QOR_DISP_E_UNKNOWNNAME;
    for (uint32_t i = 1; i < count; ++i) {
        ids[i] = QOR_DISPID_UNKNOWN;
        // Argument names mean nothing without their member, so an unknown member leaves them all
        // unknown.
        if (member && names[i]) {
            for (std::size_t a = 0; a < member->arguments.size(); ++a) {
                if (strcasecmp(member->arguments[a].name.c_str(), names[i]) == 0) ids[i] = static_cast<int32_t>(a);
            }
        }
        if (ids[i] == QOR_DISPID_UNKNOWN) hr = QOR_DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// A host's variant as a value. Objects of another implementation cannot stand
// for anything the library takes, so they do not fit.
Value fromVariant(const QORVARIANT& v, int index, bool allowByRef = true) {
    switch (v.vt) {
    case QOR_VT_EMPTY: return Variant();
    case QOR_VT_NULL: return Variant::null();
    case QOR_VT_I2: return Variant(v.u.iVal);
    case QOR_VT_I4: return Variant(v.u.lVal);
    case QOR_VT_R8: return Variant(v.u.dblVal);
    case QOR_VT_DATE: return Variant(automation::Date(v.u.date));
    case QOR_VT_BSTR: return Variant(std::string(v.u.bstrVal ? v.u.bstrVal : ""));
    // Any non-zero number counts as true, although the library itself hands out -1.
    case QOR_VT_BOOL: return Variant(v.u.boolVal != 0);
    case QOR_VT_DISPATCH: {
        if (!v.u.pdispVal) return Value::nothing();
        if (ComObject* o = ours(v.u.pdispVal)) return Value(o->impl);
        throw DispatchFault(QOR_DISP_E_TYPEMISMATCH, "The object is not one of this library's", index);
    }
    case QOR_VT_ARRAY | QOR_VT_I4: {
        if (!v.u.parray) throw DispatchFault(QOR_E_POINTER, "No array given", index);
        LongArray a;
        a.lowerBound = v.u.parray->lowerBound;
        // A null data pointer is accepted for an empty array, where the assignment below copies
        // nothing.
        if (v.u.parray->count > 0 && !v.u.parray->data) throw DispatchFault(QOR_E_POINTER, "No array given", index);
        a.values.assign(v.u.parray->data, v.u.parray->data + v.u.parray->count);
        return a;
    }
    case QOR_VT_BYREF | QOR_VT_VARIANT:
        // One level of reference is followed. A reference to another reference arrives here with
        // allowByRef false and ends as an unsupported type, 0x400C or 16396 in the message, which
        // also keeps a variant that points to itself from recursing without end.
        if (!allowByRef) break;
        if (!v.u.pvarVal) throw DispatchFault(QOR_E_POINTER, "A by-reference argument points nowhere", index);
        return fromVariant(*v.u.pvarVal, index, false);
    default: break;
    }
    throw DispatchFault(QOR_DISP_E_BADVARTYPE, "Variant type " + std::to_string(v.vt) + " is not supported", index);
}

// Fills a cleared variant; what it holds becomes the caller's.
void toVariant(const Value& value, QORVARIANT& out) {
    QorVariantInit(&out);
    if (value.isObject()) {
        out.vt = QOR_VT_DISPATCH;
        // The new wrapper's single reference goes to the receiver, who gives it back through
        // QorVariantClear or Release.
        out.u.pdispVal = value.object() ? wrap(value.object()) : nullptr;
        return;
    }
    if (value.isArray()) {
        const LongArray& a = value.array();
        QORI4ARRAY* arr = QorI4ArrayCreate(a.lowerBound, static_cast<uint32_t>(a.values.size()));
        if (!arr) throw std::bad_alloc();
        std::copy(a.values.begin(), a.values.end(), arr->data);
        out.vt = QOR_VT_ARRAY | QOR_VT_I4;
        out.u.parray = arr;
        return;
    }
    const Variant& v = value.variant();
    switch (v.type()) {
    case VarType::Empty: out.vt = QOR_VT_EMPTY; break;
    case VarType::Null: out.vt = QOR_VT_NULL; break;
    case VarType::Boolean:
        out.vt = QOR_VT_BOOL;
        out.u.boolVal = v.toBoolean() ? QOR_VARIANT_TRUE : QOR_VARIANT_FALSE;
        break;
    case VarType::Integer:
        out.vt = QOR_VT_I2;
        out.u.iVal = v.toInteger();
        break;
    case VarType::Long:
        out.vt = QOR_VT_I4;
        out.u.lVal = v.toLong();
        break;
    case VarType::Double:
        out.vt = QOR_VT_R8;
        out.u.dblVal = v.toDouble();
        break;
    case VarType::Date:
        out.vt = QOR_VT_DATE;
        out.u.date = v.toDate().serial();
        break;
    case VarType::String: {
        QORBSTR s = allocText(v.asString());
        if (!s) throw std::bad_alloc();
        out.vt = QOR_VT_BSTR;
        out.u.bstrVal = s;
        break;
    }
    }
}

// Runs one member call: it turns the host's arguments into values, lets the object work on them,
// writes changed by-reference arguments back and fills the result. Exceptions are turned into
// status codes here, because they must not pass into a C caller.
QORHRESULT dispInvoke(QORDispatch* self, int32_t memberId, uint16_t flags, QORVARIANT* args, uint32_t argCount,
                      QORVARIANT* result, QOREXCEPINFO* excepInfo, uint32_t* argErr) {
    ComObject* o = ours(self);
    if (!o || (argCount > 0 && !args)) return QOR_E_POINTER;
    // The result is initialised and not cleared, since a host may pass raw memory. Something it
    // still owns would be lost, so hosts clear a result before using it again.
    if (result) QorVariantInit(result);
    const std::string source = o->impl->classInfo() ? library().name + "." + o->impl->classInfo()->name
                                                    : library().name;
    auto fault = [&](const DispatchFault& f) {
        // A fault that concerns no particular argument has a negative index and leaves argErr as
        // the host set it.
        if (argErr && f.argIndex() >= 0) *argErr = static_cast<uint32_t>(f.argIndex());
        fillExcepInfo(excepInfo, f.hresult(), source, f.what(), f.hresult());
        return f.hresult();
    };
    if (!o->impl->onOwnerThread()) {
        // Nothing of the object, not even its reference count, is touched here.
        try {
            o->impl->checkThread();
        } catch (const DispatchFault& f) {
            return fault(f);
        }
    }

    // Held for the call: a sink may release the host's last reference from inside.
    dispAddRef(self);
    // Gives the reference back on each way out of the function, including the returns in the catch
    // blocks.
    struct Release {
        QORDispatch* p;
        ~Release() { dispRelease(p); }
    } release{self};
    // Declared after release and therefore destroyed before it. When the host's last reference
    // went during the call, dispRelease is thus the one to decide when and where the wrapper ends.
    const ObjectPtr impl = o->impl;

    try {
        std::vector<Value> values;
        values.reserve(argCount);
        for (uint32_t i = 0; i < argCount; ++i) values.push_back(fromVariant(args[i], static_cast<int>(i)));
        // A snapshot to compare with after the call. Object references in it are shared and not
        // cloned, so an untouched argument still compares equal by identity.
        const std::vector<Value> before = values;

        Value out = impl->invoke(memberId, flags, values);

        // Write back only what the call changed, so that a host's own object
        // references keep their identity.
        for (uint32_t i = 0; i < argCount; ++i) {
            // Plain arguments are skipped because they were taken by value. If a host passes 3 by
            // reference and the member makes it 4, the values differ and the host's variant is
            // replaced; if it stays 3, the variant is not touched.
            if (args[i].vt != (QOR_VT_BYREF | QOR_VT_VARIANT) || values[i] == before[i]) continue;
            QORVARIANT replacement;
            // Built before the old content is cleared, so running out of memory here leaves the
            // host's variant intact. Where two arguments point to the same variant and both
            // changed, the later one wins.
            toVariant(values[i], replacement);
            QorVariantClear(args[i].u.pvarVal);
            *args[i].u.pvarVal = replacement;
        }
        if (result) toVariant(out, *result);
        return QOR_S_OK;
    } catch (const DispatchFault& f) {
        return fault(f);
    } catch (const automation::Error& e) {
        // Errors of an operation come back as QOR_DISP_E_EXCEPTION with their number in the
        // record, unlike dispatch faults, whose own status is returned directly.
        fillExcepInfo(excepInfo, e.number(), e.source(), e.description(), scodeOf(e.number()));
        return QOR_DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        return QOR_E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        fillExcepInfo(excepInfo, QOR_E_FAIL, source, e.what(), QOR_E_FAIL);
        return QOR_DISP_E_EXCEPTION;
    } catch (...) {
        return QOR_E_UNEXPECTED;
    }
}

// A host's sink, called with each event's arguments by reference.
class HostSink : public EventSink {
public:
    // The reference taken here lasts as long as this object, and copying is ruled out below
    // because a copy would release it a second time.
    explicit HostSink(QORDispatch* sink) : sink_(sink) { sink_->lpVtbl->AddRef(sink_); }
    ~HostSink() override { sink_->lpVtbl->Release(sink_); }
    HostSink(const HostSink&) = delete;
    HostSink& operator=(const HostSink&) = delete;

    void onEvent(std::int32_t memberId, std::vector<Value>& args) override {
        // Both vectors get their full size at once: refs holds pointers into values, and growing
        // values later would leave them dangling.
        std::vector<QORVARIANT> values(args.size());
        std::vector<QORVARIANT> refs(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            toVariant(args[i], values[i]);
            refs[i].vt = QOR_VT_BYREF | QOR_VT_VARIANT;
            refs[i].u.pvarVal = &values[i];
        }
        QORVARIANT result;
        QorVariantInit(&result);
        QOREXCEPINFO excep{};
        uint32_t argErr = 0;
        // While this is above zero, dispRelease queues deletions on this thread. It is a counter
        // and not a flag because a sink may cause a further event before it returns.
        ++eventDepth;
        // An event has no caller to report a failing sink to: its status is dropped.
        sink_->lpVtbl->Invoke(sink_, memberId, QOR_DISPATCH_METHOD, refs.data(), static_cast<uint32_t>(refs.size()),
                              &result, &excep, &argErr);
        --eventDepth;
        QorVariantClear(&result);
        QorExcepInfoClear(&excep);
        // Frees according to the type found after the call, so a text that a sink stores in an
        // argument has to come from QorStringAlloc.
        for (auto& v : values) QorVariantClear(&v);
    }

private:
    QORDispatch* sink_;
};

QORHRESULT dispAdvise(QORDispatch* self, const QORGUID* eventIid, QORDispatch* sink, uint32_t* cookie) {
    ComObject* o = ours(self);
    if (!o || !eventIid || !sink || !sink->lpVtbl || !cookie) return QOR_E_POINTER;
    *cookie = 0;
    try {
        // The thread is checked before HostSink exists, so a refused call never touches the sink's
        // reference count. If advise throws, the shared pointer goes and takes the reference with
        // it.
        o->impl->checkThread();
        *cookie = o->impl->advise(toGuid(*eventIid), std::make_shared<HostSink>(sink));
        return QOR_S_OK;
    } catch (const DispatchFault& f) {
        return f.hresult();
    } catch (const std::bad_alloc&) {
        return QOR_E_OUTOFMEMORY;
    }
}

QORHRESULT dispUnadvise(QORDispatch* self, uint32_t cookie) {
    ComObject* o = ours(self);
    if (!o) return QOR_E_POINTER;
    try {
        o->impl->unadvise(cookie);
        return QOR_S_OK;
    } catch (const DispatchFault& f) {
        return f.hresult();
    }
}

// ---------------------------------------------------------------- class factory

QORHRESULT cfQueryInterface(QORClassFactory* self, const QORGUID* iid, void** object);
uint32_t cfAddRef(QORClassFactory* self);
uint32_t cfRelease(QORClassFactory* self);
QORHRESULT cfCreateInstance(QORClassFactory* self, void* outer, const QORGUID* iid, void** object);
QORHRESULT cfLockServer(QORClassFactory* self, int32_t lock);

const QORClassFactoryVtbl kFactoryVtbl = {cfQueryInterface, cfAddRef, cfRelease, cfCreateInstance, cfLockServer};

// Creates objects of one class. It keeps a pointer to the class description, which must outlive
// the factory, and counts as a live object just as a ComObject does.
struct Factory : QORClassFactory {
    explicit Factory(const ClassInfo& c) : info(&c) {
        lpVtbl = &kFactoryVtbl;
        ++liveObjects;
    }
    ~Factory() { --liveObjects; }
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    std::atomic<uint32_t> refs{1};
    const ClassInfo* info;
};

// The same test as for dispatch objects, with the factory's own table as the mark.
Factory* ours(QORClassFactory* p) { return p && p->lpVtbl == &kFactoryVtbl ? static_cast<Factory*>(p) : nullptr; }

QORHRESULT cfQueryInterface(QORClassFactory* self, const QORGUID* iid, void** object) {
    if (!object) return QOR_E_POINTER;
    *object = nullptr;
    if (!ours(self) || !iid) return QOR_E_POINTER;
    const Guid g = toGuid(*iid);
    if (g == kIID_IUnknown || g == kIID_IClassFactory) {
        cfAddRef(self);
        *object = self;
        return QOR_S_OK;
    }
    return QOR_E_NOINTERFACE;
}

uint32_t cfAddRef(QORClassFactory* self) {
    Factory* f = ours(self);
    return f ? ++f->refs : 0;
}

uint32_t cfRelease(QORClassFactory* self) {
    Factory* f = ours(self);
    if (!f) return 0;
    const uint32_t left = --f->refs;
    // Deleted on whichever thread lets go last: a factory has no Qt parts, so the detour that
    // dispRelease takes is not needed.
    if (left == 0) delete f;
    return left;
}

QORHRESULT cfCreateInstance(QORClassFactory* self, void* outer, const QORGUID* iid, void** object) {
    if (!object) return QOR_E_POINTER;
    *object = nullptr;
    Factory* f = ours(self);
    if (!f || !iid) return QOR_E_POINTER;
    if (outer) return QOR_CLASS_E_NOAGGREGATION;
    const Guid g = toGuid(*iid);
    // The interface is checked before anything is built, so a refusal neither starts a Qt
    // application nor leaves an object to dispose of.
    if (!(g == kIID_IUnknown || g == kIID_IDispatch || g == f->info->dispatch.iid)) return QOR_E_NOINTERFACE;
    try {
        std::string why;
        // Has to come before createObject, because widgets cannot be constructed without a
        // QApplication.
        const QORHRESULT hr = ensureApplication(why);
        if (QOR_FAILED(hr)) return hr;
        useHeadlessWindowsIfInvisible();
        ObjectPtr impl = createObject(f->info->clsid);
        if (!impl) return QOR_CLASS_E_CLASSNOTAVAILABLE;
        *object = wrap(std::move(impl));
        return QOR_S_OK;
    } catch (const std::bad_alloc&) {
        return QOR_E_OUTOFMEMORY;
    } catch (...) {
        return QOR_E_FAIL;
    }
}

QORHRESULT cfLockServer(QORClassFactory* self, int32_t lock) {
    if (!ours(self)) return QOR_E_POINTER;
    if (lock) {
        ++serverLocks;
    } else {
        // An unlock without a lock would let the library go while another holder counts on it.
        long held = serverLocks.load();
        // The check and the decrement must be one step. If two threads unlock a count of 1, one
        // exchange succeeds; the other fails, reloads held as 0 and returns the error, so the
        // count cannot go below zero.
        do {
            if (held <= 0) return QOR_E_UNEXPECTED;
        } while (!serverLocks.compare_exchange_weak(held, held - 1));
    }
    return QOR_S_OK;
}

// The path the library was loaded from, absolute, for the registration records.
std::string libraryPath() {
    Dl_info info{};
    // Asks the loader which file contains this library's own entry point, which works wherever the
    // file was loaded from. An empty result means that it could not tell, and DllRegisterServer
    // reports that. If realpath fails, the loader's name is used as it stands.
    if (!dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

}  // namespace
}  // namespace qor::typelib

using namespace qor::typelib;

extern "C" {

QORHRESULT DllRegisterServer(void) {
    const char* entry = "DllRegisterServer";
    // Discards a write failure left from earlier work on the registry, which would otherwise be
    // given as the reason should this call fail.
    qor::platform::regstore::takeWriteFailure();
    const std::string path = libraryPath();
    if (path.empty()) return registrationResult(QOR_SELFREG_E_CLASS, entry, "The library cannot find its own file.");
    try {
        return registrationResult(registerServer(qor::platform::registry(), path), entry);
    } catch (const std::exception& e) {
        return registrationResult(QOR_SELFREG_E_CLASS, entry, e.what());
    } catch (...) {
        return registrationResult(QOR_SELFREG_E_CLASS, entry);
    }
}

QORHRESULT DllUnregisterServer(void) {
    const char* entry = "DllUnregisterServer";
    qor::platform::regstore::takeWriteFailure();
    try {
        return registrationResult(unregisterServer(qor::platform::registry()), entry);
    } catch (const std::exception& e) {
        return registrationResult(QOR_SELFREG_E_CLASS, entry, e.what());
    } catch (...) {
        return registrationResult(QOR_SELFREG_E_CLASS, entry);
    }
}

QORHRESULT QorGetErrorInfo(QOREXCEPINFO* info) {
    if (!info) return QOR_E_POINTER;
    // Zeroed and not cleared, so a host may pass an uninitialised record. This also makes the
    // clearing inside fillExcepInfo harmless. Texts still in the record are not freed.
    std::memset(info, 0, sizeof *info);
    if (!lastError.set) return QOR_S_FALSE;
    const ErrorInfo e = std::exchange(lastError, ErrorInfo{});
    fillExcepInfo(info, e.scode, e.source, e.description, e.scode);
    return QOR_S_OK;
}

QORHRESULT DllGetClassObject(const QORGUID* clsid, const QORGUID* iid, void** object) {
    if (!object) return QOR_E_POINTER;
    *object = nullptr;
    if (!clsid || !iid) return QOR_E_POINTER;
    const ClassInfo* info = findClass(toGuid(*clsid));
    if (!info) return QOR_CLASS_E_CLASSNOTAVAILABLE;
    const Guid g = toGuid(*iid);
    if (!(g == kIID_IUnknown || g == kIID_IClassFactory)) return QOR_E_NOINTERFACE;
    // The non-throwing form is used because no try block stands between this and the C caller.
    auto* f = new (std::nothrow) Factory(*info);
    if (!f) return QOR_E_OUTOFMEMORY;
    *object = static_cast<QORClassFactory*>(f);
    return QOR_S_OK;
}

QORHRESULT DllCanUnloadNow(void) { return liveObjects.load() == 0 && serverLocks.load() == 0 ? QOR_S_OK : QOR_S_FALSE; }

QORBSTR QorStringAlloc(const char* utf8) {
    if (!utf8) utf8 = "";
    return QorStringAllocLen(utf8, static_cast<uint32_t>(std::strlen(utf8)));
}

QORBSTR QorStringAllocLen(const char* utf8, uint32_t length) {
    // The addition is done in size_t, where a 64-bit system has room for the largest 32-bit length
    // plus the terminator.
    auto* out = static_cast<char*>(std::malloc(std::size_t{length} + 1));
    if (!out) return nullptr;
    if (length > 0 && utf8) std::memcpy(out, utf8, length);
    out[length] = '\0';
    return out;
}

void QorStringFree(QORBSTR text) { std::free(text); }

void QorVariantInit(QORVARIANT* value) {
    if (!value) return;
    // Zeroing the whole union makes each pointer in it null, which toVariant relies on when it
    // sets a type before the pointer.
    std::memset(value, 0, sizeof *value);
    value->vt = QOR_VT_EMPTY;
}

QORHRESULT QorVariantClear(QORVARIANT* value) {
    if (!value) return QOR_E_POINTER;
    switch (value->vt) {
    case QOR_VT_BSTR: QorStringFree(value->u.bstrVal); break;
    case QOR_VT_DISPATCH:
        // Goes through the object's own vtable, so references to objects that a host implements
        // are released correctly too.
        if (value->u.pdispVal) value->u.pdispVal->lpVtbl->Release(value->u.pdispVal);
        break;
    case QOR_VT_ARRAY | QOR_VT_I4: QorI4ArrayDestroy(value->u.parray); break;
    default: break;  // by-reference variants point at storage their holder owns
    }
    // Leaves the variant Empty, so clearing it a second time frees nothing.
    QorVariantInit(value);
    return QOR_S_OK;
}

QORI4ARRAY* QorI4ArrayCreate(int32_t lowerBound, uint32_t count) {
    auto* a = static_cast<QORI4ARRAY*>(std::malloc(sizeof(QORI4ARRAY)));
    if (!a) return nullptr;
    a->lowerBound = lowerBound;
    a->count = count;
    // At least one element is requested, because calloc may return null for zero and that would
    // look like a lack of memory. The elements start as 0.
    a->data = static_cast<int32_t*>(std::calloc(count > 0 ? count : 1, sizeof(int32_t)));
    if (!a->data) {
        std::free(a);
        return nullptr;
    }
    return a;
}

void QorI4ArrayDestroy(QORI4ARRAY* array) {
    if (!array) return;
    std::free(array->data);
    std::free(array);
}

void QorExcepInfoClear(QOREXCEPINFO* info) {
    if (!info) return;
    QorStringFree(info->source);
    QorStringFree(info->description);
    std::memset(info, 0, sizeof *info);
}

QORHRESULT QorPumpMessages(uint32_t milliseconds) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return QOR_S_FALSE;
    if (app->thread() != QThread::currentThread()) return QOR_RPC_E_WRONG_THREAD;
    if (milliseconds == 0) {
        QCoreApplication::processEvents();
        return QOR_S_OK;
    }
    QEventLoop loop;
    // The timer takes a signed int, so longer waits are capped: 4294967295 becomes 2147483647
    // instead of a negative number. With the loop as its context, the timer cannot fire into a
    // loop that is already gone.
    QTimer::singleShot(static_cast<int>(std::min<uint32_t>(milliseconds, INT_MAX)), &loop, &QEventLoop::quit);
    loop.exec();
    return QOR_S_OK;
}

QORHRESULT QorGetBitmapResource(uint32_t resourceId, const uint8_t** data, uint32_t* size) {
    if (!data || !size) return QOR_E_POINTER;
    *data = nullptr;
    *size = 0;
    const std::vector<std::uint8_t>* bmp = toolboxBitmap(resourceId);
    if (!bmp) return QOR_E_RESOURCENOTFOUND;
    *data = bmp->data();
    *size = static_cast<uint32_t>(bmp->size());
    return QOR_S_OK;
}

}  // extern "C"
