/*
 * Flattens the translation of a one-table SELECT into plain strings, from which the condition and
 * order can be put back together as SQL.
 */
#include "database/engine/SelectShape_p.h"

namespace qor::database::engine::detail {

std::string SelectShape::tail() const {
    std::string out;
    // Each part brings its own leading space, so the result can directly follow a FROM clause: "a
    // = 1" and "b" give " WHERE a = 1 ORDER BY b".
    if (!where.empty()) out += " WHERE " + where;
    if (!order.empty()) out += " ORDER BY " + order;
    return out;
}

SelectShape shapeOf(const jet::Translation& translation) {
    SelectShape shape;
    // Leaves singleTable false and the rest empty, and keeps the dereference below from meeting an
    // absent table.
    if (translation.kind != jet::Translation::Kind::Select || !translation.table) return shape;
    const jet::TableSelect& t = *translation.table;
    shape.singleTable = true;
    shape.selectList = t.columns;
    shape.from = t.from;
    shape.table = t.table;
    shape.where = t.where;
    shape.order = t.orderBy;
    for (const auto& term : t.orderTerms) shape.orderTerms.push_back({term.expression, term.descending});
    shape.columns = translation.columns;
    return shape;
}

}  // namespace qor::database::engine::detail
