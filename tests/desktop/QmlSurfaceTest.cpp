/*
 * Checks what QML code reaches of the app's controllers. initTestCase creates each controller
 * once, registers it as a singleton of the CoreSurface module, and then creates one engine.
 * evaluate wraps an expression in a function inside a QtObject and returns its result, which the
 * data rows compare with typed values. The controllers are shared by all rows and tests, so state
 * persists: the message sent in one row is read back in later rows. No SIP engine is started, so
 * the controllers answer as they do without one.
 */
#include "AudioController.h"
#include "CallController.h"
#include "MessageController.h"
#include "ProvisionController.h"
#include "QtTestSupport.h"
#include "SettingsController.h"
#include "SipController.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QtTest>

using testsupport::IsolatedUserFolders;

// What QML reaches of the controllers: properties, invokables with their
// shorter forms, and the notifications that bindings follow.
class QmlSurfaceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptSeesTheControllers_data();
    void scriptSeesTheControllers();
    void bindingsFollowTheNotifications();
    void deviceListsReachDelegates();

private:
    // Builds a small QML component around the expression and returns the value of its result
    // property.
    QVariant evaluate(const QString& expression);

    IsolatedUserFolders* folders_ = nullptr;
    SettingsController* settings_ = nullptr;
    SipController* sip_ = nullptr;
    ProvisionController* provision_ = nullptr;
    AudioController* audio_ = nullptr;
    CallController* calls_ = nullptr;
    MessageController* chats_ = nullptr;
    QQmlEngine* engine_ = nullptr;
};

void QmlSurfaceTest::initTestCase()
{
    folders_ = new IsolatedUserFolders;
    // Every controller is parented to the test object, so it lives for the whole run.
    settings_ = new SettingsController(this);
    sip_ = new SipController(this);
    // All singletons are registered before the engine is created and before any component imports
    // CoreSurface.
    qmlRegisterSingletonInstance("CoreSurface", 1, 0, "SettingsController", settings_);
    calls_ = new CallController(nullptr, sip_, this);
    chats_ = new MessageController(this);
    // Links the message controller to the SIP controller, which has no running engine behind it.
    chats_->setSipController(sip_);
    qmlRegisterSingletonInstance("CoreSurface", 1, 0, "SipController", sip_);
    // No SIP engine runs here: the audio side answers as after a failed start.
    provision_ = new ProvisionController(sip_, this);
    audio_ = new AudioController(this);
    qmlRegisterSingletonInstance("CoreSurface", 1, 0, "ProvisionController", provision_);
    qmlRegisterSingletonInstance("CoreSurface", 1, 0, "AudioController", audio_);
    qmlRegisterSingletonInstance("CoreSurface", 1, 0, "CallController", calls_);
    qmlRegisterSingletonInstance("CoreSurface", 1, 0, "MessageController", chats_);
    engine_ = new QQmlEngine(this);
}

