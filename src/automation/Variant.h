#pragma once
// The Automation variant as the library's values cross it: field values, event
// arguments, dispatch arguments. Texts are UTF-8.
#include <cstdint>
#include <string>
#include <variant>

#include "automation/Date.h"

namespace qor::automation {

enum class VarType { Empty, Null, Boolean, Integer, Long, Double, Date, String };

const char* varTypeName(VarType type);

class Variant {
public:
    Variant() = default;  // Empty
    Variant(bool value) : value_(Bool{value}) {}
    Variant(std::int16_t value) : value_(value) {}
    Variant(std::int32_t value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(Date value) : value_(value) {}
    Variant(std::string value) : value_(std::move(value)) {}
    Variant(const char* value) : value_(std::string(value)) {}

    static Variant null() {
        Variant v;
        v.value_ = NullTag{};
        return v;
    }

    VarType type() const { return static_cast<VarType>(value_.index()); }
    bool isEmpty() const { return type() == VarType::Empty; }
    bool isNull() const { return type() == VarType::Null; }

    // Conversions with the Automation rules. Null converts to nothing but itself
    // (error 94, "Invalid use of Null"); a text that is not a number is error 13;
    // an out-of-range number is error 6. Integers round half to even.
    std::string toText() const;
    double toDouble() const;
    std::int32_t toLong() const;
    std::int16_t toInteger() const;
    bool toBoolean() const;  // True is any non-zero value
    Date toDate() const;

    // Access without conversion; the caller has checked type().
    const std::string& asString() const { return std::get<std::string>(value_); }

    friend bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

    // Debug form, e.g. `Long(5)`, `String("x")`, `Null`.
    std::string describe() const;

private:
    struct NullTag {
        friend bool operator==(NullTag, NullTag) { return true; }
    };
    struct Bool {
        bool value;
        friend bool operator==(Bool a, Bool b) { return a.value == b.value; }
    };
    std::variant<std::monostate, NullTag, Bool, std::int16_t, std::int32_t, double, Date, std::string> value_;
};

// Round half to even, as Automation's integer conversions do; throws Overflow
// outside [low, high].
std::int64_t roundHalfEven(double value, std::int64_t low, std::int64_t high);

// Reads an invariant-format number ("  -12.5e3 "); false when the whole text is not one.
bool parseNumber(const std::string& text, double& out);

// Automation's text of a double: 15 significant digits, no trailing zeros, plain
// notation for exponents -4 to 14 and "1.5E+20" / "1E-05" beyond.
std::string formatNumber(double value);

}  // namespace qor::automation
