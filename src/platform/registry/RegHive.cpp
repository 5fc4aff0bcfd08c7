/*
 * Turns the text of a .reg file into a tree of keys and values and writes such a tree back as
 * text. Reading decodes the bytes to UTF-8, walks the lines, and lets each section line choose the
 * key that the value lines below it change. Writing picks for each value a form that the reader
 * turns back into the same type. Strings pass through the ANSI code page on both ways, since the
 * tree holds them in it. Copying, freeing and writing a tree use explicit lists in place of
 * recursion, so depth costs memory but no call stack.
 */
#include "platform/registry/RegHive.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "automation/Ascii.h"
#include "automation/CodePage.h"
#include "platform/Registry.h"

namespace qor::platform::regstore {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

// Parsing and writing both ask this whether hex data need converting between UTF-16LE and ANSI.
// The two sides must agree, or a string written as hex would come back as different bytes.
bool isStringType(std::uint32_t type) {
    return type == reg::REG_SZ || type == reg::REG_EXPAND_SZ || type == reg::REG_MULTI_SZ;
}

using automation::ascii::trim;

// Blanks before a section's hive name; those after it belong to the last key's name.
std::string_view trimFront(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Lets names without any byte of 0x80 or above take the cheap path past QString. The cast is
// needed because char may be signed, and then no char would compare as 0x80 or more.
bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && automation::ascii::equalsNoCase(s.substr(0, prefix.size()), prefix);
}

// "01,02 , ff" (continuations already joined); nullopt when anything else is there.
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view s) {
    // Each byte needs exactly two digits: "01,02 , ff" gives 1, 2 and 255, while "1,2" is refused.
    // Empty text is valid and gives no bytes, which is how a value without data is stored.
    std::vector<std::uint8_t> out;
    s = trim(s);
    if (s.empty()) return out;
    std::size_t i = 0;
    while (true) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i == s.size()) return out;  // a trailing comma is harmless
        const int hi = automation::ascii::hexValue(s[i]);
        // -1 stands for a missing second digit, so text that ends in half a byte fails the same
        // test as a wrong character.
        const int lo = i + 1 < s.size() ? automation::ascii::hexValue(s[i + 1]) : -1;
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
            // Whatever follows a backslash is taken as it stands, not only a backslash or a quote:
            // \n gives the letter n, not a line break.
            out += s[++i];
        } else if (s[i] == '"') {
            ++i;
            return out;
        } else {
            out += s[i];
        }
    }
    // The text ended before a closing quote, so the whole value counts as broken.
    return std::nullopt;
}

std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // Escapes just the two characters that parseQuoted would otherwise take for an escape or
        // for the end of the text.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

// UTF-16LE bytes of the file's string types to the interface's ANSI bytes, and back.
std::vector<std::uint8_t> utf16ToAnsi(const std::vector<std::uint8_t>& bytes) {
    std::u16string units;
    // Units are put together low byte first: 41 00 becomes U+0041. An odd byte at the end has no
    // partner and is dropped. Zero units are converted like the others, so the terminating zeros
    // of the string types survive.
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
    // Iterates over UTF-16 units, so a character beyond U+FFFF goes out as its two surrogates,
    // each with the low byte first.
    for (QChar c : text) {
        out.push_back(static_cast<std::uint8_t>(c.unicode() & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c.unicode() >> 8));
    }
    return out;
}

