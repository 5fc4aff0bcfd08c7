#include "interchange/JetFile.h"

#include <mdbtools.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "automation/Ascii.h"
#include "automation/Date.h"
#include "interchange/Fixture.h"
#include "interchange/Source.h"

namespace qor::interchange {

using automation::Variant;

namespace {

constexpr std::size_t kBindSize = 256 * 1024;  // the longest text a Memo value may have here

struct HandleCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableFreer {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableFreer>;

// libmdb reports what it cannot read (a page past the end of the file, a page
// that is not what its map says) on standard error, dumps pages on standard
// output, and carries on with less. Both are caught here, so that they neither
// reach the user's terminal nor pass unnoticed: any of them makes the file
// unreadable.
class LibraryMessages {
public:
    LibraryMessages() : flushed_(flushStreams()), out_(STDOUT_FILENO), err_(STDERR_FILENO) {}
    LibraryMessages(const LibraryMessages&) = delete;
    LibraryMessages& operator=(const LibraryMessages&) = delete;

    // The first line libmdb wrote (its messages before its dumps), or empty.
    std::string firstLine() {
        std::string line = err_.firstLine();
        const std::string dumped = out_.firstLine();
        if (line.empty() && !dumped.empty()) line = "a page does not read";
        return line;
    }

private:
    class Capture {
    public:
        explicit Capture(int fd) : fd_(fd) {
            std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
            file_ = std::tmpfile();
            saved_ = file_ ? ::dup(fd) : -1;
            if (saved_ >= 0) ::dup2(::fileno(file_), fd);
        }
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        ~Capture() {
            restore();
            if (file_) std::fclose(file_);
        }
        std::string firstLine() {
            restore();
            if (!file_) return {};
            std::rewind(file_);
            char buf[512] = {};
            std::string text;
            while (std::fgets(buf, sizeof buf, file_)) {
                text = buf;
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
                if (!text.empty()) break;
            }
            return text;
        }

    private:
        void restore() {
            if (saved_ < 0) return;
            std::fflush(fd_ == STDOUT_FILENO ? stdout : stderr);
            ::dup2(saved_, fd_);
            ::close(saved_);
            saved_ = -1;
        }
        int fd_;
        std::FILE* file_ = nullptr;
        int saved_ = -1;
    };
    static bool flushStreams() {
        std::cout.flush();
        std::cerr.flush();
        return true;
    }
    bool flushed_;
    Capture out_, err_;
};

std::string declaredTypeOf(int jetType, std::string& reason) {
    switch (jetType) {
    case MDB_BOOL: return "BIT";
    case MDB_BYTE: return "BYTE";
    case MDB_INT: return "SHORT";
    case MDB_LONGINT: return "LONG";
    case MDB_MONEY: return "CURRENCY";
    case MDB_FLOAT: return "SINGLE";
    case MDB_DOUBLE: return "DOUBLE";
    case MDB_DATETIME: return "DATETIME";
    case MDB_TEXT: return "TEXT";
    case MDB_MEMO: return "MEMO";
    case MDB_REPID: return "TEXT";
    case MDB_NUMERIC: return "DOUBLE";
    case MDB_BINARY: reason = "binary values have no type in the engine"; return {};
    case MDB_OLE: reason = "OLE objects have no type in the engine"; return {};
    case MDB_COMPLEX: reason = "multi-valued fields have no type in the engine"; return {};
    default: reason = "the file's type " + std::to_string(jetType) + " is not known"; return {};
    }
}

// Binds texts through libmdb (which converts the file's code page or UCS-2 to
// UTF-8) and reads fixed-size values from the row's bytes, so that doubles and
// dates keep every bit.
class TableReader {
public:
    TableReader(MdbHandle* mdb, MdbTableDef* table, const std::string& file) : mdb_(mdb), table_(table), file_(file) {}

