/*
 * Tests the contact controller and its list model against a scratch store. Each test opens a
 * TestStore, builds a ContactController on its database, and changes contacts through the
 * controller or through raw SQL. It then checks the result twice: once through the model's roles
 * and once by reading the contacts table directly. Helpers render the model as an ordered list of
 * names, find ids by name and seed a four-row address book. QAbstractItemModelTester checks every
 * model signal for consistency, spies count contactsChanged and resets, and a message capture
 * collects log lines.
 */
#include "ContactController.h"
#include "QtTestSupport.h"
#include "TestStore.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using testsupport::QtMessageCapture;
using testsupport::TestStore;

namespace {

// Above 2^32, so any narrowing to 32 bits on the way shows.
constexpr qint64 kBigId = Q_INT64_C(4294967296) + 11;

// One contacts row as read straight from the table, apart from the model. Both times start at -1
// and favourite at false, so a lookup that finds no row leaves these defaults.
struct StoredContact {
    QString name;
    QString sipUri;
    QString phone;
    QString email;
    bool favorite = false;
    qint64 createdAt = -1;
    qint64 updatedAt = -1;
};

// The contact's row as the store holds it; name empty when there is none.
StoredContact storedContact(TestStore& store, qint64 id)
{
    // The id is bound as a parameter and the columns are read by position, so the SELECT list
    // order must match the indexes used below.
    orbivoice::Statement query = store->prepare(
        "SELECT name, sip_uri, phone_number, email, is_favorite, created_at, updated_at FROM contacts WHERE id = ?");
    StoredContact contact;
    // When binding fails or step() yields no row, the untouched defaults come back: empty texts,
    // not a favourite, and both times -1.
    if (!query.bindInt64(1, id) || !query.step())
        return contact;
    contact.name = QString::fromStdString(query.columnText(0));
    contact.sipUri = QString::fromStdString(query.columnText(1));
    contact.phone = QString::fromStdString(query.columnText(2));
    contact.email = QString::fromStdString(query.columnText(3));
    // is_favorite is an integer column; any nonzero value counts as a favourite.
    contact.favorite = query.columnInt(4) != 0;
    contact.createdAt = query.columnInt64(5);
    contact.updatedAt = query.columnInt64(6);
    return contact;
}

// The model's rows as "name" or "*name" for a favourite, in order.
QStringList shownNames(const ContactListModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        // A favourite named Bob comes out as "*Bob", so one list comparison checks both the order
        // and the favourite flags.
        names << (model.data(index, ContactListModel::IsFavoriteRole).toBool() ? QStringLiteral("*") : QString())
                + model.data(index, ContactListModel::NameRole).toString();
    }
    return names;
}

// Returns the ContactIdRole value, as 64 bits, of the first shown row whose name equals name
// exactly, or -1. Only rows the model shows are searched, so a filter hides ids.
qint64 idOf(const ContactListModel& model, const QString& name)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        if (model.data(index, ContactListModel::NameRole).toString() == name)
            return model.data(index, ContactListModel::ContactIdRole).toLongLong();
    }
    return -1;
}

// An address book with a favourite, and texts that look like SQL patterns.
void fillAddressBook(ContactController& contacts)
{
    // Each add reloads the model, so the rows are there for idOf below. "100% Support" has a
    // percent sign in its name and an underscore in its SIP URI, and only Front Desk has an e-mail
    // holding "reception"; the filter cases rely on these.
    contacts.addContact(QStringLiteral("Front Desk"), QStringLiteral("sip:frontdesk@pbx.example.org"),
                        QStringLiteral("+1 555 0100"), QStringLiteral("reception@hotel.example"));
    contacts.addContact(QStringLiteral("Zo\u00eb \u00c4rger"), QStringLiteral("sip:zoe@example.org"),
                        QStringLiteral("0171 234"), QString());
    contacts.addContact(QStringLiteral("100% Support"), QStringLiteral("sip:help_desk@example.org"), QString(),
                        QString());
    contacts.addContact(QStringLiteral("Bob"), QStringLiteral("sip:bob@example.org"), QStringLiteral("200"),
                        QStringLiteral("desk@example.org"));
    // The favourite is set last, once its row is in the model. The seeded order is then "*Bob",
    // "100% Support", "Front Desk" and the non-Latin name.
    contacts.toggleFavorite(idOf(*contacts.model(), QStringLiteral("Bob")));
}

} // namespace

