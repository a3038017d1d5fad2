// The fake controllers that the QML tests run against must offer QML exactly
// what the real classes offer: the same properties (type, notify signal,
// constant), signals, public methods with their overloads, enums and, for
// models, role names. Otherwise a screen could pass its tests and fail in the
// program, or the other way round.
//
// A real class that lands in the build gets one line in realClasses_data().

#include "FakeControllers.h"

#include "AudioController.h"
#include "AudioDeviceModel.h"
#include "CallController.h"
#include "CallHistoryModel.h"
#include "ContactController.h"
#include "ContactListModel.h"
#include "MessageController.h"
#include "ProvisionController.h"
#include "SettingsController.h"
#include "SipController.h"
#include "VideoItem.h"

#include <QAbstractItemModel>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

using RoleNames = QHash<int, QByteArray>;
Q_DECLARE_METATYPE(const QMetaObject*)

namespace {

// The role names of a real model, from an instance made by `make`.
template <typename Make>
RoleNames roleNamesOf(Make make)
{
    std::unique_ptr<QAbstractItemModel> model(make());
    return model->roleNames();
}

// A fake's types name the fake classes ("FakeContactListModel*"); QML sees
// the real name in their place.
QString realName(QByteArray text)
{
    return QString::fromLatin1(text.replace("Fake", ""));
}

bool isFakeOnly(const char* name)
{
    return QByteArray(name).startsWith("fake");
}

// The first class up the chain that is Qt's own (QObject, QAbstractListModel,
// QQuickPaintedItem...): what QML reaches beyond it is the class's own.
const QMetaObject* qtBase(const QMetaObject* meta)
{
    const QMetaObject* base = meta->superClass();
    while (base && !(base->className()[0] == 'Q' && QChar::isUpper(base->className()[1])))
        base = base->superClass();
    return base;
}

struct Members {
    QStringList properties;
    QStringList writable;
    QStringList methods;
    QStringList enums;
};

Members membersOf(const QMetaObject* meta)
{
    const QMetaObject* base = qtBase(meta);
    Members members;
    for (int i = base->propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (isFakeOnly(property.name()))
            continue;
        members.properties << QStringLiteral("%1 %2 notify:%3%4")
                                  .arg(realName(property.typeName()), QLatin1String(property.name()),
                                       QLatin1String(property.hasNotifySignal() ? property.notifySignal().name() : ""),
                                       property.isConstant() ? QStringLiteral(" constant") : QString());
        if (property.isWritable())
            members.writable << QLatin1String(property.name());
    }
    for (int i = base->methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // QML calls public slots and invokables and connects to signals.
        if (isFakeOnly(method.name()) || method.access() != QMetaMethod::Public
            || method.methodType() == QMetaMethod::Constructor)
            continue;
        const QString kind = method.methodType() == QMetaMethod::Signal ? QStringLiteral("signal") : QStringLiteral("method");
        members.methods << QStringLiteral("%1 %2 %3").arg(kind, realName(method.typeName()),
                                                          realName(method.methodSignature()));
    }
    for (int i = base->enumeratorCount(); i < meta->enumeratorCount(); ++i) {
        const QMetaEnum enumerator = meta->enumerator(i);
        QStringList keys;
        for (int k = 0; k < enumerator.keyCount(); ++k)
            keys << QStringLiteral("%1=%2").arg(QLatin1String(enumerator.key(k))).arg(enumerator.value(k));
        members.enums << QStringLiteral("%1 {%2}").arg(QLatin1String(enumerator.name()), keys.join(QLatin1Char(',')));
    }
    members.properties.sort();
    members.writable.sort();
    members.methods.sort();
    members.enums.sort();
    return members;
}

// "" when both lists hold the same entries, else what differs.
QString difference(const QString& what, const QStringList& real, const QStringList& fake)
{
    QStringList lines;
    for (const QString& entry : real)
        if (!fake.contains(entry))
            lines << QStringLiteral("  %1 missing in the fake: %2").arg(what, entry);
    for (const QString& entry : fake)
        if (!real.contains(entry))
            lines << QStringLiteral("  %1 only in the fake: %2").arg(what, entry);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class FakeMembersTest : public QObject {
    Q_OBJECT

private slots:
    void everyModuleObjectHasAFake();
    void fakesAreFreshForEachEngine();
    void fakeMatchesRealClass_data();
    void fakeMatchesRealClass();
};

void FakeMembersTest::everyModuleObjectHasAFake()
{
    QStringList singletons;
    QStringList types;
    for (const fakes::FakeType& fake : fakes::fakeTypes())
        (fake.singleton ? singletons : types) << fake.qmlName;
    QCOMPARE(singletons, QStringList({ "SipController", "CallController", "AudioController", "ContactController",
                                       "SettingsController", "MessageController", "ProvisionController",
                                       "CallHistoryModel" }));
    QCOMPARE(types, QStringList({ "ContactListModel", "AudioDeviceModel", "VideoItem" }));
}

// Each Qt Quick Test file has an engine of its own and must find the fakes
// at their start values, whatever an earlier file did.
void FakeMembersTest::fakesAreFreshForEachEngine()
{
    fakes::registerFakeControllers();
    const int callController = qmlTypeId("OrbiVoiceQml", 1, 0, "CallController");
    QQmlEngine first;
    QQmlEngine second;
    auto* firstCalls = first.singletonInstance<QObject*>(callController);
    auto* secondCalls = second.singletonInstance<QObject*>(callController);
    QVERIFY(firstCalls && secondCalls && firstCalls != secondCalls);
    QVERIFY(firstCalls->setProperty("callState", QStringLiteral("confirmed")));
    QCOMPARE(secondCalls->property("callState").toString(), QStringLiteral("idle"));
}

void FakeMembersTest::fakeMatchesRealClass_data()
{
    QTest::addColumn<const QMetaObject*>("real");
    QTest::addColumn<RoleNames>("realRoles");

    // One row per real class in the build, named as QML knows it.
    QTest::newRow("SipController") << &SipController::staticMetaObject << RoleNames();
    QTest::newRow("SettingsController") << &SettingsController::staticMetaObject << RoleNames();
    QTest::newRow("VideoItem") << &VideoItem::staticMetaObject << RoleNames();
    QTest::newRow("ContactController") << &ContactController::staticMetaObject << RoleNames();
    QTest::newRow("AudioController") << &AudioController::staticMetaObject << RoleNames();
    QTest::newRow("ProvisionController") << &ProvisionController::staticMetaObject << RoleNames();
    QTest::newRow("CallController") << &CallController::staticMetaObject << RoleNames();
    QTest::newRow("MessageController") << &MessageController::staticMetaObject << RoleNames();
    // Models also compare their role names.
    QTest::newRow("ContactListModel") << &ContactListModel::staticMetaObject
                                      << roleNamesOf([] { return new ContactListModel; });
    QTest::newRow("CallHistoryModel") << &CallHistoryModel::staticMetaObject
                                      << roleNamesOf([] { return new CallHistoryModel(nullptr); });
    QTest::newRow("AudioDeviceModel") << &AudioDeviceModel::staticMetaObject
                                      << roleNamesOf([] { return new AudioDeviceModel; });
}

void FakeMembersTest::fakeMatchesRealClass()
{
    QFETCH(const QMetaObject*, real);
    QFETCH(RoleNames, realRoles);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QList<fakes::FakeType> all = fakes::fakeTypes();
    const auto fake = std::find_if(all.begin(), all.end(), [&](const fakes::FakeType& f) { return f.qmlName == name; });
    QVERIFY2(fake != all.end(), qPrintable(QStringLiteral("no fake for %1").arg(name)));

    QCOMPARE(QString::fromLatin1(qtBase(fake->metaObject)->className()),
             QString::fromLatin1(qtBase(real)->className()));

    const Members realMembers = membersOf(real);
    const Members fakeMembers = membersOf(fake->metaObject);
    QStringList problems;
    problems << difference(QStringLiteral("property"), realMembers.properties, fakeMembers.properties)
             << difference(QStringLiteral("method"), realMembers.methods, fakeMembers.methods)
             << difference(QStringLiteral("enum"), realMembers.enums, fakeMembers.enums);
    // The fake may let a test write what QML may only read, never the reverse.
    for (const QString& property : realMembers.writable)
        if (!fakeMembers.writable.contains(property))
            problems << QStringLiteral("  property %1 is writable in the real class only").arg(property);

    if (!realRoles.isEmpty()) {
        std::unique_ptr<QObject> instance(fake->create());
        auto* model = qobject_cast<QAbstractItemModel*>(instance.get());
        QVERIFY(model);
        if (model->roleNames() != realRoles)
            problems << QStringLiteral("  role names differ");
    }
    problems.removeAll(QString());
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("\n") + problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(FakeMembersTest)
#include "FakeMembersTest.moc"
