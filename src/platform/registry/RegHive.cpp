#include "platform/registry/RegHive.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <optional>

#include "automation/CodePage.h"
#include "platform/Registry.h"

namespace qor::platform::regstore {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

bool isStringType(std::uint32_t type) {
    return type == reg::REG_SZ || type == reg::REG_EXPAND_SZ || type == reg::REG_MULTI_SZ;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "01,02 , ff" (continuations already joined); nullopt when anything else is there.
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view s) {
    std::vector<std::uint8_t> out;
    s = trim(s);
    if (s.empty()) return out;
    std::size_t i = 0;
    while (true) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i == s.size()) return out;  // a trailing comma is harmless
        const int hi = hexDigit(s[i]);
        const int lo = i + 1 < s.size() ? hexDigit(s[i + 1]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        i += 2;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i == s.size()) return out;
        if (s[i] != ',') return std::nullopt;
        ++i;
    }
}

// A quoted text with \\ and \" escapes, starting at s[i] == '"'; i ends after the closing quote.
std::optional<std::string> parseQuoted(std::string_view s, std::size_t& i) {
    if (i >= s.size() || s[i] != '"') return std::nullopt;
    std::string out;
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[++i];
        } else if (s[i] == '"') {
            ++i;
            return out;
        } else {
            out += s[i];
        }
    }
    return std::nullopt;
}

std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

// UTF-16LE bytes of the file's string types to the interface's ANSI bytes, and back.
std::vector<std::uint8_t> utf16ToAnsi(const std::vector<std::uint8_t>& bytes) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    const QByteArray utf8 = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toUtf8();
    const std::string ansi = automation::utf8ToAnsi(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return {ansi.begin(), ansi.end()};
}

std::vector<std::uint8_t> ansiToUtf16(const std::vector<std::uint8_t>& ansi) {
    const std::string utf8 = automation::ansiToUtf8(std::string_view(reinterpret_cast<const char*>(ansi.data()), ansi.size()));
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    std::vector<std::uint8_t> out;
    for (QChar c : text) {
        out.push_back(static_cast<std::uint8_t>(c.unicode() & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c.unicode() >> 8));
    }
    return out;
}

std::optional<RegValue> parseData(std::string_view data) {
    RegValue v;
    data = trim(data);
    if (!data.empty() && data.front() == '"') {
        std::size_t i = 0;
        auto text = parseQuoted(data, i);
        if (!text || !trim(data.substr(i)).empty()) return std::nullopt;
        v.type = reg::REG_SZ;
        const std::string ansi = automation::utf8ToAnsi(*text);
        v.data.assign(ansi.begin(), ansi.end());
        v.data.push_back(0);
        return v;
    }
    auto startsWith = [&](std::string_view p) {
        return data.size() >= p.size() && QString::fromUtf8(data.data(), static_cast<qsizetype>(p.size()))
                                                  .compare(QString::fromUtf8(p.data(), static_cast<qsizetype>(p.size())),
                                                           Qt::CaseInsensitive) == 0;
    };
    if (startsWith("dword:")) {
        const std::string_view digits = trim(data.substr(6));
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        std::uint32_t n = 0;
        for (char c : digits) {
            const int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            n = n * 16 + static_cast<std::uint32_t>(d);
        }
        v.type = reg::REG_DWORD;
        for (int b = 0; b < 4; ++b) v.data.push_back(static_cast<std::uint8_t>(n >> (8 * b)));
        return v;
    }
    if (startsWith("hex:")) {
        auto bytes = parseHexBytes(data.substr(4));
        if (!bytes) return std::nullopt;
        v.type = reg::REG_BINARY;
        v.data = std::move(*bytes);
        return v;
    }
    if (startsWith("hex(")) {
        const std::size_t close = data.find("):");
        if (close == std::string_view::npos || close == 4 || close > 12) return std::nullopt;
        std::uint32_t type = 0;
        for (char c : data.substr(4, close - 4)) {
            const int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            type = type * 16 + static_cast<std::uint32_t>(d);
        }
        auto bytes = parseHexBytes(data.substr(close + 2));
        if (!bytes) return std::nullopt;
        v.type = type;
        v.data = isStringType(type) ? utf16ToAnsi(*bytes) : std::move(*bytes);
        return v;
    }
    return std::nullopt;
}

void appendHex(std::string& out, std::string_view prefix, const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += prefix;
    std::size_t column = prefix.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
        column += 2;
        if (i + 1 < bytes.size()) {
            out += ',';
            ++column;
            if (column > 76) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
}

std::string typePrefix(std::uint32_t type) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "hex(%x):", type);
    return buf;
}

void writeValue(std::string& out, const RegValue& v) {
    out += v.name.empty() ? std::string("@") : quote(v.name);
    out += '=';
    const auto zeros = std::count(v.data.begin(), v.data.end(), std::uint8_t{0});
    if (v.type == reg::REG_SZ && !v.data.empty() && v.data.back() == 0 && zeros == 1 &&
        std::find_if(v.data.begin(), v.data.end(), [](std::uint8_t c) { return c == '\n' || c == '\r'; }) == v.data.end()) {
        out += quote(automation::ansiToUtf8(std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1)));
    } else if (v.type == reg::REG_DWORD && v.data.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x",
                      static_cast<unsigned>(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                                            (static_cast<std::uint32_t>(v.data[3]) << 24)));
        out += buf;
    } else if (v.type == reg::REG_BINARY) {
        appendHex(out, "hex:", v.data);
    } else {
        appendHex(out, typePrefix(v.type), isStringType(v.type) ? ansiToUtf16(v.data) : v.data);
    }
    out += '\n';
}

