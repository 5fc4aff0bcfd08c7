#pragma once
// Private to the engine: what a column's declared type makes of its stored
// values, and the compact form in which recordsets keep values they read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "automation/Variant.h"
#include "database/engine/Engine.h"
#include "database/engine/SqliteApi_p.h"
#include "database/engine/jet/Types.h"

namespace qor::database::engine::detail {

// A growable array of plain values on realloc: growing a large block remaps
// its pages instead of copying them, so that a keyset of a million rows never
// holds its old and its new array at once.
template <class T>
class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer&) = delete;
    PodBuffer& operator=(const PodBuffer&) = delete;
    PodBuffer(PodBuffer&& other) noexcept { swap(other); }
    PodBuffer& operator=(PodBuffer&& other) noexcept {
        PodBuffer(std::move(other)).swap(*this);
        return *this;
    }
    ~PodBuffer() { std::free(data_); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    void reserve(std::size_t n) {
        if (n > capacity_) resize(n);
    }
    void push_back(const T& value) {
        if (size_ == capacity_) grow(size_ + 1);
        data_[size_++] = value;
    }
    void append(const T* values, std::size_t n) {
        if (n == 0) return;
        if (size_ + n > capacity_) grow(size_ + n);
        std::memcpy(data_ + size_, values, n * sizeof(T));
        size_ += n;
    }
    void erase(std::size_t at) {
        std::memmove(data_ + at, data_ + at + 1, (size_ - at - 1) * sizeof(T));
        --size_;
    }
    void clear() { size_ = 0; }
    void release() { PodBuffer().swap(*this); }
    void shrinkToFit() {
        if (size_ == 0) release();
        else if (size_ < capacity_) resize(size_);
    }
    void swap(PodBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    void grow(std::size_t needed) { resize(std::max(needed, capacity_ < 64 ? std::size_t{64} : capacity_ * 2)); }
    void resize(std::size_t n) {
        void* p = std::realloc(data_, n * sizeof(T));
        if (!p) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        capacity_ = n;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// What a column's declared type makes of its stored values.
enum class ColumnKind : std::uint8_t { Auto, Date, Boolean, Integer, Long, Double, String };
ColumnKind kindOfDeclaredType(const char* declared);
// A value converted to what a column or parameter of that kind holds.
automation::Variant convertForKind(ColumnKind kind, const automation::Variant& value);

// One value as a recordset keeps it; its text lives in a buffer beside it.
struct Cell {
    enum Tag : std::uint8_t { Null, Bool, Int16, Int32, Double, Date, Text };
    union {
        double real;
        std::int64_t integer;
        std::uint64_t offset;
    };
    std::uint32_t length;
    Tag tag;
};

// Reads column index of the current row of st as a column of that kind keeps
// it, appending text to text.
Cell readCell(sqlite3_stmt* st, int index, ColumnKind kind, PodBuffer<char>& text);
automation::Variant variantOf(const Cell& cell, const char* text);
// Binds a kept value to a statement's parameter; its text stays where it is
// (the statement must be done with it before the buffer changes).
void bindCell(sqlite3_stmt* st, int index, const Cell& cell, const char* text);
// The query language's type of a column of that kind.
jet::Type jetTypeOf(ColumnKind kind);

// A result column of a recordset.
struct Column {
    std::string name;
    ColumnKind kind = ColumnKind::Auto;
    std::string table;   // the table it is read from; empty for expressions
    std::string origin;  // the table's column behind it; empty for expressions
};
// The columns of a prepared statement, the first count of them.
std::vector<Column> columnsOf(sqlite3_stmt* st, int count);
// Index of the first column named name (without regard to case), or -1.
int columnIndex(const std::vector<Column>& columns, std::string_view name);
// The same for a field asked for by name or by number; 3265 when there is none.
std::size_t fieldIndex(const std::vector<Column>& columns, std::string_view name);
std::size_t fieldIndex(const std::vector<Column>& columns, int index);
std::vector<std::string> namesOf(const std::vector<Column>& columns);
// A column's type as hosts number them (Field.Type); Undeclared for an expression's.
FieldType fieldTypeOf(const Column& column);

// Values of the declared parameters of a stored query, shared by the query and
// the recordsets opened from it (a requery takes the values of that moment).
struct ParameterValues {
    std::vector<Parameter> declared;
    std::vector<std::optional<automation::Variant>> values;
};

}  // namespace qor::database::engine::detail
