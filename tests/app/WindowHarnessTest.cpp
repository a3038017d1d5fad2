// The real window in this process through the end-to-end harness: the first
// start, the saved account registering at a local registrar and the tabs it
// then shows, and the harness's own helpers.

#include "AppHarness.h"
#include "SavedAccount.h"
#include "SettingsController.h"
#include "SipController.h"
#include "SippPeer.h"

#include <QQmlComponent>
#include <pjsua-lib/pjsua.h>
#include <QtTest>

#include <memory>

using testsupport::AppHarness;
using testsupport::SippPeer;

class WindowHarnessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void firstStartShowsTheSetupScreenAlone();
    void savedAccountRegistersAndShowsTheTabs();
    void typedTextReachesTheFocusedField();
    void logAfterStartReachesTheInAppLog();

private:
    std::unique_ptr<AppHarness> harness_;
};

void WindowHarnessTest::initTestCase()
{
    harness_ = std::make_unique<AppHarness>();
    // A silent registrar times out in seconds rather than half a minute.
    pjsip_cfg()->tsx.t1 = 100;
    pjsip_cfg()->tsx.td = 64 * 100;
}

void WindowHarnessTest::cleanup()
{
    harness_->stop();
}

void WindowHarnessTest::firstStartShowsTheSetupScreenAlone()
{
    QVERIFY(harness_->start());
    QQuickWindow* window = harness_->window();
    QCOMPARE(window->title(), QStringLiteral("Telvanta"));
    QCOMPARE(window->size(), QSize(340, 640));
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", 5));
    QCOMPARE(harness_->item("navBar")->isVisible(), false);
    QVERIFY(harness_->item("accountSetupScreen")->isVisible());

    const QImage picture = harness_->grab();
    QCOMPARE(picture.size() / window->devicePixelRatio(), QSize(340, 640));
}

void WindowHarnessTest::savedAccountRegistersAndShowsTheTabs()
{
    SippPeer registrar("register_status.xml", { { "status", "200" } }, SippPeer::Transport::Udp, 1, 30);
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    bool saved = false;
    QVERIFY(harness_->start([&] { saved = testsupport::saveAccount(registrar.hostPort()); }));
    QVERIFY(saved);

    QVERIFY(harness_->waitFor(harness_->app().sipController(), "registered", true, 15000));
    QVERIFY(harness_->waitFor("navBar", "visible", true));
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", 0));

    // The Contacts tab, by a click on the bar.
    QVERIFY(harness_->click("navTab1"));
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", 1));
    QVERIFY(harness_->waitFor("navBar", "currentIndex", 1));
    QVERIFY(!harness_->click("noSuchItem"));
}

void WindowHarnessTest::typedTextReachesTheFocusedField()
{
    QVERIFY(harness_->start());
    // A field of our own in the window, since the form's fields are the set-up screen's.
    QQmlComponent component(harness_->engine());
    component.setData("import QtQuick.Controls\nTextField { objectName: \"probeField\"; width: 200 }", QUrl());
    auto* field = qobject_cast<QQuickItem*>(component.create());
    QVERIFY2(field, qPrintable(component.errorString()));
    field->setParent(harness_->window());
    field->setParentItem(harness_->window()->contentItem());
    field->setZ(1000);

    QVERIFY(harness_->typeText("probeField", "sip:bob@127.0.0.1"));
    QVERIFY(harness_->waitFor(field, "text", QStringLiteral("sip:bob@127.0.0.1")));
}

void WindowHarnessTest::logAfterStartReachesTheInAppLog()
{
    QVERIFY(harness_->start());
    qWarning("harness marker %d", 42);
    QVERIFY(harness_->app().settingsController()->logText().contains("[W] harness marker 42"));
}

QTEST_MAIN(WindowHarnessTest)

#include "WindowHarnessTest.moc"
