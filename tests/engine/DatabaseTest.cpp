/*
 * Checks that Database and Statement answer false, empty or 0, and log nothing more, whenever
 * there is no open store, no current row or no such column. It also checks that real failures log
 * once, with the SQL text and the library's reason but never a bound value. Each fixture test gets
 * its own temporary folder and Database: openWithTable opens orbivoice.db there and creates
 * call_history, and insertCall and countRows go through prepare, bind and step. Statements are
 * shown to outlive close() and the Database object, to carry their current row when moved, and to
 * treat bound values as data.
 */
#include "Database.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

using namespace orbivoice;

// Statement is move-only and moves without throwing; the build fails if either stops holding, and
// MovedStatementKeepsItsState depends on both.
static_assert(!std::is_copy_constructible_v<Statement> && !std::is_copy_assignable_v<Statement>);
static_assert(std::is_nothrow_move_constructible_v<Statement> && std::is_nothrow_move_assignable_v<Statement>);

namespace {

// start_time defaults to 0, so a row inserted without it reads back 0; AUTOINCREMENT on the empty
// table gives ids 1, 2, 3, which the expected rows rely on.
const char kCreateHistory[] = "CREATE TABLE call_history (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "remote_uri TEXT NOT NULL, remote_display TEXT, start_time INTEGER NOT NULL DEFAULT 0)";
// Three positional parameters numbered 1 to 3, so indexes 0 and 4 are out of range, which the
// failure test uses.
const char kInsertHistory[] = "INSERT INTO call_history (remote_uri, remote_display, start_time) VALUES (?, ?, ?)";
// Ordered by id so rows come back in insertion order.
const char kSelectHistory[] = "SELECT id, remote_uri, remote_display, start_time FROM call_history ORDER BY id";

// Above 2^32, so a narrowing anywhere on the way shows.
constexpr int64_t kLateTime = INT64_C(5000000000);

// A fresh folder per test, removed with everything in it.
class StoreFolder {
public:
    StoreFolder()
    {
        // mkdtemp replaces the six X in place with a unique suffix, which is why the pattern is a
        // writable array.
        char pattern[] = "/tmp/orbivoice-db-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    // Removes the folder and any file the store left in it once the test ends.
    ~StoreFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    // file("") gives the folder path with a trailing slash, which the Directory case hands to
    // open().
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// ASSERT_ inside a void helper returns only from the helper, so a failed bind skips the step while
// the calling test goes on.
void insertCall(Database& db, const std::string& uri, const std::string& display, int64_t startTime)
{
    Statement insert = db.prepare(kInsertHistory);
    ASSERT_TRUE(insert.bindText(1, uri));
    ASSERT_TRUE(insert.bindText(2, display));
    ASSERT_TRUE(insert.bindInt64(3, startTime));
    // step() answers true only when a row is ready, so a completed INSERT answers false.
    EXPECT_FALSE(insert.step()) << "an INSERT yields no row";
}

int countRows(Database& db)
{
    // ASSERT_ cannot be used in a function returning int, hence EXPECT_; if the step fails,
    // columnInt reads outside a row and yields 0.
    Statement count = db.prepare("SELECT count(*) FROM call_history");
    EXPECT_TRUE(count.step());
    return count.columnInt(0);
}

// Matches a substring, so whatever surrounds the message in a captured line is left unchecked.
bool anyLineContains(testsupport::LogCapture& capture, const std::string& text)
{
    for (const auto& line : capture.lines())
        if (line.text.find(text) != std::string::npos)
            return true;
    return false;
}

class DatabaseTest : public ::testing::Test {
protected:
    // An ASSERT_ failure here ends only this helper; the test then runs on against a store whose
    // calls answer false.
    void openWithTable()
    {
        ASSERT_TRUE(db.open(folder.file("orbivoice.db")));
        ASSERT_TRUE(db.exec(kCreateHistory));
    }

    // Declared before db, so it is destroyed after it: the store closes before its folder is
    // removed.
    StoreFolder folder;
    Database db;
};

} // namespace

TEST(Database, ClosedStoreAnswersEmptyAndSilently)
{
    testsupport::LogCapture capture;
    // Never opened: every call answers false, empty or 0, including binds to indexes that would
    // not exist and a second close(), and the capture stays empty.
    Database db;
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.tableExists("contacts"));
    EXPECT_FALSE(db.exec("CREATE TABLE contacts (id INTEGER)"));

    // prepare() on a closed store still returns a Statement, one whose calls all fail quietly.
    Statement insert = db.prepare("INSERT INTO call_history (remote_uri) VALUES (?)");
    EXPECT_FALSE(insert.bindText(1, "sip:1@x"));
    EXPECT_FALSE(insert.bindInt(2, 5));
    EXPECT_FALSE(insert.bindInt64(3, 1700000000));
    EXPECT_FALSE(insert.step());

