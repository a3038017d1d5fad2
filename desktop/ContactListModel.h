#pragma once

#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace orbivoice {
class Database;
}

// One row of the store's contacts table. Texts stay the UTF-8 bytes the store
// returned; times are seconds since the epoch.
struct ContactRecord {
    int64_t id = 0;
    std::string name;
    std::string sipUri;
    std::string phoneNumber;
    std::string email;
    std::string avatarPath;
    bool isFavorite = false;
    int64_t createdAt = 0;
    int64_t updatedAt = 0;
};

// The contact screen's list: every stored contact, favourites first and then by
// name, narrowed by a search text matched in memory.
class ContactListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        ContactIdRole = Qt::UserRole + 1,
        NameRole,
        SipUriRole,
        PhoneNumberRole,
        EmailRole,
        IsFavoriteRole,
    };
    Q_ENUM(Roles)

    // Without a store (as QML creates it) the model never loads anything.
    explicit ContactListModel(QObject* parent = nullptr);
    // The store is not owned and must outlive the model.
    explicit ContactListModel(orbivoice::Database* store, QObject* parent = nullptr);
    ~ContactListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reloads every record and filters again; with a closed store the rows stay.
    Q_INVOKABLE void refresh();
    // Shows the records whose name, SIP URI or phone number contains the text,
    // ignoring case; the text is taken as typed (not trimmed). The store is not
    // asked again.
    Q_INVOKABLE void setFilter(const QString& query);

private:
    void rebuildShown();

    orbivoice::Database* store_ = nullptr;
    std::vector<ContactRecord> all_;
    // Positions in all_ of the records that pass the filter, in order.
    std::vector<size_t> shown_;
    QString filter_;
};
