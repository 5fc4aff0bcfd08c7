/*
 * Converts between Automation's VARIANT and the library's Value for calls that cross the COM
 * boundary. fromVariant reads an argument, following references and widening the less common
 * number types, and reports what it cannot take by throwing a DispatchFault that carries the
 * argument's index. toVariant builds a VARIANT that owns its contents and reports failure by
 * HRESULT instead. writeBack uses toVariant, then either hands the result to the host's variable
 * or converts it to that variable's fixed type first.
 */
#include "typelib/win32/Variants.h"

#include <oleauto.h>

#include <limits>
#include <string>

#include "automation/win32/WideText.h"
#include "typelib/Dispatch.h"
#include "typelib/win32/ComObject.h"

namespace qor::typelib::win32 {
namespace {

using automation::Variant;
using automation::VarType;
using automation::win32::narrow;
using automation::win32::widen;

// Being noreturn, it can end a function that must return a Value, as fromObject and fromVariant
// do.
[[noreturn]] void misfit(HRESULT hr, const std::string& why, int index) { throw DispatchFault(hr, why, index); }

// Keeps a whole number as a 32-bit integer when it fits and falls back to Double: 70000 stays an
// integer, 3000000000 becomes the Double 3000000000.
Value fromInteger(long long n) {
    if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()) {
        return Variant(static_cast<std::int32_t>(n));
    }
    return Variant(static_cast<double>(n));
}

Value fromObject(IUnknown* unknown, int index) {
    if (!unknown) return Value::nothing();
    if (ObjectPtr impl = implementationOf(unknown)) return Value(impl);
    misfit(DISP_E_TYPEMISMATCH, "The object is not one of this library's", index);
}

// Copies the elements, so the result does not depend on the host's array afterwards. The casts are
// there because the SafeArray functions take non-const pointers.
Value fromArray(const SAFEARRAY* array, VARTYPE element, int index) {
    if (!array) misfit(E_POINTER, "No array given", index);
    if (element != VT_I4 || SafeArrayGetDim(const_cast<SAFEARRAY*>(array)) != 1) {
        misfit(DISP_E_TYPEMISMATCH, "Only a one-dimensional array of Long is taken", index);
    }
    // These defaults describe an empty array. Bounds 1 to 3 copy 3 - 1 + 1 = 3 values; an upper
    // bound below the lower one skips the data access and leaves only the lower bound set.
    LONG low = 0, high = -1;
    SafeArrayGetLBound(const_cast<SAFEARRAY*>(array), 1, &low);
    SafeArrayGetUBound(const_cast<SAFEARRAY*>(array), 1, &high);
    LongArray out;
    out.lowerBound = low;
    void* data = nullptr;
    if (high >= low && SUCCEEDED(SafeArrayAccessData(const_cast<SAFEARRAY*>(array), &data))) {
        const auto* values = static_cast<const std::int32_t*>(data);
        out.values.assign(values, values + (high - low + 1));
        SafeArrayUnaccessData(const_cast<SAFEARRAY*>(array));
    }
    return out;
}

// Types that no published member takes as they are, read as the nearest one that it does.
Value throughDouble(const VARIANT& v, int index) {
    VARIANT d;
    VariantInit(&d);
    if (FAILED(VariantChangeType(&d, const_cast<VARIANT*>(&v), 0, VT_R8))) {
        misfit(DISP_E_TYPEMISMATCH, "Type mismatch", index);
    }
    // A VT_R8 variant owns no memory, so d needs no VariantClear.
    return Variant(d.dblVal);
}

}  // namespace

