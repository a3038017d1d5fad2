/*
 * Builds one static table pairing each fake type with its QML name, its FakeType descriptor and a
 * function that registers it in the module. registerFakeControllers walks the table to register
 * every type, and fakeTypes copies the descriptors out in the same order. Instances handed out
 * through create are made by create<Fake>, which also snapshots the start values of FakeObject
 * subclasses so that fakeReset can restore them. Singletons get a factory that the engine calls,
 * while creatable types are registered for QML to construct itself.
 */
#include "FakeControllers.h"

#include "FakeAudioController.h"
#include "FakeAudioDeviceModel.h"
#include "FakeCallController.h"
#include "FakeCallHistoryModel.h"
#include "FakeContactController.h"
#include "FakeContactListModel.h"
#include "FakeMessageController.h"
#include "FakeProvisionController.h"
#include "FakeSettingsController.h"
#include "FakeSipController.h"
#include "FakeVideoItem.h"

#include <QQmlEngine>

namespace fakes {
namespace {

// Module name every entry registers under, at version 1.0.
constexpr const char* kUri = "OrbiVoiceQml";

struct Entry {
    const char* name; // a literal: the registration may keep the pointer
    FakeType type;
    void (*registerType)(const char* name);
};

template <typename Fake>
QObject* create()
{
    // The object is complete here, so its virtual metaObject() reports the derived class and the
    // snapshot covers that class's own properties.
    auto* fake = new Fake;
    // Only FakeObject has rememberDefaults, so if constexpr leaves the call out for the list
    // models and the video item.
    if constexpr (std::is_base_of_v<FakeObject, Fake>)
        fake->rememberDefaults();
    return fake;
}

// Runs once per engine, and the engine owns what it returns.
template <typename Fake>
QObject* createForEngine(QQmlEngine*, QJSEngine*)
{
    // Both engine pointers are ignored; each call makes a new instance.
    return create<Fake>();
}

template <typename Fake>
Entry singleton(const char* name)
{
    // The lambda captures nothing, so it converts to the plain function pointer that Entry holds.
    // The true marks the FakeType as a singleton.
    return { name, { QLatin1String(name), &Fake::staticMetaObject, true, &create<Fake> },
             [](const char* qmlName) { qmlRegisterSingletonType<Fake>(kUri, 1, 0, qmlName, &createForEngine<Fake>); } };
}

template <typename Fake>
Entry creatable(const char* name)
{
    // Same as singleton, but false marks it creatable and QML builds the instances.
    return { name, { QLatin1String(name), &Fake::staticMetaObject, false, &create<Fake> },
             [](const char* qmlName) { qmlRegisterType<Fake>(kUri, 1, 0, qmlName); } };
}

const QList<Entry>& entries()
{
    // Function-local static built on the first call, so registration and fakeTypes read the same
    // list in this order.
    static const QList<Entry> all {
        singleton<FakeSipController>("SipController"),
        singleton<FakeCallController>("CallController"),
        singleton<FakeAudioController>("AudioController"),
        singleton<FakeContactController>("ContactController"),
        singleton<FakeSettingsController>("SettingsController"),
        singleton<FakeMessageController>("MessageController"),
        singleton<FakeProvisionController>("ProvisionController"),
        singleton<FakeCallHistoryModel>("CallHistoryModel"),
        creatable<FakeContactListModel>("ContactListModel"),
        creatable<FakeAudioDeviceModel>("AudioDeviceModel"),
        creatable<FakeVideoItem>("VideoItem"),
    };
    return all;
}

} // namespace

void registerFakeControllers()
{
    for (const Entry& entry : entries())
        entry.registerType(entry.name);
}

QList<FakeType> fakeTypes()
{
    QList<FakeType> types;
    for (const Entry& entry : entries())
        types.append(entry.type);
    return types;
}

} // namespace fakes