// Qt Test runs each private slot as one test; a slot ending in _data supplies the rows for the
// slot of the same name, which reads them with QFETCH.
class ContactControllerTest : public QObject {
    Q_OBJECT

private slots:
    void addReadsBackAsWritten();
    void updateRewritesTextsAndTime();
    void favouritesComeFirstAndToggleBack();
    void deleteRemovesOnlyItsRow();
    void filter_data();
    void filter();
    void filterIsKeptAcrossReloadsAndNeverAsksTheStore();
    void lookupCallerName_data();
    void lookupCallerName();
    void restartKeepsContacts();
    void closedStoreKeepsAndSaysSo();
    void modelWithoutStoreStaysEmpty();
    void indexesOutsideTheRowsAreInvalid();
    void idsReachQmlWholeAndComeBack();
};

void ContactControllerTest::addReadsBackAsWritten()
{
    TestStore store;
    ContactController contacts(&store.db());
    QAbstractItemModelTester tester(contacts.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&contacts, &ContactController::contactsChanged);
    QtMessageCapture log;

    // Clock readings in whole seconds bracket the add, so the stored creation time must fall
    // between them.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    contacts.addContact(QStringLiteral("Zo\u00eb \u00c4rger"), QStringLiteral("sip:zoe@example.org"),
                        QStringLiteral("+49 171 234"), QStringLiteral("zoe@example.org"));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    // Exactly one contactsChanged is sent per add.
    QCOMPARE(changed.count(), 1);
    // The e-mail address is not logged.
    QCOMPARE(log.lines(), QStringList({ QStringLiteral("[I] [ContactController] addContact: \"Zo\u00eb \u00c4rger\" "
                                                       "\"sip:zoe@example.org\" \"+49 171 234\"") }));

    const ContactListModel& model = *contacts.model();
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex row = model.index(0, 0);
    QCOMPARE(model.data(row, ContactListModel::NameRole).toString(), QStringLiteral("Zo\u00eb \u00c4rger"));
    QCOMPARE(model.data(row, ContactListModel::SipUriRole).toString(), QStringLiteral("sip:zoe@example.org"));
    QCOMPARE(model.data(row, ContactListModel::PhoneNumberRole).toString(), QStringLiteral("+49 171 234"));
    QCOMPARE(model.data(row, ContactListModel::EmailRole).toString(), QStringLiteral("zoe@example.org"));
    QCOMPARE(model.data(row, ContactListModel::IsFavoriteRole), QVariant(false));

    const StoredContact stored = storedContact(store, idOf(model, QStringLiteral("Zo\u00eb \u00c4rger")));
    QCOMPARE(stored.name, QStringLiteral("Zo\u00eb \u00c4rger"));
    QVERIFY(!stored.favorite);
    // A new row gets the same creation and update time.
    QCOMPARE(stored.createdAt, stored.updatedAt);
    QVERIFY(stored.createdAt >= before && stored.createdAt <= after);

    // Nothing is checked: blank texts are stored as they are.
    contacts.addContact(QStringLiteral(" "), QString(), QString(), QString());
    // The blank name sorts before the letters, so it comes first.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(shownNames(model), QStringList({ QStringLiteral(" "), QStringLiteral("Zo\u00eb \u00c4rger") }));
}

void ContactControllerTest::updateRewritesTextsAndTime()
{
    TestStore store;
    // The row is written before the controller exists, with an id above 2^32, a creation time of
    // 1000 and an avatar path the controller never sets, so the first load must read it as stored.
    QVERIFY(store.run("INSERT INTO contacts (id, name, sip_uri, avatar_path, created_at, updated_at) "
                      "VALUES (?, ?, ?, ?, ?, ?)",
                      kBigId, "Old Name", "sip:old@example.org", "/avatars/old.png", qint64(1000), qint64(1000)));
    ContactController contacts(&store.db());
    QSignalSpy changed(&contacts, &ContactController::contactsChanged);

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // The update leaves created_at at 1000 and moves updated_at to the present.
    contacts.updateContact(kBigId, QStringLiteral("New Name"), QStringLiteral("sip:new@example.org"),
                           QStringLiteral("42"), QStringLiteral("new@example.org"));
    QCOMPARE(changed.count(), 1);
    const StoredContact stored = storedContact(store, kBigId);
    QCOMPARE(stored.name, QStringLiteral("New Name"));
    QCOMPARE(stored.sipUri, QStringLiteral("sip:new@example.org"));
    QCOMPARE(stored.phone, QStringLiteral("42"));
    QCOMPARE(stored.email, QStringLiteral("new@example.org"));
    QCOMPARE(stored.createdAt, qint64(1000));
    QVERIFY(stored.updatedAt >= before);
    QCOMPARE(shownNames(*contacts.model()), QStringList({ QStringLiteral("New Name") }));

    // An id one above the stored one matches no row.
    contacts.updateContact(kBigId + 1, QStringLiteral("Nobody"), QString(), QString(), QString());
    QCOMPARE(changed.count(), 2); // announced even when no row matched
    QCOMPARE(shownNames(*contacts.model()), QStringList({ QStringLiteral("New Name") }));
}

