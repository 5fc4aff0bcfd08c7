/*
 * Checks reading and writing of registry text against a tree of keys and values held in memory.
 * parseRegText takes the text and the name of one root key, and gives a Hive whose paths start
 * below that root; the tests look keys up by path and compare types and raw bytes. Later tests go
 * round the loop: build or parse a hive, write it with writeRegText, parse the result and compare.
 * Strings are expected as ANSI bytes with a closing zero while the text is UTF-8 or UTF-16, so the
 * comparisons cover that conversion too.
 */
#include "platform/registry/RegHive.h"

#include <gtest/gtest.h>

#include "platform/Registry.h"

namespace reg = qor::platform::reg;
using qor::platform::regstore::Hive;
using qor::platform::regstore::parseRegText;
using qor::platform::regstore::RegValue;
using qor::platform::regstore::splitKeyPath;
using qor::platform::regstore::writeRegText;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Null means either that the key is missing or that it lacks the name; the caller can't tell
// which. An empty name asks for the default value, written @ in the text.
const RegValue* valueAt(const Hive& hive, const std::string& path, const std::string& name) {
    const auto* key = hive.find(splitKeyPath(path));
    return key ? key->value(name) : nullptr;
}

// The stored form of a string: one byte per character and a closing zero, so "Yes" is 59 65 73 00.
// The argument must already be ANSI, with é as the single byte e9.
Bytes sz(const std::string& ansi) {
    Bytes b(ansi.begin(), ansi.end());
    b.push_back(0);
    return b;
}

// One key with every kind of value the store keeps. "\xc3\xa9" is é in UTF-8, 0xE9 in ANSI.
const char* const kEveryType = R"(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Velmora Rovezu]
@="default text"
"Testing"="Yes"
"Quoted"="say \"hi\" C:\\dir\\"
"Café"="crème"
"Count"=dword:0000002a
"Minus"=dword:ffffffff
"Blob"=hex:01,02
"Long"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,19,\
  1a,1b,1c
"Path"=hex(2):25,00,41,00,50,00,50,00,44,00,41,00,54,00,41,00,25,00,00,00
"List"=hex(7):61,00,00,00,62,00,00,00,00,00
"Qword"=hex(b):01,00,00,00,00,00,00,00
"Empty"=hex(1):
)";

}  // namespace

