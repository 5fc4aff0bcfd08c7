#include "database/qorapp.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "automation/Variant.h"
#include "database/engine/Quoting.h"
#include "platform/Locale.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "system/qorRegistry.h"

namespace qor::database::qorapp {
namespace {

using automation::Error;

// The id as a quoted literal: every character of it, a quote included, is
// compared as written and none can end the literal.
std::string lookupSql(const char* table, const std::string& id) {
    return std::string("SELECT field FROM ") + table + " WHERE id = " + engine::quoteText(id);
}

std::string fieldText(const RecordsetPtr& rs) {
    const automation::Variant v = rs->field("Field");
    return v.isNull() ? std::string() : v.toText();
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of a registry text: blanks anywhere are skipped, and
// reading stops at the first character that cannot continue the number, so
// "42x" is 42 and text without a leading number is 0.
double leadingNumber(const std::string& text) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i])) ++i;
    };
    // Digits with blanks between them, as many as follow.
    auto takeDigits = [&](std::string& out) {
        std::size_t taken = 0;
        for (skipBlanks(); i < text.size() && isDigit(text[i]); skipBlanks()) {
            out += text[i++];
            ++taken;
        }
        return taken;
    };

    std::string number;
    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    std::size_t mantissa = takeDigits(number);
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        mantissa += takeDigits(number);
    }
    if (mantissa == 0) return 0.0;

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        const std::size_t mark = i++;
        std::string exponent = "e";
        skipBlanks();
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
        if (takeDigits(exponent) > 0) number += exponent;
        else i = mark;
    }
    double value = 0.0;
    if (!automation::parseNumber(number, value)) return 0.0;
    return value;
}

std::int32_t toLong(double value) {
    return static_cast<std::int32_t>(automation::roundHalfEven(value, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::string GetString(QORDatabase& db, const std::string& id, const std::string& defaultText) {
    RecordsetPtr rs;
    try {
        rs = db.OpenRsFullUpdate(lookupSql("strings", id));
        if (!rs) throw Error::standard(automation::errc::ObjectNotSet);
        // No row means no current record: the error path below picks the fallback.
        std::string result = fieldText(rs);
        rs->close();
        return result;
    } catch (const Error& e) {
        db.closeRSnoErr(rs);
        // The default both supplies the fallback and says how loud a miss is.
        if (defaultText.empty()) {
            reportUnexpectedError(e, "GetString " + id);
            return {};
        }
        if (defaultText == kOptional) return {};
        return defaultText;
    }
}

std::string GetData(QORDatabase& db, const std::string& id, ShowMissing showMissing) {
    RecordsetPtr rs;
    try {
        rs = db.OpenRsFullUpdate(lookupSql("data", id));
        if (!rs) throw Error::standard(automation::errc::ObjectNotSet);
        std::string result;
        if (rs->recordCount() != 0) {
            result = fieldText(rs);
        } else if (showMissing == ShowMissing::Yes) {
            platform::MessageBoxRequest request;
            request.text = "Missing field " + id + " in data table";
            request.title = std::nullopt;
            request.buttons = platform::MessageBoxButtons::Ok;
            request.icon = platform::MessageBoxIcon::None;
            platform::messageBoxes().show(request);
        }
        rs->close();
        return result;
    } catch (const Error& e) {
        db.closeRSnoErr(rs);
        reportUnexpectedError(e, "GetData " + id);
        return {};
    }
}

std::string getRegistryPath(QORDatabase& db) { return GetData(db, "registrypath", ShowMissing::Yes); }

std::string getTeamName(QORDatabase& db) {
    const std::string path = getRegistryPath(db);
    std::string name = system::qorRegistry::getHKLMValue(system::qorRegistry::kRealTeamName, path);
    if (!name.empty()) return name;
    return GetData(db, "team_name", ShowMissing::Yes);
}

std::int32_t getTeamID(QORDatabase& db) {
    const std::string path = getRegistryPath(db);
    const std::string fromRegistry = system::qorRegistry::getHKLMValue(system::qorRegistry::kRealTeamID, path);
    if (!fromRegistry.empty()) return toLong(leadingNumber(fromRegistry));

    const std::string fromData = GetData(db, "teamid", ShowMissing::Yes);
    double value = 0.0;
    if (fromData.empty() || !platform::locale().parseNumber(fromData, value))
        throw Error::standard(automation::errc::TypeMismatch);
    return toLong(value);
}

std::string replaceFirst(const std::string& text, const std::string& find, const std::string& replacement) {
    const std::size_t at = text.find(find);
    if (at == std::string::npos) return text;
    return text.substr(0, at) + replacement + text.substr(at + find.size());
}

std::string expandStringMarker(QORDatabase& db, const std::string& text) {
    const std::string marker = kMarker;
    const std::size_t first = text.find(marker);
    if (first == std::string::npos) return text;
    const std::string head = text.substr(0, first);
    const std::string rest = text.substr(first + marker.size());
    const std::size_t second = rest.find(marker);
    if (second == std::string::npos) throw Error::standard(automation::errc::InvalidArgument);
    const std::string code = rest.substr(0, second);
    // The code is its own default: a code without an entry shows as written, an
    // empty code is reported, and "OPTIONAL" vanishes silently.
    const std::string display = GetString(db, "ax_fixtures_p_" + code, code);
    return head + display + rest.substr(second + marker.size());
}

std::string fillPlaceholders(std::string& text, const std::string& p1, const std::string& p2, const std::string& p3) {
    // In order, each on the text the previous step left, so a placeholder that an
    // earlier argument brings in is filled by a later one.
    const std::string* values[] = {&p1, &p2, &p3};
    const char* placeholders[] = {"%1", "%2", "%3"};
    for (int i = 0; i < 3; ++i) {
        if (text.find(placeholders[i]) != std::string::npos) text = replaceFirst(text, placeholders[i], *values[i]);
    }
    return text;
}

void openDocument(const std::string& target, AddPrefix addPrefix) {
    platform::ShellRequest request;
    request.operation.clear();
    request.file = addPrefix == AddPrefix::Yes ? "http://" + target : target;
    request.parameters.clear();
    request.directory.clear();
    request.showCommand = platform::kShowMaximized;
    const std::int32_t result = platform::shell().execute(request);
    if (result <= 32) {
        platform::MessageBoxRequest box;
        box.text = "Execute failed";
        box.title = std::to_string(result);
        box.buttons = platform::MessageBoxButtons::Ok;
        box.icon = platform::MessageBoxIcon::None;
        platform::messageBoxes().show(box);
    }
}

}  // namespace qor::database::qorapp
