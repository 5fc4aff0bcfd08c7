// The session: opening by application folder, recordsets, IDs and closing.
#include "LookupFixture.h"

#include "automation/Error.h"
#include "database/engine/Engine.h"
#include "support/Errors.h"

namespace qor::test {
namespace {

using automation::Error;
using platform::MessageBoxButtons;
using platform::MessageBoxIcon;

class SessionTest : public LookupFixture {
protected:
    // Stores the ids as 5, 9, 2, so that stored order differs from sorted order, and leaves table
    // e without rows. It only writes the file; each test starts its session itself.
    void writeIds(const std::string& file) {
        writeDatabase(app.file(file), {"CREATE TABLE t (id LONG, name TEXT)", "INSERT INTO t VALUES (5, 'five')",
                                       "INSERT INTO t VALUES (9, 'nine')", "INSERT INTO t VALUES (2, 'two')",
                                       "CREATE TABLE e (id LONG)"});
    }
};

TEST_F(SessionTest, StartOpensTheFileDespiteTheDoubledSeparatorAndDefaultsToDataQor) {
    writeIds("data.qor");
    writeIds("fixtures.qor");
    // Guards the premise of this test: the folder path already ends in a separator before a file
    // name is joined to it.
    ASSERT_EQ(app.path().back(), '/');
    EXPECT_EQ(db.start(app.path()), "");
    ASSERT_NE(db.getDB(), nullptr);
    EXPECT_EQ(QString::fromStdString(db.getDB()->path()).endsWith("/data.qor"), true);
    database::QORDatabase fixtures;
    EXPECT_EQ(fixtures.start(app.path(), "fixtures.qor"), "");
    // A host on a case-sensitive file system still finds a name written in another case.
    database::QORDatabase upper;
    EXPECT_EQ(upper.start(app.path(), "FIXTURES.QOR"), "");
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(SessionTest, AFailedStartReturnsTheDescriptionAndKeepsTheEarlierState) {
    // A failed start hands its error back as text instead of throwing. With no earlier database
    // there is nothing to keep, so getDB stays null and closeDB throws.
    const std::string missing = db.start(app.path(), "missing.qor");
    EXPECT_NE(missing, "");
    EXPECT_EQ(db.getDB(), nullptr);
    EXPECT_THROW(db.closeDB(), Error);

    writeIds("data.qor");
    ASSERT_EQ(db.start(app.path()), "");
    // Kept to compare handles: the same pointer after the failed start shows that the open
    // database was left alone, not closed and opened anew.
    const auto opened = db.getDB();
    EXPECT_NE(db.start(app.path(), "missing.qor"), "");
    EXPECT_EQ(db.getDB(), opened);
    EXPECT_TRUE(db.getDB()->isOpen());
    EXPECT_TRUE(boxes.requests().empty());
}

// Sets the password setting for a scope and puts the earlier one back.
class ScopedPassword {
public:
    // The earlier value is read in the initializer list, before the body overwrites it. Copying is
    // deleted because each copy would restore the setting again when it is destroyed.
    explicit ScopedPassword(const std::string& value) : old_(database::databasePassword()) {
        database::setDatabasePassword(value);
    }
    ~ScopedPassword() { database::setDatabasePassword(old_); }
    ScopedPassword(const ScopedPassword&) = delete;
    ScopedPassword& operator=(const ScopedPassword&) = delete;

private:
    std::string old_;
};

TEST_F(SessionTest, ThePasswordSettingIsTheKeyAndNeverAppearsInAnError) {
    {
        // The file is written and opened while this setting is in force. The block ends before the
        // next scope begins, so each one restores the value it found.
        ScopedPassword password("another-s3cret");
        EXPECT_EQ(database::databasePassword(), "another-s3cret");
        EXPECT_EQ(database::connectString(), "MS ACCESS;pwd=another-s3cret");
        writeIds("data.qor");
        EXPECT_EQ(db.start(app.path()), "");
    }
    // The shipped value, also for a setting left blank, does not open that file.
    ScopedPassword blank("");
    EXPECT_EQ(database::connectString(), "MS ACCESS;pwd=r482kvu");
    database::QORDatabase other;
    const std::string why = other.start(app.path());
    EXPECT_NE(why, "");
    // The description is returned to the caller and may be shown, so neither the key that was
    // tried nor the right one may be part of it.
    EXPECT_EQ(why.find("another-s3cret"), std::string::npos);
    EXPECT_EQ(why.find("r482kvu"), std::string::npos);
    EXPECT_EQ(other.getDB(), nullptr);
    // Read once as the library loaded: a variable set later changes nothing.
    ScopedEnv late("QOR_DATABASE_PASSWORD", "too-late");
    EXPECT_EQ(database::databasePassword(), "r482kvu");
}

TEST_F(SessionTest, OpenRsFullUpdateIsOnTheFirstRecordOrEmptyWithoutMessage) {
    writeIds("data.qor");
    ASSERT_EQ(db.start(app.path()), "");
    // Sorted by id the rows are 2, 5, 9, so the first name is "two". The count is already 3
    // although the cursor has not left the first row.
    auto rs = db.OpenRsFullUpdate("SELECT id, name FROM t ORDER BY id");
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->absolutePosition(), 0);
    EXPECT_EQ(rs->field("name").toText(), "two");
    EXPECT_EQ(rs->recordCount(), 3);
    // Full update: the host may change what it was handed.
    rs->edit();
    // A field can be set only between edit and update. Nothing is read back here; the step passes
    // if none of the three calls throws.
    rs->setField("name", std::string("deux"));
    rs->update();

    // No matching row is not a failure: the result is an open recordset already at its end,
    // whereas a failed open gives a null pointer.
    auto empty = db.OpenRsFullUpdate("SELECT id FROM t WHERE id = 100");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isOpen());
    EXPECT_TRUE(empty->eof());
    EXPECT_EQ(empty->recordCount(), 0);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(SessionTest, OpenRsFullUpdateReportsAFailureAndReturnsNothing) {
    // With no database behind the session this fails with error 91 and fills the first box, which
    // is why the SQL error below is looked up at index 1.
    auto none = db.OpenRsFullUpdate("SELECT 1");  // never started
    EXPECT_EQ(none, nullptr);
    writeIds("data.qor");
    ASSERT_EQ(db.start(app.path()), "");
    EXPECT_EQ(db.OpenRsFullUpdate("SELEKT nothing FROM nowhere"), nullptr);
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].title, "Unexpected Error 91, OpenRsFullUpdate");
    EXPECT_EQ(boxes.requests()[0].text, "Object variable or With block variable not set");
    // The box carries the engine's own error: its number in the title, its text as the message.
    const auto e = qor::test::errorOf(
        [&] { db.getDB()->openRecordset("SELEKT nothing FROM nowhere", database::engine::RecordsetType::Dynaset); });
    ASSERT_TRUE(e) << "the engine opened invalid SQL";
    // A zero number or an empty text would make the comparisons with the box below prove little,
    // so both are ruled out first.
    ASSERT_NE(e->number(), 0);
    ASSERT_NE(e->description(), "");
    const auto& bad = boxes.requests()[1];
    EXPECT_EQ(bad.title, "Unexpected Error " + std::to_string(e->number()) + ", OpenRsFullUpdate");
    EXPECT_EQ(bad.text, e->description());
    EXPECT_EQ(bad.icon, MessageBoxIcon::Critical);
    EXPECT_EQ(bad.buttons, MessageBoxButtons::Ok);
}

