/*
 * Keeps the position of a recordset over a counted set of rows: before the first, on a zero-based
 * index, or after the last. The moves work out a target and hand it to place(), which stores it
 * and tells the derived class through moved(). The finds only choose the row to start from and
 * leave the search itself to the derived class's find().
 */
#include "database/engine/Cursor_p.h"

#include "database/engine/EngineError.h"

namespace qor::database::engine::detail {

void Cursor::checkOpen() const {
    if (!open_) throw objectClosed();
}

// Clears deleted_, so the shift after a deletion applies to one step only. It leaves noMatch_ as
// it was: a plain move does not change the outcome of the last find.
void Cursor::place(Place p, std::int32_t row) {
    place_ = p;
    current_ = p == Place::On ? row : -1;
    deleted_ = false;
    moved();
}

void Cursor::found(std::int64_t row) {
    place(Place::On, static_cast<std::int32_t>(row));
    noMatch_ = false;
}

void Cursor::rewind() {
    noMatch_ = false;
    if (size() > 0) place(Place::On, 0);
    else place(Place::Before);
}

std::int32_t Cursor::recordCount() const {
    checkOpen();
    return static_cast<std::int32_t>(size());
}

std::int32_t Cursor::absolutePosition() const {
    checkOpen();
    return hasCurrent() ? current_ : -1;
}

void Cursor::setAbsolutePosition(std::int32_t position) {
    checkOpen();
    if (position < 0 || static_cast<std::size_t>(position) >= size()) {
        throw engineError(err::InvalidArgument);
    }
    place(Place::On, position);
}

bool Cursor::bof() const {
    checkOpen();
    return size() == 0 || place_ == Place::Before;
}

bool Cursor::eof() const {
    checkOpen();
    return size() == 0 || place_ == Place::After;
}

bool Cursor::noMatch() const {
    checkOpen();
    return noMatch_;
}

void Cursor::moveFirst() {
    checkOpen();
    if (size() == 0) throw noCurrentRecord();
    place(Place::On, 0);
}

void Cursor::moveLast() {
    checkOpen();
    if (size() == 0) throw noCurrentRecord();
    place(Place::On, static_cast<std::int32_t>(size()) - 1);
}

void Cursor::move(std::int32_t rows) {
    checkOpen();
    const auto n = static_cast<std::int64_t>(size());
    if (n == 0) throw noCurrentRecord();
    if (rows == 0) {
        // A move by zero returns without place(), so moved() is not called.
        if (!hasCurrent()) throw noCurrentRecord();
        return;
    }
    if ((place_ == Place::Before && rows < 0) || (place_ == Place::After && rows > 0)) throw noCurrentRecord();
    // A deleted record sits between its neighbours: the record after it now has its index.
    std::int64_t from = place_ == Place::Before ? -1 : place_ == Place::After ? n : current_;
    // With row 2 of five deleted, current_ stays 2 and the old row 3 is now row 2: move(1) gives 1
    // + 1 = 2, while move(-1) needs no shift and gives 1.
    if (deleted_ && rows > 0) from -= 1;
    const std::int64_t target = from + rows;
    if (target < 0) place(Place::Before);
    else if (target >= n) place(Place::After);
    else place(Place::On, static_cast<std::int32_t>(target));
}

void Cursor::findFirst(const std::string& criterion) {
    checkOpen();
    find(criterion, 0, Direction::Forward, true);
}

void Cursor::findLast(const std::string& criterion) {
    checkOpen();
    find(criterion, static_cast<std::int64_t>(size()) - 1, Direction::Backward, true);
}

void Cursor::findNext(const std::string& criterion) {
    checkOpen();
    const auto n = static_cast<std::int64_t>(size());
    // After a deletion the following row already has index current_; starting at current_ + 1
    // would skip it.
    const std::int64_t from = place_ == Place::Before ? 0 : place_ == Place::After ? n : deleted_ ? current_ : current_ + 1;
    find(criterion, from, Direction::Forward, false);
}

void Cursor::findPrevious(const std::string& criterion) {
    checkOpen();
    const auto n = static_cast<std::int64_t>(size());
    const std::int64_t from = place_ == Place::After ? n - 1 : place_ == Place::Before ? -1 : current_ - 1;
    find(criterion, from, Direction::Backward, false);
}

}  // namespace qor::database::engine::detail
