#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <string>
#include <vector>

namespace orbivoice {
class Database;
}

// One row of the call history as the store holds it. Times are seconds since
// the epoch; ids and times stay 64-bit all the way to QML.
struct CallRecord {
    int64_t id = 0;
    std::string remoteUri;
    std::string remoteDisplay;
    int direction = 1; // 1 outgoing, 0 incoming
    int64_t startTime = 0;
    int64_t endTime = 0;
    int duration = 0; // connected seconds
    bool missed = false;
};

// The call history screen's list: every row of the store's call_history table,
// newest call first. Reads and deletes; the call controller writes the rows.
class CallHistoryModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        RecordIdRole = Qt::UserRole + 1,
        RemoteUriRole,
        RemoteDisplayNameRole,
        DirectionRole,
        StartTimeRole,
        DurationRole,
        MissedRole,
    };
    Q_ENUM(Roles)

    // The store is not owned and must outlive the model.
    explicit CallHistoryModel(orbivoice::Database* store, QObject* parent = nullptr);
    ~CallHistoryModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // With a closed store these do nothing and the rows stay as they are.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void deleteRecord(qint64 id);
    Q_INVOKABLE void clearHistory();

private:
    bool storeOpen() const;

    orbivoice::Database* store_;
    std::vector<CallRecord> records_;
};