// Chooses the type from how the data text begins: a quote, "dword:", "hex:" or "hex(type):", the
// words in either case. The name of the result stays empty, as the caller has it from the line.
// nullopt means unreadable data, and parseRegText then leaves the value as it was.
std::optional<RegValue> parseData(std::string_view data) {
    RegValue v;
    data = trim(data);
    if (!data.empty() && data.front() == '"') {
        std::size_t i = 0;
        auto text = parseQuoted(data, i);
        // Only blanks may follow the closing quote; anything else makes the value unreadable.
        if (!text || !trim(data.substr(i)).empty()) return std::nullopt;
        v.type = reg::REG_SZ;
        const std::string ansi = automation::utf8ToAnsi(*text);
        v.data.assign(ansi.begin(), ansi.end());
        // The quoted form leaves out the terminating zero, so it is added here. writeValue relies
        // on this and uses quotes only for data that end in exactly one zero.
        v.data.push_back(0);
        return v;
    }
    auto startsWith = [&](std::string_view p) { return startsWithNoCase(data, p); };
    if (startsWith("dword:")) {
        const std::string_view digits = trim(data.substr(6));
        // Eight hex digits fill 32 bits, so n cannot overflow below. Fewer are accepted:
        // "dword:1a" gives 26.
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        std::uint32_t n = 0;
        for (char c : digits) {
            const int d = automation::ascii::hexValue(c);
            if (d < 0) return std::nullopt;
            n = n * 16 + static_cast<std::uint32_t>(d);
        }
        v.type = reg::REG_DWORD;
        // Stored low byte first whatever the machine's own order: 0x1a becomes 1a 00 00 00.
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
        // The digits start at index 4, so a bracket at 4 means there are none and one past 12
        // means more than eight, which would overflow the type. "hex(7):" has it at 5.
        if (close == std::string_view::npos || close == 4 || close > 12) return std::nullopt;
        std::uint32_t type = 0;
        for (char c : data.substr(4, close - 4)) {
            const int d = automation::ascii::hexValue(c);
            if (d < 0) return std::nullopt;
            type = type * 16 + static_cast<std::uint32_t>(d);
        }
        auto bytes = parseHexBytes(data.substr(close + 2));
        if (!bytes) return std::nullopt;
        v.type = type;
        // Hex data of string types are UTF-16LE in the file but ANSI in memory; other types keep
        // their bytes as read.
        v.data = isStringType(type) ? utf16ToAnsi(*bytes) : std::move(*bytes);
        return v;
    }
    return std::nullopt;
}

void appendHex(std::string& out, std::string_view prefix, const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += prefix;
    // The column counts the prefix but not the value's name. After "hex:" it starts at 4 and grows
    // by 3 for each byte with its comma, so the 25th byte brings it to 79 and the line is broken
    // there.
    std::size_t column = prefix.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
        column += 2;
        // The last byte gets neither a comma nor a line break, so a backslash is written only when
        // more bytes follow it.
        if (i + 1 < bytes.size()) {
            out += ',';
            ++column;
            if (column > 76) {
                // parseRegText joins the lines again at this backslash and trims the two blanks.
                out += "\\\n  ";
                column = 2;
            }
        }
    }
}

std::string typePrefix(std::uint32_t type) {
    // The longest result, with eight digits, takes 14 characters and the closing zero, which fits
    // in 16.
    char buf[16];
    std::snprintf(buf, sizeof buf, "hex(%x):", type);
    return buf;
}

void writeValue(std::string& out, const RegValue& v) {
    out += v.name.empty() ? std::string("@") : quote(v.name);
    out += '=';
    const auto zeros = std::count(v.data.begin(), v.data.end(), std::uint8_t{0});
    // Quotes are used only when the reader will rebuild the same bytes: one zero, at the very end,
    // and no line break that would cut the line in two. A string without its zero, with a zero
    // inside, or with no data at all goes out as hex(1) instead.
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
        // Also takes a REG_DWORD whose data are not four bytes long: it is written as hex(4),
        // which keeps its length.
        appendHex(out, typePrefix(v.type), isStringType(v.type) ? ansiToUtf16(v.data) : v.data);
    }
    out += '\n';
}

// The key path of a section line inside this hive; nullopt for another hive.
std::optional<std::vector<std::string>> sectionPath(std::string_view path, std::string_view hiveName) {
    if (path.size() < hiveName.size() || !sameName(path.substr(0, hiveName.size()), hiveName)) return std::nullopt;
    const std::string_view rest = path.substr(hiveName.size());
    // The hive name must be followed by a backslash or by nothing, so that "HKEY_CURRENT_USERS" is
    // not read as HKEY_CURRENT_USER with more text.
    if (!rest.empty() && rest.front() != '\\') return std::nullopt;
    return splitKeyPath(rest);
}


// The text of a file: UTF-16LE with its byte-order mark, else UTF-8 with or without one.
std::string decodeText(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string units;
        units.reserve(bytes.size() / 2);
        // Starts behind the two bytes of the mark; a single byte left over at the end is ignored.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
        return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
}

