/*
 * Splits a byte stream into comma-separated records with a small state machine that takes bytes
 * through get() and looks ahead with peek(). Both work on one buffer and the position in it, so
 * next() holds little more than that buffer and the record it is building. The line count runs on
 * across calls, so records and errors can name their place in the input.
 */
#include "interchange/Csv.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace qor::interchange {

bool CsvRecordReader::next(CsvRecord& record) {
    record.fields.clear();
    // Tested before the first record only; the same three bytes later in the stream are ordinary
    // text.
    if (!started_) {
        started_ = true;
        char a = 0, b = 0, c = 0;
        if (peek(0, a) && peek(1, b) && peek(2, c) && a == '\xEF' && b == '\xBB' && c == '\xBF') pos_ += 3;
    }
    CsvField field;
    bool inQuotes = false, any = false;
    std::size_t bytes = 0, quoteLine = 0;
    record.line = line_;
    char ch = 0;
    while (get(ch)) {
        if (++bytes > kMaxCsvRecordBytes) {
            throw std::runtime_error("line " + std::to_string(line_) + ": a record longer than " +
                                     std::to_string(kMaxCsvRecordBytes) + " bytes.");
        }
        if (inQuotes) {
            char after = 0;
            if (ch == '"') {
                // A doubled quote is one character of text, so "a""b" gives a"b; a single one
                // closes the field.
                if (peek(0, after) && after == '"') {
                    field.text += '"';
                    ++pos_;
                } else {
                    inQuotes = false;
                }
            } else {
                if (ch == '\n') ++line_;
                field.text += ch;
            }
            continue;
        }
        // A quote opens a field only as its first character; in ab"c it is kept as text. Setting
        // any makes a line holding just "" a record with one empty field, not a blank line.
        if (ch == '"' && field.text.empty() && !field.quoted) {
            inQuotes = field.quoted = any = true;
            quoteLine = line_;
        } else if (ch == ',') {
            record.fields.push_back(std::move(field));
            field = {};
            any = true;
        } else if (ch == '\n' || ch == '\r') {
            char after = 0;
            // CR LF is one line end; left in place, the LF would be counted as a second line.
            if (ch == '\r' && peek(0, after) && after == '\n') ++pos_;
            ++line_;
            if (any || !field.text.empty()) {
                // Also adds the empty field after a last comma: "a," has two fields.
                record.fields.push_back(std::move(field));
                return true;
            }
            bytes = 0;  // a blank line
            record.line = line_;
        } else {
            if (field.quoted) throw std::runtime_error("line " + std::to_string(line_) + ": text after a closing quote.");
            field.text += ch;
            any = true;
        }
    }
    // get() returns false for a failed read as well as for the end; only bad() tells them apart.
    if (in_.bad()) throw std::runtime_error("the file could not be read to its end.");
    // Where the quote opened: the line the reader of the message must look at.
    if (inQuotes) throw std::runtime_error("line " + std::to_string(quoteLine) + ": a quoted field is not closed.");
    // The last record may lack a line end.
    if (any || !field.text.empty()) {
        record.fields.push_back(std::move(field));
        return true;
    }
    return false;
}

bool CsvRecordReader::fill() {
    if (pos_ < end_) return true;
    in_.read(buffer_, sizeof buffer_);
    end_ = static_cast<std::size_t>(in_.gcount());
    pos_ = 0;
    return end_ > 0;
}

bool CsvRecordReader::get(char& c) {
    if (!fill()) return false;
    c = buffer_[pos_++];
    return true;
}

bool CsvRecordReader::peek(std::size_t offset, char& c) {
    if (pos_ + offset >= end_) {
        // Keep what is left and read on behind it.
        const std::size_t left = end_ - pos_;
        std::memmove(buffer_, buffer_ + pos_, left);
        pos_ = 0;
        end_ = left;
        in_.read(buffer_ + end_, static_cast<std::streamsize>(sizeof buffer_ - end_));
        end_ += static_cast<std::size_t>(in_.gcount());
        // The bytes that are there stay unread at the front, so a two-byte input loses nothing to
        // the byte-order-mark test.
        if (offset >= end_) return false;
    }
    c = buffer_[pos_ + offset];
    return true;
}

std::vector<CsvRecord> parseCsv(const std::string& data) {
    std::istringstream in(data);
    CsvRecordReader reader(in);
    std::vector<CsvRecord> records;
    // next() clears the fields first, so the moved-from record can be filled again.
    for (CsvRecord record; reader.next(record);) records.push_back(std::move(record));
    return records;
}

}  // namespace qor::interchange
