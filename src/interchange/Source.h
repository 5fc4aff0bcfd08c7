#pragma once
// One entry point for every fixture source: the format is found from the
// content (or named), the bytes are read, and the fixtures come back or one
// SourceError names the file and the line.
#include <optional>
#include <string>

#include "interchange/Fixture.h"

namespace qor::interchange {

enum class SourceFormat { ICalendar, SeasonJson, Csv };

// "ics" (also "ical", "icalendar"), "json", "csv"; none for anything else.
std::optional<SourceFormat> formatFromName(const std::string& name);
const char* formatName(SourceFormat format);

// From the content: "BEGIN:VCALENDAR" first, a JSON object or array, or a
// CSV header naming date, home and away columns (or a name ending in .csv).
// Throws SourceError when none fits.
SourceFormat detectFormat(const std::string& bytes, const std::string& fileName);

ReadResult readSource(const std::string& bytes, std::optional<SourceFormat> format, const ReadOptions& options);

// Reads the file at path; options.fileName names it in messages when set, else path does.
ReadResult readSourceFile(const std::string& path, std::optional<SourceFormat> format, ReadOptions options);

// The whole file; throws SourceError when it cannot be read.
std::string readWholeFile(const std::string& path);

}  // namespace qor::interchange
