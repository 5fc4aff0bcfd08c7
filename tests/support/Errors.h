#pragma once
// The automation::Error a call throws, or nothing when it returns; other
// exceptions pass through and fail the test loudly.
//
//     const auto e = test::errorOf([&] { c.start(appPath()); });
//     ASSERT_TRUE(e) << "no error";
//     EXPECT_EQ(e->number(), automation::errc::DatabaseNotOpened);
#include <cstdint>
#include <optional>

#include "automation/Error.h"

namespace qor::test {

template <class F>
std::optional<automation::Error> errorOf(F&& call) {
    try {
        call();
    } catch (const automation::Error& e) {
        return e;
    }
    return std::nullopt;
}

// Its number, 0 when the call returns.
template <class F>
std::int32_t errorNumberOf(F&& call) {
    const auto e = qor::test::errorOf(call);
    return e ? e->number() : 0;
}

}  // namespace qor::test
