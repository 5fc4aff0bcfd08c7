#pragma once
// The value types of the query language as the translator reasons about them
// before anything runs. SQLite keeps no type with a value beyond integer, real,
// text and Null, so what a value *means* (a date, a Yes/No) is known only from
// where it comes from: a column's declared type, a literal, a function.
#include <cstdint>
#include <string_view>

namespace qor::database::engine::jet {

enum class Type : std::uint8_t {
    Unknown,  // decided when the statement runs (a parameter without a type, a mixed column)
    Null,
    Boolean,  // -1 and 0
    Integer,  // Byte, Integer, Long
    Double,   // Single, Double, Currency
    Date,     // the Automation date serial, stored as REAL
    Text,
};

constexpr bool isNumeric(Type t) {
    return t == Type::Boolean || t == Type::Integer || t == Type::Double || t == Type::Date;
}

// What a column or parameter declared with that type holds ("DATETIME", "YESNO",
// "TEXT(50)", "LONG", ...). Unknown for an empty or unrecognised declaration.
Type typeOfDeclared(std::string_view declared);

// What a value written into a column becomes (INSERT, UPDATE): the finer kinds
// of the declared type, since each has its own range and rounding.
enum class Storage : std::uint8_t { Any, Boolean, Byte, Integer, Long, Single, Double, Currency, Date, Text };
Storage storageOfDeclared(std::string_view declared);
Type typeOf(Storage storage);

}  // namespace qor::database::engine::jet
