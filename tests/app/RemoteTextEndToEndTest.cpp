// Texts from the network shown by the real window as the characters they
// are: a chat message, a reason phrase and a display name sent by real peers,
// each holding an <img> tag that points at a local HTTP listener. Rich text
// would fetch those addresses; the listener must see no request from them.
// The caller's row in Recents also calls back the address inside its From
// header, past the brackets of that display name. At the end a text in the
// toolkit's default format, holding such a tag, proves that the listener
// would have seen the fetch.

#include "AppHarness.h"
#include "CallController.h"
#include "CallingTestSupport.h"
#include "PjsuaPeer.h"
#include "PjsuaProbe.h"
#include "SippPeer.h"

#include <pjsua-lib/pjsua.h>

#include <QQmlComponent>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using calling::kCallTimeoutMs;
using calling::plainTextProblem;
using calling::shownItem;
using calling::waitUntil;
using testsupport::AppHarness;
using testsupport::PjsuaPeer;
using testsupport::SippPeer;

class RemoteTextEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void tagsFromPeersAreShownAndNeverFetched();

private:
    std::unique_ptr<AppHarness> harness_;
};

void RemoteTextEndToEndTest::initTestCase()
{
    harness_ = std::make_unique<AppHarness>();
    // pjsip leaves the port out of the From and To addresses it prints (an
    // address of record has none); every peer here is 127.0.0.1 at a port of
    // its own, so the caller's address keeps its port for the call back.
    pjsip_cfg()->endpt.allow_port_in_fromto_hdr = PJ_TRUE;
}

void RemoteTextEndToEndTest::cleanup()
{
    harness_->stop();
}

void RemoteTextEndToEndTest::tagsFromPeersAreShownAndNeverFetched()
{
    calling::HttpProbe web;
    QVERIFY(web.listening());
    const QString reasonTag = QStringLiteral("<img src=\"%1\">").arg(web.url("reason"));
    const QString nameTag = QStringLiteral("<img src='%1'>").arg(web.url("name"));
    const QString bodyTag = QStringLiteral("<img src=\"%1\"> & <b>bold</b>").arg(web.url("body"));

    // The PBX refuses calls with the tag as its reason phrase (a code without
    // a text of the window's own, so the phrase is shown).
    const auto pbx = calling::startPbx("pbx_refuse.xml", { { "status", "488" }, { "reason", reasonTag.toStdString() } });
    QVERIFY2(pbx->ready(), pbx->output().c_str());
    PjsuaPeer writer;
    QVERIFY2(writer.ready(), writer.output().c_str());
    const auto stopApp = qScopeGuard([this] { harness_->stop(); });
    QVERIFY(calling::startRegistered(*harness_, *pbx));

    // The reason phrase in the call-ended notice.
    QVERIFY(harness_->click("key7"));
    QVERIFY(harness_->click("dialButton"));
    QVERIFY2(harness_->waitFor("callEndedToast", "opened", true, kCallTimeoutMs), pbx->messages().c_str());
    QObject* notice = harness_->object("callEndedToastLabel");
    QCOMPARE(notice->property("text").toString(), "488 " + reasonTag);
    QVERIFY2(plainTextProblem(notice).isEmpty(), qPrintable(plainTextProblem(notice)));

    // A caller's display name (in its From and Contact headers) on the
    // ringing overlay and in the recent calls.
    SippPeer caller("invite_named_refused.xml",
                    { { "display", nameTag.toStdString() }, { "from", pbx->hostPort() }, { "status", "603" } },
                    SippPeer::Transport::Udp, 1, 60, { testsupport::engineUdpAddress() });
    QVERIFY2(caller.ready(), caller.output().c_str());
    QVERIFY2(harness_->waitFor("activeCallScreen", "visible", true, kCallTimeoutMs), caller.output().c_str());
    // The notice of the refused call is gone from over the call's buttons.
    QVERIFY(!harness_->object("callEndedToast")->property("visible").toBool());
    QVERIFY(harness_->app().callController()->remoteUri().contains(nameTag));
    // The name line cleans the header as it does any name (brackets go).
    QObject* name = shownItem(*harness_, "remoteName");
    QVERIFY2(plainTextProblem(name).isEmpty(), qPrintable(plainTextProblem(name)));
    QCOMPARE(name->property("text").toString(), QStringLiteral("img src='%1'").arg(web.url("name")));
    QCOMPARE(harness_->item("remoteAddress")->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(harness_->click("declineButton"));
    QCOMPARE(caller.finish(), 0);
    QVERIFY(harness_->waitFor("activeCallScreen", "visible", false));
    QVERIFY(harness_->click("navTab2"));
    QVERIFY(waitUntil([&] { return calling::shownItemHolding(*harness_, "recentsRowName", nameTag) != nullptr; }));
    QQuickItem* row = calling::shownItemHolding(*harness_, "recentsRowName", nameTag);
    QVERIFY2(plainTextProblem(row).isEmpty(), qPrintable(plainTextProblem(row)));
    // A click on the row calls back the address inside the From header, at
    // the caller's PBX, past the angle brackets of its display name.
    QVERIFY(harness_->click(row));
    const std::string callBack = "INVITE sip:caller@" + pbx->hostPort() + " ";
    QVERIFY2(calling::waitForOutput([&] { return pbx->messages(); }, callBack), pbx->messages().c_str());
    QVERIFY(harness_->waitFor("activeCallScreen", "visible", false, kCallTimeoutMs));

    // A chat message, in the conversation list and in the conversation.
    writer.sendMessage(calling::ownUri(), bodyTag.toStdString());
    QVERIFY(harness_->click("navTab3"));
    QVERIFY2(waitUntil([&] { return calling::shownText(*harness_, "lastMessage") == bodyTag; }),
             writer.output().c_str());
    QObject* last = shownItem(*harness_, "lastMessage");
    QVERIFY2(plainTextProblem(last).isEmpty(), qPrintable(plainTextProblem(last)));
    QVERIFY(harness_->click("conversationRow"));
    QVERIFY(waitUntil([&] { return calling::shownText(*harness_, "messageBody") == bodyTag; }));
    QObject* body = shownItem(*harness_, "messageBody");
    QVERIFY2(plainTextProblem(body).isEmpty(), qPrintable(plainTextProblem(body)));

    // Everything above has been laid out and painted.
    QVERIFY(!harness_->grab().isNull());
    QCOMPARE(web.paths(), QStringList());

    // The same kind of text in the toolkit's default format is fetched.
    QQmlComponent component(harness_->engine());
    component.setData(QStringLiteral("import QtQuick\nText { text: '<img src=\"%1\">' }").arg(web.url("control")).toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> control(component.create());
    QVERIFY2(control, qPrintable(component.errorString()));
    auto* controlItem = qobject_cast<QQuickItem*>(control.get());
    controlItem->setParentItem(harness_->window()->contentItem());
    QVERIFY(!harness_->grab().isNull());
    QVERIFY(waitUntil([&] { return web.paths().contains(QStringLiteral("/control")); }, 10000));
    QCOMPARE(web.paths(), QStringList { QStringLiteral("/control") });
}

QTEST_MAIN(RemoteTextEndToEndTest)

#include "RemoteTextEndToEndTest.moc"