// Text is stored narrowed: the ten bytes 61,00,00,00,62,00,00,00,00,00 of List are five UTF-16
// units and come back as a,0,b,0,0. Numbers stay little-endian, so dword:0000002a gives 2a 00 00
// 00. A hex(1) without data stays a REG_SZ with no bytes, not even the closing zero.
TEST(RegHive, ReadsEveryValueType) {
    const Hive hive = parseRegText(kEveryType, "HKEY_CURRENT_USER");
    const std::string key = "Software\\Velmora Rovezu";
    struct Case {
        const char* name;
        std::uint32_t type;
        Bytes data;
    } cases[] = {
        {"", reg::REG_SZ, sz("default text")},
        {"Testing", reg::REG_SZ, sz("Yes")},
        {"Quoted", reg::REG_SZ, sz("say \"hi\" C:\\dir\\")},
        {"Caf\xc3\xa9", reg::REG_SZ, sz("cr\xe8me")},
        {"Count", reg::REG_DWORD, {0x2a, 0, 0, 0}},
        {"Minus", reg::REG_DWORD, {0xff, 0xff, 0xff, 0xff}},
        {"Blob", reg::REG_BINARY, {1, 2}},
        {"Path", reg::REG_EXPAND_SZ, sz("%APPDATA%")},
        {"List", reg::REG_MULTI_SZ, {'a', 0, 'b', 0, 0}},
        {"Qword", 0xb, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"Empty", reg::REG_SZ, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RegValue* v = valueAt(hive, key, c.name);
        // Must be an assertion, because the lines below dereference v.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->data, c.data);
    }
    // The first line holds 01 to 19, which is 25 bytes, and the indented one 1a to 1c. A size of
    // 28 ending in 0x1c shows that nothing was lost or added at the join.
    const RegValue* longValue = valueAt(hive, key, "Long");
    ASSERT_NE(longValue, nullptr) << "hex data continued on the next line";
    EXPECT_EQ(longValue->data.size(), 28u);
    EXPECT_EQ(longValue->data.back(), 0x1c);
}

TEST(RegHive, PathsAndNamesMatchWithoutRegardToCase) {
    const Hive hive = parseRegText(kEveryType, "HKEY_CURRENT_USER");
    EXPECT_NE(valueAt(hive, "SOFTWARE\\velmora ROVEZU", "testing"), nullptr);
    // The leading, doubled and trailing backslashes must not produce empty path parts, which would
    // match no key.
    EXPECT_NE(valueAt(hive, "\\Software\\\\Velmora Rovezu\\", "TESTING"), nullptr) << "stray separators";
    // The bytes c3 89 are É, while the value was written with é, c3 a9.
    EXPECT_NE(valueAt(hive, "software\\velmora rovezu", "CAF\xc3\x89"), nullptr) << "non-ASCII letters fold too";
    // A section repeated in another case is the same key.
    const Hive twice = parseRegText("[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n[hkey_current_user\\a]\n\"X\"=\"2\"\n",
                                    "HKEY_CURRENT_USER");
    ASSERT_EQ(twice.root().subkeys().size(), 1u);
    ASSERT_EQ(twice.root().subkeys().front().values().size(), 1u);
    // The later line wins: "X" replaces the data of "x" instead of adding a second value.
    EXPECT_EQ(twice.root().subkeys().front().values().front().data, sz("2"));
}

TEST(RegHive, BrokenPartsReadAsAbsentAndTheRestSurvives) {
    // A bad value line costs only itself, but a bad section header also costs the lines under it,
    // up to the next good header. The digits of badDword need 33 bits, one more than a dword
    // holds, while the single digit of dword:1 is enough.
    const char* text =
        "Windows Registry Editor Version 5.00\n"
        "[HKEY_CURRENT_USER\\Good]\r\n"
        "\"before\"=\"ok\"\r\n"
        "\"unterminated=\"x\"\n"
        "\"badDword\"=dword:123456789\n"
        "\"badHex\"=hex:0g,01\n"
        "\"badType\"=hex(zz):01\n"
        "\"noEquals\" \"x\"\n"
        "\"trailing\"=\"x\" junk\n"
        "garbage line\n"
        "[HKEY_CURRENT_USER\\Broken\n"
        "\"orphan\"=\"lost\"\n"
        "[HKEY_LOCAL_MACHINE\\Other]\n"
        "\"foreign\"=\"not this hive\"\n"
        "[HKEY_CURRENT_USER\\Good\\Sub]\n"
        "\"after\"=dword:1\n"
        "\"cut\"=hex:01,02,\\\n";
    const Hive hive = parseRegText(text, "HKEY_CURRENT_USER");
    const auto* good = hive.find(splitKeyPath("Good"));
    ASSERT_NE(good, nullptr);
    // Exactly one value: the seven malformed lines after "before" leave nothing behind, and
    // "orphan" is not credited to the last good key.
    ASSERT_EQ(good->values().size(), 1u);
    EXPECT_EQ(good->values().front().name, "before");
    EXPECT_EQ(hive.find(splitKeyPath("Broken")), nullptr);
    // Sections under a root other than the one asked for are skipped with their values.
    EXPECT_EQ(hive.find(splitKeyPath("Other")), nullptr);
    EXPECT_NE(valueAt(hive, "Good\\Sub", "after"), nullptr);
    const RegValue* cut = valueAt(hive, "Good\\Sub", "cut");
    ASSERT_NE(cut, nullptr) << "a continuation at the end of the file ends the value";
    EXPECT_EQ(cut->data, (Bytes{1, 2}));

    // The second string needs its length of 5, since a plain literal would end at the leading zero
    // and repeat the empty case.
    for (const std::string& junk : {std::string(), std::string("\0\0\xff\xfe[", 5), std::string("[[[]]]=\"\n@=\n\"")}) {
        EXPECT_NO_THROW(parseRegText(junk, "HKEY_CURRENT_USER"));
    }
}

TEST(RegHive, DeletionLinesRemoveWhatCameBefore) {
    const Hive hive = parseRegText(
        "[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"y\"=\"2\"\n[HKEY_CURRENT_USER\\A\\B]\n[-HKEY_CURRENT_USER\\A\\B]\n"
        "[HKEY_CURRENT_USER\\A]\n\"x\"=-\n",
        "HKEY_CURRENT_USER");
    const auto* a = hive.find(splitKeyPath("A"));
    ASSERT_NE(a, nullptr);
    // The [-...] line takes out B alone; A, its parent, stays and can be opened again for the
    // "x"=- line.
    EXPECT_TRUE(a->subkeys().empty());
    ASSERT_EQ(a->values().size(), 1u);
    EXPECT_EQ(a->values().front().name, "y");
}

TEST(RegHive, WrittenTextReadsBackTheSame) {
    const Hive hive = parseRegText(kEveryType, "HKEY_CURRENT_USER");
    Hive more = hive;
    // Texts that the quoted form cannot carry go out as hex(1).
    auto& key = more.ensure(splitKeyPath("Software\\Velmora Rovezu"));
    key.setValue("Lines", reg::REG_SZ, sz("a\r\nb"));
    // Reading the quoted form adds a closing zero, which would turn these two bytes into three.
    key.setValue("NoZero", reg::REG_SZ, {'a', 'b'});
    // The dword: form reads back as four bytes, so a REG_DWORD of one byte has to be written in
    // another way to keep its size.
    key.setValue("Short", reg::REG_DWORD, {7});
    // A key with neither values nor subkeys is implied by no other section, so it survives only if
    // the writer gives it one of its own.
    more.ensure(splitKeyPath("Software\\Empty Key"));

    const std::string text = writeRegText(more, "HKEY_CURRENT_USER");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_NE(text.find("\"Testing\"=\"Yes\""), std::string::npos);
    EXPECT_NE(text.find("\"Caf\xc3\xa9\"=\"cr\xc3\xa8me\""), std::string::npos) << "UTF-8 in the file";
    EXPECT_NE(text.find("\"Count\"=dword:0000002a"), std::string::npos);

    const Hive back = parseRegText(text, "HKEY_CURRENT_USER");
    EXPECT_NE(back.find(splitKeyPath("Software\\Empty Key")), nullptr);
    const auto* original = more.find(splitKeyPath("Software\\Velmora Rovezu"));
    for (const RegValue& v : original->values()) {
        SCOPED_TRACE(v.name);
        const RegValue* r = valueAt(back, "Software\\Velmora Rovezu", v.name);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->type, v.type);
        EXPECT_EQ(r->data, v.data);
    }
}

