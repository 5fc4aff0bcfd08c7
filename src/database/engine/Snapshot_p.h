#pragma once
// Private to the engine: a recordset read whole when it opens, for results
// whose rows have no identity of one table's (joins, GROUP BY, DISTINCT, UNION,
// aggregates) and for the snapshot type. Read-only.
#include <memory>
#include <string>
#include <vector>

#include "database/engine/Cursor_p.h"
#include "database/engine/Sqlite_p.h"
#include "database/engine/Values_p.h"

namespace qor::database::engine::detail {

class Snapshot final : public Cursor {
public:
    // Reads sql whole, its parameters bound from values.
    static std::shared_ptr<Snapshot> open(std::shared_ptr<Connection> conn, std::string sql,
                                          std::shared_ptr<ParameterValues> parameters);

    void requery() override;
    void close() override;
    automation::Variant field(const std::string& name) const override;
    automation::Variant fieldAt(int index) const override;
    std::vector<std::string> fieldNames() const override;
    int fieldCount() const override;
    FieldType fieldType(int index) const override;
    void edit() override { readOnly(); }
    void addNew() override { readOnly(); }
    void setField(const std::string&, const automation::Variant&) override { readOnly(); }
    void update() override { readOnly(); }
    void cancelUpdate() override { checkOpen(); }
    void deleteCurrent() override { readOnly(); }

private:
    // The rows, row after row, and the text they hold.
    struct Rows {
        std::vector<Column> columns;
        PodBuffer<Cell> cells;
        PodBuffer<char> text;
        std::size_t count = 0;
    };

    std::size_t size() const override { return rows_.count; }
    void find(const std::string& criterion, std::int64_t from, Direction direction, bool whole) override;
    Rows read() const;
    automation::Variant valueAt(std::size_t column) const;
    [[noreturn]] void readOnly() const;

    std::shared_ptr<Connection> conn_;
    std::string sql_;
    std::shared_ptr<ParameterValues> parameters_;
    Rows rows_;
};

// Binds the values of a stored query's parameters to st (?1, ?2, ...); a
// parameter without a value is 3061.
void bindParameters(Statement& st, const std::shared_ptr<ParameterValues>& parameters);
// Fails with 3219 for a statement that returns no rows or changes the file.
void checkReturnsRows(const Statement& st);

}  // namespace qor::database::engine::detail
