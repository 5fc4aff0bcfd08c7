#include "CommandLine.h"

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "automation/Error.h"
#include "automation/Variant.h"
#include "database/QORDatabase.h"
#include "database/engine/Dialect.h"
#include "database/engine/Engine.h"
#include "database/engine/Transaction.h"
#include "interchange/Csv.h"

namespace qor::dbtool {

namespace engine = database::engine;
using automation::Variant;
using automation::VarType;

namespace {

std::shared_ptr<engine::Database> openFile(const std::string& path) {
    return engine::openDatabase(path, engine::OpenOptions{false, false, database::connectString()});
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static const char* hex = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + '"';
}

std::string jsonValue(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null: return "null";
    case VarType::Boolean: return v.toBoolean() ? "true" : "false";
    case VarType::Integer:
    case VarType::Long: return v.toText();
    // JSON has no infinity or NaN, which a REAL column can hold.
    case VarType::Double: return std::isfinite(v.toDouble()) ? v.toText() : "null";
    default: return jsonString(v.toText());
    }
}

void printRows(engine::Recordset& rs, bool json, std::ostream& out) {
    const auto names = rs.fieldNames();
    if (!json) {
        for (std::size_t i = 0; i < names.size(); ++i) out << (i ? "\t" : "") << tsvField(names[i]);
        out << '\n';
    }
    for (; !rs.eof(); rs.moveNext()) {
        if (json) out << '{';
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Variant v = rs.fieldAt(static_cast<int>(i));
            if (json) {
                out << (i ? "," : "") << jsonString(names[i]) << ':' << jsonValue(v);
            } else {
                out << (i ? "\t" : "") << (v.isNull() ? std::string() : tsvField(v.toText()));
            }
        }
        out << (json ? "}\n" : "\n");
    }
}

// A table name from the command line goes into the statement as a bracketed
// name, which has no escape for ']'.
std::string bracketed(const std::string& name) {
    if (name.empty() || name.find_first_of("[]") != std::string::npos) {
        throw std::runtime_error("'" + name + "' is not a valid table name.");
    }
    return "[" + name + "]";
}

void setFromText(engine::Recordset& rs, const std::string& name, const interchange::CsvField& field) {
    // An empty unquoted field is Null; "" is an empty text.
    if (field.text.empty() && !field.quoted) {
        rs.setField(name, Variant::null());
        return;
    }
    try {
        rs.setField(name, Variant(field.text));
    } catch (const automation::Error& e) {
        // A date column also takes the query language's forms (12/20/2026 14:30).
        double serial = 0.0;
        if (e.number() != engine::err::ConversionError || !engine::dialect::parseDateLiteral(field.text, serial)) throw;
        rs.setField(name, Variant(automation::Date(serial)));
    }
}

