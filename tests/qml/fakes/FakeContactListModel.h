#pragma once

#include "FakeListModel.h"

// Stands for ContactListModel (roles contactId, name, sipUri, phoneNumber,
// email, isFavorite). setFilter only records: the test sets the rows.
class FakeContactListModel : public FakeListModel {
    Q_OBJECT

public:
    enum Roles { ContactIdRole = Qt::UserRole + 1, NameRole, SipUriRole, PhoneNumberRole, EmailRole, IsFavoriteRole };
    Q_ENUM(Roles)

    explicit FakeContactListModel(QObject* parent = nullptr)
        : FakeListModel({ QStringLiteral("contactId"), QStringLiteral("name"), QStringLiteral("sipUri"),
                          QStringLiteral("phoneNumber"), QStringLiteral("email"), QStringLiteral("isFavorite") },
                        parent)
    {
    }

    Q_INVOKABLE void refresh() { record(QStringLiteral("refresh")); }
    Q_INVOKABLE void setFilter(const QString& query) { record(QStringLiteral("setFilter"), { query }); }
};