void writeKey(std::string& out, const RegKey& key, const std::string& path) {
    out += '[' + path + "]\n";
    for (const RegValue& v : key.values) writeValue(out, v);
    out += '\n';
    for (const RegKey& sub : key.subkeys) writeKey(out, sub, path + '\\' + sub.name);
}

// The key path of a section line inside this hive; nullopt for another hive.
std::optional<std::vector<std::string>> sectionPath(std::string_view path, std::string_view hiveName) {
    if (path.size() < hiveName.size() || !sameName(path.substr(0, hiveName.size()), hiveName)) return std::nullopt;
    const std::string_view rest = path.substr(hiveName.size());
    if (!rest.empty() && rest.front() != '\\') return std::nullopt;
    return splitKeyPath(rest);
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        })) {
        return true;
    }
    const bool ascii = std::all_of(a.begin(), a.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
                       std::all_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return false;
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

std::vector<std::string> splitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

RegKey* RegKey::subkey(std::string_view n) {
    for (RegKey& k : subkeys)
        if (sameName(k.name, n)) return &k;
    return nullptr;
}
const RegKey* RegKey::subkey(std::string_view n) const { return const_cast<RegKey*>(this)->subkey(n); }
RegValue* RegKey::value(std::string_view n) {
    for (RegValue& v : values)
        if (sameName(v.name, n)) return &v;
    return nullptr;
}
const RegValue* RegKey::value(std::string_view n) const { return const_cast<RegKey*>(this)->value(n); }

RegKey* Hive::find(const std::vector<std::string>& path) {
    RegKey* key = &root_;
    for (const std::string& part : path) {
        key = key->subkey(part);
        if (!key) return nullptr;
    }
    return key;
}
const RegKey* Hive::find(const std::vector<std::string>& path) const { return const_cast<Hive*>(this)->find(path); }

RegKey& Hive::ensure(const std::vector<std::string>& path) {
    RegKey* key = &root_;
    for (const std::string& part : path) {
        RegKey* next = key->subkey(part);
        if (!next) {
            key->subkeys.push_back(RegKey{part, {}, {}});
            next = &key->subkeys.back();
        }
        key = next;
    }
    return *key;
}

bool Hive::remove(const std::vector<std::string>& path) {
    if (path.empty()) return false;
    RegKey* parent = find(std::vector<std::string>(path.begin(), path.end() - 1));
    if (!parent) return false;
    auto it = std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                           [&](const RegKey& k) { return sameName(k.name, path.back()); });
    if (it == parent->subkeys.end()) return false;
    parent->subkeys.erase(it);
    return true;
}

Hive parseRegText(std::string_view bytes, std::string_view hiveName) {
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string units;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
        text = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
    } else {
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        text.assign(bytes);
    }

    std::vector<std::string_view> lines;
    {
        std::string_view all(text);
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\n', start);
            if (end == std::string_view::npos) end = all.size();
            lines.push_back(trim(all.substr(start, end - start)));
            start = end + 1;
        }
    }

    Hive hive;
    RegKey* current = nullptr;  // null: values here belong to no readable key
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string_view line = lines[n];
        if (line.empty() || line.front() == ';' || line == kHeader || line == "REGEDIT4") continue;
        if (line.front() == '[') {
            current = nullptr;
            if (line.back() != ']' || line.size() < 3) continue;
            std::string_view inner = line.substr(1, line.size() - 2);
            const bool remove = !inner.empty() && inner.front() == '-';
            if (remove) inner.remove_prefix(1);
            auto path = sectionPath(trim(inner), hiveName);
            if (!path) continue;
            if (remove) {
                hive.remove(*path);
            } else {
                current = &hive.ensure(*path);
            }
            continue;
        }
        // A value line, possibly continued by a trailing backslash (hex data).
        std::string joined(line);
        while (!joined.empty() && joined.back() == '\\' && joined.find("=hex") != std::string::npos) {
            joined.pop_back();
            if (n + 1 < lines.size()) joined += lines[++n];
        }
        if (!current) continue;
        std::string_view v(joined);
        std::string name;
        std::size_t i = 0;
        if (v.front() == '@') {
            i = 1;
        } else {
            auto quoted = parseQuoted(v, i);
            if (!quoted) continue;
            name = *quoted;
        }
        while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
        if (i >= v.size() || v[i] != '=') continue;
        const std::string_view data = trim(v.substr(i + 1));
        auto& values = current->values;
        auto existing = std::find_if(values.begin(), values.end(), [&](const RegValue& x) { return sameName(x.name, name); });
        if (data == "-") {
            if (existing != values.end()) values.erase(existing);
            continue;
        }
        auto value = parseData(data);
        if (!value) continue;
        value->name = name;
        if (existing != values.end()) {
            existing->type = value->type;
            existing->data = std::move(value->data);
        } else {
            values.push_back(std::move(*value));
        }
    }
    return hive;
}

std::string writeRegText(const Hive& hive, std::string_view hiveName) {
    std::string out(kHeader);
    out += "\n\n";
    writeKey(out, hive.root(), std::string(hiveName));
    return out;
}

}  // namespace qor::platform::regstore
