/*
 * Gives checked access to the three kinds of content a Value can hold, and compares and describes
 * them. The accessors raise a type mismatch for the wrong kind, so equality and describe find out
 * the kind before calling one.
 */
#include "typelib/Value.h"

#include "automation/Error.h"

namespace qor::typelib {

const automation::Variant& Value::variant() const {
    if (!isVariant()) throw automation::Error::standard(automation::errc::TypeMismatch);
    return std::get<automation::Variant>(value_);
}

const ObjectPtr& Value::object() const {
    if (!isObject()) throw automation::Error::standard(automation::errc::TypeMismatch);
    return std::get<Object>(value_).ptr;
}

const LongArray& Value::array() const {
    if (!isArray()) throw automation::Error::standard(automation::errc::TypeMismatch);
    return std::get<LongArray>(value_);
}

bool operator==(const Value& a, const Value& b) {
    if (a.value_.index() != b.value_.index()) return false;
    if (a.isVariant()) return a.variant() == b.variant();
    if (a.isObject()) return a.object() == b.object();
    return a.array() == b.array();
}

std::string Value::describe() const {
    if (isVariant()) return variant().describe();
    if (isObject()) return object() ? "Object" : "Nothing";
    // The upper bound is lower bound plus size minus one: three elements from 1 give "Long(1 To
    // 3)", and an empty array gives "Long(1 To 0)".
    std::string out = "Long(" + std::to_string(array().lowerBound) + " To " +
                      std::to_string(array().lowerBound + static_cast<std::int32_t>(array().values.size()) - 1) + ")";
    return out;
}

}  // namespace qor::typelib