    Statement select = db.prepare("SELECT remote_uri, duration, id FROM call_history");
    EXPECT_EQ(select.columnText(0), "") << "columns read without a step";
    EXPECT_EQ(select.columnInt64(2), 0);
    EXPECT_FALSE(select.step());
    EXPECT_EQ(select.columnInt(1), 0);
    db.close();
    db.close();
    EXPECT_TRUE(capture.lines().empty()) << "a store that never opened says nothing more";
}

// One way for open() to fail: make builds the path inside the test's folder, and reason is the
// text expected after the path in the warning.
struct OpenFailure {
    const char* name;
    // Makes the path to open inside the folder.
    std::string (*make)(const StoreFolder&);
    const char* reason;
};

// Failure messages then show the case's name instead of the struct's raw bytes.
void PrintTo(const OpenFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class DatabaseOpenFailure : public ::testing::TestWithParam<OpenFailure> { };

TEST_P(DatabaseOpenFailure, LogsOneWarningWithPathAndReason)
{
    StoreFolder folder;
    // The folder exists before make runs, which NotADatabase needs in order to write its file.
    const std::string path = GetParam().make(folder);
    testsupport::LogCapture capture;
    Database db;
    EXPECT_FALSE(db.open(path));
    EXPECT_FALSE(db.isOpen());

    const auto lines = capture.lines();
    // Exactly one line: a Warning tagged Database whose text holds the path and the library's
    // reason.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(lines[0].tag, "Database");
    EXPECT_NE(lines[0].text.find("Database: Cannot open the store at " + path + ": " + GetParam().reason),
              std::string::npos)
        << lines[0].text;

    // Closed: everything answers as if never opened, and says nothing.
    EXPECT_FALSE(db.tableExists("sqlite_master"));
    EXPECT_FALSE(db.exec("CREATE TABLE t (a)"));
    EXPECT_FALSE(db.prepare("SELECT 1").step());
    // Still the single warning, so the calls on the closed store added no line.
    EXPECT_EQ(capture.lines().size(), 1u);
}

// The last lambda names each instance after its case, for example
// Paths/DatabaseOpenFailure.Directory.
INSTANTIATE_TEST_SUITE_P(
    Paths, DatabaseOpenFailure,
    ::testing::Values(
        OpenFailure { "MissingFolder", [](const StoreFolder& f) { return f.file("absent/orbivoice.db"); },
                      "unable to open database file" },
        OpenFailure { "Directory", [](const StoreFolder& f) { return f.file(""); }, "unable to open database file" },
        OpenFailure { "NotADatabase",
                      [](const StoreFolder& f) {
                          // The file exists before open() runs, so the store finds content it
                          // rejects rather than creating a new file.
                          const std::string path = f.file("orbivoice.db");
                          std::ofstream(path) << "this is a text file, not a store, and it is long enough to "
                                                 "fill the header that SQLite reads first.....";
                          return path;
                      },
                      "file is not a database" }),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return std::string(info.param.name); });