TEST_F(SessionTest, GetAllIDsReturnsEveryValueInOrderAndRewinds) {
    writeIds("data.qor");
    ASSERT_EQ(db.start(app.path()), "");
    auto rs = db.OpenRsFullUpdate("SELECT id, name FROM t");
    // Starting from the last row shows that getAllIDs goes back to the first one itself; otherwise
    // 5 and 9 would be missing from the list. The field name is also given in another case than
    // the column has.
    rs->moveLast();
    EXPECT_EQ(db.getAllIDs(rs, "ID"), (std::vector<std::int32_t>{5, 9, 2}));
    EXPECT_EQ(rs->absolutePosition(), 0);

    auto numbersInText = db.OpenRsFullUpdate("SELECT name FROM t");
    // The first name is "five", which has no numeric value, so the conversion raises a type
    // mismatch instead of yielding 0.
    const auto e = qor::test::errorOf([&] { db.getAllIDs(numbersInText, "name"); });
    ASSERT_TRUE(e) << "a text that is no number converted";
    EXPECT_EQ(e->number(), automation::errc::TypeMismatch);
    auto empty = db.OpenRsFullUpdate("SELECT id FROM e");
    // A recordset without rows throws rather than giving an empty list, so a caller has to test
    // for eof first. A null recordset raises its own error, ObjectNotSet.
    EXPECT_THROW(db.getAllIDs(empty, "id"), Error);
    EXPECT_EQ(qor::test::errorNumberOf([&] { db.getAllIDs(nullptr, "id"); }), automation::errc::ObjectNotSet);
}

TEST_F(SessionTest, ClosingRecordsetsIgnoresEveryErrorAndClosingTheDatabaseTwiceFails) {
    writeIds("data.qor");
    ASSERT_EQ(db.start(app.path()), "");
    database::RecordsetPtr nothing;
    // A null recordset is accepted here, and so is one that is already closed, as the second call
    // on rs below shows.
    db.closeRSnoErr(nothing);
    auto rs = db.OpenRsFullUpdate("SELECT id FROM t");
    db.closeRSnoErr(rs);
    EXPECT_FALSE(rs->isOpen());
    db.closeRSnoErr(rs);

    EXPECT_TRUE(db.closeDB().isEmpty());
    // The handle outlives the close, so a non-null getDB does not mean an open database; isOpen
    // has to be asked as well.
    EXPECT_NE(db.getDB(), nullptr);
    EXPECT_FALSE(db.getDB()->isOpen());
    const auto e = qor::test::errorOf([&] { db.closeDB(); });
    ASSERT_TRUE(e) << "a second close succeeded";
    EXPECT_EQ(e->number(), database::engine::err::ObjectClosed);
    // A closed session may be started again.
    EXPECT_EQ(db.start(app.path()), "");
    EXPECT_TRUE(db.getDB()->isOpen());
}

}  // namespace
}  // namespace qor::test
