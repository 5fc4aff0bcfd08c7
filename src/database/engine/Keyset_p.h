#pragma once
// Private to the engine: the dynaset of a query on one table, as a keyset. The
// rows are held as their identities (rowids, 8 bytes a row) in the query's
// order, read by one statement that SQLite orders; the values of the rows
// around the cursor are fetched by identity, a batch at a time, into a small
// cache that is checked against the file whenever the cursor comes to another
// row. Every statement is given back (and so reset) before a call returns:
// an open keyset holds no lock on the file.
//
// Keyset.cpp opens and requeries, KeysetFetch.cpp fetches values,
// KeysetFind.cpp finds, KeysetEdit.cpp changes rows.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/engine/Cursor_p.h"
#include "database/engine/SelectShape_p.h"
#include "database/engine/Sqlite_p.h"
#include "database/engine/Values_p.h"
#include "database/engine/jet/Translator.h"

namespace qor::database::engine::detail {

class Keyset final : public Cursor {
public:
    // Opens sql, whose shape is one table's rows, as a keyset; nothing when the
    // rows turn out to have no identity (a view, a table without rowid), in which
    // case the caller reads them as a snapshot.
    static std::shared_ptr<Keyset> open(std::shared_ptr<Connection> conn, const SelectShape& shape,
                                        std::shared_ptr<ParameterValues> parameters);

    void requery() override;
    void close() override;
    automation::Variant field(const std::string& name) const override;
    automation::Variant fieldAt(int index) const override;
    std::vector<std::string> fieldNames() const override;
    int fieldCount() const override;
    FieldType fieldType(int index) const override;
    void edit() override;
    void addNew() override;
    void setField(const std::string& name, const automation::Variant& value) override;
    void update() override;
    void cancelUpdate() override;
    void deleteCurrent() override;

private:
    using Id = std::int64_t;

    // The values of one fetched row; its text in a buffer of its own, reused.
    struct Slot {
        std::int64_t position = -1;
        Id id = 0;
        std::uint64_t stamp = 0;  // the connection's change stamp when fetched
        bool present = false;     // false: the row was not found (deleted by someone)
        std::vector<Cell> cells;
        PodBuffer<char> text;
    };
    // A batch is never larger than the cache, so that it never evicts itself.
    static constexpr std::size_t kBatch = 32;
    static constexpr std::size_t kSlots = 64;
    enum class EditMode { None, Edit, Add };
    class SlotView;

    Keyset() = default;
    std::size_t size() const override { return ids_.size(); }
    void moved() override;
    void checkConnection() const;

    // Keyset.cpp
    PodBuffer<Id> readIds() const;
    void prefetch();
    std::vector<automation::Variant> boundValues() const;
    void bindQuery(Statement& st) const;
    std::string inList(std::size_t count, int first) const;
    std::optional<std::int64_t> positionOf(Id id) const;
    automation::Variant valueAt(std::size_t column) const;

    // KeysetFetch.cpp
    const Slot& row(std::int64_t position) const;
    void fetch(std::int64_t from, std::int64_t to) const;
    Slot& slotOf(std::int64_t position) const { return slots_[static_cast<std::size_t>(position) % kSlots]; }
    bool holds(const Slot& slot, std::int64_t position, bool checkStamp) const;

    // KeysetFind.cpp
    void find(const std::string& criterion, std::int64_t from, Direction direction, bool whole) override;
    const std::string& conditionOf(const std::string& criterion);
    bool orderIsPlain() const;
    // Nothing: not known from here; an empty value inside: no match.
    std::optional<std::optional<std::int64_t>> findInOrder(const std::string& condition, Direction direction);
    std::optional<std::optional<std::int64_t>> findAmongMatches(const std::string& condition, Direction direction);
    std::optional<std::int64_t> findInBatches(const std::string& condition, std::int64_t from, Direction direction);

    // KeysetEdit.cpp
    void checkUpdatable() const;

    std::shared_ptr<Connection> conn_;
    SelectShape shape_;
    std::shared_ptr<ParameterValues> parameters_;
    std::vector<automation::Variant> values_;  // the parameters' values of the last (re)query
    int parameterCount_ = 0;                   // ?1 .. ?parameterCount_ are the query's own
    std::string keysetSql_;                    // the identities in order: the last column
    std::string fetchSql_;                     // the values of kBatch identities
    std::vector<Column> columns_;
    // The fields a find criterion may name, as expressions over the rows of shape_.from.
    std::vector<jet::CriterionField> criterionFields_;
    std::string lastCriterion_, lastCondition_;  // the last criterion found and its translation
    bool leanKeyset_ = false;                  // the identities are read without the list

    PodBuffer<Id> ids_;

    mutable std::array<Slot, kSlots> slots_;
    mutable std::int64_t checked_ = -1;  // the row whose stamp was last taken
    mutable std::uint64_t stamp_ = 0;
    mutable std::int64_t lastFetch_ = -1;

    EditMode mode_ = EditMode::None;
    std::vector<automation::Variant> buffer_;
    std::vector<bool> dirty_;
};

}  // namespace qor::database::engine::detail