TEST_F(DatabaseTest, NewFileIsReadableByItsOwnerOnly)
{
    // Whatever the process's umask allows.
    const mode_t previous = ::umask(0);
    // umask(0) masks no permission bit, so the 0600 checked below comes from the store, not from
    // the process mask; the old mask is restored before any ASSERT can return early.
    const bool opened = db.open(folder.file("orbivoice.db"));
    ::umask(previous);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(db.exec(kCreateHistory));
    insertCall(db, "sip:alice@example.org", "Alice", 1);

    struct stat info {};
    ASSERT_EQ(::stat(folder.file("orbivoice.db").c_str(), &info), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type, so only
    // owner read and write may be set.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(DatabaseTest, RowWrittenIsReadBackAcrossReopen)
{
    testsupport::LogCapture capture;
    openWithTable();
    EXPECT_TRUE(db.tableExists("call_history"));
    EXPECT_FALSE(db.tableExists("contacts"));

    // Non-ASCII UTF-8 text and a time above 2^32 must come back byte for byte and unnarrowed.
    insertCall(db, "sip:zo\xC3\xAB@example.org", "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC", kLateTime);
    // Empty text and a negative time must survive with their sign.
    insertCall(db, "sip:bob@example.org", "", -kLateTime);
    {
        // display and start_time are left out, so display is stored NULL and start_time takes its
        // default 0.
        Statement nullDisplay = db.prepare("INSERT INTO call_history (remote_uri) VALUES (?)");
        ASSERT_TRUE(nullDisplay.bindText(1, "sip:carol@example.org"));
        EXPECT_FALSE(nullDisplay.step());
    }
    // Reopening shows the rows reached the file, not only the open connection.
    db.close();
    EXPECT_FALSE(db.isOpen());
    ASSERT_TRUE(db.open(folder.file("orbivoice.db")));

    struct Row {
        int64_t id;
        std::string uri;
        std::string display;
        int64_t startTime;
    };
    const Row expected[] = {
        { 1, "sip:zo\xC3\xAB@example.org", "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC", kLateTime },
        { 2, "sip:bob@example.org", "", -kLateTime },
        { 3, "sip:carol@example.org", "", 0 }, // NULL text reads empty, the default time 0
    };
    Statement select = db.prepare(kSelectHistory);
    // One step per expected row; the step after the third finds none.
    for (const Row& row : expected) {
        ASSERT_TRUE(select.step());
        EXPECT_EQ(select.columnInt64(0), row.id);
        EXPECT_EQ(select.columnText(1), row.uri);
        EXPECT_EQ(select.columnText(2), row.display);
        EXPECT_EQ(select.columnInt64(3), row.startTime);
    }
    EXPECT_FALSE(select.step());
    EXPECT_EQ(select.columnText(1), "") << "no row after the last";
    EXPECT_FALSE(select.step()) << "stays finished";
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(DatabaseTest, ColumnReadsOutsideARowAnswerEmpty)
{
    openWithTable();
    insertCall(db, "sip:alice@example.org", "Alice", kLateTime);
    Statement select = db.prepare(kSelectHistory);
    EXPECT_EQ(select.columnText(1), "") << "before the first step";
    EXPECT_EQ(select.columnInt64(3), 0);
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnInt64(3), kLateTime);
    // 5000000000 & 0xffffffff is 705032704, which fits in an int, so columnInt must give 705032704
    // while columnInt64 gives the full 5000000000.
    EXPECT_EQ(select.columnInt(3), static_cast<int>(static_cast<uint32_t>(kLateTime & 0xffffffff)))
        << "columnInt keeps SQLite's 32-bit reading";
    // Indexes 4 and -1 lie outside the four selected columns and answer empty and 0.
    EXPECT_EQ(select.columnText(4), "") << "past the last column";
    EXPECT_EQ(select.columnInt64(-1), 0);
}

TEST_F(DatabaseTest, InsertSteppedTwiceWritesOneRow)
{
    openWithTable();
    Statement insert = db.prepare(kInsertHistory);
    ASSERT_TRUE(insert.bindText(1, "sip:alice@example.org"));
    ASSERT_TRUE(insert.bindText(2, "Alice"));
    ASSERT_TRUE(insert.bindInt64(3, 1));
    EXPECT_FALSE(insert.step());
    // A second step on a finished INSERT must not run it again: countRows still finds one row.
    EXPECT_FALSE(insert.step());
    EXPECT_EQ(countRows(db), 1);
}

TEST_F(DatabaseTest, FailuresAreLoggedWithoutTheBoundValues)
{
    openWithTable();
    // Capture starts after openWithTable, so only this test's failures are counted.
    testsupport::LogCapture capture;
    const std::string secret = "sip:do-not-log-me@example.org";

    // The misspelled keyword makes prepare fail; the dead statement's bind and step then fail
    // without logging.
    Statement broken = db.prepare("SELEC remote_uri FROM call_history");
    EXPECT_FALSE(broken.bindText(1, secret));
    EXPECT_FALSE(broken.step());
    ASSERT_EQ(capture.lines().size(), 1u) << "the failed prepare, and nothing for the dead statement";
    EXPECT_TRUE(anyLineContains(capture, "Failed to prepare \"SELEC remote_uri FROM call_history\": near \"SELEC\""));
    EXPECT_EQ(capture.lines()[0].level, LogLevel::Error);

    capture.clear();
    Statement insert = db.prepare(kInsertHistory);
    // Parameters run from 1 to 3, so 4 and 0 both fail, each logged with the SQL text, not the
    // value.
    EXPECT_FALSE(insert.bindText(4, secret));
    EXPECT_FALSE(insert.bindInt64(0, kLateTime));
    EXPECT_FALSE(insert.step()) << "remote_uri is NOT NULL and was never bound";
    EXPECT_EQ(countRows(db), 0);
    const auto lines = capture.lines();
    // Two bind failures and one step failure make three lines.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(anyLineContains(capture, std::string("Failed to bind parameter 4 of \"") + kInsertHistory
                                             + "\": column index out of range"));
    EXPECT_TRUE(anyLineContains(capture, "Failed to bind parameter 0 of \""));
    EXPECT_TRUE(anyLineContains(capture, std::string("Failed to step \"") + kInsertHistory
                                             + "\": NOT NULL constraint failed: call_history.remote_uri"));

    capture.clear();
    // Into the empty table this insert takes id 1 and succeeds; the next repeats id 1 and breaks
    // the primary key, logging the constraint while the bound URI stays out of the line.
    Statement duplicate = db.prepare("INSERT INTO call_history (id, remote_uri) VALUES (?, ?)");
    ASSERT_TRUE(duplicate.bindInt64(1, 1));
    ASSERT_TRUE(duplicate.bindText(2, secret));
    EXPECT_FALSE(duplicate.step());
    Statement again = db.prepare("INSERT INTO call_history (id, remote_uri) VALUES (?, ?)");
    ASSERT_TRUE(again.bindInt64(1, 1));
    ASSERT_TRUE(again.bindText(2, secret));
    EXPECT_FALSE(again.step());
    EXPECT_TRUE(anyLineContains(capture, "UNIQUE constraint failed: call_history.id"));
    EXPECT_FALSE(db.exec("DROP TABLE nowhere"));
    EXPECT_TRUE(anyLineContains(capture, "Failed to execute \"DROP TABLE nowhere\": no such table: nowhere"));

    // No line from any failure above may hold the bound URI.
    for (const auto& line : capture.lines())
        EXPECT_EQ(line.text.find("do-not-log-me"), std::string::npos) << line.text;
}

