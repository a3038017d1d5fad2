/*
 * Serves rows supplied by a test as a flat list model, mapping each role number to a name and
 * reading that name from the row's map.
 */
#include "FakeListModel.h"

FakeListModel::FakeListModel(const QStringList& roles, QObject* parent)
    : QAbstractListModel(parent)
{
    // For example, the roles {"contactId", "name"} become Qt::UserRole + 1 and Qt::UserRole + 2.
    for (int i = 0; i < roles.size(); ++i)
        roles_.insert(Qt::UserRole + 1 + i, roles.at(i).toUtf8());
}

int FakeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant FakeListModel::data(const QModelIndex& index, int role) const
{
    // A row past the end or an unknown role gives an invalid QVariant, and so does a row that is
    // not a map, because toMap is then empty.
    if (!index.isValid() || index.row() >= rows_.size() || !roles_.contains(role))
        return {};
    return rows_.at(index.row()).toMap().value(QString::fromUtf8(roles_.value(role)));
}

QHash<int, QByteArray> FakeListModel::roleNames() const
{
    return roles_;
}

void FakeListModel::setFakeRows(const QVariantList& rows)
{
    // The reset wraps the assignment so that attached views drop every old row.
    beginResetModel();
    rows_ = rows;
    endResetModel();
    emit fakeRowsChanged();
}

void FakeListModel::fakeReset()
{
    state_.clearCalls();
    setFakeRows({});
}
