// The address book through the real window: contacts added with the "Add
// Contact" dialog, made a favourite and called from their options, and still
// listed after the program has been closed and started again on the same
// store. The contacts live at a local PBX (sipp), which answers their calls.

#include "AppHarness.h"
#include "CallController.h"
#include "CallingTestSupport.h"
#include "SipController.h"
#include "SippPeer.h"
#include "ThemeScreenshots.h"

#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <memory>

using calling::shownItem;
using calling::shownTexts;
using calling::waitUntil;
using testsupport::AppHarness;

// Fixture with one AppHarness that every test function reuses; cleanup stops the program after
// each test, so each test starts it again through startRegistered.
class ContactsEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void addedContactsAreListedAfterARestart();

private:
    bool addContact(const QString& name, const QString& uri);
    bool openContacts();
    // The names listed, sorted.
    QStringList listedNames();

    std::unique_ptr<AppHarness> harness_;
};

void ContactsEndToEndTest::initTestCase()
{
    harness_ = std::make_unique<AppHarness>();
}

void ContactsEndToEndTest::cleanup()
{
    // Runs after each test function, even one that failed early; the test's own scope guard also
    // calls stop, so stop is reached twice on a normal run.
    harness_->stop();
}

bool ContactsEndToEndTest::openContacts()
{
    // The click only counts once screenStack has switched to index 1, the contacts screen; a click
    // that lands but changes nothing returns false.
    return harness_->click("navTab1") && harness_->waitFor("screenStack", "currentIndex", 1);
}

bool ContactsEndToEndTest::addContact(const QString& name, const QString& uri)
{
    // The chain short-circuits: the first click or wait that fails ends it with false, for the
    // caller's QVERIFY. The last wait, of up to 5 s, makes sure the new name is listed before the
    // next contact is added.
    return harness_->click("addContactButton") && harness_->waitFor("addContactDialog", "opened", true)
        && harness_->typeText("newContactName", name) && harness_->typeText("newContactUri", uri)
        && harness_->click("addContactOk") && harness_->waitFor("addContactDialog", "visible", false)
        && waitUntil([&] { return shownTexts(*harness_, "contactName").contains(name); }, 5000);
}

QStringList ContactsEndToEndTest::listedNames()
{
    // Sorted because shownTexts gives the window's item-tree order, which this test does not rely
    // on.
    QStringList names = shownTexts(*harness_, "contactName");
    std::sort(names.begin(), names.end());
    return names;
}

void ContactsEndToEndTest::addedContactsAreListedAfterARestart()
{
    const auto pbx = calling::startPbx("pbx_answer.xml");
    QVERIFY2(pbx->ready(), pbx->output().c_str());
    // Declared after pbx, so it is destroyed first: the program stops before the PBX does, even
    // when a QVERIFY returns early.
    const auto stopApp = qScopeGuard([this] { harness_->stop(); });
    QVERIFY(calling::startRegistered(*harness_, *pbx));

    QVERIFY(openContacts());
    QVERIFY(shownItem(*harness_, "contactsEmptyState"));
    const QString host = QString::fromStdString(pbx->hostPort());
    // Each URI points at the PBX's host:port, so a call to a contact reaches sipp, which answers
    // it.
    QVERIFY(addContact("Ada Lovelace", "sip:ada@" + host));
    QVERIFY(addContact("Grace Hopper", "sip:grace@" + host));
    QVERIFY(addContact("Linus", "sip:linus@" + host));
    // Already in sorted order, so it can be compared with listedNames() as it stands.
    const QStringList names { "Ada Lovelace", "Grace Hopper", "Linus" };
    QCOMPARE(listedNames(), names);
    QVERIFY(!shownItem(*harness_, "contactsEmptyState"));

    // Grace becomes a favourite through her row's options.
    const auto rowOf = [&](const QString& name) -> QQuickItem* {
        // Rows are named contactRow_0, contactRow_1, … by index, and only as many indices as there
        // are names are tried. A row is matched by its name property, not its place. Rows are
        // looked up afresh on each call because a model update can rebuild them; nullptr means no
        // row holds that name.
        for (int index = 0; index < names.size(); ++index) {
            QQuickItem* row = harness_->item(QStringLiteral("contactRow_%1").arg(index));
            if (row && row->property("name").toString() == name)
                return row;
        }
        return nullptr;
    };
    QQuickItem* grace = rowOf("Grace Hopper");
    QVERIFY(grace);
    QVERIFY(harness_->click(grace->findChild<QQuickItem*>("contactRowArea")));
    QVERIFY(harness_->waitFor("contactOptionsMenu", "opened", true));
    QCOMPARE(harness_->object("contactOptionsName")->property("text").toString(), QStringLiteral("Grace Hopper"));
    QVERIFY(harness_->click("contactOptionsFavorite"));
    QVERIFY(harness_->waitFor("contactOptionsMenu", "visible", false));
    // The star is polled rather than checked once, because the row can be rebuilt after the menu
    // closes.
    QVERIFY(waitUntil([&] {
        QQuickItem* row = rowOf("Grace Hopper");
        QQuickItem* star = row ? row->findChild<QQuickItem*>("favoriteStar") : nullptr;
        return star && star->isVisible();
    }));
    QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, "contacts"));

    // "Call" in a contact's options calls its SIP URI.
    QVERIFY(harness_->click(rowOf("Ada Lovelace")->findChild<QQuickItem*>("contactRowArea")));
    QVERIFY(harness_->waitFor("contactOptionsMenu", "opened", true));
    QVERIFY(harness_->click("contactOptionsCall"));
    QVERIFY2(harness_->waitFor(harness_->app().callController(), "callState", "confirmed", calling::kCallTimeoutMs),
             pbx->messages().c_str());
    // The trailing space ends the Request-URI, so only an INVITE to exactly sip:ada@host:port
    // matches, not a longer URI that starts the same way.
    QVERIFY(pbx->messages().find("INVITE sip:ada@" + pbx->hostPort() + " ") != std::string::npos);
    QVERIFY(harness_->click("hangupButton"));
    QVERIFY(harness_->waitFor("activeCallScreen", "visible", false, calling::kCallTimeoutMs));

    // The program's next run finds them in its store.
    QVERIFY(harness_->restart());
    QVERIFY(harness_->waitFor(harness_->app().sipController(), "registered", true, calling::kCallTimeoutMs));
    QVERIFY(openContacts());
    // Polled because the list is filled from the store after the contacts screen opens.
    QVERIFY(waitUntil([&] { return listedNames() == names; }, 5000));
    QQuickItem* kept = rowOf("Grace Hopper");
    QVERIFY(kept);
    QVERIFY(kept->property("isFavorite").toBool());
    QCOMPARE(kept->property("sipUri").toString(), "sip:grace@" + host);
    // Only Grace was starred, so a favourite flag that spread to other rows would fail here.
    QVERIFY(!rowOf("Linus")->property("isFavorite").toBool());
}

QTEST_MAIN(ContactsEndToEndTest)

#include "ContactsEndToEndTest.moc"
