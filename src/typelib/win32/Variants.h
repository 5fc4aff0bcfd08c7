#pragma once
// Automation's VARIANT and the library's Value, both ways. Windows target only.
#include <windows.h>
#include <oaidl.h>

#include "typelib/Value.h"

namespace qor::typelib::win32 {

// The host's variant as a value, a by-reference one read through. index is
// the argument's position for the fault a misfit raises (DispatchFault).
Value fromVariant(const VARIANT& v, int index);
// Fills out (which holds nothing the caller owns) with value; what it holds is the caller's.
HRESULT toVariant(const Value& value, VARIANT& out);
// Writes value back through a by-reference argument in its own type; false
// when the host's variable cannot hold it.
bool writeBack(const Value& value, VARIANT& byRef);

}  // namespace qor::typelib::win32
