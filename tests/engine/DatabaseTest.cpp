#include "Database.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

using namespace orbivoice;

TEST(Database, OpenFailsWithOneWarningAndEverythingAnswersEmpty)
{
    testsupport::LogCapture capture;
    Database db;
    EXPECT_FALSE(db.open("/tmp/orbivoice.db"));
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(lines[0].tag, "Database");
    EXPECT_TRUE(capture.contains("Database: SQLite not available \xE2\x80\x94 database operations are no-ops"));

    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.tableExists("contacts"));
    EXPECT_FALSE(db.exec("CREATE TABLE contacts (id INTEGER)"));

    Statement insert = db.prepare("INSERT INTO call_history (remote_uri) VALUES (?)");
    EXPECT_FALSE(insert.bindText(1, "sip:1@x"));
    EXPECT_FALSE(insert.bindInt(2, 5));
    EXPECT_FALSE(insert.bindInt64(3, 1700000000));
    insert.step();

    Statement select = db.prepare("SELECT remote_uri, duration, id FROM call_history");
    EXPECT_EQ(select.columnText(0), "") << "columns read without a step";
    EXPECT_EQ(select.columnInt64(2), 0);
    EXPECT_FALSE(select.step()) << "no row, also after an insert";
    EXPECT_EQ(select.columnInt(1), 0);
    db.close();
    EXPECT_EQ(capture.lines().size(), 1u) << "only open() logs";
}
