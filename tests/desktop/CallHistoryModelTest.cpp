/*
 * Tests that CallHistoryModel reads call_history rows from a test store into a newest-first list
 * with typed roles, and that its delete and clear calls change both the table and the list. Each
 * test writes rows straight into the table, builds a model on the store's database and calls
 * refresh before reading, since the model starts empty. QAbstractItemModelTester checks the
 * model's consistency, and QSignalSpy counts resets to show when the list is reloaded. The last
 * test reads the rows through QML to show that 64-bit ids and times survive there.
 */
#include "CallHistoryModel.h"
#include "TestStore.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using testsupport::TestStore;

namespace {

// Above 2^32, so any narrowing to 32 bits on the way shows.
constexpr qint64 kBigId = Q_INT64_C(4294967296) + 7;
// Five billion seconds is above 2^31 - 1 (about 2.147 billion), so a start time read into a signed
// 32-bit value would come back wrong.
constexpr qint64 kLateTime = Q_INT64_C(5000000000);

// Holds one call's values in the order of the INSERT's bound columns.
struct Call {
    const char* uri;
    const char* display;
    int direction;
    qint64 startTime;
    qint64 endTime;
    int duration;
    int missed;
};

// Written as the call controller writes a finished call.
void writeCall(TestStore& store, const Call& call)
{
    // Each QVERIFY here returns from this void helper on failure and marks the running test as
    // failed.
    orbivoice::Statement insert
        = store->prepare("INSERT INTO call_history (remote_uri, remote_display, direction, start_time, end_time, "
                         "duration, missed) VALUES (?, ?, ?, ?, ?, ?, ?)");
    QVERIFY(insert.bindText(1, call.uri));
    QVERIFY(insert.bindText(2, call.display));
    QVERIFY(insert.bindInt(3, call.direction));
    QVERIFY(insert.bindInt64(4, call.startTime));
    QVERIFY(insert.bindInt64(5, call.endTime));
    QVERIFY(insert.bindInt(6, call.duration));
    QVERIFY(insert.bindInt(7, call.missed));
    // An INSERT yields no result row, so step returning false is what a successful write looks
    // like here.
    QVERIFY(!insert.step());
}

// Returns -1 when the count query yields no row, so a failed query can never look like a match
// with 0 or more rows.
int storedRows(TestStore& store)
{
    orbivoice::Statement count = store->prepare("SELECT count(*) FROM call_history");
    return count.step() ? count.columnInt(0) : -1;
}

// Reads column 0 only; the model is a flat list with one column.
QVariant roleOf(const CallHistoryModel& model, int row, int role)
{
    return model.data(model.index(row, 0), role);
}

} // namespace

class CallHistoryModelTest : public QObject {
    Q_OBJECT

private slots:
    void rowsAndRolesNewestFirst();
    void indexesOutsideTheRowsAreInvalid();
    void deletesReloadTheList();
    void closedStoreChangesNothing();
    void restartKeepsRows();
    void idsAndTimesReachQmlWhole();
};