TEST(RegHive, ReadsUtf16FilesWithTheirByteOrderMark) {
    const std::u16string text = u"\uFEFFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\K]\r\n\"n\"=\"v\u00e9\"\r\n";
    std::string bytes;
    for (char16_t c : text) {
        // Low byte first, whatever the byte order of the machine: U+FEFF becomes ff fe, the mark
        // of little-endian UTF-16.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    const Hive hive = parseRegText(bytes, "HKEY_LOCAL_MACHINE");
    const RegValue* v = valueAt(hive, "K", "n");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data, sz("v\xe9"));
}

namespace {

// How many keys and values a hive holds, walked without recursion.
std::pair<std::size_t, std::size_t> countTree(const Hive& hive) {
    // The root counts as a key, so an empty hive gives {1, 0}.
    std::size_t keys = 0, values = 0;
    std::vector<const qor::platform::regstore::RegKey*> work{&hive.root()};
    while (!work.empty()) {
        const auto* key = work.back();
        work.pop_back();
        ++keys;
        values += key->values().size();
        for (const auto& sub : key->subkeys()) work.push_back(&sub);
    }
    return {keys, values};
}

}  // namespace

// A key 400,000 levels deep once overflowed the stack when the hive was freed,
// and writing one 20,000 levels deep gave 400 MB of text.
TEST(RegHive, AVeryDeepKeyReadsWritesCopiesAndFreesInLinearSpace) {
    constexpr int kDepth = 400000;
    std::string section = "[HKEY_CURRENT_USER";
    // Two characters a level, so 400,000 levels make 800,000 characters plus the root name.
    for (int i = 0; i < kDepth; ++i) section += "\\k";
    const std::string text = section + "]\n\"leaf\"=\"bottom\"\n";
    ASSERT_GT(text.size(), 800000u);

    std::string written;
    {
        const Hive hive = parseRegText(text, "HKEY_CURRENT_USER");
        EXPECT_EQ(countTree(hive), (std::pair<std::size_t, std::size_t>{kDepth + 1, 1}));
        // Both hives die at the end of this block, so the deep chain is freed twice, once as
        // parsed and once as copied.
        const Hive copy = hive;
        std::vector<std::string> path(kDepth, "K");
        const auto* leaf = copy.find(path);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->value("LEAF")->data, sz("bottom"));
        // A section for each level would grow with the square of the depth: at 20,000 levels the
        // paths alone take 2 + 4 + ... + 40,000, about 400 million characters.
        written = writeRegText(copy, "HKEY_CURRENT_USER");
    }
    // One section for the one key with a value: the keys above it are implied.
    EXPECT_LT(written.size(), text.size() + 100);
    const Hive back = parseRegText(written, "HKEY_CURRENT_USER");
    EXPECT_EQ(countTree(back), (std::pair<std::size_t, std::size_t>{kDepth + 1, 1}));

    // Removing the chain below its top frees it the same way.
    Hive removed = parseRegText(text, "HKEY_CURRENT_USER");
    EXPECT_TRUE(removed.remove({"k"}));
    EXPECT_TRUE(removed.root().subkeys().empty());
}