QVariant QmlSurfaceTest::evaluate(const QString& expression)
{
    QQmlComponent component(engine_);
    // "return 1" becomes "property var result: (function() { return 1 })()", so an expression may
    // hold several statements before its return.
    component.setData(("import QtQuick\nimport CoreSurface\nQtObject { property var result: (function() { "
                       + expression + " })() }")
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    // On a component error the text "<error>" is returned; it equals no expected value, so the row
    // fails after the error is logged.
    if (!object) {
        qWarning() << component.errorString();
        return QStringLiteral("<error>");
    }
    return object->property("result");
}

void QmlSurfaceTest::scriptSeesTheControllers_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("unknown setting is undefined")
        << "return SettingsController.getSetting('network/none') === undefined" << QVariant(true);
    QTest::newRow("unknown setting with a default") << "return SettingsController.getSetting('network/none', 7)"
                                                    << QVariant(7);
    // The stored false comes back as a boolean false, not as the given default true.
    QTest::newRow("stored boolean comes back as stored")
        << "SettingsController.setSetting('network/enableRtcp', false);"
           " return SettingsController.getSetting('network/enableRtcp', true)"
        << QVariant(false);
    QTest::newRow("dark mode is writable") << "SettingsController.darkMode = true; return SettingsController.darkMode"
                                           << QVariant(true);
    // Without an account, these are the values the settings report.
    QTest::newRow("account facts without an account")
        << "return [SettingsController.activeTransport, SettingsController.activeSrtpPolicy,"
           " SettingsController.chatEnabled, SettingsController.allowManualEdit].join(',')"
        << QVariant("UDP,disabled,true,true");
    QTest::newRow("log text") << "SettingsController.clearLog(); return SettingsController.logText" << QVariant("");
    // A server of only spaces counts as missing, and the refusal reaches the status text.
    QTest::newRow("registerAccount with five arguments")
        << "SipController.registerAccount('  ', 'u', 'p', '', 'UDP'); return SipController.statusText"
        << QVariant("Account requires server and username");
    QTest::newRow("submitAccount with a map")
        << "SipController.submitAccount({ server: '', username: 'x' }); return SipController.registrationStatus"
        << QVariant(-1);
    // Without a saved account, the map holds the default values and hasAccount is false.
    QTest::newRow("saved account as a map")
        << "var a = SipController.savedAccount(); return [a.transport, a.srtpPolicy, a.registrationExpiry,"
           " a.chatEnabled, SipController.hasAccount].join(',')"
        << QVariant("UDP,disabled,300,true,false");
    QTest::newRow("codec switch") << "SipController.setCodecEnabled('PCMA/8000', false);"
                                     " return SipController.getCodecEnabled('PCMA/8000', true)"
                                  << QVariant(false);
    QTest::newRow("edit without a saved account")
        << "SipController.editAccount(); return SipController.editingExistingAccount" << QVariant(false);
    QTest::newRow("provision without a URL")
        << "ProvisionController.provision('alice', 'pw'); return [ProvisionController.error,"
           " ProvisionController.busy].join(',')"
        << QVariant("No provisioning URL configured,false");
    QTest::newRow("provisioning URL is writable")
        << "ProvisionController.provisioningUrl = 'http://127.0.0.1/provision/';"
           " ProvisionController.provision('alice', 'pw'); return ProvisionController.error"
        << QVariant("Provisioning URL must use HTTPS");
    // With no engine, neither volume takes the value set and neither test starts.
    QTest::newRow("audio without the engine")
        << "AudioController.inputVolume = 0.5; AudioController.startMicTest(); AudioController.startSpeakerTest();"
           " return [AudioController.inputVolume, AudioController.outputVolume, AudioController.micTesting,"
           " AudioController.speakerTesting, AudioController.micLevel].join(',')"
        << QVariant("1,1,false,false,0");
    QTest::newRow("no call") << "return [CallController.callState, CallController.hasActiveCall,"
                                " CallController.activeCallId, CallController.rxLevel,"
                                " CallController.lastSipCode].join(',')"
                             << QVariant("idle,false,-1,0,0");
    QTest::newRow("hangupCall without an argument")
        << "CallController.hangupCall(); CallController.toggleHold(); return CallController.isOnHold"
        << QVariant(false);
    // 4294967296 is 2^32, so the comparison shows the timestamp keeps more than 32 bits.
    QTest::newRow("conversation entry, 64-bit time")
        << "MessageController.sendMessage('1001', 'hi'); var c = MessageController.conversations;"
           " return [c.length, c[0].uri, c[0].lastMessage, c[0].unread, c[0].lastTimestamp > 4294967296].join(',')"
        << QVariant("1,sip:1001,hi,0,true");
    // The message sent in the row above is marked failed, because no engine could send it.
    QTest::newRow("conversation property is writable")
        << "MessageController.currentConversation = 'sip:1001'; var m = MessageController.currentMessages[0];"
           " return [m.status, m.isOutgoing, m.body, m.id.indexOf('out_')].join(',')"
        << QVariant("failed,true,hi,0");
    QTest::newRow("setCurrentConversation is callable")
        << "MessageController.setCurrentConversation(''); return MessageController.currentMessages.length"
        << QVariant(0);
    // Opening a conversation leaves the unread count at 0.
    QTest::newRow("openConversation and the unread count")
        << "MessageController.openConversation('sip:1001@elsewhere'); return [MessageController.currentConversation,"
           " MessageController.unreadCount].join(',')"
        << QVariant("sip:1001@elsewhere,0");
}

void QmlSurfaceTest::scriptSeesTheControllers()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    const QVariant result = evaluate(expression);
    // Typed: a boolean stored as the text "false" must not pass for false.
    QCOMPARE(result, expected);
}

void QmlSurfaceTest::bindingsFollowTheNotifications()
{
    QQmlComponent component(engine_);
    component.setData("import QtQuick\nimport CoreSurface\nQtObject {"
                      " property string status: SipController.statusText + '/' + SipController.registrationStatus;"
                      " property string stun: SettingsController.stunServer;"
                      " property int unread: MessageController.unreadCount;"
                      " property int messages: MessageController.currentMessages.length }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));

    // Each change is read back right away, so bindings must update as soon as the notification is
    // emitted.
    sip_->unregister();
    QCOMPARE(object->property("status").toString(), QStringLiteral("Unregistered/0"));
    settings_->setStunServer(QStringLiteral("stun.example.org"));
    QCOMPARE(object->property("stun").toString(), QStringLiteral("stun.example.org"));
    // One incoming message raises the unread count to 1; opening that conversation resets it and
    // lists the message.
    chats_->handleIncomingMessage("sip:ann@127.0.0.1", "sip:me@127.0.0.1", "hello");
    QCOMPARE(object->property("unread").toInt(), 1);
    chats_->openConversation("sip:ann@127.0.0.1");
    QCOMPARE(object->property("unread").toInt(), 0);
    QCOMPARE(object->property("messages").toInt(), 1);
}

void QmlSurfaceTest::deviceListsReachDelegates()
{
    QQmlComponent component(engine_);
    component.setData("import QtQml\nimport QtQml.Models\nimport CoreSurface\nInstantiator {"
                      " model: AudioController.outputDeviceModel;"
                      " delegate: QtObject { property string name: deviceName; property int id: deviceId } }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // Even without an engine, the output device model offers one row.
    QCOMPARE(object->property("count").toInt(), 1);
    QObject* row = nullptr;
    // objectAt is an invokable of the Instantiator, so it is reached through the meta-object.
    QVERIFY(QMetaObject::invokeMethod(object.get(), "objectAt", Q_RETURN_ARG(QObject*, row), Q_ARG(int, 0)));
    QVERIFY(row);
    QCOMPARE(row->property("name").toString(), QStringLiteral("Default Speaker"));
    QCOMPARE(row->property("id").toInt(), -1);
}

QTEST_MAIN(QmlSurfaceTest)
#include "QmlSurfaceTest.moc"