    JetTable read() {
        JetTable out;
        out.name = table_->name;
        if (!mdb_read_columns(table_)) fail(0, "its columns cannot be read");
        const unsigned n = table_->num_cols;
        buffers_.resize(n);
        lengths_.assign(n, 0);
        for (unsigned i = 0; i < n; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i));
            JetColumn c;
            c.name = col->name;
            c.jetType = col->col_type;
            c.declaredType = declaredTypeOf(col->col_type, c.reason);
            if (isText(col->col_type)) {
                buffers_[i].assign(kBindSize, '\0');
                mdb_bind_column(table_, static_cast<int>(i + 1), buffers_[i].data(), &lengths_[i]);
            }
            out.columns.push_back(std::move(c));
        }
        mdb_rewind_table(table_);
        std::vector<MdbField> fields(std::max<unsigned>(n, 1) + 256);
        std::size_t record = 0;
        while (mdb_fetch_row(table_)) {
            ++record;
            int start = 0;
            size_t size = 0;
            if (mdb_find_row(mdb_, static_cast<int>(table_->cur_row) - 1, &start, &size) != 0) fail(record, "the record cannot be found on its page");
            // libmdb cracks the record where the page's list of offsets says,
            // flags and all: an offset marked as a record moved to another
            // page, or one a damaged file gives, runs past the page it read.
            if (start < 0 || size == 0 || static_cast<std::size_t>(start) + size > static_cast<std::size_t>(mdb_->fmt->pg_size)) {
                fail(record, "the record lies outside its page (moved or damaged)");
            }
            const int cracked = mdb_crack_row(table_, start, size, fields.data());
            if (cracked < static_cast<int>(n)) fail(record, "the record is damaged");
            std::vector<Variant> row;
            row.reserve(n);
            for (unsigned i = 0; i < n; ++i) row.push_back(valueOf(i, fields[i], out.columns[i], record));
            out.rows.push_back(std::move(row));
        }
        if (table_->num_rows != out.rows.size()) {
            fail(out.rows.size() + 1, "the file is cut short or damaged: " + std::to_string(table_->num_rows) +
                                         " records are listed, " + std::to_string(out.rows.size()) + " could be read");
        }
        return out;
    }

private:
    static bool isText(int type) { return type == MDB_TEXT || type == MDB_MEMO || type == MDB_REPID || type == MDB_NUMERIC; }

    [[noreturn]] void fail(std::size_t record, const std::string& problem) const {
        throw SourceError(file_, 0, "table " + std::string(table_->name) + (record ? ", record " + std::to_string(record) : "") +
                                        ": " + problem);
    }

    template <class T>
    T fixed(const MdbField& f, std::size_t record) const {
        T v{};
        if (f.siz < static_cast<int>(sizeof v) || f.start < 0 ||
            static_cast<std::size_t>(f.start) + sizeof v > static_cast<std::size_t>(mdb_->fmt->pg_size)) {
            fail(record, "a value lies outside its page");
        }
        std::memcpy(&v, mdb_->pg_buf + f.start, sizeof v);  // the file is little-endian, as this machine
        return v;
    }

    Variant valueOf(unsigned i, const MdbField& f, const JetColumn& c, std::size_t record) const {
        if (c.declaredType.empty()) return Variant::null();
        if (c.jetType == MDB_BOOL) return Variant(!f.is_null);  // a Yes/No value lives in the null mask
        if (f.is_null) return Variant::null();
        switch (c.jetType) {
        case MDB_BYTE: return Variant(static_cast<std::int16_t>(fixed<std::uint8_t>(f, record)));
        case MDB_INT: return Variant(fixed<std::int16_t>(f, record));
        case MDB_LONGINT: return Variant(fixed<std::int32_t>(f, record));
        case MDB_MONEY: return Variant(static_cast<double>(fixed<std::int64_t>(f, record)) / 10000.0);
        case MDB_FLOAT: return Variant(static_cast<double>(fixed<float>(f, record)));
        case MDB_DOUBLE: return Variant(fixed<double>(f, record));
        case MDB_DATETIME: return Variant(automation::Date(fixed<double>(f, record)));
        default: break;
        }
        const std::string text(buffers_[i].data(), static_cast<std::size_t>(std::max(0, lengths_[i])));
        if (lengths_[i] >= static_cast<int>(kBindSize) - 1) fail(record, "a text of column " + c.name + " is longer than 256 KiB");
        if (c.jetType == MDB_NUMERIC) {
            try {
                return Variant(std::stod(text));
            } catch (const std::exception&) {
                fail(record, "the number \"" + text + "\" of column " + c.name + " does not read");
            }
        }
        return Variant(text);
    }