void CallHistoryModelTest::rowsAndRolesNewestFirst()
{
    TestStore store;
    QVERIFY(store.isOpen());
    // The first row takes a large id, so the autoincrement ids that follow do too.
    QVERIFY(store.run("INSERT INTO call_history (id, remote_uri, start_time) VALUES (?, ?, ?)", kBigId,
                      "sip:first@example.org", qint64(100)));
    // This and the following writes get ids kBigId + 1 to kBigId + 4 in order: alice, bob, carol,
    // dave.
    writeCall(store, { "sip:alice@example.org", "<sip:alice@192.0.2.1:5060>", 0, 1700000000, 1700000042, 42, 0 });
    writeCall(store, { "sip:bob@example.org", "", 1, kLateTime, kLateTime + 5, 5, 0 });
    writeCall(store, { "sip:carol@example.org", "Carol", 7, 0, 0, 0, 2 });
    writeCall(store, { "sip:dave@example.org", "", 0, 1700000100, 1700000100, 0, 1 });

    // The model loads nothing until refresh, which the check of zero rows below confirms.
    CallHistoryModel model(&store.db());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.refresh();

    struct Expected {
        qint64 id;
        const char* uri;
        const char* display;
        const char* direction;
        qint64 startTime;
        int duration;
        bool missed;
    };
    // The order is start_time descending: 5000000000, 1700000100, 1700000000, 100, 0. Direction 0
    // reads as "incoming" and 1, 7 and the column default read as "outgoing"; missed values 1 and
    // 2 both read as true.
    const Expected expected[] = {
        { kBigId + 2, "sip:bob@example.org", "", "outgoing", kLateTime, 5, false },
        { kBigId + 4, "sip:dave@example.org", "", "incoming", 1700000100, 0, true },
        { kBigId + 1, "sip:alice@example.org", "<sip:alice@192.0.2.1:5060>", "incoming", 1700000000, 42, false },
        { kBigId, "sip:first@example.org", "", "outgoing", 100, 0, false }, // the table's defaults
        { kBigId + 3, "sip:carol@example.org", "Carol", "outgoing", 0, 0, true }, // direction 7, missed 2
    };
    QCOMPARE(model.rowCount(), int(std::size(expected)));
    for (int row = 0; row < model.rowCount(); ++row) {
        const Expected& e = expected[row];
        const QVariant id = roleOf(model, row, CallHistoryModel::RecordIdRole);
        // The id has to stay a 64-bit integer, not a double or an int.
        QCOMPARE(id.typeId(), QMetaType::LongLong);
        QCOMPARE(id.toLongLong(), e.id);
        QCOMPARE(roleOf(model, row, CallHistoryModel::RemoteUriRole), QVariant(QString::fromLatin1(e.uri)));
        QCOMPARE(roleOf(model, row, CallHistoryModel::RemoteDisplayNameRole), QVariant(QString::fromLatin1(e.display)));
        QCOMPARE(roleOf(model, row, CallHistoryModel::DirectionRole), QVariant(QString::fromLatin1(e.direction)));
        const QDateTime start = roleOf(model, row, CallHistoryModel::StartTimeRole).toDateTime();
        QCOMPARE(start.toSecsSinceEpoch(), e.startTime);
        // Times are handed out as local time, not UTC.
        QCOMPARE(start.timeSpec(), Qt::LocalTime);
        const QVariant duration = roleOf(model, row, CallHistoryModel::DurationRole);
        QCOMPARE(duration.typeId(), QMetaType::Int);
        QCOMPARE(duration.toInt(), e.duration);
        const QVariant missed = roleOf(model, row, CallHistoryModel::MissedRole);
        QCOMPARE(missed.typeId(), QMetaType::Bool);
        QCOMPARE(missed.toBool(), e.missed);
    }
    // Carol's start time of 0 is the epoch itself and is not treated as missing.
    QCOMPARE(model.data(model.index(4, 0), CallHistoryModel::StartTimeRole).toDateTime(),
             QDateTime::fromSecsSinceEpoch(0));

    const QHash<int, QByteArray> names = model.roleNames();
    // The role numbers are Qt::UserRole (256) + 1 to + 7; QML delegates reach the roles by these
    // names.
    const QHash<int, QByteArray> wanted {
        { 257, "recordId" }, { 258, "remoteUri" }, { 259, "remoteDisplayName" }, { 260, "direction" },
        { 261, "startTime" }, { 262, "duration" }, { 263, "missed" },
    };
    QCOMPARE(names, wanted);
}

void CallHistoryModelTest::indexesOutsideTheRowsAreInvalid()
{
    TestStore store;
    writeCall(store, { "sip:alice@example.org", "", 1, 10, 20, 10, 0 });
    CallHistoryModel model(&store.db());
    model.refresh();
    QCOMPARE(model.rowCount(), 1);
    // A list model has no children, so a valid parent index yields zero rows.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    // The first role past the model's last role yields an empty QVariant.
    QVERIFY(!model.data(model.index(0, 0), CallHistoryModel::MissedRole + 1).isValid());
    QVERIFY(!model.data(QModelIndex(), CallHistoryModel::RemoteUriRole).isValid());
    // An index made for a row the model no longer has.
    const QModelIndex stale = model.index(0, 0);
    QVERIFY(store.run("DELETE FROM call_history"));
    model.refresh();
    // After the table is emptied and reloaded, row 0 is gone, so the old index is out of range.
    QVERIFY(!model.data(stale, CallHistoryModel::RemoteUriRole).isValid());
}

void CallHistoryModelTest::deletesReloadTheList()
{
    TestStore store;
    QVERIFY(store.run("INSERT INTO call_history (id, remote_uri, start_time) VALUES (?, ?, ?)", kBigId,
                      "sip:big@example.org", qint64(30)));
    writeCall(store, { "sip:alice@example.org", "", 1, 20, 25, 5, 0 });
    writeCall(store, { "sip:bob@example.org", "", 0, 10, 10, 0, 1 });
    CallHistoryModel model(&store.db());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.refresh();
    // The spy starts after the first refresh, so it counts only the resets caused by the delete
    // and clear calls.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.deleteRecord(kBigId); // a 64-bit id removes exactly its row
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(roleOf(model, 0, CallHistoryModel::RemoteUriRole).toString(), QStringLiteral("sip:alice@example.org"));
    QCOMPARE(storedRows(store), 2);

    // kBigId - 2^32 is 7, and no row has id 7, so nothing more is deleted.
    model.deleteRecord(kBigId - Q_INT64_C(4294967296)); // what a 32-bit cut of that id would have named
    model.deleteRecord(999);
    QCOMPARE(resets.count(), 3); // an id without a row still reloads
    QCOMPARE(model.rowCount(), 2);

    // Carol is written after the last reload, yet clearHistory still removes her row. It empties
    // the table, not only the rows already loaded.
    writeCall(store, { "sip:carol@example.org", "", 1, 40, 41, 1, 0 });
    model.clearHistory();
    QCOMPARE(resets.count(), 4);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(storedRows(store), 0);
}

