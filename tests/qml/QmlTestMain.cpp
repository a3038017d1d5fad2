// The Qt Quick Test runner of every QML test: the real module OrbiVoiceQml
// from the program's resources, with the fake controllers registered under the
// module's name in their place. Run one file with `qml_test_runner -input <file>`.

#include "FakeControllers.h"
#include "QmlModule.h"

#include <QQmlEngine>
#include <QtQuickTest>

class QmlTestSetup : public QObject {
    Q_OBJECT

public slots:
    // Before the first engine: the module takes no types once imported.
    void applicationAvailable() { fakes::registerFakeControllers(); }

    // Each test file gets a fresh engine, and with it fresh fakes.
    void qmlEngineAvailable(QQmlEngine* engine) { QmlModule::prepareQmlEngine(*engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(telvanta_qml, QmlTestSetup)

#include "QmlTestMain.moc"
