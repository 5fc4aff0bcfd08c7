#pragma once
// The library's dispatch objects as COM objects: IDispatch over the member
// tables (names, member ids, argument order, by-reference arguments, errors
// in EXCEPINFO), type information from the embedded type library, and
// IProvideClassInfo for the creatable class. Windows target only.
#include <windows.h>
#include <oaidl.h>

#include <atomic>

#include "typelib/Dispatch.h"

namespace qor::typelib::win32 {

// COM objects and class factories alive, and locks held; the library may be
// unloaded only when both are zero.
extern std::atomic<long> liveObjects;
extern std::atomic<long> serverLocks;

// The object as an IDispatch with one reference for the caller; the same COM
// object for the same dispatch object while that one is alive, so that hosts
// can compare references.
IDispatch* wrap(const ObjectPtr& object);
// The dispatch object behind one of this library's COM objects, or null for
// anything else.
ObjectPtr implementationOf(IUnknown* unknown);

// The type library embedded in this module (resource 1), or null when it
// cannot be loaded; the caller gets a reference.
ITypeLib* typeLibrary();
HMODULE thisModule();

}  // namespace qor::typelib::win32
