#pragma once
// Comma-separated records as RFC 4180 writes them: quoted fields may hold
// commas, doubled quotes and line breaks; a leading byte-order mark is skipped.
#include <cstddef>
#include <string>
#include <vector>

namespace qor::interchange {

struct CsvField {
    std::string text;
    bool quoted = false;  // "" is an empty text, an empty unquoted field is nothing
};

struct CsvRecord {
    std::vector<CsvField> fields;
    std::size_t line = 0;  // where the record starts
};

// Blank lines are skipped. Throws std::runtime_error "line N: ..." for a quote
// left open or text after a closing quote.
std::vector<CsvRecord> parseCsv(const std::string& data);

}  // namespace qor::interchange
