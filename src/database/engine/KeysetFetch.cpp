// The values of a keyset's rows: fetched by identity, a batch at a time, into
// a small cache that is checked against the file whenever the cursor comes to
// another row, so that a row another process changed shows its new values and
// one it deleted reads as deleted. The query's WHERE is not applied again: a
// row stays in the set whatever its values have become.
#include <algorithm>

#include "database/engine/EngineError.h"
#include "database/engine/Keyset_p.h"

namespace qor::database::engine::detail {

bool Keyset::holds(const Slot& slot, std::int64_t position, bool checkStamp) const {
    return slot.position == position && position >= 0 && static_cast<std::size_t>(position) < ids_.size() &&
           slot.id == ids_[static_cast<std::size_t>(position)] && (!checkStamp || slot.stamp == stamp_);
}

const Keyset::Slot& Keyset::row(std::int64_t position) const {
    Slot& slot = slotOf(position);
    if (!conn_->isOpen()) {
        // The file is closed: rows already read stay readable.
        if (holds(slot, position, false)) return slot;
        throw objectClosed();
    }
    if (checked_ != position) {
        stamp_ = conn_->changeStamp();
        checked_ = position;
    }
    if (holds(slot, position, true)) return slot;
    // A batch ahead in the direction the cursor goes (going back, with a page's
    // worth after the row), so that the next moves find their rows.
    constexpr std::int64_t kPage = 8;
    const auto n = static_cast<std::int64_t>(ids_.size());
    const auto batch = static_cast<std::int64_t>(kBatch);
    std::int64_t from, to;
    if (lastFetch_ >= 0 && position < lastFetch_) {
        to = std::min(n, position + kPage + 1);
        from = std::max<std::int64_t>(0, to - batch);
    } else {
        from = position;
        to = std::min(n, from + batch);
    }
    lastFetch_ = position;
    fetch(from, to);
    return slot;
}

void Keyset::fetch(std::int64_t from, std::int64_t to) const {
    struct Wanted {
        std::int64_t position;
        Id id;
        bool seen;
    };
    std::vector<Wanted> wanted;
    for (std::int64_t p = from; p < to; ++p) {
        if (!holds(slotOf(p), p, true)) wanted.push_back({p, ids_[static_cast<std::size_t>(p)], false});
    }
    if (wanted.empty()) return;
    Statement st = conn_->prepare(fetchSql_);
    bindQuery(st);
    for (std::size_t k = 0; k < kBatch; ++k) {
        const int index = parameterCount_ + 1 + static_cast<int>(k);
        if (k < wanted.size()) st.bindInt64(index, wanted[k].id);
        else st.bindNull(index);
    }
    // The identity is the last column: a table given a column since the keyset
    // opened lists it before the identity (SQLite prepares the text again).
    const int last = sqlite3_column_count(st.get()) - 1;
    const int count = std::min(static_cast<int>(columns_.size()), last);
    while (st.step()) {
        const Id id = sqlite3_column_int64(st.get(), last);
        auto it = std::find_if(wanted.begin(), wanted.end(), [&](const Wanted& w) { return w.id == id && !w.seen; });
        if (it == wanted.end()) continue;
        it->seen = true;
        Slot& slot = slotOf(it->position);
        slot.position = it->position;
        slot.id = id;
        slot.stamp = stamp_;
        slot.present = true;
        slot.text.clear();
        slot.cells.assign(columns_.size(), Cell{{0}, 0, Cell::Null});
        for (int c = 0; c < count; ++c) {
            slot.cells[static_cast<std::size_t>(c)] =
                readCell(st.get(), c, columns_[static_cast<std::size_t>(c)].kind, slot.text);
        }
    }
    for (const Wanted& w : wanted) {
        if (w.seen) continue;
        // Not in the table any more: deleted since the keyset was read.
        Slot& slot = slotOf(w.position);
        slot.position = w.position;
        slot.id = w.id;
        slot.stamp = stamp_;
        slot.present = false;
    }
}

}  // namespace qor::database::engine::detail
