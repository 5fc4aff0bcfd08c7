// The engine on Windows: the key derivation over CNG against a file keyed by
// Debian's sqlcipher, the sample folder the Linux qor-db writes, and a file
// written here for Debian's sqlcipher to read (database_engine_win32_file_reads_with_sqlcipher).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "automation/Error.h"
#include "database/QORDatabase.h"
#include "database/engine/Codec_p.h"
#include "database/engine/Crypto_p.h"
#include "database/engine/Engine.h"
#include "database/engine/Sqlite_p.h"
#include "database/qorapp.h"
#include "support/Errors.h"
#include "support/win32/WinTestSupport.h"

namespace qor::test {
namespace {

namespace engine = database::engine;
namespace crypto = database::engine::detail::crypto;

// The accented letters are spelled as UTF-8 bytes, so the password does not depend on the encoding
// of the source file. Each hex escape ends because an 's' or an 'r' follows; a letter from a to f
// in that place would be read as part of the escape.
const char* const kSqlcipherPassword = "p\xC3\xA4ssw\xC3\xB6rd";

// Writes two lowercase digits a byte, high half first, so 0x0c becomes "0c" and keeps its leading
// zero. The expected texts in the tests below are in the same form.
std::string hex(const unsigned char* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// The password goes last in an Access-style connect string; the other options keep their defaults.
engine::OpenOptions withPassword(const std::string& password) {
    engine::OpenOptions o;
    o.connect = "MS ACCESS;pwd=" + password;
    return o;
}

// RFC 6070's vectors: the platform's PBKDF2-HMAC-SHA1 is the one SQLCipher 3 uses.
TEST(WindowsCrypto, Pbkdf2HmacSha1GivesThePublishedVectors) {
    // The expected text is in hex, so it holds twice as many characters as length has bytes: 40
    // for 20, 50 for 25.
    struct Case {
        const char* password;
        const char* salt;
        int iterations;
        std::size_t length;
        const char* expected;
    };
    // The first two cases differ in the iteration count alone. The third asks for 25 bytes, more
    // than one 20-byte SHA-1 result, so the derivation has to make a second block and cut it
    // short.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    };
    for (const auto& c : cases) {
        // A new case may ask for at most these 32 bytes.
        unsigned char out[32] = {};
        ASSERT_TRUE(crypto::pbkdf2HmacSha1(c.password, reinterpret_cast<const unsigned char*>(c.salt), std::strlen(c.salt),
                                           c.iterations, out, c.length));
        EXPECT_EQ(hex(out, c.length), c.expected) << c.password << " " << c.iterations;
    }
    // The expected value is the SHA-256 of "abc", so the two arguments must be hashed as one run
    // of bytes with nothing between them. The digest comes back as raw bytes and goes through hex
    // before the comparison.
    const std::string digest = crypto::sha256("ab", "c");
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(digest.data()), digest.size()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Both buffers start as zeros, so a generator that reported success without writing would
    // leave them equal and fail the last check. Two honest 16-byte results are equal by chance
    // once in 2^128.
    unsigned char a[16] = {}, b[16] = {};
    ASSERT_TRUE(crypto::randomBytes(a, sizeof a));
    ASSERT_TRUE(crypto::randomBytes(b, sizeof b));
    EXPECT_NE(hex(a, 16), hex(b, 16));
}

// The key derived here must be the one Debian's sqlcipher derived from the
// same password and the file's salt: its first page decrypts with it.
TEST(WindowsCrypto, TheDerivedKeyIsTheOneSqlcipherUsed) {
    const std::string file = readFile(QOR_KEYED_BY_SQLCIPHER);
    // The checks below read a whole 1024-byte page through a bare pointer, so a shorter file must
    // stop the test here.
    ASSERT_GE(file.size(), 1024u);
    const auto* page = reinterpret_cast<const unsigned char*>(file.data());
    engine::detail::Salt salt;
    // The salt lies unencrypted at the very start of the file.
    std::memcpy(salt.data(), page, salt.size());
    const auto key = engine::detail::deriveKey(kSqlcipherPassword, salt);
    EXPECT_TRUE(engine::detail::pageOneDecrypts(page, 1024, key));
    // The same salt with another password must give a key that fails, which shows that
    // pageOneDecrypts can say no.
    const auto wrong = engine::detail::deriveKey("r482kvu", salt);
    EXPECT_FALSE(engine::detail::pageOneDecrypts(page, 1024, wrong));
}

// ORDER BY makes the row with id 1 the current record after opening, so the first name can be read
// without a move.
TEST(WindowsEngine, ReadsTheFileSqlcipherWrote) {
    auto db = engine::openDatabase(QOR_KEYED_BY_SQLCIPHER, withPassword(kSqlcipherPassword));
    auto rs = db->openRecordset("SELECT id, name, founded FROM teams ORDER BY id");
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->field("name").toText(), "Z\xC3\xBCrich");
    EXPECT_EQ(rs->field("founded").type(), automation::VarType::Date);
    // Columns count from 0, so 2 is founded. The line above checks the type of the value, this one
    // the type of the column.
    EXPECT_EQ(rs->fieldType(2), engine::FieldType::Date);
    // A successful search moves the current record, so the name read next belongs to id 2. Asking
    // for it as NAME shows that field names ignore case.
    rs->findFirst("id=2");
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->field("NAME").toText(), "M\xC3\xA1laga");
    rs->close();
    db->close();
}

TEST(WindowsEngine, OpeningFailsWithTheEnginesNumbers) {
    TempDir dir;
    // At 1000 bytes the file is smaller than one 1024-byte page.
    writeFile(dir.file("short.qor"), std::string(1000, 'x'));
    // 15 characters, a NUL and 1008 fillers make exactly 1024 bytes: a full page that begins like
    // an unencrypted SQLite file. The NUL is added as its own string because a literal would be
    // cut off at it.
    writeFile(dir.file("plain.qor"), "SQLite format 3" + std::string(1, '\0') + std::string(1008, 'y'));
    struct Case {
        std::string path;
        std::string password;
        std::int32_t number;
    };
    // A folder in place of a file counts as an unrecognized format, not as a missing file.
    const Case cases[] = {
        {QOR_KEYED_BY_SQLCIPHER, "wrong", engine::err::NotValidPassword},
        {dir.file("missing.qor"), "r482kvu", engine::err::FileNotFound},
        {dir.file("short.qor"), "r482kvu", engine::err::UnrecognizedFormat},
        {dir.file("plain.qor"), "r482kvu", engine::err::UnrecognizedFormat},
        {dir.path(), "r482kvu", engine::err::UnrecognizedFormat},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorNumberOf([&] { engine::openDatabase(c.path, withPassword(c.password)); }), c.number) << c.path;
    }
    EXPECT_EQ(errorNumberOf([&] { engine::createDatabase(QOR_KEYED_BY_SQLCIPHER, "x"); }), engine::err::DatabaseExists);
}