// The lines of a text one at a time, trimmed of blanks, tabs and carriage returns.
class Lines {
public:
    // Only a view is kept, and the lines handed out are views into it too, so the text must
    // outlive both.
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = trim(text_.substr(pos_, end - pos_));
        // Steps over the line break. On a last line without one this passes the end of the text,
        // and the next call returns false.
        pos_ = end + 1;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A value line: its name and its data text.
struct ValueLine {
    std::string name;
    // A view into the line it was split from, not a copy.
    std::string_view data;
};

std::optional<ValueLine> splitValueLine(std::string_view line) {
    ValueLine out;
    std::size_t i = 0;
    // The line must not be empty, as front() needs a character; parseRegText skips empty lines
    // first. "@" leaves the name empty, which is how the default value is kept.
    if (line.front() == '@') {
        i = 1;
    } else {
        auto quoted = parseQuoted(line, i);
        if (!quoted) return std::nullopt;
        out.name = std::move(*quoted);
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] != '=') return std::nullopt;
    out.data = trim(line.substr(i + 1));
    return out;
}

}  // namespace

// The result serves as the key of NamedList's index, so it must stay in step with sameName: two
// names that match there must fold to the same text here.
std::string foldName(std::string_view name) {
    if (isAscii(name)) {
        std::string out(name);
        for (char& c : out) c = automation::ascii::toLower(c);
        return out;
    }
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

bool sameName(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) return automation::ascii::equalsNoCase(a, b);
    // The same rule as the index of folded names, so a search and an index never disagree.
    return foldName(a) == foldName(b);
}

std::vector<std::string> splitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        // Empty parts are dropped, so leading, trailing and doubled backslashes have no effect,
        // and a path made only of them means the root.
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
    if (this != &other) {
        // Empties this key's subtree before the new one moves in. The returned list is freed at
        // the end of this statement, key by key, so replacing subkeys_ below has nothing deep left
        // to destroy.
        detachAll();
        name_ = std::move(other.name_);
        values_ = std::move(other.values_);
        subkeys_ = std::move(other.subkeys_);
    }
    return *this;
}

RegKey::~RegKey() {
    // Keys already flattened by detachAll have no subkeys when they are freed, so this does not
    // run again for each of them.
    if (!subkeys_.empty()) detachAll();
}

std::list<RegKey> RegKey::detachAll() {
    // Breadth first: every key's subkeys are spliced to the end of one list, so
    // each key is freed with nothing below it.
    std::list<RegKey> all;
    all.splice(all.end(), subkeys_.items());
    subkeys_.forgetIndex();
    // The list grows while it is walked. Splicing moves nodes without copying and leaves iterators
    // valid, so the loop also reaches the keys it has just added: with A and B on top and C below
    // A, the list becomes A, B, C.
    for (auto it = all.begin(); it != all.end(); ++it) {
        all.splice(all.end(), it->subkeys_.items());
        it->subkeys_.forgetIndex();
    }
    return all;
}

void RegKey::setValue(std::string_view name, std::uint32_t type, std::vector<std::uint8_t> data) {
    // A new value starts with type 0 and no data, and the lines below fill it in like an existing
    // one.
    RegValue* v = values_.findOrAdd(name, [&] { return RegValue{std::string(name), 0, {}}; }).first;
    v->type = type;
    v->data = std::move(data);
}

RegKey& RegKey::ensureSubkey(std::string_view name) {
    return *subkeys_.findOrAdd(name, [&] { return RegKey(std::string(name)); }).first;
}

bool RegKey::removeSubkey(std::string_view name) { return subkeys_.erase(name); }

Hive::Hive(const Hive& other) {
    // Pairs of a source key and its copy still to be filled. The pointers stay good while siblings
    // are added, because list nodes do not move.
    std::vector<std::pair<const RegKey*, RegKey*>> work{{&other.root_, &root_}};
    while (!work.empty()) {
        const auto [from, to] = work.back();
        work.pop_back();
        for (const RegValue& v : from->values()) to->setValue(v.name, v.type, v.data);
        // Creates the subkeys in their source order, so the copy keeps that order although the
        // pairs are taken from the back.
        for (const RegKey& k : from->subkeys()) work.emplace_back(&k, &to->ensureSubkey(k.name()));
    }
}

