#pragma once
// A value as it crosses the dispatch boundary: an automation::Variant, an
// object reference (the database and recordsets that QORDatabase hands out), or
// an array of 32-bit integers (getAllIDs, lower bound 1).
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "automation/Variant.h"

namespace qor::typelib {

class Dispatch;
using ObjectPtr = std::shared_ptr<Dispatch>;

struct LongArray {
    std::int32_t lowerBound = 1;
    std::vector<std::int32_t> values;
    friend bool operator==(const LongArray&, const LongArray&) = default;
};

class Value {
public:
    Value() = default;
    Value(automation::Variant v) : value_(std::move(v)) {}
    Value(ObjectPtr object) : value_(Object{std::move(object)}) {}
    Value(LongArray array) : value_(std::move(array)) {}

    // The object reference that refers to no object.
    static Value nothing() { return Value(ObjectPtr{}); }

    bool isVariant() const { return value_.index() == 0; }
    bool isObject() const { return value_.index() == 1; }
    bool isArray() const { return value_.index() == 2; }

    // The variant; a reference or an array is error 13 ("Type mismatch").
    const automation::Variant& variant() const;
    // The reference (null for Nothing); a variant or an array is error 13.
    const ObjectPtr& object() const;
    const LongArray& array() const;

    // The same variant, the same object (identity) or the same elements.
    friend bool operator==(const Value& a, const Value& b);

    std::string describe() const;

private:
    struct Object {
        ObjectPtr ptr;
    };
    std::variant<automation::Variant, Object, LongArray> value_;
};

}  // namespace qor::typelib
