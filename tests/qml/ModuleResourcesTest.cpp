// The module as the program carries it: its qmldir, QML sources, brand script
// and icon in the resources, and an engine that takes the module from there,
// also when a copy of it lies on disk.

#include "FakeControllers.h"
#include "QmlModule.h"

#include <QFile>
#include <QImage>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

const QString kModuleRoot = QStringLiteral(":/qt/qml/OrbiVoiceQml/");

QString resourceText(const QString& path)
{
    QFile file(kModuleRoot + path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The twenty types of the module's files, in the qmldir's order.
const QStringList kTypes {
    QStringLiteral("DialpadScreen qml/screens/DialpadScreen.qml"),
    QStringLiteral("ContactsScreen qml/screens/ContactsScreen.qml"),
    QStringLiteral("RecentsScreen qml/screens/RecentsScreen.qml"),
    QStringLiteral("ActiveCallScreen qml/screens/ActiveCallScreen.qml"),
    QStringLiteral("SettingsScreen qml/screens/SettingsScreen.qml"),
    QStringLiteral("AccountSetupScreen qml/screens/AccountSetupScreen.qml"),
    QStringLiteral("AudioWizardScreen qml/screens/AudioWizardScreen.qml"),
    QStringLiteral("ChatScreen qml/screens/ChatScreen.qml"),
    QStringLiteral("Dialpad qml/components/Dialpad.qml"),
    QStringLiteral("CallControls qml/components/CallControls.qml"),
    QStringLiteral("NavBar qml/components/NavBar.qml"),
    QStringLiteral("ContactItem qml/components/ContactItem.qml"),
    QStringLiteral("CallHistoryItem qml/components/CallHistoryItem.qml"),
    QStringLiteral("StatusBar qml/components/StatusBar.qml"),
    QStringLiteral("AudioSettings qml/settings/AudioSettings.qml"),
    QStringLiteral("NetworkSettings qml/settings/NetworkSettings.qml"),
    QStringLiteral("SecuritySettings qml/settings/SecuritySettings.qml"),
    QStringLiteral("CodecSettings qml/settings/CodecSettings.qml"),
    QStringLiteral("SettingsPageHeader qml/settings/SettingsPageHeader.qml"),
    QStringLiteral("SettingsSwitch qml/settings/SettingsSwitch.qml"),
};

// Every file of the module that an engine loads.
class UrlRecorder : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType type) override
    {
        if ((type == QmlFile || type == JavaScriptFile) && url.path().contains(QLatin1String("OrbiVoiceQml")))
            urls.append(url);
        return url;
    }
    QString list() const
    {
        QStringList texts;
        for (const QUrl& url : urls)
            texts << url.toString();
        return texts.join(QLatin1Char(' '));
    }
    QList<QUrl> urls;
};

} // namespace

class ModuleResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fakes::registerFakeControllers(); }

    void qmldirDeclaresTheModule()
    {
        const QStringList lines = resourceText(QStringLiteral("qmldir")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("module OrbiVoiceQml"));
        for (const char* line : { "typeinfo OrbiVoiceDesktop.qmltypes", "prefer :/qt/qml/OrbiVoiceQml/",
                                  "singleton Theme 1.0 qml/Theme.qml", "depends QtQuick" })
            QVERIFY2(lines.contains(QLatin1String(line)), line);
        // No plugin: the program's own registrations join the module.
        QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^(optional )?plugin "))).isEmpty());

        QStringList types;
        for (const QString& line : lines) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() == 3 && words.at(1) == QLatin1String("1.0"))
                types << words.at(0) + QLatin1Char(' ') + words.at(2);
        }
        QCOMPARE(types, kTypes);
        // main.qml is loaded by its path, not a type.
        QVERIFY(lines.filter(QStringLiteral("main.qml")).isEmpty());
    }

    void sourcesIconAndBrandScriptAreInTheResources()
    {
        QStringList files { QStringLiteral("qml/main.qml"), QStringLiteral("qml/Theme.qml") };
        for (const QString& type : kTypes)
            files << type.section(QLatin1Char(' '), 1);
        for (const QString& file : files)
            QVERIFY2(resourceText(file).contains(QLatin1String("import QtQuick")), qPrintable(file));

        const QImage icon(kModuleRoot + QStringLiteral("resources/icons/app.png"));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.width(), icon.height());
    }

    // The script's keys in their fixed order, each declared once.
    void brandScriptDeclaresItsKeysInOrder()
    {
        const QString script = resourceText(QStringLiteral("brand_config.js"));
        QVERIFY(script.startsWith(QLatin1String(".pragma library")));
        QStringList keys;
        QRegularExpression declaration(QStringLiteral("^var (\\w+) = "), QRegularExpression::MultilineOption);
        for (auto it = declaration.globalMatch(script); it.hasNext();)
            keys << it.next().captured(1);
        QCOMPARE(keys, QStringList({ "appName", "companyName", "version", "copyright", "supportEmail", "supportUrl",
                                     "website", "colorPrimary", "colorPrimaryDark", "colorAccent", "colorCallGreen",
                                     "colorCallRed", "sipServer", "sipTransport", "outboundProxy", "regExpiry" }));
    }

    // The engine takes every file of the module from the resources: without
    // the import path it finds no module, and with a copy of the module on
    // disk ahead of the resources it still takes the resources' files.
    void engineTakesTheModuleFromTheResources_data()
    {
        QTest::addColumn<QStringList>("importPathsFirst");
        QTest::newRow("resources only") << QStringList();
        QTest::newRow("build folder's copy first") << QStringList { QStringLiteral(TELVANTA_QML_BUILD_DIR) };
    }

    void engineTakesTheModuleFromTheResources()
    {
        QFETCH(QStringList, importPathsFirst);
        QVERIFY(QFile::exists(QStringLiteral(TELVANTA_QML_BUILD_DIR "/OrbiVoiceQml/qmldir")));

        QQmlEngine engine;
        UrlRecorder loaded;
        engine.addUrlInterceptor(&loaded);
        QmlModule::prepareQmlEngine(engine);
        for (const QString& path : importPathsFirst)
            engine.addImportPath(path);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport OrbiVoiceQml 1.0\n"
                          "Item { property color background: Theme.backgroundColor; NavBar {} }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("background").value<QColor>(), QColor(QStringLiteral("#f5f5f5")));
        QVERIFY2(loaded.urls.contains(QUrl(QStringLiteral("qrc:/qt/qml/OrbiVoiceQml/qml/components/NavBar.qml"))),
                 qPrintable(loaded.list()));
        for (const QUrl& url : loaded.urls)
            QVERIFY2(url.scheme() == QLatin1String("qrc"), qPrintable(loaded.list()));
    }

    void engineWithoutTheImportPathFindsNoModule()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import OrbiVoiceQml 1.0\nTheme {}", QUrl());
        // The program's own registrations make a module of that name, but
        // without the module's files.
        QVERIFY(component.isError());
        QVERIFY2(component.errorString().contains(QLatin1String("Theme is not a type")),
                 qPrintable(component.errorString()));
    }
};

QTEST_MAIN(ModuleResourcesTest)
#include "ModuleResourcesTest.moc"