TEST_F(DatabaseTest, StatementOutlivingTheStoreAnswersEmpty)
{
    openWithTable();
    insertCall(db, "sip:alice@example.org", "Alice", 1);
    insertCall(db, "sip:bob@example.org", "Bob", 2);

    Statement select = db.prepare(kSelectHistory);
    Statement insert = db.prepare(kInsertHistory);
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnText(1), "sip:alice@example.org");

    // Closing with two statements still open turns both into empty statements: no row left to
    // read, no write possible.
    db.close();
    EXPECT_EQ(select.columnText(1), "") << "the row went with the store";
    EXPECT_FALSE(select.step()) << "the second row is not read from a closed store";
    EXPECT_FALSE(insert.bindText(1, "sip:carol@example.org"));
    EXPECT_FALSE(insert.step());

    ASSERT_TRUE(db.open(folder.file("orbivoice.db")));
    EXPECT_EQ(countRows(db), 2) << "nothing was written through the old statement";
    EXPECT_FALSE(select.step()) << "a reopened store does not revive old statements";
}

TEST_F(DatabaseTest, StatementOutlivingTheStoreObject)
{
    auto store = std::make_unique<Database>();
    ASSERT_TRUE(store->open(folder.file("orbivoice.db")));
    ASSERT_TRUE(store->exec(kCreateHistory));
    Statement select = store->prepare(kSelectHistory);
    store.reset(); // deleted without close(), the statement still alive
    // Destroying the Database leaves the statement empty, just as close() does.
    EXPECT_FALSE(select.step());
    EXPECT_EQ(select.columnText(1), "");
}

TEST_F(DatabaseTest, MovedStatementKeepsItsState)
{
    openWithTable();
    insertCall(db, "sip:alice@example.org", "Alice", 1);
    insertCall(db, "sip:bob@example.org", "Bob", 2);

    Statement first = db.prepare(kSelectHistory);
    ASSERT_TRUE(first.step());
    // Move construction carries the current row, so moved still reads the first row and its next
    // step gives the second.
    Statement moved(std::move(first));
    EXPECT_EQ(moved.columnText(1), "sip:alice@example.org") << "the current row moves along";
    EXPECT_FALSE(first.step()); // NOLINT(bugprone-use-after-move): a moved-from statement is empty
    EXPECT_EQ(first.columnText(1), "");

    Statement assigned = db.prepare(kSelectHistory);
    ASSERT_TRUE(assigned.step());
    assigned = std::move(moved); // finalizes the statement it held
    // moved had read the first row, so this step gives the second, and the one after finds none.
    ASSERT_TRUE(assigned.step());
    EXPECT_EQ(assigned.columnText(1), "sip:bob@example.org");
    EXPECT_FALSE(assigned.step());

    // Every statement above is finalized: the store closes and reopens cleanly.
    db.close();
    ASSERT_TRUE(db.open(folder.file("orbivoice.db")));
    EXPECT_EQ(countRows(db), 2);
}

TEST_F(DatabaseTest, ValuesAreDataNeverSql)
{
    openWithTable();
    // Bound as text, this SQL-shaped string is stored as written and the table survives.
    const std::string hostile = "x'); DROP TABLE call_history; --";
    // %, _ and backslash are pattern and escape characters in SQL; they must read back unchanged.
    insertCall(db, hostile, "%_\\", 1);
    EXPECT_TRUE(db.tableExists("call_history"));
    // tableExists takes the name as a value too, so a quoted OR clause matches no table.
    EXPECT_FALSE(db.tableExists("call_history' OR '1'='1"));
    Statement select = db.prepare("SELECT remote_display FROM call_history WHERE remote_uri = ?");
    // Equality with the bound value finds the row only if the stored text is exactly what was
    // bound.
    ASSERT_TRUE(select.bindText(1, hostile));
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnText(0), "%_\\");
}
