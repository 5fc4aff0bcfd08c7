#pragma once
// Private to the engine: the cursor of a recordset whose rows are counted when
// it opens (a keyset or a snapshot), and the moves and finds as the engine's
// callers rely on them.
#include <cstdint>
#include <string>

#include "database/engine/Engine.h"

namespace qor::database::engine::detail {

class Cursor : public Recordset {
public:
    std::int32_t recordCount() const override;
    std::int32_t absolutePosition() const override;
    void setAbsolutePosition(std::int32_t position) override;
    bool bof() const override;
    bool eof() const override;
    bool noMatch() const override;
    void move(std::int32_t rows) override;
    void moveFirst() override;
    void moveLast() override;
    void moveNext() override { move(1); }
    void movePrevious() override { move(-1); }
    bool isOpen() const override { return open_; }

    void findFirst(const std::string& criterion) override;
    void findNext(const std::string& criterion) override;
    void findPrevious(const std::string& criterion) override;
    void findLast(const std::string& criterion) override;

protected:
    enum class Place { Before, On, After };
    enum class Direction { Forward = 1, Backward = -1 };

    virtual std::size_t size() const = 0;
    // Puts the cursor on the first row at or after (Forward) or at or before
    // (Backward) from that meets criterion, or sets noMatch. first and last tell
    // a search of the whole set in its order (findFirst, findLast).
    virtual void find(const std::string& criterion, std::int64_t from, Direction direction, bool whole) = 0;
    // Told of every move, so that a pending change can be abandoned.
    virtual void moved() {}

    void checkOpen() const;
    bool hasCurrent() const { return place_ == Place::On && !deleted_; }
    void place(Place p, std::int32_t row = -1);
    void found(std::int64_t row);
    // Back to the first row (or none), as after opening.
    void rewind();

    Place place_ = Place::Before;
    std::int32_t current_ = -1;
    bool deleted_ = false;  // the current record was deleted; the next move leaves it
    bool noMatch_ = false;
    bool open_ = true;
};

}  // namespace qor::database::engine::detail
