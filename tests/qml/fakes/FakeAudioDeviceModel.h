/*
 * A list model whose rows a test supplies, with the real model's role names handed to
 * FakeListModel.
 */
#pragma once

#include "FakeListModel.h"

// Stands for AudioDeviceModel (roles deviceId, deviceName, isDefault).
class FakeAudioDeviceModel : public FakeListModel {
    Q_OBJECT

public:
    // Q_ENUM puts Roles in the meta-object, so FakeMembersTest compares it key by key, e.g.
    // DeviceIdRole=257.
    enum Roles { DeviceIdRole = Qt::UserRole + 1, DeviceNameRole, IsDefaultRole };
    Q_ENUM(Roles)

    explicit FakeAudioDeviceModel(QObject* parent = nullptr)
        : FakeListModel({ QStringLiteral("deviceId"), QStringLiteral("deviceName"), QStringLiteral("isDefault") },
                        parent)
    {
    }

    Q_INVOKABLE void refresh() { record(QStringLiteral("refresh")); }
};
