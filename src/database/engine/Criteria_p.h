#pragma once
// Private to the engine: the compiled form of a criterion, shared by its
// evaluation in memory (Criteria.cpp) and its translation to SQL (CriteriaSql.cpp).
#include <string>
#include <vector>

#include "database/engine/Criteria.h"

namespace qor::database::engine::criteria {

struct Criterion::Node {
    enum class Op { Const, Field, Or, And, Not, Compare, IsNull, Like, Between, In, Arith, Negate, Concat };
    Op op = Op::Const;
    std::string symbol;  // comparison or arithmetic operator
    bool negate = false;
    int column = -1;
    Value constant;
    std::vector<int> children;
};

}  // namespace qor::database::engine::criteria