void importCsv(const std::vector<std::string>& a, std::ostream& out) {
    std::ifstream in(a[2], std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read '" + a[2] + "'.");
    interchange::CsvRecordReader reader(in);
    interchange::CsvRecord record;
    if (!reader.next(record)) throw std::runtime_error("'" + a[2] + "' has no header row.");
    std::vector<std::string> names;
    for (const auto& h : record.fields) {
        if (h.text.empty()) throw std::runtime_error("The header row of '" + a[2] + "' has an empty column name.");
        names.push_back(h.text);
    }

    auto db = openFile(a[0]);
    const std::string empty = "SELECT * FROM " + bracketed(a[1]) + " WHERE 0 = 1";
    auto rs = db->openRecordset(empty);
    database::engine::Transaction transaction(*db);
    std::size_t row = 1;
    for (; reader.next(record); ++row) {
        // A dynaset keeps every record added through it: a fresh one for each
        // batch holds the import's memory to one batch, whatever the file's size.
        if (row % 10000 == 0) rs = db->openRecordset(empty);
        if (record.fields.size() != names.size()) {
            throw std::runtime_error("record " + std::to_string(row + 1) + ": " + std::to_string(record.fields.size()) +
                                     " fields where the header has " + std::to_string(names.size()) + ".");
        }
        rs->addNew();
        for (std::size_t c = 0; c < names.size(); ++c) {
            try {
                setFromText(*rs, names[c], record.fields[c]);
            } catch (const automation::Error& e) {
                throw std::runtime_error("record " + std::to_string(row + 1) + ", column '" + names[c] +
                                         "': " + e.description());
            }
        }
        rs->update();
    }
    transaction.commit();
    out << row - 1 << " records imported into " << a[1] << '\n';
}

std::vector<Command> builtins() {
    std::vector<Command> c;
    c.push_back({"create", "FILE", 1, 1, [](const std::vector<std::string>& a, std::ostream&) {
                     engine::createDatabase(a[0], database::databasePassword())->close();
                 }});
    c.push_back({"sql", "FILE SQL [--json]", 2, 3, [](const std::vector<std::string>& a, std::ostream& out) {
                     const bool json = a.size() == 3;
                     if (json && a[2] != "--json") throw std::invalid_argument("unknown option '" + a[2] + "'");
                     auto db = openFile(a[0]);
                     try {
                         db->execute(a[1]);
                     } catch (const automation::Error& e) {
                         if (e.number() != engine::err::CannotExecuteSelect) throw;
                         printRows(*db->openRecordset(a[1], engine::RecordsetType::Snapshot), json, out);
                     }
                 }});
    c.push_back({"define-query", "FILE NAME SQL", 3, 3, [](const std::vector<std::string>& a, std::ostream&) {
                     openFile(a[0])->createQueryDef(a[1], a[2]);
                 }});
    c.push_back({"queries", "FILE", 1, 1, [](const std::vector<std::string>& a, std::ostream& out) {
                     for (const auto& n : openFile(a[0])->queryDefNames()) out << n << '\n';
                 }});
    c.push_back({"show-query", "FILE NAME", 2, 2, [](const std::vector<std::string>& a, std::ostream& out) {
                     out << openFile(a[0])->queryDef(a[1])->sql() << '\n';
                 }});
    c.push_back({"tables", "FILE", 1, 1, [](const std::vector<std::string>& a, std::ostream& out) {
                     for (const auto& n : openFile(a[0])->tableNames()) out << n << '\n';
                 }});
    c.push_back({"import-csv", "FILE TABLE CSVFILE", 3, 3, importCsv});
    return c;
}

std::vector<Command>& registry() {
    static std::vector<Command> commands = builtins();
    return commands;
}

std::string oneLine(std::string text) {
    for (auto& ch : text) {
        if (ch == '\n' || ch == '\r') ch = ' ';
    }
    return text;
}

void usage(std::ostream& err) {
    err << "usage:";
    for (const auto& c : registry()) err << " qor-db " << c.name << ' ' << c.usage << " |";
    err << " (password from the library's setting)\n";
}

}  // namespace

std::string tsvField(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

bool registerCommand(Command command) {
    registry().push_back(std::move(command));
    return true;
}

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    if (argc < 2) {
        usage(err);
        return 1;
    }
    const std::string name = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : registry()) {
        if (c.name != name) continue;
        if (args.size() < c.minArgs || args.size() > c.maxArgs) {
            err << "qor-db: usage: qor-db " << c.name << ' ' << c.usage << '\n';
            return 1;
        }
        try {
            c.run(args, out);
            out.flush();
            return 0;
        } catch (const UsageError& e) {
            err << "qor-db " << c.name << ": " << oneLine(e.what()) << '\n';
            return 2;
        } catch (const automation::Error& e) {
            err << "qor-db: error " << e.number() << ": " << oneLine(e.description()) << '\n';
        } catch (const std::exception& e) {
            err << "qor-db: " << oneLine(e.what()) << '\n';
        }
        return 1;
    }
    err << "qor-db: unknown command '" << oneLine(name) << "'; commands:";
    for (const auto& c : registry()) err << ' ' << c.name;
    err << '\n';
    return 1;
}

}  // namespace qor::dbtool
