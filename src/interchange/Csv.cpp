#include "interchange/Csv.h"

#include <stdexcept>

namespace qor::interchange {

std::vector<CsvRecord> parseCsv(const std::string& data) {
    std::vector<CsvRecord> records;
    CsvRecord record;
    CsvField field;
    std::size_t i = data.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    bool inQuotes = false, any = false;
    std::size_t line = 1;
    record.line = 1;
    for (; i < data.size(); ++i) {
        const char c = data[i];
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < data.size() && data[i + 1] == '"') {
                    field.text += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == '\n') ++line;
                field.text += c;
            }
            continue;
        }
        if (c == '"' && field.text.empty() && !field.quoted) {
            inQuotes = field.quoted = any = true;
        } else if (c == ',') {
            record.fields.push_back(std::move(field));
            field = {};
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            if (any || !field.text.empty()) {
                record.fields.push_back(std::move(field));
                records.push_back(std::move(record));
            }
            record = {};
            field = {};
            any = false;
            ++line;
            record.line = line;
        } else {
            if (field.quoted) throw std::runtime_error("line " + std::to_string(line) + ": text after a closing quote.");
            field.text += c;
            any = true;
        }
    }
    if (inQuotes) throw std::runtime_error("line " + std::to_string(record.line) + ": a quoted field is not closed.");
    if (any || !field.text.empty()) {
        record.fields.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace qor::interchange