void ContactControllerTest::favouritesComeFirstAndToggleBack()
{
    TestStore store;
    ContactController contacts(&store.db());
    QAbstractItemModelTester tester(contacts.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Four names that differ only by case or order show which collation the list uses.
    for (const char* name : { "Carol", "alice", "Bob", "Alice" })
        contacts.addContact(QString::fromLatin1(name), QStringLiteral("sip:%1@example.org").arg(name), QString(),
                            QString());
    // The store's own collation: capitals before small letters.
    QCOMPARE(shownNames(*contacts.model()), QStringList({ "Alice", "Bob", "Carol", "alice" }));

    const qint64 carol = idOf(*contacts.model(), QStringLiteral("Carol"));
    // Zeroing the update time first lets the later check prove that toggling rewrote it.
    QVERIFY(store.run("UPDATE contacts SET updated_at = 0 WHERE id = ?", carol));
    QSignalSpy changed(&contacts, &ContactController::contactsChanged);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    contacts.toggleFavorite(carol);
    contacts.toggleFavorite(idOf(*contacts.model(), QStringLiteral("alice")));
    QCOMPARE(changed.count(), 2);
    // Favourites come first and are ordered among themselves by the same collation, so "Carol"
    // precedes "alice"; the rest follow in their usual order.
    QCOMPARE(shownNames(*contacts.model()), QStringList({ "*Carol", "*alice", "Alice", "Bob" }));
    QVERIFY(storedContact(store, carol).favorite);
    QVERIFY(storedContact(store, carol).updatedAt >= before);

    // Toggling again clears the flag, and the row drops back among the others, after "Bob".
    contacts.toggleFavorite(carol);
    QCOMPARE(shownNames(*contacts.model()), QStringList({ "*alice", "Alice", "Bob", "Carol" }));
    QVERIFY(!storedContact(store, carol).favorite);
    QVERIFY(storedContact(store, carol).updatedAt >= before);

    contacts.toggleFavorite(kBigId); // no such row
    // There are four announcements: two toggles on, one off, and one for the id with no row.
    QCOMPARE(changed.count(), 4);
    QCOMPARE(contacts.model()->rowCount(), 4);
}

void ContactControllerTest::deleteRemovesOnlyItsRow()
{
    TestStore store;
    ContactController contacts(&store.db());
    QAbstractItemModelTester tester(contacts.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    fillAddressBook(contacts);
    QSignalSpy changed(&contacts, &ContactController::contactsChanged);
    // Each delete reloads the model with a full reset, so two deletes give two resets whether or
    // not a row was removed.
    QSignalSpy resets(contacts.model(), &QAbstractItemModel::modelReset);

    contacts.deleteContact(idOf(*contacts.model(), QStringLiteral("Front Desk")));
    // Removing Front Desk keeps the favourite first and the other rows in order.
    QCOMPARE(shownNames(*contacts.model()), QStringList({ "*Bob", "100% Support", "Zo\u00eb \u00c4rger" }));
    contacts.deleteContact(kBigId); // no such row: reloaded and announced all the same
    QCOMPARE(changed.count(), 2);
    QCOMPARE(resets.count(), 2);
    QCOMPARE(contacts.model()->rowCount(), 3);
}

void ContactControllerTest::filter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    const QString zoe = QStringLiteral("Zo\u00eb \u00c4rger");
    // An empty query matches every contact, in the model's usual order with the favourite first.
    QTest::newRow("empty shows all") << QString() << QStringList({ "*Bob", "100% Support", "Front Desk", zoe });
    // Matching ignores case, and "100% Support" is found through "desk" in its SIP URI, not in its
    // name.
    QTest::newRow("upper case") << "DESK" << QStringList({ "100% Support", "Front Desk" });
    QTest::newRow("lower case") << "desk" << QStringList({ "100% Support", "Front Desk" });
    // The query is a plain substring, blank included: "t d" fits only across the blank in "Front
    // Desk".
    QTest::newRow("across the blank") << "t d" << QStringList({ "Front Desk" });
    // The trailing blank is kept, and no name, URI or number holds "desk ".
    QTest::newRow("blank not trimmed") << "desk " << QStringList();
    QTest::newRow("sip uri") << "FRONTDESK@" << QStringList({ "Front Desk" });
    // The phone number is searched too.
    QTest::newRow("phone") << "555" << QStringList({ "Front Desk" });
    // Only Front Desk's e-mail holds "reception", yet nothing matches, so e-mail addresses are
    // left out of the search.
    QTest::newRow("e-mail not searched") << "reception" << QStringList();
    // Case folding reaches beyond ASCII: a small ä matches the capital Ä in the stored name.
    QTest::newRow("non-latin case") << "\u00e4RGER" << QStringList({ zoe });
    // Characters that look like wildcards are matched as themselves: "%" finds only the name that
    // contains it, and "p_d" only the URI that holds those three characters.
    QTest::newRow("percent is literal") << "%" << QStringList({ "100% Support" });
    QTest::newRow("underscore is literal") << "p_d" << QStringList({ "100% Support" });
    // A quoted SQL-like text is just text and matches nothing.
    QTest::newRow("quote is literal") << "' OR '1'='1" << QStringList();
    // Every seeded SIP URI contains "sip:", so all four rows stay.
    QTest::newRow("in every contact") << "sip:" << QStringList({ "*Bob", "100% Support", "Front Desk", zoe });
}

void ContactControllerTest::filter()
{
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    TestStore store;
    ContactController contacts(&store.db());
    QAbstractItemModelTester tester(contacts.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    fillAddressBook(contacts);

    // The filter is set after the address book is filled, so it acts on rows already loaded.
    contacts.model()->setFilter(query);
    QCOMPARE(shownNames(*contacts.model()), shown);
}

void ContactControllerTest::filterIsKeptAcrossReloadsAndNeverAsksTheStore()
{
    TestStore store;
    ContactController contacts(&store.db());
    QAbstractItemModelTester tester(contacts.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    fillAddressBook(contacts);
    ContactListModel& model = *contacts.model();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.setFilter(QStringLiteral("desk"));
    QCOMPARE(resets.count(), 1);
    model.setFilter(QStringLiteral("desk"));
    QCOMPARE(resets.count(), 1); // the same text: no reset
    model.setFilter(QStringLiteral("Desk"));
    QCOMPARE(resets.count(), 2); // compared with its case

    // Rows added while the filter is set pass through it on reload: Help Desk is shown and Zed is
    // not.
    contacts.addContact(QStringLiteral("Help Desk"), QStringLiteral("sip:help@example.org"), QString(), QString());
    contacts.addContact(QStringLiteral("Zed"), QStringLiteral("sip:zed@example.org"), QString(), QString());
    QCOMPARE(shownNames(model), QStringList({ "100% Support", "Front Desk", "Help Desk" }));

    // Widening the filter reuses the rows held: a row removed behind the
    // model's back is still shown until the next reload.
    QVERIFY(store.run("DELETE FROM contacts WHERE name = ?", "Zed"));
    // The four seeded rows plus the two added make six held rows, Zed among them. After refresh()
    // reads the store again, five remain.
    model.setFilter(QString());
    QCOMPARE(model.rowCount(), 6);
    model.refresh();
    QCOMPARE(model.rowCount(), 5);
}

void ContactControllerTest::lookupCallerName_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("name");
    // Lookup wants the exact SIP URI: a different case, a missing scheme or an added port each
    // find nothing.
    QTest::newRow("exact") << "sip:frontdesk@pbx.example.org" << "Front Desk";
    QTest::newRow("non-ascii name") << "sip:zoe@example.org" << "Zo\u00eb \u00c4rger";
    QTest::newRow("other case") << "sip:FrontDesk@pbx.example.org" << QString();
    QTest::newRow("without scheme") << "frontdesk@pbx.example.org" << QString();
    QTest::newRow("with a port") << "sip:frontdesk@pbx.example.org:5060" << QString();
    // A percent sign is not a wildcard here, while an underscore finds the URI that really
    // contains one. An empty or unknown URI gives an empty name.
    QTest::newRow("pattern characters") << "sip:help%desk@example.org" << QString();
    QTest::newRow("underscore matches itself") << "sip:help_desk@example.org" << "100% Support";
    QTest::newRow("unknown") << "sip:nobody@example.org" << QString();
    QTest::newRow("empty") << QString() << QString();
}

void ContactControllerTest::lookupCallerName()
{
    QFETCH(QString, uri);
    QFETCH(QString, name);
    TestStore store;
    ContactController contacts(&store.db());
    fillAddressBook(contacts);
    QSignalSpy changed(&contacts, &ContactController::contactsChanged);
    // Looking up a caller changes nothing, so no contactsChanged is sent.
    QCOMPARE(contacts.lookupCallerName(uri), name);
    QCOMPARE(changed.count(), 0);
}

void ContactControllerTest::restartKeepsContacts()
{
    TestStore store;
    {
        // The first controller is destroyed at the end of this block, before the store is
        // reopened.
        ContactController contacts(&store.db());
        fillAddressBook(contacts);
    }
    // A fresh controller on the reopened store loads the same rows, the favourite flag included.
    QVERIFY(store.reopen());
    ContactController contacts(&store.db());
    QCOMPARE(shownNames(*contacts.model()),
             QStringList({ "*Bob", "100% Support", "Front Desk", "Zo\u00eb \u00c4rger" }));
    QCOMPARE(contacts.lookupCallerName(QStringLiteral("sip:bob@example.org")), QStringLiteral("Bob"));
}

void ContactControllerTest::closedStoreKeepsAndSaysSo()
{
    TestStore store;
    ContactController contacts(&store.db());
    fillAddressBook(contacts);
    const qint64 bob = idOf(*contacts.model(), QStringLiteral("Bob"));
    // The database is closed under the controller, which keeps its model and the rows it holds.
    store->close();

    QSignalSpy changed(&contacts, &ContactController::contactsChanged);
    QSignalSpy aboutToReset(contacts.model(), &QAbstractItemModel::modelAboutToBeReset);
    QtMessageCapture log;
    contacts.addContact(QStringLiteral("Eve"), QStringLiteral("sip:eve@example.org"), QStringLiteral("1"),
                        QStringLiteral("eve@example.org"));
    // The add still logs its info line, then a single warning that the database is not open.
    QCOMPARE(log.lines(),
             QStringList({ "[I] [ContactController] addContact: \"Eve\" \"sip:eve@example.org\" \"1\"",
                           "[W] [ContactController] Database not open!" }));
    contacts.updateContact(bob, QStringLiteral("Robert"), QString(), QString(), QString());
    contacts.toggleFavorite(bob);
    contacts.deleteContact(bob);
    contacts.model()->refresh();
    QCOMPARE(contacts.lookupCallerName(QStringLiteral("sip:bob@example.org")), QString());
    // The calls after the add leave no further log lines, no announcement and no reset.
    QCOMPARE(log.lines().size(), 2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(aboutToReset.count(), 0);
    QCOMPARE(contacts.model()->rowCount(), 4); // the rows loaded before stay

    // After reopening, the row still has its name and favourite flag from before the calls made
    // while closed.
    QVERIFY(store.reopen());
    const StoredContact stored = storedContact(store, bob);
    QCOMPARE(stored.name, QStringLiteral("Bob"));
    QVERIFY(stored.favorite);

    // A controller with no database ignores every call, and its model stays empty.
    ContactController neverOpened(nullptr);
    neverOpened.addContact(QStringLiteral("Eve"), QString(), QString(), QString());
    neverOpened.deleteContact(bob);
    QCOMPARE(neverOpened.model()->rowCount(), 0);
    QCOMPARE(neverOpened.lookupCallerName(QStringLiteral("sip:bob@example.org")), QString());
}

void ContactControllerTest::modelWithoutStoreStaysEmpty()
{
    // A default-built model has no store: refresh() does not reset it, and a filter leaves no
    // rows.
    ContactListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    model.refresh();
    QCOMPARE(aboutToReset.count(), 0);
    model.setFilter(QStringLiteral("a"));
    QCOMPARE(model.rowCount(), 0);
}

void ContactControllerTest::indexesOutsideTheRowsAreInvalid()
{
    TestStore store;
    ContactController contacts(&store.db());
    fillAddressBook(contacts);
    const ContactListModel& model = *contacts.model();
    // The model is a flat list, so a row has no children.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    // An index one past the last row yields no data.
    QVERIFY(!model.data(model.index(model.rowCount(), 0), ContactListModel::NameRole).isValid());
    // Only the custom roles answer; the display role and the role after IsFavoriteRole both give
    // an invalid QVariant.
    QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(0, 0), ContactListModel::IsFavoriteRole + 1).isValid());
    // The roles run from Qt::UserRole + 1 (257) to 262. Their names are what QML delegates read,
    // such as model.contactId and model.name below.
    const QHash<int, QByteArray> wanted {
        { 257, "contactId" }, { 258, "name" },  { 259, "sipUri" },
        { 260, "phoneNumber" }, { 261, "email" }, { 262, "isFavorite" },
    };
    QCOMPARE(model.roleNames(), wanted);
    // The id comes out as a 64-bit LongLong and the flag as a bool, so QML gets whole values of
    // the right type.
    QCOMPARE(model.data(model.index(0, 0), ContactListModel::ContactIdRole).typeId(), QMetaType::LongLong);
    QCOMPARE(model.data(model.index(0, 0), ContactListModel::IsFavoriteRole).typeId(), QMetaType::Bool);
}

void ContactControllerTest::idsReachQmlWholeAndComeBack()
{
    TestStore store;
    // A row with a 64-bit id is written before the controller first loads.
    QVERIFY(store.run("INSERT INTO contacts (id, name) VALUES (?, ?)", kBigId, "Big"));
    ContactController contacts(&store.db());
    // The store numbers on from the largest id.
    contacts.addContact(QStringLiteral("Next"), QStringLiteral("sip:next@example.org"), QString(), QString());
    // The new id is kBigId + 1, which still needs more than 32 bits.
    QCOMPARE(idOf(*contacts.model(), QStringLiteral("Next")), kBigId + 1);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The Instantiator makes one delegate per model row; each stores the row's contactId under its
    // name in ids. The functions hand those ids back to the controller's toggleFavorite and
    // deleteContact.
    component.setData(R"(
        import QtQml
        import QtQml.Models
        QtObject {
            required property var contacts
            property var ids: ({})
            property Instantiator reader: Instantiator {
                model: contacts.model
                delegate: QtObject { Component.onCompleted: ids[model.name] = model.contactId }
            }
            function idText(name) { return String(ids[name]) }
            function favourite(name) { contacts.toggleFavorite(ids[name]) }
            function remove(name) { contacts.deleteContact(ids[name]) }
        })",
                      QUrl());
    // The required contacts property is set at creation, and root is deleted with the unique_ptr.
    // A null root fails the test with the QML error text.
    std::unique_ptr<QObject> root(component.createWithInitialProperties({ { "contacts", QVariant::fromValue(&contacts) } }));
    QVERIFY2(root, qPrintable(component.errorString()));
    QVariant text;
    QVERIFY(QMetaObject::invokeMethod(root.get(), "idText", Q_RETURN_ARG(QVariant, text),
                                      Q_ARG(QVariant, QStringLiteral("Big"))));
    // The text must equal the decimal form of kBigId, so no digits were lost on the way into
    // JavaScript. 2^32 + 11 is well below 2^53, the largest whole number a JavaScript number holds
    // exactly.
    QCOMPARE(text.toString(), QString::number(kBigId));

    // The ids QML holds act on their own rows.
    QVERIFY(QMetaObject::invokeMethod(root.get(), "favourite", Q_ARG(QVariant, QStringLiteral("Next"))));
    // Only the row the id came from turns favourite.
    QVERIFY(storedContact(store, kBigId + 1).favorite);
    QVERIFY(!storedContact(store, kBigId).favorite);
    QVERIFY(QMetaObject::invokeMethod(root.get(), "remove", Q_ARG(QVariant, QStringLiteral("Big"))));
    // Deleting through the id QML held removes Big and leaves the favourite.
    QCOMPARE(shownNames(*contacts.model()), QStringList({ "*Next" }));
}

// Runs the tests with a non-GUI application object. The .moc include is needed because the
// Q_OBJECT test class is declared in this .cpp.
QTEST_GUILESS_MAIN(ContactControllerTest)
#include "ContactControllerTest.moc"