// 100,000 values in one key once took a quadratic search per line.
TEST(RegHive, WideKeysReadAndWriteEveryValueAndSubkey) {
    constexpr int kWide = 100000;
    std::string text = "[HKEY_CURRENT_USER\\Wide]\n";
    // The remainder keeps the data to one digit, which reads the same in decimal and hex; v99999
    // gets 9.
    for (int i = 0; i < kWide; ++i) text += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    for (int i = 0; i < kWide; ++i) text += "[HKEY_CURRENT_USER\\Wide\\s" + std::to_string(i) + "]\n";
    // A later line for a value already read replaces it in place.
    text += "[HKEY_CURRENT_USER\\WIDE]\n\"V5\"=\"five\"\n\"v6\"=-\n";

    const Hive hive = parseRegText(text, "HKEY_CURRENT_USER");
    const auto* wide = hive.find({"wide"});
    ASSERT_NE(wide, nullptr);
    // One less than written: "v6" is deleted, and "V5" replaces "v5" without adding to the count.
    EXPECT_EQ(wide->values().size(), static_cast<std::size_t>(kWide - 1));
    EXPECT_EQ(wide->subkeys().size(), static_cast<std::size_t>(kWide));
    EXPECT_EQ(wide->value("v5")->name, "v5") << "the name it was first written with";
    EXPECT_EQ(wide->value("v5")->data, sz("five"));
    EXPECT_EQ(wide->value("v6"), nullptr);
    EXPECT_NE(wide->subkey("S99999"), nullptr);

    const Hive back = parseRegText(writeRegText(hive, "HKEY_CURRENT_USER"), "HKEY_CURRENT_USER");
    const auto* again = back.find({"Wide"});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->values().size(), wide->values().size());
    EXPECT_EQ(again->values().front().name, "v0") << "values keep their order";
    EXPECT_EQ(again->value("v99999")->data, (Bytes{9, 0, 0, 0}));
    EXPECT_EQ(again->subkeys().size(), wide->subkeys().size());
}

