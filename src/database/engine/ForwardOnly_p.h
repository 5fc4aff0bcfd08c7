#pragma once
// Private to the engine: a recordset that steps its statement as the cursor
// moves forward and reads nothing beyond the row it stands on, so that a
// reader that stops early pays only for the rows it looked at. Read-only.
// While it is neither at its end nor closed its statement keeps the file's
// read lock.
#include <memory>
#include <string>
#include <vector>

#include "database/engine/Engine.h"
#include "database/engine/Sqlite_p.h"
#include "database/engine/Values_p.h"

namespace qor::database::engine::detail {

class ForwardOnly final : public Recordset {
public:
    static std::shared_ptr<ForwardOnly> open(std::shared_ptr<Connection> conn, std::string sql,
                                             std::shared_ptr<ParameterValues> parameters);

    // The rows read so far.
    std::int32_t recordCount() const override;
    std::int32_t absolutePosition() const override { return unsupported(); }
    void setAbsolutePosition(std::int32_t) override { unsupported(); }
    bool bof() const override;
    bool eof() const override;
    void findFirst(const std::string&) override { unsupported(); }
    void findNext(const std::string&) override { unsupported(); }
    void findPrevious(const std::string&) override { unsupported(); }
    void findLast(const std::string&) override { unsupported(); }
    bool noMatch() const override { return unsupported(); }
    void move(std::int32_t rows) override;
    void moveFirst() override { unsupported(); }
    void moveLast() override { unsupported(); }
    void moveNext() override { move(1); }
    void movePrevious() override { unsupported(); }
    void requery() override;
    void close() override;
    bool isOpen() const override { return open_; }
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
    void start();
    void step();
    void checkOpen() const;
    automation::Variant valueAt(std::size_t column) const;
    [[noreturn]] int unsupported() const;
    [[noreturn]] void readOnly() const;

    std::shared_ptr<Connection> conn_;
    std::string sql_;
    std::shared_ptr<ParameterValues> parameters_;
    std::vector<Column> columns_;
    Statement statement_;  // lent while rows remain
    std::int32_t read_ = 0;
    bool onRow_ = false;
    bool open_ = true;
};

}  // namespace qor::database::engine::detail
