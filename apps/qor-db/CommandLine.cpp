/*
 * Finds the subcommand named by the first argument, has its remaining arguments read as the
 * command declares them, and runs it. Commands sit in one registry: the built-in ones defined
 * here, followed by those that registerCommand() appends. A command writes its results to the
 * stream it is given and reports failure by throwing; runCommandLine() alone turns exceptions into
 * a message and an exit status. Commands index their positional arguments without checking,
 * because the declared minimum has been enforced before they run.
 */
#include "CommandLine.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "automation/Error.h"
#include "automation/Variant.h"
#include "database/QORDatabase.h"
#include "database/engine/jet/DateLiteral.h"
#include "database/engine/Engine.h"
#include "database/engine/Transaction.h"
#include "interchange/Csv.h"
#include "Notify.h"
#include "ToolCommandLine.h"
#include "ToolJson.h"

namespace qor::dbtool {

namespace engine = database::engine;
using automation::Variant;

namespace {

std::shared_ptr<engine::Database> openFile(const std::string& path) {
    engine::OpenOptions options{false, false, database::connectString()};
    options.queryContext = database::queryContext();
    return engine::openDatabase(path, options);
}

// Prints from the recordset's current row to its end and leaves it there. The tab-separated form
// starts with a line of column names; the JSON form has none, since each object names its members.
void printRows(engine::Recordset& rs, bool json, std::ostream& out) {
    const auto names = rs.fieldNames();
    if (!json) {
        for (std::size_t i = 0; i < names.size(); ++i) out << (i ? "\t" : "") << tsvField(names[i]);
        out << '\n';
    }
    for (; !rs.eof(); rs.moveNext()) {
        if (json) {
            tools::Json row = tools::Json::object();
            for (std::size_t i = 0; i < names.size(); ++i) row[names[i]] = tools::jsonValue(rs.fieldAt(static_cast<int>(i)));
            out << tools::jsonText(row) << '\n';
            continue;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Variant v = rs.fieldAt(static_cast<int>(i));
            // Null prints as nothing, just as an empty text does; only the JSON output tells the
            // two apart.
            out << (i ? "\t" : "") << (v.isNull() ? std::string() : tsvField(v.toText()));
        }
        out << '\n';
    }
}

// A table name from the command line goes into the statement as a bracketed
// name, which has no escape for ']'.
std::string bracketed(const std::string& name) {
    // Refusing both brackets keeps the whole name inside the pair added below: Teams becomes
    // [Teams], while a name such as A]B is an error.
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
        // The text is handed over as it is first, and the column decides whether it can take it.
        // The date forms are tried only after a conversion error, so a text column keeps
        // 12/20/2026 as written.
        rs.setField(name, Variant(field.text));
    } catch (const automation::Error& e) {
        // A date column also takes the query language's forms (12/20/2026 14:30).
        const auto date = e.number() == engine::err::ConversionError ? engine::jet::readDateText(field.text) : std::nullopt;
        // Any other error, a text that is no date, and a date without a year all end with the
        // column's own error, thrown on unchanged.
        if (!date || !date->hasYear) throw;
        rs.setField(name, Variant(automation::Date(date->serial)));
    }
}

void importCsv(const CommandArgs& args, std::ostream& out) {
    const auto& a = args.positional;
    std::ifstream in(a[2], std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read '" + a[2] + "'.");
    interchange::CsvRecordReader reader(in);
    interchange::CsvRecord record;
    // The header is read and checked before the database is opened, so an unreadable or empty CSV
    // file fails without touching it.
    if (!reader.next(record)) throw std::runtime_error("'" + a[2] + "' has no header row.");
    std::vector<std::string> names;
    for (const auto& h : record.fields) {
        if (h.text.empty()) throw std::runtime_error("The header row of '" + a[2] + "' has an empty column name.");
        names.push_back(h.text);
    }

    auto db = openFile(a[0]);
    // The condition is never true: the recordset offers the table's columns for adding records
    // without fetching the rows already there.
    const std::string empty = "SELECT * FROM " + bracketed(a[1]) + " WHERE 0 = 1";
    auto rs = db->openRecordset(empty);
    // Covers the whole import. An exception from any record leaves this function before commit()
    // is reached. It is tied to the database, not to rs, so it spans the recordsets that are
    // replaced below.
    database::engine::Transaction transaction(*db);
    // Counts data records from 1. The header is record 1 of the file, so messages add one: the
    // first data record is reported as record 2.
    std::size_t row = 1;
    for (; reader.next(record); ++row) {
        // A dynaset keeps every record added through it: a fresh one for each
        // batch holds the import's memory to one batch, whatever the file's size.
        if (row % 10000 == 0) rs = db->openRecordset(empty);
        // Must come before the loop below, which indexes the record's fields by the header's
        // count.
        if (record.fields.size() != names.size()) {
            throw std::runtime_error("record " + std::to_string(row + 1) + ": " + std::to_string(record.fields.size()) +
                                     " fields where the header has " + std::to_string(names.size()) + ".");
        }
        rs->addNew();
        for (std::size_t c = 0; c < names.size(); ++c) {
            try {
                setFromText(*rs, names[c], record.fields[c]);
            } catch (const automation::Error& e) {
                // Wrapped again to say where in the file the value stands; the message then
                // carries the description but not the error number.
                throw std::runtime_error("record " + std::to_string(row + 1) + ", column '" + names[c] +
                                         "': " + e.description());
            }
        }
        rs->update();
    }
    transaction.commit();
    // The loop leaves row one past the last record: after 3 records it is 4 and 3 is printed; a
    // file with only a header gives 0.
    out << row - 1 << " records imported into " << a[1] << '\n';
}

using Args = const CommandArgs&;

// A command that changes a data file may tell the running fixture lists once
// its change is stored.
const OptionSpec kNotify{"notify", "", "Tell the running fixture lists (\"UPDATED\") once the change is stored."};
// Called as the last step of a command, so a change that threw sends no message.
void notifyIfAsked(Args a, std::ostream& out) {
    if (a.flag("notify")) notifyUpdated(out);
}

// Each entry follows the order of Command's fields: name, synopsis, summary, description, options,
// fewest and most plain arguments, and the function to run. An empty description makes the
// command's own help show the summary.
std::vector<Command> builtins() {
    std::vector<Command> c;
    c.push_back({"create", "FILE", "Creates an empty database file with the library's password.", "", {}, 1, 1,
                 [](Args a, std::ostream&) { engine::createDatabase(a.positional[0], database::databasePassword())->close(); }});
    c.push_back({"sql", "FILE SQL [--json] [--notify]", "Runs one statement; a SELECT prints its rows.",
                 "Runs one statement; a SELECT prints its rows, tab-separated under a line of the column names (a "
                 "tab, a line break or a backslash in a value as \\t, \\n, \\\\), or one JSON object a line with "
                 "--json.",
                 {{"json", "", "One JSON object a line, its members in the columns' order; dates as "
                               "YYYY-MM-DDTHH:MM:SS; bytes that are not UTF-8 as U+FFFD."},
                  kNotify},
                 2, 2,
                 [](Args a, std::ostream& out) {
                     auto db = openFile(a.positional[0]);
                     const std::string& sql = a.positional[1];
                     // The library decides what the statement is: execute() refuses a SELECT with
                     // its own error number, and only then is the text opened as a recordset. This
                     // spares parsing SQL here, and any other error goes on to the caller.
                     try {
                         db->execute(sql);
                     } catch (const automation::Error& e) {
                         if (e.number() != engine::err::CannotExecuteSelect) throw;
                         printRows(*db->openRecordset(sql, engine::RecordsetType::Snapshot), a.flag("json"), out);
                         // A SELECT changes nothing, so it ends here and --notify has no effect on
                         // it.
                         return;
                     }
                     notifyIfAsked(a, out);
                 }});
    c.push_back({"define-query", "FILE NAME SQL [--notify]", "Stores a query under NAME.", "", {kNotify}, 3, 3,
                 [](Args a, std::ostream& out) {
                     openFile(a.positional[0])->createQueryDef(a.positional[1], a.positional[2]);
                     notifyIfAsked(a, out);
                 }});
    c.push_back({"queries", "FILE", "Lists the stored queries.", "", {}, 1, 1, [](Args a, std::ostream& out) {
                     for (const auto& n : openFile(a.positional[0])->queryDefNames()) out << n << '\n';
                 }});
    c.push_back({"show-query", "FILE NAME", "Prints the text of a stored query.", "", {}, 2, 2,
                 [](Args a, std::ostream& out) { out << openFile(a.positional[0])->queryDef(a.positional[1])->sql() << '\n'; }});
    c.push_back({"tables", "FILE", "Lists the tables.", "", {}, 1, 1, [](Args a, std::ostream& out) {
                     for (const auto& n : openFile(a.positional[0])->tableNames()) out << n << '\n';
                 }});
    c.push_back({"import-csv", "FILE TABLE CSVFILE [--notify]", "Adds the records of a CSV file to a table, all or none.",
                 "Adds the records of a CSV file (a header row naming TABLE's columns) to TABLE in one transaction: "
                 "a record that does not fit leaves the table as it was. An empty unquoted field is Null; a date "
                 "column also takes 12/20/2026 14:30.",
                 {kNotify}, 3, 3, [](Args a, std::ostream& out) {
                     importCsv(a, out);
                     notifyIfAsked(a, out);
                 }});
    return c;
}

std::vector<Command>& registry() {
    static std::vector<Command> commands = builtins();
    return commands;
}

constexpr const char* kTool = "qor-db";

}  // namespace

std::string toolHelp() {
    // Used only to lay out the text; it reads no arguments. Its option table therefore holds just
    // help and version, and the commands follow as a section.
    tools::ToolCommandLine line(kTool, "COMMAND ARGUMENTS... [options]",
                                "Creates, fills and inspects the library's password-protected data files, imports "
                                "and exports fixtures, and writes sample application folders.");
    std::vector<std::pair<std::string, std::string>> commands;
    for (const auto& c : registry()) commands.emplace_back(c.name, c.summary);
    line.section("Commands", commands);
    line.epilog("\"qor-db COMMAND --help\" shows a command's arguments and options.\n"
                "The database password is the library's setting (QOR_DATABASE_PASSWORD), never an argument, so that "
                "it shows in no process list or shell history.\n"
                "\nExit status: 0 done; 1 the command failed (one line on standard error says why); 2 a wrong "
                "command line.");
    return line.helpText();
}

// The backslash is escaped as well, so that the output can be read back without doubt: a tab
// becomes \t, while a backslash followed by the letter t becomes \\t.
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

// Appends, so added commands are listed after the built-in ones, and of two with the same name the
// earlier is the one found. The result is there so that a call can initialize a namespace-scope
// constant.
bool registerCommand(Command command) {
    registry().push_back(std::move(command));
    return true;
}

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    using tools::oneLine;
    if (argc < 2) return tools::wrongUsage(err, kTool, "no command given");
    const std::string name = argv[1];
    // The tool's own words are tested before the registry, so a command registered as "help" could
    // not be reached.
    if (name == "--help" || name == "-h" || name == "help") {
        out << toolHelp();
        return 0;
    }
    if (name == "--version") {
        out << tools::versionLine(kTool) << '\n';
        return 0;
    }
    const auto command = std::find_if(registry().begin(), registry().end(), [&](const Command& c) { return c.name == name; });
    if (command == registry().end()) {
        std::string known;
        for (const auto& c : registry()) known += (known.empty() ? "" : ", ") + c.name;
        // Worded as the parser words a wrong option of a command.
        const std::size_t dashes = std::min(name.find_first_not_of('-'), name.size());
        const std::string what = dashes ? "Unknown option '" + name.substr(dashes) : "Unknown command '" + name;
        return tools::wrongUsage(err, kTool, what + "'; the commands: " + known);
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        const CommandArgs parsed = parseCommandArgs(*command, args, out);
        // When help is set, the reading step has already printed the help or the version.
        if (!parsed.help) command->run(parsed, out);
        out.flush();
        return 0;
    } catch (const UsageError& e) {
        // UsageError is also a std::exception, so its handler has to stand before that one, or the
        // status would be 1 instead of 2. The command's name is included so that the hint points
        // to "qor-db sql --help", for example.
        return tools::wrongUsage(err, std::string(kTool) + " " + name, e.what());
    } catch (const automation::Error& e) {
        err << kTool << ": error " << e.number() << ": " << oneLine(e.description()) << '\n';
    } catch (const std::exception& e) {
        err << kTool << ": " << oneLine(e.what()) << '\n';
    }
    // Reached from the two handlers above that only print.
    return 1;
}

}  // namespace qor::dbtool