Hive& Hive::operator=(const Hive& other) {
    if (this != &other) {
        // The copy is finished before this hive is touched, so an exception on the way leaves the
        // old contents whole.
        Hive copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RegKey* Hive::find(const std::vector<std::string>& path) {
    // An empty path therefore gives the root.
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
    // Creates whatever is missing on the way; a key that exists keeps its own spelling.
    for (const std::string& part : path) key = &key->ensureSubkey(part);
    return *key;
}

bool Hive::remove(const std::vector<std::string>& path) {
    if (path.empty()) return false;
    RegKey* parent = &root_;
    // Stops one part short, at the parent, because a key is erased from its parent's list.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        parent = parent->subkey(path[i]);
        if (!parent) return false;
    }
    return parent->removeSubkey(path.back());
}

Hive parseRegText(std::string_view bytes, std::string_view hiveName) {
    const std::string text = decodeText(bytes);
    Lines lines(text);
    Hive hive;
    RegKey* current = nullptr;  // null: values here belong to no readable key
    std::string_view line;
    std::string joined;
    while (lines.next(line)) {
        if (line.empty() || line.front() == ';' || line == kHeader || line == "REGEDIT4") continue;
        if (line.front() == '[') {
            // Cleared before the line is examined, so values below a broken, foreign or removing
            // section do not land in the previous key. It also drops a pointer that the removal
            // below might leave dangling.
            current = nullptr;
            // Three characters at least leave something between the brackets, which front() below
            // needs.
            if (line.back() != ']' || line.size() < 3) continue;
            std::string_view inner = line.substr(1, line.size() - 2);
            const bool remove = inner.front() == '-';
            if (remove) inner.remove_prefix(1);
            // Only the front is trimmed: blanks before "]" belong to the last key's name.
            auto path = sectionPath(trimFront(inner), hiveName);
            if (!path) continue;
            if (remove) {
                // The hive's own name gives an empty path, which remove refuses, so
                // "[-HKEY_CURRENT_USER]" changes nothing.
                hive.remove(*path);
            } else {
                current = &hive.ensure(*path);
            }
            continue;
        }
        auto value = splitValueLine(line);
        if (!value) continue;
        // Hex data may go on over lines that end in a backslash.
        if (!value->data.empty() && value->data.back() == '\\' && startsWithNoCase(value->data, "hex")) {
            // The pieces are collected in a string of their own, since the data so far is only a
            // view into the text. "hex:01,\" followed by "02" becomes "hex:01,02".
            joined.assign(value->data);
            std::string_view more;
            while (!joined.empty() && joined.back() == '\\') {
                joined.pop_back();
                // The text ended after a backslash; the bytes gathered so far are still used.
                if (!lines.next(more)) break;
                joined += more;
            }
            value->data = joined;
        }
        // Tested only after the continuation lines are consumed, so that they are not taken for
        // lines of their own.
        if (!current) continue;
        // A bare minus sign deletes the value; a string holding one arrives here with its quotes
        // and is not mistaken for it.
        if (value->data == "-") {
            current->removeValue(value->name);
            continue;
        }
        auto parsed = parseData(value->data);
        if (!parsed) continue;
        // When a name comes twice, the later line wins, in the place of the first.
        current->setValue(value->name, parsed->type, std::move(parsed->data));
    }
    return hive;
}

std::string writeRegText(const Hive& hive, std::string_view hiveName) {
    std::string out(kHeader);
    out += "\n\n";
    // Depth first without recursion; path holds the current key's full name,
    // and each pending key remembers how much of it belongs to its parent.
    struct Pending {
        const RegKey* key;
        std::size_t parentLength;
    };
    std::string path(hiveName);
    // npos marks the root, whose name is already in path.
    std::vector<Pending> pending{{&hive.root(), std::string::npos}};
    while (!pending.empty()) {
        const Pending p = pending.back();
        pending.pop_back();
        if (p.parentLength != std::string::npos) {
            // Cuts path back to the parent before adding this key. Under "HKEY_CURRENT_USER", 17
            // characters long, "Software" makes it 26, and the next key at that level cuts it back
            // to 17. This works because keys handled in between all lie below the same parent.
            path.resize(p.parentLength);
            path += '\\';
            path += p.key->name();
        }
        const RegKey& key = *p.key;
        // A key with neither values nor subkeys needs its section, or it would be lost on reading.
        // An empty hive thus still writes one for its root.
        if (!key.values().empty() || key.subkeys().empty()) {
            out += '[';
            out += path;
            out += "]\n";
            for (const RegValue& v : key.values()) writeValue(out, v);
            out += '\n';
        }
        const auto& subkeys = key.subkeys();
        // Pushed last to first, because the stack hands them back in reverse; the file then keeps
        // the order of the list.
        for (auto it = subkeys.end(); it != subkeys.begin();) {
            --it;
            pending.push_back({&*it, path.size()});
        }
    }
    return out;
}

}  // namespace qor::platform::regstore