void CallHistoryModelTest::closedStoreChangesNothing()
{
    // With no database at all, every call does nothing and the model stays empty.
    CallHistoryModel storeless(nullptr);
    storeless.refresh();
    storeless.deleteRecord(1);
    storeless.clearHistory();
    QCOMPARE(storeless.rowCount(), 0);

    TestStore store;
    writeCall(store, { "sip:alice@example.org", "", 1, 20, 25, 5, 0 });
    CallHistoryModel model(&store.db());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.refresh();
    QCOMPARE(model.rowCount(), 1);

    // With the connection closed, refresh, delete and clear do not begin a reset at all.
    store->close();
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    model.refresh();
    model.deleteRecord(1);
    model.clearHistory();
    QCOMPARE(aboutToReset.count(), 0);
    QCOMPARE(model.rowCount(), 1); // the rows already loaded stay

    QVERIFY(store.reopen());
    QCOMPARE(storedRows(store), 1); // nothing was deleted while closed

    // Built while the store was open but refreshed only after it closed, this model never loads a
    // row.
    CallHistoryModel neverOpened(&store.db());
    store->close();
    neverOpened.refresh();
    QCOMPARE(neverOpened.rowCount(), 0);
}

void CallHistoryModelTest::restartKeepsRows()
{
    TestStore store;
    writeCall(store, { "sip:alice@example.org", "Alice", 0, 1700000000, 1700000060, 60, 0 });
    writeCall(store, { "sip:bob@example.org", "", 1, kLateTime, kLateTime, 0, 0 });
    // Reopening shows the rows were kept in the store, not only in the first connection.
    QVERIFY(store.reopen());

    CallHistoryModel model(&store.db());
    model.refresh();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(roleOf(model, 0, CallHistoryModel::RemoteUriRole).toString(), QStringLiteral("sip:bob@example.org"));
    QCOMPARE(roleOf(model, 0, CallHistoryModel::StartTimeRole).toDateTime().toSecsSinceEpoch(), kLateTime);
    QCOMPARE(roleOf(model, 1, CallHistoryModel::RemoteDisplayNameRole).toString(), QStringLiteral("Alice"));
    QCOMPARE(roleOf(model, 1, CallHistoryModel::DurationRole).toInt(), 60);
}

void CallHistoryModelTest::idsAndTimesReachQmlWhole()
{
    TestStore store;
    QVERIFY(store.run("INSERT INTO call_history (id, remote_uri, start_time) VALUES (?, ?, ?)", kBigId,
                      "sip:big@example.org", kLateTime));
    writeCall(store, { "sip:alice@example.org", "", 1, 20, 25, 5, 0 });
    CallHistoryModel model(&store.db());
    model.refresh();

    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Each Instantiator delegate copies its row's recordId and startTime. getTime() gives
    // milliseconds, so dividing by 1000 gives seconds to compare with the stored value.
    component.setData(R"(
        import QtQml
        import QtQml.Models
        QtObject {
            required property var history
            property var rows: []
            property var ids: []
            property Instantiator reader: Instantiator {
                model: history
                delegate: QtObject {
                    Component.onCompleted: {
                        ids.push(model.recordId)
                        rows.push(model.recordId + " " + model.startTime.getTime() / 1000)
                    }
                }
            }
            function removeFirst() { history.deleteRecord(ids[0]) }
        })",
                      QUrl());
    // The model is passed as a QObject pointer and bound to the required history property;
    // creation fails if that binding does not take.
    std::unique_ptr<QObject> root(component.createWithInitialProperties({ { "history", QVariant::fromValue(&model) } }));
    QVERIFY2(root, qPrintable(component.errorString()));
    const QStringList rows = root->property("rows").toStringList();
    // The first row holds the big id and the late time, and the second holds kBigId + 1 with start
    // time 20. Both numbers must come through QML whole.
    QCOMPARE(rows, QStringList({ QStringLiteral("%1 %2").arg(kBigId).arg(kLateTime),
                                 QStringLiteral("%1 20").arg(kBigId + 1) }));

    // The id QML holds removes that row and no other.
    QVERIFY(QMetaObject::invokeMethod(root.get(), "removeFirst"));
    // removeFirst calls deleteRecord with the id QML read, kBigId. Only the alice row, id kBigId +
    // 1, is left.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(roleOf(model, 0, CallHistoryModel::RecordIdRole).toLongLong(), kBigId + 1);
}

// Runs the tests with a QCoreApplication only, since no widgets or windows are used.
QTEST_GUILESS_MAIN(CallHistoryModelTest)
#include "CallHistoryModelTest.moc"
