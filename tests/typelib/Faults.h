#pragma once
// The dispatch fault (HRESULT) a call raises, or 0 when it succeeds; argIndex,
// when given, receives the position of the argument the fault names.
#include <cstdint>

#include "typelib/Dispatch.h"

namespace qor::test {

template <typename F>
std::int32_t faultOf(F f, int* argIndex = nullptr) {
    try {
        f();
    } catch (const typelib::DispatchFault& e) {
        if (argIndex) *argIndex = e.argIndex();
        return e.hresult();
    }
    return 0;
}

}  // namespace qor::test
