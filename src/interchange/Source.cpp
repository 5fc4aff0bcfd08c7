/*
 * Picks the reader for a fixture source and runs it. The format comes from the caller or, failing
 * that, from the content and lastly the file name; readSourceFile loads the bytes and passes them
 * to readSource, which hands them to the calendar, JSON or CSV reader. Faults on the way are
 * thrown as SourceError with the file's name.
 */
#include "interchange/Source.h"

#include <QString>
#include <string_view>
#include <fstream>
#include <iterator>

#include "automation/Ascii.h"
#include "interchange/CsvReader.h"
#include "interchange/ICalendarReader.h"
#include "interchange/SeasonJsonReader.h"
#include "interchange/TextRules.h"

namespace qor::interchange {

// Names must match exactly, in lower case. Anything else gives no value, and the caller decides
// what that means.
std::optional<SourceFormat> formatFromName(const std::string& name) {
    if (name == "ics" || name == "ical" || name == "icalendar") return SourceFormat::ICalendar;
    if (name == "json") return SourceFormat::SeasonJson;
    if (name == "csv") return SourceFormat::Csv;
    return std::nullopt;
}

// Each name returned is one formatFromName accepts, so the two can be used for a round trip.
const char* formatName(SourceFormat format) {
    switch (format) {
    case SourceFormat::ICalendar: return "ics";
    case SourceFormat::SeasonJson: return "json";
    case SourceFormat::Csv: return "csv";
    }
    return "";
}

SourceFormat detectFormat(const std::string& bytes, const std::string& fileName) {
    const std::size_t i = contentStart(bytes);
    // This must come first, since the tests below read the byte at i.
    if (i == bytes.size()) throw SourceError(fileName, 0, "the file is empty");
    if (automation::ascii::equalsNoCase(std::string_view(bytes).substr(i, 6), "BEGIN:")) return SourceFormat::ICalendar;
    // A leading '[' is sent to the JSON reader too, whose error says that the "matches" array is
    // missing.
    if (bytes[i] == '{' || bytes[i] == '[') return SourceFormat::SeasonJson;
    if (looksLikeFixtureCsv(bytes.substr(i))) return SourceFormat::Csv;
    // A table named as one is read as one, so that its error names the column it lacks.
    const QString name = QString::fromStdString(fileName);
    if (name.endsWith(".csv", Qt::CaseInsensitive)) return SourceFormat::Csv;
    throw SourceError(fileName, 1,
                      "not a calendar (iCalendar), a season (JSON) or a table whose header names date, home and away "
                      "columns (CSV); --format says which it is");
}

ReadResult readSource(const std::string& bytes, std::optional<SourceFormat> format, const ReadOptions& options) {
    // A format given by the caller is taken at its word, and the content is not examined.
    switch (format ? *format : detectFormat(bytes, options.fileName)) {
    case SourceFormat::ICalendar: return readICalendar(bytes, options);
    case SourceFormat::SeasonJson: return readSeasonJson(bytes, options);
    case SourceFormat::Csv: return readFixtureCsv(bytes, options);
    }
    return {};
}

std::string readWholeFile(const std::string& path) {
    // Binary mode keeps the bytes as stored, line ends included, on every platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SourceError(path, 0, "cannot be read");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw SourceError(path, 0, "cannot be read");
    return data;
}

ReadResult readSourceFile(const std::string& path, std::optional<SourceFormat> format, ReadOptions options) {
    // A name the caller has set stays in the messages; otherwise the path is used.
    if (options.fileName.empty()) options.fileName = path;
    return readSource(readWholeFile(path), format, options);
}

}  // namespace qor::interchange
