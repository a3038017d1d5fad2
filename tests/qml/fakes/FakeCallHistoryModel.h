/*
 * A call history list with test-set rows, whose role names and Roles enum mirror the real model's.
 */
#pragma once

#include "FakeListModel.h"

// Stands for CallHistoryModel (roles recordId, remoteUri, remoteDisplayName,
// direction, startTime, duration, missed); the test sets the rows.
class FakeCallHistoryModel : public FakeListModel {
    Q_OBJECT

public:
    // Values count up from Qt::UserRole + 1, RecordIdRole 257 through MissedRole 263, listed in
    // the same order as the names passed below.
    enum Roles {
        RecordIdRole = Qt::UserRole + 1,
        RemoteUriRole,
        RemoteDisplayNameRole,
        DirectionRole,
        StartTimeRole,
        DurationRole,
        MissedRole
    };
    Q_ENUM(Roles)

    explicit FakeCallHistoryModel(QObject* parent = nullptr)
        : FakeListModel({ QStringLiteral("recordId"), QStringLiteral("remoteUri"),
                          QStringLiteral("remoteDisplayName"), QStringLiteral("direction"),
                          QStringLiteral("startTime"), QStringLiteral("duration"), QStringLiteral("missed") },
                        parent)
    {
    }

    Q_INVOKABLE void refresh() { record(QStringLiteral("refresh")); }
    // qint64 is part of the compared signature, deleteRecord(qint64), so the id type must stay as
    // the real class has it.
    Q_INVOKABLE void deleteRecord(qint64 id) { record(QStringLiteral("deleteRecord"), { id }); }
    Q_INVOKABLE void clearHistory() { record(QStringLiteral("clearHistory")); }
};
