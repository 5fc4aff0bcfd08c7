// Finds on a keyset. A criterion is translated by the query language into an
// SQLite condition over the keyset's own rows and left to SQLite: a find of
// the whole set asks for the first match in the query's own order (LIMIT 1,
// reversed for the last), and findNext and findPrevious ask which identities
// of a batch from the cursor on match.
#include <algorithm>
#include <unordered_set>

#include "database/engine/EngineError.h"
#include "database/engine/Keyset_p.h"

namespace qor::database::engine::detail {

namespace {

constexpr std::size_t kFirstBatch = 32;
// Within SQLite 3.15's limit of 999 parameters, with room for a query's own.
constexpr std::size_t kLargestBatch = 256;

// A value read back from SQLite to be bound again, of any storage class.
struct SqlValue {
    int type = SQLITE_NULL;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string bytes;

    static SqlValue of(sqlite3_stmt* st, int column) {
        SqlValue v;
        v.type = sqlite3_column_type(st, column);
        if (v.type == SQLITE_INTEGER) v.integer = sqlite3_column_int64(st, column);
        else if (v.type == SQLITE_FLOAT) v.real = sqlite3_column_double(st, column);
        else if (v.type != SQLITE_NULL) {
            const void* p = v.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, column))
                                                  : sqlite3_column_blob(st, column);
            v.bytes.assign(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
        }
        return v;
    }
    void bind(sqlite3_stmt* st, int index) const {
        const int n = static_cast<int>(bytes.size());
        switch (type) {
        case SQLITE_INTEGER: sqlite3_bind_int64(st, index, integer); break;
        case SQLITE_FLOAT: sqlite3_bind_double(st, index, real); break;
        case SQLITE_TEXT: sqlite3_bind_text(st, index, bytes.data(), n, SQLITE_TRANSIENT); break;
        case SQLITE_BLOB: sqlite3_bind_blob(st, index, bytes.data(), n, SQLITE_TRANSIENT); break;
        default: sqlite3_bind_null(st, index);
        }
    }
};

}  // namespace

// The query's order can be restated around a criterion: its terms are
// expressions of the table's columns.
bool Keyset::orderIsPlain() const {
    return leanKeyset_ && !shape_.order.empty() && !shape_.orderTerms.empty();
}

const std::string& Keyset::conditionOf(const std::string& criterion) {
    // A list finds with the same criterion again and again.
    if (criterion != lastCriterion_ || lastCondition_.empty()) {
        lastCondition_ = "(" + jet::translateCriterion(criterion, criterionFields_, conn_->schema.get()) + ")";
        lastCriterion_ = criterion;
    }
    return lastCondition_;
}

void Keyset::find(const std::string& criterion, std::int64_t from, Direction direction, bool whole) {
    // Translated first, so that a criterion in error fails the same way whatever follows.
    const std::string condition = conditionOf(criterion);
    std::optional<std::int64_t> hit;
    if (!ids_.empty()) {
        checkConnection();
        ReadScope read(*conn_);
        stamp_ = conn_->changeStamp();
        checked_ = -1;
        if (whole) {
            const auto first = orderIsPlain() ? findInOrder(condition, direction) : findAmongMatches(condition, direction);
            // Not known: SQLite's first match is a row added since the keyset was read.
            hit = first ? *first : findInBatches(condition, from, direction);
        } else {
            hit = findInBatches(condition, from, direction);
        }
    }
    if (hit) found(*hit);
    else noMatch_ = true;
}

