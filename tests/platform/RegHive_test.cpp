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

const RegValue* valueAt(const Hive& hive, const std::string& path, const std::string& name) {
    const auto* key = hive.find(splitKeyPath(path));
    return key ? key->value(name) : nullptr;
}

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
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->data, c.data);
    }
    const RegValue* longValue = valueAt(hive, key, "Long");
    ASSERT_NE(longValue, nullptr) << "hex data continued on the next line";
    EXPECT_EQ(longValue->data.size(), 28u);
    EXPECT_EQ(longValue->data.back(), 0x1c);
}

TEST(RegHive, PathsAndNamesMatchWithoutRegardToCase) {
    const Hive hive = parseRegText(kEveryType, "HKEY_CURRENT_USER");
    EXPECT_NE(valueAt(hive, "SOFTWARE\\velmora ROVEZU", "testing"), nullptr);
    EXPECT_NE(valueAt(hive, "\\Software\\\\Velmora Rovezu\\", "TESTING"), nullptr) << "stray separators";
    EXPECT_NE(valueAt(hive, "software\\velmora rovezu", "CAF\xc3\x89"), nullptr) << "non-ASCII letters fold too";
    // A section repeated in another case is the same key.
    const Hive twice = parseRegText("[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n[hkey_current_user\\a]\n\"X\"=\"2\"\n",
                                    "HKEY_CURRENT_USER");
    ASSERT_EQ(twice.root().subkeys.size(), 1u);
    ASSERT_EQ(twice.root().subkeys[0].values.size(), 1u);
    EXPECT_EQ(twice.root().subkeys[0].values[0].data, sz("2"));
}

TEST(RegHive, BrokenPartsReadAsAbsentAndTheRestSurvives) {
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
    ASSERT_EQ(good->values.size(), 1u);
    EXPECT_EQ(good->values[0].name, "before");
    EXPECT_EQ(hive.find(splitKeyPath("Broken")), nullptr);
    EXPECT_EQ(hive.find(splitKeyPath("Other")), nullptr);
    EXPECT_NE(valueAt(hive, "Good\\Sub", "after"), nullptr);
    const RegValue* cut = valueAt(hive, "Good\\Sub", "cut");
    ASSERT_NE(cut, nullptr) << "a continuation at the end of the file ends the value";
    EXPECT_EQ(cut->data, (Bytes{1, 2}));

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
    EXPECT_TRUE(a->subkeys.empty());
    ASSERT_EQ(a->values.size(), 1u);
    EXPECT_EQ(a->values[0].name, "y");
}

TEST(RegHive, WrittenTextReadsBackTheSame) {
    const Hive hive = parseRegText(kEveryType, "HKEY_CURRENT_USER");
    Hive more = hive;
    // Texts that the quoted form cannot carry go out as hex(1).
    more.ensure(splitKeyPath("Software\\Velmora Rovezu")).values.push_back(RegValue{"Lines", reg::REG_SZ, sz("a\r\nb")});
    more.ensure(splitKeyPath("Software\\Velmora Rovezu")).values.push_back(RegValue{"NoZero", reg::REG_SZ, {'a', 'b'}});
    more.ensure(splitKeyPath("Software\\Velmora Rovezu")).values.push_back(RegValue{"Short", reg::REG_DWORD, {7}});
    more.ensure(splitKeyPath("Software\\Empty Key"));

    const std::string text = writeRegText(more, "HKEY_CURRENT_USER");
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_NE(text.find("\"Testing\"=\"Yes\""), std::string::npos);
    EXPECT_NE(text.find("\"Caf\xc3\xa9\"=\"cr\xc3\xa8me\""), std::string::npos) << "UTF-8 in the file";
    EXPECT_NE(text.find("\"Count\"=dword:0000002a"), std::string::npos);

    const Hive back = parseRegText(text, "HKEY_CURRENT_USER");
    EXPECT_NE(back.find(splitKeyPath("Software\\Empty Key")), nullptr);
    const auto* original = more.find(splitKeyPath("Software\\Velmora Rovezu"));
    for (const RegValue& v : original->values) {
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
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    const Hive hive = parseRegText(bytes, "HKEY_LOCAL_MACHINE");
    const RegValue* v = valueAt(hive, "K", "n");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data, sz("v\xe9"));
}
