/*
 * Keeps every stored contact in all_ and, in shown_, the positions of those that pass the search
 * text; data() reaches a record through shown_, so a view row is always a position in shown_, not
 * in all_. refresh() reloads all_ from the store and setFilter() only changes the text; both
 * rebuild shown_ inside a model reset, so views never read positions that point into an old
 * vector. A model built without a store never loads anything.
 */
#include "ContactListModel.h"

#include "Database.h"

ContactListModel::ContactListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

ContactListModel::ContactListModel(orbivoice::Database* store, QObject* parent)
    : QAbstractListModel(parent)
    , store_(store)
{
}

ContactListModel::~ContactListModel() = default;

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= static_cast<int>(shown_.size()))
        return QVariant();
    // Two steps: the view row picks an entry of shown_, and that entry picks the record in all_.
    const ContactRecord& record = all_[shown_[static_cast<size_t>(index.row())]];
    switch (role) {
    case ContactIdRole:
        return QVariant::fromValue(static_cast<qlonglong>(record.id));
    case NameRole:
        return QString::fromStdString(record.name);
    case SipUriRole:
        return QString::fromStdString(record.sipUri);
    case PhoneNumberRole:
        return QString::fromStdString(record.phoneNumber);
    case EmailRole:
        return QString::fromStdString(record.email);
    case IsFavoriteRole:
        return record.isFavorite;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ContactListModel::roleNames() const
{
    return {
        { ContactIdRole, "contactId" },     { NameRole, "name" },   { SipUriRole, "sipUri" },
        { PhoneNumberRole, "phoneNumber" }, { EmailRole, "email" }, { IsFavoriteRole, "isFavorite" },
    };
}

void ContactListModel::refresh()
{
    if (!store_ || !store_->isOpen())
        return;
    beginResetModel();
    all_.clear();
    orbivoice::Statement query = store_->prepare(
        "SELECT id, name, sip_uri, phone_number, email, avatar_path, is_favorite, created_at, updated_at "
        "FROM contacts ORDER BY is_favorite DESC, name ASC");
    while (query.step()) {
        ContactRecord record;
        record.id = query.columnInt64(0);
        record.name = query.columnText(1);
        record.sipUri = query.columnText(2);
        record.phoneNumber = query.columnText(3);
        record.email = query.columnText(4);
        record.avatarPath = query.columnText(5);
        record.isFavorite = query.columnInt(6) != 0;
        record.createdAt = query.columnInt64(7);
        record.updatedAt = query.columnInt64(8);
        all_.push_back(std::move(record));
    }
    // shown_ must be rebuilt here, because its old positions point into the cleared vector and may
    // now be out of range.
    rebuildShown();
    endResetModel();
}

void ContactListModel::setFilter(const QString& query)
{
    // Setting the same text again skips the reset, so views keep their rows and scroll position.
    if (query == filter_)
        return;
    filter_ = query;
    beginResetModel();
    rebuildShown();
    endResetModel();
}

void ContactListModel::rebuildShown()
{
    shown_.clear();
    // A plain substring test in memory: the search text never reaches SQL,
    // so "%" and "_" are ordinary characters here.
    const QString needle = filter_.toLower();
    for (size_t i = 0; i < all_.size(); ++i) {
        const ContactRecord& record = all_[i];
        // An empty filter shows every record; email is never searched, so a text found only in an
        // email shows nothing.
        if (needle.isEmpty() || QString::fromStdString(record.name).toLower().contains(needle)
            || QString::fromStdString(record.sipUri).toLower().contains(needle)
            || QString::fromStdString(record.phoneNumber).toLower().contains(needle))
            shown_.push_back(i);
    }
}