// Names with a blank, tab or carriage return at either end were trimmed when
// read, so the next rewrite moved their values to another key.
TEST(RegHive, NamesKeepTheirBlanksThroughARewrite) {
    // Each serves as key name and value name. "a]b" holds the character that closes a section
    // header, and "-dash" starts like a deletion.
    const std::string names[] = {" lead", "trail ", "\ttab\t", "cr\r", "\rcr", " ", "a]b", "-dash"};
    Hive hive;
    for (const std::string& name : names) {
        // The name is passed as a finished path part, so splitKeyPath has no say in it.
        auto& key = hive.ensure({"Software", name});
        key.setValue(name, reg::REG_SZ, sz(name));
    }
    const std::string text = writeRegText(hive, "HKEY_CURRENT_USER");
    // Once with the line ends of the text as written, once as another system writes them.
    std::string crlf;
    // No name holds a line feed, so this changes line ends only. The reader must then drop one
    // carriage return per line and leave those inside "cr\r" and "\rcr".
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    for (const std::string& form : {text, crlf}) {
        const Hive back = parseRegText(form, "HKEY_CURRENT_USER");
        const auto* software = back.find({"Software"});
        ASSERT_NE(software, nullptr);
        EXPECT_EQ(software->subkeys().size(), std::size(names));
        for (const std::string& name : names) {
            SCOPED_TRACE("[" + name + "]");
            const auto* key = software->subkey(name);
            ASSERT_NE(key, nullptr);
            // Lookup ignores case, so the exact spelling is compared separately.
            EXPECT_EQ(key->name(), name);
            ASSERT_EQ(key->values().size(), 1u);
            EXPECT_EQ(key->values().front().name, name);
            EXPECT_EQ(key->values().front().data, sz(name));
        }
    }
}

// Inputs that once read back as something else after a rewrite.
TEST(RegHive, RewrittenTextReadsAsTheSameHive) {
    // In the last case hex(1) has three bytes, one and a half UTF-16 units, and hex(7) has none.
    const char* const cases[] = {
        // A string ending in a backslash under a name holding "=hex" was joined with the next line.
        "[HKEY_CURRENT_USER\\K]\n\"=hex\"=\"x\\\\\"\n\"next\"=\"kept\"\n",
        // Hex data continued onto the last line of the file.
        "[HKEY_CURRENT_USER\\K]\n\"h\"=hex:01,\\\n",
        "[HKEY_CURRENT_USER\\K]\n\"s\"=hex(1):41,00,42\n\"m\"=hex(7):\n",
    };
    for (const char* input : cases) {
        SCOPED_TRACE(input);
        const Hive first = parseRegText(input, "HKEY_CURRENT_USER");
        const std::string text = writeRegText(first, "HKEY_CURRENT_USER");
        const Hive second = parseRegText(text, "HKEY_CURRENT_USER");
        // Equal texts show that a second rewrite changes nothing, but not what the first one lost;
        // the counts compare the original hive for that.
        EXPECT_EQ(writeRegText(second, "HKEY_CURRENT_USER"), text);
        EXPECT_EQ(countTree(first), countTree(second));
    }
    const Hive named = parseRegText(cases[0], "HKEY_CURRENT_USER");
    ASSERT_NE(valueAt(named, "K", "next"), nullptr);
    // The text holds x and two backslashes, an escaped pair that stands for one.
    EXPECT_EQ(valueAt(named, "K", "=hex")->data, sz("x\\"));
}
