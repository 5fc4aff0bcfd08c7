#pragma once
// The application lookups every control uses: configured values (table `data`)
// and display texts (table `strings`) of "data.qor", the user's team, small text
// substitutions, the shell's open action and the unexpected-error report.
#include <cstdint>
#include <string>

#include "automation/Error.h"
#include "database/QORDatabase.h"
#include "system/ErrorReport.h"

namespace qor::database::qorapp {

inline constexpr const char* kOptional = "OPTIONAL";
inline constexpr const char* kMarker = "\xC2\xB6";  // the pilcrow, U+00B6, in UTF-8

// The unexpected-error report belongs to this module; it lives in the system
// layer so that the layers below the lookups (the companion list) reach it too.
using system::reportUnexpectedError;

std::string GetString(QORDatabase& db, const std::string& id, const std::string& defaultText);
// Whether GetData shows "Missing field <id> in data table" for an id without a row.
enum class ShowMissing { Yes, No };
std::string GetData(QORDatabase& db, const std::string& id, ShowMissing showMissing);
std::string getRegistryPath(QORDatabase& db);
std::string getTeamName(QORDatabase& db);
std::int32_t getTeamID(QORDatabase& db);

std::string replaceFirst(const std::string& text, const std::string& find, const std::string& replacement);
std::string expandStringMarker(QORDatabase& db, const std::string& text);
// Updates text in place and returns it.
std::string fillPlaceholders(std::string& text, const std::string& p1, const std::string& p2, const std::string& p3);
// Through platform::shell(), whose result follows the shell's convention: 32 or
// less is a failure, shown as "Execute failed" with that code as the title.
// Whether openDocument puts "http://" before the target: Yes for a web address
// given without it, No for a document or a local path.
enum class AddPrefix { Yes, No };
void openDocument(const std::string& target, AddPrefix addPrefix);

}  // namespace qor::database::qorapp
