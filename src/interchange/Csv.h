#pragma once
// Comma-separated records as RFC 4180 writes them: quoted fields may hold
// commas, doubled quotes and line breaks; a leading byte-order mark is skipped,
// blank lines too.
#include <cstddef>
#include <istream>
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

// The longest record read; a longer one is refused, never held whole.
inline constexpr std::size_t kMaxCsvRecordBytes = 16 * 1024 * 1024;

// Records read one at a time from a stream, so that a reader holds one record
// and not the file.
class CsvRecordReader {
public:
    explicit CsvRecordReader(std::istream& in) : in_(in) {}
    CsvRecordReader(const CsvRecordReader&) = delete;
    CsvRecordReader& operator=(const CsvRecordReader&) = delete;

    // The next record; false at the end of the input. Throws std::runtime_error
    // "line N: ..." for a quote left open, text after a closing quote or a
    // record longer than kMaxCsvRecordBytes.
    bool next(CsvRecord& record);

private:
    bool fill();
    bool get(char& c);
    // The byte ahead of the next one by offset, within what one more read brings.
    bool peek(std::size_t offset, char& c);

    std::istream& in_;
    char buffer_[65536];
    std::size_t pos_ = 0, end_ = 0;
    std::size_t line_ = 1;
    bool started_ = false;
};

// Every record of data, as the reader gives them.
std::vector<CsvRecord> parseCsv(const std::string& data);

}  // namespace qor::interchange
