#pragma once
// How a selectItem key is compared with the keys given to addItem.
#include <cmath>
#include <optional>
#include <string>

#include "automation/Error.h"
#include "automation/Variant.h"

namespace qor::companion::detail {

// The key as addItem text: a whole number in plain digits (a Double 10 is "10",
// as the decimal orderid was written), any other value by its text; nothing for Null.
inline std::optional<std::string> keyText(const automation::Variant& key) {
    if (key.type() == automation::VarType::Double) {
        const double d = key.toDouble();
        if (std::trunc(d) == d && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
    }
    try {
        return key.toText();
    } catch (const automation::Error&) {
        return std::nullopt;
    }
}

}  // namespace qor::companion::detail
