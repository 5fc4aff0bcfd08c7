#pragma once
// Private to the engine: the dynaset that holds a query's whole result in
// memory, so that moves, finds and field reads never go back to the file and
// no read lock outlives the call that opened it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/engine/Dialect.h"
#include "database/engine/Engine.h"
#include "database/engine/Sqlite_p.h"

namespace qor::database::engine::detail {

// A growable array of plain values on realloc: growing a large block remaps
// its pages instead of copying them into fresh ones, which for a result of
// many megabytes costs more than reading it.
template <class T>
class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer&) = delete;
    PodBuffer& operator=(const PodBuffer&) = delete;
    PodBuffer(PodBuffer&& other) noexcept { swap(other); }
    PodBuffer& operator=(PodBuffer&& other) noexcept {
        swap(other);
        return *this;
    }
    ~PodBuffer() { std::free(data_); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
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
    void erase(std::size_t first, std::size_t count) {
        std::memmove(data_ + first, data_ + first + count, (size_ - first - count) * sizeof(T));
        size_ -= count;
    }
    void clear() { size_ = 0; }
    void release() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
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
    void grow(std::size_t needed) { resize(std::max(needed, capacity_ < 64 ? 64 : capacity_ * 2)); }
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

// Values of the declared parameters of a stored query, shared by the query and
// the recordsets opened from it (requery uses the current values).
struct ParameterValues {
    std::vector<Parameter> declared;
    std::vector<std::optional<automation::Variant>> values;
};

class Dynaset final : public Recordset {
public:
    static std::shared_ptr<Dynaset> open(std::shared_ptr<Connection> conn, const dialect::Translation& translation,
                                         std::shared_ptr<ParameterValues> parameters, RecordsetType type);

    std::int32_t recordCount() const override;
    std::int32_t absolutePosition() const override;
    void setAbsolutePosition(std::int32_t position) override;
    bool bof() const override;
    bool eof() const override;
    void findFirst(const std::string& criterion) override;
    void findNext(const std::string& criterion) override;
    void findPrevious(const std::string& criterion) override;
    void findLast(const std::string& criterion) override;
    bool noMatch() const override;
    void move(std::int32_t rows) override;
    void moveFirst() override;
    void moveLast() override;
    void moveNext() override;
    void movePrevious() override;
    void requery() override;
    void close() override;
    bool isOpen() const override { return open_; }
    automation::Variant field(const std::string& name) const override;
    std::vector<std::string> fieldNames() const override;
    int fieldCount() const override;
    automation::Variant fieldAt(int index) const override;
    FieldType fieldType(int index) const override;
    void edit() override;
    void addNew() override;
    void setField(const std::string& name, const automation::Variant& value) override;
    void update() override;
    void cancelUpdate() override;
    void deleteCurrent() override;

    // Bytes held for the rows (cells, text and row identities), for measurements.
    std::size_t memoryUsed() const;

private:
    // One value as it is read and handed around; text lives in one buffer per recordset.
    struct Cell {
        union {
            double real;
            std::int64_t integer;
            std::uint64_t offset;
        };
        std::uint32_t length;
        std::uint8_t tag;
    };
    enum Tag : std::uint8_t { TNull, TBool, TInt16, TInt32, TDouble, TDate, TText };

    // The values of one result column, kept by what they turn out to be: all
    // numbers of one kind as 8-byte doubles (a NaN marks Null; SQLite never
    // stores one), all text as 8-byte references into the text buffer, and
    // anything mixed as whole cells.
    class ColumnStore {
    public:
        Cell get(std::size_t row) const;
        void push(const Cell& cell) {
            // Inline for the usual case, a value like the ones before it.
            if (rep_ == Rep::Numbers && cell.tag == tag_) {
                numbers_.push_back(numberOf(cell));
            } else if (rep_ == Rep::Texts && cell.tag == TText && cell.offset <= 0xffffffffu && cell.length < kNullText) {
                texts_.push_back(TextRef{static_cast<std::uint32_t>(cell.offset), cell.length});
            } else {
                pushOther(cell);
            }
        }
        void set(std::size_t row, const Cell& cell);
        void erase(std::size_t row);
        void permute(const std::vector<std::uint32_t>& order);
        void clear();
        void release();
        void reserve(std::size_t rows);
        void shrinkToFit();
        std::size_t bytes() const;

    private:
        struct TextRef {
            std::uint32_t offset;
            std::uint32_t length;  // kNullText for Null
        };
        static constexpr std::uint32_t kNullText = 0xffffffffu;
        enum class Rep : std::uint8_t { Nulls, Numbers, Texts, Cells };
        static double numberOf(const Cell& c) { return c.tag == TDouble || c.tag == TDate ? c.real : static_cast<double>(c.integer); }
        void pushOther(const Cell& cell);
        bool fits(const Cell& cell) const;
        void toCells();
        template <class T>
        static void permuteBuffer(PodBuffer<T>& buffer, const std::vector<std::uint32_t>& order);

        Rep rep_ = Rep::Nulls;
        std::uint8_t tag_ = TNull;  // the one tag of every number
        std::size_t nulls_ = 0;     // rows while Rep::Nulls
        PodBuffer<double> numbers_;
        PodBuffer<TextRef> texts_;
        PodBuffer<Cell> cells_;
    };

    struct Column {
        std::string name;
        ColumnKind kind = ColumnKind::Auto;
        std::string origin;  // the table's column behind it; empty for expressions
    };
    enum class Place { Before, On, After };
    enum class EditMode { None, Edit, Add };
    class RowView;

    // A result column the rows are sorted by in memory, in place of SQLite's sorter.
    struct SortKey {
        std::size_t column;
        bool descending;
        bool noCase;
    };
    void load(bool sortInMemory = true);
    std::string statementText(bool withOrder, bool withRowid) const;
    std::vector<SortKey> sortKeys(sqlite3_stmt* st, int first, const std::vector<Column>& columns) const;
    bool sqliteWouldSortThisScan(bool withRowid, const std::vector<std::string>& ascendingKeyColumns) const;
    void sortRows(const std::vector<SortKey>& keys, std::vector<std::int64_t>& rowids);
    void bindParameters(Statement& st) const;
    Cell readCell(sqlite3_stmt* st, int index, ColumnKind kind);
    automation::Variant variantOf(const Cell& cell) const;
    automation::Variant valueAt(std::size_t index) const;
    void checkOpen() const;
    void checkConnection() const;
    bool hasCurrent() const { return place_ == Place::On && !deleted_; }
    void place(Place p, std::int32_t row = -1);
    int columnIndex(std::string_view name) const;
    void find(const std::string& criterion, std::int32_t from, int step);
    void checkUpdatable() const;
    void rereadRow(std::size_t row, std::int64_t rowid);
    Cell cellAt(std::size_t row, std::size_t column) const { return store_[column].get(row); }

    std::shared_ptr<Connection> conn_;
    std::string sql_;
    std::size_t rowidInsertAt_ = std::string::npos;  // where the row identity may go in front, when the rows are one table's
    std::size_t orderByAt_ = std::string::npos;
    std::vector<dialect::Translation::OrderTerm> orderBy_;
    std::shared_ptr<ParameterValues> parameters_;
    bool snapshot_ = false;

    std::vector<Column> columns_;
    std::vector<ColumnStore> store_;
    PodBuffer<char> text_;
    std::vector<std::int64_t> rowids_;
    std::size_t rows_ = 0;
    std::string table_;  // set when the recordset can change its table

    Place place_ = Place::Before;
    std::int32_t current_ = -1;
    bool deleted_ = false;  // the current record was deleted; the next move leaves it
    bool noMatch_ = false;
    bool open_ = true;

    EditMode mode_ = EditMode::None;
    std::vector<automation::Variant> buffer_;
    std::vector<bool> dirty_;
};

}  // namespace qor::database::engine::detail