    MdbHandle* mdb_;
    MdbTableDef* table_;
    std::string file_;
    std::vector<std::vector<char>> buffers_;
    std::vector<int> lengths_;
};

std::optional<std::string> textOf(const Variant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toText();
}

// Whether libmdb 1.0 can walk a table's usage map, the list of its data pages.
// It trusts the map's size and the pages it names: a map too short for its
// kind is read past its end, and a page of the second kind's list past the
// file's last page ends the process.
bool usageMapReadable(const MdbTableDef& table, std::size_t pages) {
    const unsigned char* map = table.usage_map;
    if (!map || table.map_sz < 1) return false;
    if (map[0] == 0) return table.map_sz >= 5;
    if (map[0] != 1) return false;
    for (std::size_t i = 1; i + 4 <= table.map_sz; i += 4) {
        const std::uint32_t page = map[i] | map[i + 1] << 8 | map[i + 2] << 16 | static_cast<std::uint32_t>(map[i + 3]) << 24;
        if (page >= pages) return false;
    }
    return true;
}

// Reads one table with libmdb's messages caught; a message is an error naming the table.
JetTable readTable(MdbHandle* mdb, MdbCatalogEntry* entry, std::size_t pages, const std::string& file) {
    LibraryMessages messages;
    JetTable result;
    {
        TablePtr table(mdb_read_table(entry));
        if (table && !usageMapReadable(*table, pages)) {
            throw SourceError(file, 0, "table " + std::string(entry->object_name) + ": the file is damaged (its list of pages does not read)");
        }
        if (table) result = TableReader(mdb, table.get(), file).read();
        const std::string message = messages.firstLine();
        if (!table || !message.empty()) {
            throw SourceError(file, 0, "table " + std::string(entry->object_name) + ": the file is cut short or damaged" +
                                           (message.empty() ? std::string() : " (" + message + ")"));
        }
    }
    return result;
}

JetTable readSystemTable(MdbHandle* mdb, const char* name, std::size_t pages, const std::string& file) {
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && std::strcmp(entry->object_name, name) == 0) return readTable(mdb, entry, pages, file);
    }
    return {};
}