Value fromVariant(const VARIANT& v, int index) {
    const VARTYPE vt = V_VT(&v);
    if (vt & VT_BYREF) {
        if (!V_BYREF(&v)) misfit(E_POINTER, "A by-reference argument points nowhere", index);
        if (vt == (VT_BYREF | VT_VARIANT)) {
            // Refusing a reference inside a reference keeps the recursion below to a single step.
            if ((V_VT(V_VARIANTREF(&v)) & VT_BYREF) != 0) misfit(DISP_E_BADVARTYPE, "A reference to a reference", index);
            return fromVariant(*V_VARIANTREF(&v), index);
        }
        // A typed reference: the value it points at, in a variant of that type.
        VARIANT copy;
        VariantInit(&copy);
        // VariantCopyInd removes the indirection: a VT_BYREF | VT_I4 pointing at 7 becomes a VT_I4
        // holding 7, which the recursive call reads like any by-value argument.
        if (FAILED(VariantCopyInd(&copy, const_cast<VARIANT*>(&v)))) {
            misfit(DISP_E_BADVARTYPE, "Variant type " + std::to_string(vt) + " is not supported", index);
        }
        Value out = fromVariant(copy, index);
        VariantClear(&copy);
        return out;
    }
    // The mask strips the array flag and leaves the element type, so VT_ARRAY | VT_I4 is passed on
    // as VT_I4.
    if (vt & VT_ARRAY) return fromArray(V_ARRAY(&v), static_cast<VARTYPE>(vt & VT_TYPEMASK), index);
    switch (vt) {
    case VT_EMPTY: return Variant();
    case VT_NULL: return Variant::null();
    case VT_I2: return Variant(V_I2(&v));
    case VT_I4: return Variant(static_cast<std::int32_t>(V_I4(&v)));
    case VT_R8: return Variant(V_R8(&v));
    case VT_DATE: return Variant(automation::Date(V_DATE(&v)));
    // A null BSTR is a valid empty string, and SysStringLen gives 0 for it. Taking the stored
    // length rather than searching for a terminator keeps zeros inside the text in the view.
    case VT_BSTR: return Variant(narrow(std::wstring_view(V_BSTR(&v) ? V_BSTR(&v) : L"", SysStringLen(V_BSTR(&v)))));
    case VT_BOOL: return Variant(V_BOOL(&v) != VARIANT_FALSE);
    case VT_DISPATCH: return fromObject(V_DISPATCH(&v), index);
    case VT_UNKNOWN: return fromObject(V_UNKNOWN(&v), index);
    case VT_I1: return Variant(static_cast<std::int16_t>(V_I1(&v)));
    // A byte is unsigned, so it is widened to 16 bits: 200 stays 200.
    case VT_UI1: return Variant(static_cast<std::int16_t>(V_UI1(&v)));
    case VT_UI2: return Variant(static_cast<std::int32_t>(V_UI2(&v)));
    case VT_UI4: return fromInteger(V_UI4(&v));
    case VT_INT: return fromInteger(V_INT(&v));
    case VT_UINT: return fromInteger(V_UINT(&v));
    case VT_I8: return fromInteger(V_I8(&v));
    case VT_R4:
    case VT_CY:
    case VT_DECIMAL: return throughDouble(v, index);
    default: break;
    }
    misfit(DISP_E_BADVARTYPE, "Variant type " + std::to_string(vt) + " is not supported", index);
}

