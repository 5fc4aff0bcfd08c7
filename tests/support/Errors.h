#pragma once
// The number of the automation::Error a call throws, 0 when it returns; other
// exceptions pass through and fail the test loudly.
#include <cstdint>

#include "automation/Error.h"

namespace qor::test {

template <class F>
std::int32_t errorNumberOf(F&& call) {
    try {
        call();
    } catch (const automation::Error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace qor::test