int columnIndex(const JetTable& t, const char* name) {
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (automation::ascii::equalsNoCase(t.columns[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The catalog as libmdb's mdb_read_catalog builds it from the object table,
// but without each object's properties (its LvProp blob): this reader uses
// none, and libmdb 1.0's parser of that blob runs without end, taking memory
// as it goes, on a damaged one (a record length of 0), and loses the value of
// a property named twice. Where the blob lives on a page of its own, that
// page must still be in the file: one past its end is a file cut short.
// Returns false when the object table does not read; pastEnd names an object
// whose properties lie beyond the last page.
bool readCatalog(MdbHandle* mdb, std::size_t pages, std::string& pastEnd) {
    mdb_free_catalog(mdb);
    mdb->catalog = g_ptr_array_new();
    mdb->num_catalog = 0;
    MdbCatalogEntry objects{};
    objects.mdb = mdb;
    objects.object_type = MDB_TABLE;
    objects.table_pg = 2;
    std::snprintf(objects.object_name, sizeof objects.object_name, "%s", "MSysObjects");
    TablePtr table(mdb_read_table(&objects));
    if (!table || !usageMapReadable(*table, pages) || !mdb_read_columns(table.get())) return false;
    // libmdb writes up to its bind size into a bound buffer.
    std::vector<char> id(kBindSize), name(kBindSize), type(kBindSize), flags(kBindSize), properties(kBindSize);
    for (auto [column, buffer] : {std::pair{"Id", &id}, {"Name", &name}, {"Type", &type}, {"Flags", &flags}}) {
        if (mdb_bind_column_by_name(table.get(), const_cast<char*>(column), buffer->data(), nullptr) == -1) return false;
    }
    // An OLE column binds as its 12-byte header: the length and two flag bits
    // (inline, one page), then the page and row of the value.
    int propertiesLength = 0;
    const bool hasProperties =
        mdb_bind_column_by_name(table.get(), const_cast<char*>("LvProp"), properties.data(), &propertiesLength) != -1;
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        if (hasProperties && propertiesLength >= 12 && pastEnd.empty()) {
            const auto* h = reinterpret_cast<const unsigned char*>(properties.data());
            const bool inline_ = (h[3] & 0x80) != 0;
            const std::uint32_t where = h[4] | h[5] << 8 | h[6] << 16 | static_cast<std::uint32_t>(h[7]) << 24;
            if (!inline_ && (where >> 8) >= pages) pastEnd = name.data();
        }
        auto* entry = static_cast<MdbCatalogEntry*>(g_malloc0(sizeof(MdbCatalogEntry)));
        entry->mdb = mdb;
        std::snprintf(entry->object_name, sizeof entry->object_name, "%s", name.data());
        entry->object_type = static_cast<int>(std::strtol(type.data(), nullptr, 10) & 0x7F);
        entry->table_pg = static_cast<unsigned long>(std::strtol(id.data(), nullptr, 10)) & 0x00FFFFFFUL;
        entry->flags = static_cast<int>(std::strtol(flags.data(), nullptr, 10));
        g_ptr_array_add(mdb->catalog, entry);
        ++mdb->num_catalog;
    }
    return true;
}

JetDatabase readHandle(MdbHandle* mdb, std::size_t pages, const std::string& file) {
    JetDatabase db;
    db.jetVersion = mdb->f->jet_version == MDB_VER_JET3 ? 3 : 4;
    {
        LibraryMessages messages;
        std::string pastEnd;
        const bool read = readCatalog(mdb, pages, pastEnd);
        const std::string message = messages.firstLine();
        if (!read || !message.empty()) {
            throw SourceError(file, 0, "the file's catalog cannot be read: the file is cut short or damaged" +
                                           (message.empty() ? std::string() : " (" + message + ")"));
        }
        if (!pastEnd.empty()) {
            throw SourceError(file, 0, "the file is cut short: the properties of " + pastEnd + " lie past its last page");
        }
    }
    // Every Jet file lists its own object table; a catalog without it was read
    // from pages that are not there.
    bool listsItself = false;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        listsItself = listsItself || std::strcmp(entry->object_name, "MSysObjects") == 0;
    }
    if (!listsItself) throw SourceError(file, 0, "the file is cut short or damaged: its catalog lists no objects");
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
        db.tables.push_back(readTable(mdb, entry, pages, file));
    }
    // Stored queries: their names and ids in the object table, their parts in the query table.
    const JetTable objects = readSystemTable(mdb, "MSysObjects", pages, file);
    const JetTable parts = readSystemTable(mdb, "MSysQueries", pages, file);
    const int idAt = columnIndex(objects, "Id"), nameAt = columnIndex(objects, "Name"), typeAt = columnIndex(objects, "Type");
    std::map<std::int32_t, std::size_t> byId;
    if (idAt >= 0 && nameAt >= 0 && typeAt >= 0) {
        for (const auto& row : objects.rows) {
            if (row[typeAt].isNull() || row[typeAt].toLong() != 5 || row[idAt].isNull() || row[nameAt].isNull()) continue;
            byId[row[idAt].toLong()] = db.queries.size();
            db.queries.push_back({row[nameAt].toText(), {}});
        }
    }
    const int objectAt = columnIndex(parts, "ObjectId"), attributeAt = columnIndex(parts, "Attribute"),
              orderAt = columnIndex(parts, "Order"), name1At = columnIndex(parts, "Name1"),
              name2At = columnIndex(parts, "Name2"), expressionAt = columnIndex(parts, "Expression"),
              flagAt = columnIndex(parts, "Flag");
    if (objectAt >= 0 && attributeAt >= 0) {
        for (const auto& row : parts.rows) {
            if (row[objectAt].isNull()) continue;
            const auto it = byId.find(row[objectAt].toLong());
            if (it == byId.end()) continue;
            JetQueryRow q;
            q.attribute = row[attributeAt].isNull() ? 0 : row[attributeAt].toLong();
            if (name1At >= 0) q.name1 = textOf(row[name1At]);
            if (name2At >= 0) q.name2 = textOf(row[name2At]);
            if (expressionAt >= 0) q.expression = textOf(row[expressionAt]);
            if (flagAt >= 0 && !row[flagAt].isNull()) q.flag = row[flagAt].toLong();
            // The order column holds binary values, which are not carried: rows keep the file's order.
            (void)orderAt;
            db.queries[it->second].rows.push_back(std::move(q));
        }
    }
    return db;
}

// libmdb reads what a header promises: a file that is not a whole number of
// pages was cut short, and is refused before libmdb sees it.
void checkShape(const std::string& bytes, const std::string& file) {
    if (bytes.size() < 0x20 || (bytes.compare(4, 15, "Standard Jet DB") != 0 && bytes.compare(4, 15, "Standard ACE DB") != 0)) {
        throw SourceError(file, 0, "not a Jet database (no \"Standard Jet DB\" header)");
    }
    const unsigned char version = static_cast<unsigned char>(bytes[0x14]);
    const std::size_t page = version == 0 ? 2048 : 4096;
    if (bytes.size() % page != 0 || bytes.size() < 2 * page) {
        throw SourceError(file, 0, "the file is cut short: " + std::to_string(bytes.size()) + " bytes, not a whole number of " +
                                       std::to_string(page) + "-byte pages");
    }
}

}  // namespace

JetDatabase readJetBytes(const std::string& bytes, const std::string& fileName) {
    checkShape(bytes, fileName);
    // libmdb reads from the buffer it is given, and its write paths are not used.
    std::string copy = bytes;
    std::unique_ptr<MdbHandle, HandleCloser> mdb;
    {
        LibraryMessages messages;
        mdb.reset(mdb_open_buffer(copy.data(), copy.size(), MDB_NOFLAGS));
        const std::string message = messages.firstLine();
        if (!mdb) throw SourceError(fileName, 0, "not a Jet database" + (message.empty() ? std::string() : " (" + message + ")"));
    }
    mdb_set_bind_size(mdb.get(), kBindSize);
    return readHandle(mdb.get(), copy.size() / static_cast<std::size_t>(mdb->fmt->pg_size), fileName);
}

JetDatabase readJetFile(const std::string& path) { return readJetBytes(readWholeFile(path), path); }

}  // namespace qor::interchange