HRESULT toVariant(const Value& value, VARIANT& out) {
    // Starts out as VT_EMPTY, and the string and array branches set the type only once their
    // allocation has succeeded, so an E_OUTOFMEMORY return leaves a variant that can still be
    // cleared.
    VariantInit(&out);
    if (value.isObject()) {
        V_VT(&out) = VT_DISPATCH;
        V_DISPATCH(&out) = value.object() ? wrap(value.object()) : nullptr;
        return S_OK;
    }
    if (value.isArray()) {
        const LongArray& a = value.array();
        // The lower bound travels with the array: three values with lower bound 1 give the host an
        // array from 1 to 3.
        SAFEARRAYBOUND bound{static_cast<ULONG>(a.values.size()), a.lowerBound};
        SAFEARRAY* array = SafeArrayCreate(VT_I4, 1, &bound);
        if (!array) return E_OUTOFMEMORY;
        void* data = nullptr;
        if (!a.values.empty() && SUCCEEDED(SafeArrayAccessData(array, &data))) {
            std::copy(a.values.begin(), a.values.end(), static_cast<LONG*>(data));
            SafeArrayUnaccessData(array);
        }
        V_VT(&out) = VT_ARRAY | VT_I4;
        V_ARRAY(&out) = array;
        return S_OK;
    }
    const Variant& v = value.variant();
    switch (v.type()) {
    case VarType::Empty: V_VT(&out) = VT_EMPTY; break;
    case VarType::Null: V_VT(&out) = VT_NULL; break;
    case VarType::Boolean:
        V_VT(&out) = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so the bool is mapped rather than assigned.
        V_BOOL(&out) = v.toBoolean() ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VarType::Integer:
        V_VT(&out) = VT_I2;
        V_I2(&out) = v.toInteger();
        break;
    case VarType::Long:
        V_VT(&out) = VT_I4;
        V_I4(&out) = v.toLong();
        break;
    case VarType::Double:
        V_VT(&out) = VT_R8;
        V_R8(&out) = v.toDouble();
        break;
    case VarType::Date:
        V_VT(&out) = VT_DATE;
        V_DATE(&out) = v.toDate().serial();
        break;
    case VarType::String: {
        const std::wstring text = widen(v.asString());
        BSTR s = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!s) return E_OUTOFMEMORY;
        V_VT(&out) = VT_BSTR;
        V_BSTR(&out) = s;
        break;
    }
    }
    return S_OK;
}

bool writeBack(const Value& value, VARIANT& byRef) {
    VARIANT fresh;
    if (FAILED(toVariant(value, fresh))) return false;
    if (V_VT(&byRef) == (VT_BYREF | VT_VARIANT)) {
        // The old contents are released first; the plain struct copy then moves ownership to the
        // host's variable, which is why fresh is not cleared on this path.
        VariantClear(V_VARIANTREF(&byRef));
        *V_VARIANTREF(&byRef) = fresh;
        return true;
    }
    // A variable of a fixed type keeps its type: the value is converted to it.
    const VARTYPE target = static_cast<VARTYPE>(V_VT(&byRef) & ~VT_BYREF);
    VARIANT converted;
    VariantInit(&converted);
    // Converting into a separate variant leaves the host's variable untouched on failure. A Long 5
    // for a VT_BSTR variable becomes the text "5"; the text "abc" for a VT_I4 variable fails and
    // gives false.
    const bool ok = SUCCEEDED(VariantChangeType(&converted, &fresh, 0, target));
    VariantClear(&fresh);
    if (!ok) return false;
    switch (target) {
    case VT_I2: *V_I2REF(&byRef) = V_I2(&converted); break;
    case VT_I4: *V_I4REF(&byRef) = V_I4(&converted); break;
    case VT_R8: *V_R8REF(&byRef) = V_R8(&converted); break;
    case VT_DATE: *V_DATEREF(&byRef) = V_DATE(&converted); break;
    case VT_BOOL: *V_BOOLREF(&byRef) = V_BOOL(&converted); break;
    case VT_BSTR:
        SysFreeString(*V_BSTRREF(&byRef));
        *V_BSTRREF(&byRef) = V_BSTR(&converted);
        return true;  // the text now belongs to the host's variable
    case VT_DISPATCH:
        // The variable's old reference is released and the converted one moves in without an
        // AddRef, so converted must not be cleared here.
        if (*V_DISPATCHREF(&byRef)) (*V_DISPATCHREF(&byRef))->Release();
        *V_DISPATCHREF(&byRef) = V_DISPATCH(&converted);
        return true;
    // Other target types are refused even when the conversion worked, and the converted value is
    // released.
    default: VariantClear(&converted); return false;
    }
    VariantClear(&converted);
    return true;
}

}  // namespace qor::typelib::win32
