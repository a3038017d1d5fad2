/*
 * Loads every row of the store's call_history table into records_, newest start time first, and
 * serves them to QML through the roles declared in the header. refresh() replaces the vector
 * inside a model reset, so a view never reads rows that are half replaced. deleteRecord() and
 * clearHistory() change the table first and then call refresh(), so the list is always rebuilt
 * from the store and never edited in place. All three return at once when the store is null or
 * closed, leaving the rows as they were.
 */
#include "CallHistoryModel.h"

#include "Database.h"

#include <QDateTime>

CallHistoryModel::CallHistoryModel(orbivoice::Database* store, QObject* parent)
    : QAbstractListModel(parent)
    , store_(store)
{
}

CallHistoryModel::~CallHistoryModel() = default;

bool CallHistoryModel::storeOpen() const
{
    return store_ && store_->isOpen();
}

int CallHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QVariant CallHistoryModel::data(const QModelIndex& index, int role) const
{
    // index.model() is compared so that an index taken from another model cannot be used to reach
    // records_; a valid index never has a negative row, so only the upper bound needs checking.
    if (!index.isValid() || index.model() != this || index.row() >= static_cast<int>(records_.size()))
        return QVariant();
    const CallRecord& record = records_[static_cast<size_t>(index.row())];
    switch (role) {
    case RecordIdRole:
        // Wrapped as qlonglong so the 64-bit id reaches QML whole and can be passed back to
        // deleteRecord().
        return QVariant::fromValue(static_cast<qlonglong>(record.id));
    case RemoteUriRole:
        return QString::fromStdString(record.remoteUri);
    case RemoteDisplayNameRole:
        return QString::fromStdString(record.remoteDisplay);
    case DirectionRole:
        // Any nonzero direction reads as outgoing; refresh() has already folded the stored value
        // to 0 or 1.
        return record.direction != 0 ? QStringLiteral("outgoing") : QStringLiteral("incoming");
    case StartTimeRole:
        // Seconds since the epoch become a QDateTime, for example 0 gives the start of the epoch.
        return QDateTime::fromSecsSinceEpoch(record.startTime);
    case DurationRole:
        return record.duration;
    case MissedRole:
        return record.missed;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CallHistoryModel::roleNames() const
{
    return {
        { RecordIdRole, "recordId" },   { RemoteUriRole, "remoteUri" },   { RemoteDisplayNameRole, "remoteDisplayName" },
        { DirectionRole, "direction" }, { StartTimeRole, "startTime" },   { DurationRole, "duration" },
        { MissedRole, "missed" },
    };
}

void CallHistoryModel::refresh()
{
    if (!storeOpen())
        return;
    beginResetModel();
    records_.clear();
    orbivoice::Statement query = store_->prepare("SELECT id, remote_uri, remote_display, direction, start_time, "
                                                 "end_time, duration, missed FROM call_history ORDER BY start_time DESC");
    while (query.step()) {
        CallRecord record;
        record.id = query.columnInt64(0);
        record.remoteUri = query.columnText(1);
        record.remoteDisplay = query.columnText(2);
        // Folds any nonzero stored direction to 1, so a stored 2 is kept as 1, outgoing.
        record.direction = query.columnInt(3) != 0 ? 1 : 0;
        record.startTime = query.columnInt64(4);
        record.endTime = query.columnInt64(5);
        // end_time is kept in the record but no role exposes it; views get the duration column
        // instead.
        record.duration = query.columnInt(6);
        record.missed = query.columnInt(7) != 0;
        records_.push_back(std::move(record));
    }
    endResetModel();
}

void CallHistoryModel::deleteRecord(qint64 id)
{
    if (!storeOpen())
        return;
    {
        // The statement lives in its own block, so it is destroyed before refresh() prepares its
        // own query.
        orbivoice::Statement remove = store_->prepare("DELETE FROM call_history WHERE id = ?");
        remove.bindInt64(1, id);
        remove.step();
    }
    // Runs even when no row had that id, so the view reloads without any change in its rows.
    refresh();
}

void CallHistoryModel::clearHistory()
{
    if (!storeOpen())
        return;
    store_->exec("DELETE FROM call_history");
    refresh();
}