// The first match in the query's order (the last: reversed), then its place in
// the keyset. Rows that tie in every term of the order may come in another
// order than the keyset's (SQLite's plan for the find is not the keyset's), so
// when the row beside it in the keyset ties with it, all matches of that tie
// are read and the first of them in the keyset wins. Gives nothing when the
// answer is not known from here (a match the keyset does not hold), and an
// empty value inside when nothing matches.
std::optional<std::optional<std::int64_t>> Keyset::findInOrder(const std::string& condition, Direction direction) {
    const bool backward = direction == Direction::Backward;
    std::string order, keys, ties;
    const int tieFirst = parameterCount_ + 1;
    for (std::size_t i = 0; i < shape_.orderTerms.size(); ++i) {
        const auto& term = shape_.orderTerms[i];
        const bool descending = term.descending != backward;
        order += (i ? ", " : "") + term.expression + (descending ? " DESC" : "");
        keys += ", (" + term.expression + ")";
        ties += (i ? " AND (" : "(") + term.expression + ") IS ?" + std::to_string(tieFirst + static_cast<int>(i));
    }
    // The find's own condition first: given two ranges on one index, SQLite
    // starts the seek at the first, and the query's is usually far wider.
    const std::string where = shape_.where.empty() ? condition : "(" + condition + ") AND (" + shape_.where + ")";

    Id id = 0;
    std::vector<SqlValue> key;
    {
        Statement st = conn_->prepare("SELECT rowid" + keys + " FROM " + shape_.from + " WHERE " + where + " ORDER BY " +
                                      order + " LIMIT 1");
        bindQuery(st);
        if (!st.step()) return std::optional<std::int64_t>();
        id = sqlite3_column_int64(st.get(), 0);
        for (std::size_t i = 0; i < shape_.orderTerms.size(); ++i) key.push_back(SqlValue::of(st.get(), static_cast<int>(i) + 1));
    }
    const auto position = positionOf(id);
    if (!position) return std::nullopt;
    const std::int64_t beside = *position + (backward ? 1 : -1);
    if (beside < 0 || beside >= static_cast<std::int64_t>(ids_.size())) return position;

    bool tie = true;  // a row gone from the table might have hidden one that ties
    {
        const int idIndex = tieFirst + static_cast<int>(key.size());
        Statement st = conn_->prepare("SELECT " + ties + " FROM " + shape_.from + " WHERE rowid = ?" + std::to_string(idIndex));
        bindQuery(st);
        for (std::size_t i = 0; i < key.size(); ++i) key[i].bind(st.get(), tieFirst + static_cast<int>(i));
        st.bindInt64(idIndex, ids_[static_cast<std::size_t>(beside)]);
        if (st.step()) tie = sqlite3_column_int(st.get(), 0) != 0;
    }
    if (!tie) return position;

    std::unordered_set<Id> matches;
    {
        Statement st = conn_->prepare("SELECT rowid FROM " + shape_.from + " WHERE " + where + " AND " + ties);
        bindQuery(st);
        for (std::size_t i = 0; i < key.size(); ++i) key[i].bind(st.get(), tieFirst + static_cast<int>(i));
        while (st.step()) matches.insert(sqlite3_column_int64(st.get(), 0));
    }
    const auto n = static_cast<std::int64_t>(ids_.size());
    for (std::int64_t p = backward ? n - 1 : 0; p >= 0 && p < n; p += backward ? -1 : 1) {
        if (matches.count(ids_[static_cast<std::size_t>(p)])) return std::optional<std::int64_t>(p);
    }
    return std::nullopt;
}

// Every matching identity at once, then the first (or last) of them in the
// keyset: for an order that cannot be restated.
std::optional<std::optional<std::int64_t>> Keyset::findAmongMatches(const std::string& condition, Direction direction) {
    std::vector<Id> matches;
    {
        const std::string where = shape_.where.empty() || !leanKeyset_
                                      ? condition
                                      : "(" + condition + ") AND (" + shape_.where + ")";
        Statement st = conn_->prepare("SELECT rowid FROM " + shape_.from + " WHERE " + where);
        bindQuery(st);
        while (st.step()) matches.push_back(sqlite3_column_int64(st.get(), 0));
    }
    if (matches.empty()) return std::optional<std::int64_t>();
    std::sort(matches.begin(), matches.end());
    const bool backward = direction == Direction::Backward;
    const auto n = static_cast<std::int64_t>(ids_.size());
    for (std::int64_t p = backward ? n - 1 : 0; p >= 0 && p < n; p += backward ? -1 : 1) {
        if (std::binary_search(matches.begin(), matches.end(), ids_[static_cast<std::size_t>(p)])) {
            return std::optional<std::int64_t>(p);
        }
    }
    return std::optional<std::int64_t>();
}

// Batches of identities from `from` on, asking SQLite which of them match;
// the batches grow, so that a near match is found at once and a far one in
// few statements.
std::optional<std::int64_t> Keyset::findInBatches(const std::string& condition, std::int64_t from, Direction direction) {
    const auto n = static_cast<std::int64_t>(ids_.size());
    const int idFirst = parameterCount_ + 1;
    std::size_t batch = kFirstBatch;
    std::int64_t p = from;
    while (p >= 0 && p < n) {
        // The positions p, p ± 1, ... of this batch.
        std::vector<std::int64_t> positions;
        for (std::int64_t q = p; q >= 0 && q < n && positions.size() < batch; q += static_cast<int>(direction)) {
            positions.push_back(q);
        }
        std::unordered_set<Id> matches;
        {
            Statement st = conn_->prepare("SELECT rowid FROM " + shape_.from + " WHERE rowid IN (" +
                                          inList(batch, idFirst) + ") AND " + condition);
            bindQuery(st);
                for (std::size_t k = 0; k < batch; ++k) {
                if (k < positions.size()) st.bindInt64(idFirst + static_cast<int>(k), ids_[static_cast<std::size_t>(positions[k])]);
                else st.bindNull(idFirst + static_cast<int>(k));
            }
            while (st.step()) matches.insert(sqlite3_column_int64(st.get(), 0));
        }
        for (const std::int64_t q : positions) {
            if (matches.count(ids_[static_cast<std::size_t>(q)])) return q;
        }
        p = positions.back() + static_cast<int>(direction);
        batch = std::min(batch * 2, kLargestBatch);
    }
    return std::nullopt;
}

}  // namespace qor::database::engine::detail
