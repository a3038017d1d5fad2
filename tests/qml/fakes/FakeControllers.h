#pragma once

#include <QList>
#include <QString>

struct QMetaObject;
class QObject;

// The fake controllers and models under the names and the module the real
// ones have ("OrbiVoiceQml" 1.0): the eight singletons (SipController,
// CallController, AudioController, ContactController, SettingsController,
// MessageController, ProvisionController, CallHistoryModel) and the three
// creatable types (ContactListModel, AudioDeviceModel, VideoItem).
namespace fakes {

// Registers them all. Every QML engine gets fresh singletons of its own, so
// each Qt Quick Test file starts from the start values. Call once per
// process, before the first engine loads the module.
void registerFakeControllers();

struct FakeType {
    QString qmlName;
    const QMetaObject* metaObject;
    bool singleton;
    // A new instance, owned by the caller.
    QObject* (*create)();
};
// What registerFakeControllers registers, in the order of registration.
QList<FakeType> fakeTypes();

} // namespace fakes
