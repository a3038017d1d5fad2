// The main window as a program loads it, over the fake controllers: what a
// close does with and without a tray icon, and Escape on the audio wizard,
// which also ends a running microphone test.

#include "FakeControllers.h"
#include "QmlModule.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fakes::registerFakeControllers(); }

    void init()
    {
        // The engine's quit signal is the window's quit request; a plain engine
        // passes it on to nobody, so the test can watch it.
        engine_ = std::make_unique<QQmlEngine>();
        QmlModule::prepareQmlEngine(*engine_);
        QQmlComponent component(engine_.get(), QUrl(QString::fromLatin1(QmlModule::mainUrl)));
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window_, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup()
    {
        window_.reset();
        engine_.reset();
    }

    void closeWithoutATrayQuits()
    {
        QSignalSpy quit(engine_.get(), &QQmlEngine::quit);
        QVERIFY(window_->close());
        QCOMPARE(quit.count(), 1);
        QVERIFY(!window_->isVisible());
    }

    void closeWithATrayOnlyHides()
    {
        QSignalSpy quit(engine_.get(), &QQmlEngine::quit);
        window_->setProperty("hideOnClose", true);
        QVERIFY(!window_->close());
        QCOMPARE(quit.count(), 0);
        QVERIFY(!window_->isVisible());
        // The tray's "Show" brings the same window back.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void escapeClosesTheAudioWizard()
    {
        window_->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QObject* popup = window_->findChild<QObject*>(QStringLiteral("audioWizardPopup"));
        QVERIFY(popup);
        QMetaObject::invokeMethod(window_.get(), "openAudioWizard");
        QTRY_VERIFY(popup->property("opened").toBool());

        // A microphone test runs as the user leaves with Escape.
        QObject* audio = engine_->singletonInstance<QObject*>(
            qmlTypeId("OrbiVoiceQml", 1, 0, "AudioController"));
        QVERIFY(audio);
        const QVariantMap testing { { QStringLiteral("micTesting"), true } };
        QMetaObject::invokeMethod(audio, "fakeSet", Q_ARG(QVariantMap, testing));
        QCOMPARE(stopMicTestCalls(audio), 0);

        QTest::keyClick(window_.get(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(stopMicTestCalls(audio), 1);
    }

private:
    static int stopMicTestCalls(QObject* audio)
    {
        int count = -1;
        QMetaObject::invokeMethod(audio, "fakeCallCount", Q_RETURN_ARG(int, count),
                                  Q_ARG(QString, QStringLiteral("stopMicTest")));
        return count;
    }

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