// The folder the Linux qor-db wrote, read through the session and lookups the controls use.
TEST(WindowsEngine, ReadsTheSampleFolderTheLinuxBuildWrote) {
    database::QORDatabase fixtures;
    // start returns an empty text on success, otherwise the text shown when this check fails.
    ASSERT_EQ(fixtures.start(QOR_SAMPLE_DIR, "fixtures.qor"), "");
    auto rs = fixtures.OpenRsFullUpdate("SELECT * FROM fixtureselector ORDER BY orderid");
    ASSERT_TRUE(rs);
    EXPECT_GT(rs->recordCount(), 0);
    rs->findFirst("selected=TRUE");
    ASSERT_FALSE(rs->noMatch());
    // The key of the selected row completes the name of the stored query: a passid of 3 would open
    // FixtureList3.
    const std::int32_t key = rs->field("passid").toLong();

    auto query = fixtures.getDB()->queryDef("FixtureList" + std::to_string(key));
    query->setParameter("p_startdate", automation::Variant(automation::Date::fromParts(2026, 1, 1)));
    query->setParameter("p_enddate", automation::Variant(automation::Date::fromParts(2027, 12, 31)));
    query->setParameter("p_teamid", automation::Variant(std::int32_t{0}));
    auto list = query->openRecordset();
    EXPECT_GT(list->recordCount(), 0);
    // Date literals put the month first, so this is 20 December. The search sets a lower bound,
    // hence the check below for that day or later.
    list->findFirst("gmtdate>=#12/20/2026#");
    ASSERT_FALSE(list->noMatch());
    EXPECT_GE(list->field("gmtdate").toDate(), automation::Date::fromParts(2026, 12, 20));

    database::QORDatabase data;
    ASSERT_EQ(data.start(QOR_SAMPLE_DIR), "");
    // With OPTIONAL as the default a missing string comes back empty, so this check fails if the
    // row is not there.
    EXPECT_NE(database::qorapp::GetString(data, "ax_cf_main_updated", "OPTIONAL"), "");
    EXPECT_NE(database::qorapp::GetData(data, "registrypath", database::qorapp::ShowMissing::Yes), "");
}

// The path is a fixed one and not in a TempDir, so the file is still there after the test for the
// other program to read.
TEST(WindowsEngine, WritesAFileSqlcipherReads) {
    const std::string path = QOR_WINDOWS_MADE;
    // createDatabase refuses a path that exists, so the file of an earlier run has to go first.
    // The result is ignored because there may be none.
    std::remove(path.c_str());
    auto db = engine::createDatabase(path, "r482kvu");
    db->execute("CREATE TABLE teams (id LONG PRIMARY KEY, name TEXT)");
    // This text is in double quotes and the next in single quotes; the engine must take both as
    // string values.
    db->execute("INSERT INTO teams (id, name) VALUES (1, \"Z\xC3\xBCrich\")");
    db->execute("INSERT INTO teams (id, name) VALUES (2, 'M\xC3\xA1laga')");
    // Closing before the second open means the two rows counted below are read back from the file.
    db->close();
    auto again = engine::openDatabase(path, withPassword("r482kvu"));
    EXPECT_EQ(again->openRecordset("SELECT * FROM teams")->recordCount(), 2);
}

}  // namespace
}  // namespace qor::test
