#pragma once

#include "ContactListModel.h"

#include <QObject>
#include <QString>

namespace orbivoice {
class Database;
}

// The address book for QML: adds, changes, deletes and marks contacts in the
// store's contacts table and looks a caller's name up by SIP URI. Owns the
// list model that the contact screen shows. Ids are the store's 64-bit ids.
class ContactController : public QObject {
    Q_OBJECT
    Q_PROPERTY(ContactListModel* model READ model CONSTANT)

public:
    // The store is not owned and must outlive the controller.
    explicit ContactController(orbivoice::Database* store, QObject* parent = nullptr);
    ~ContactController() override;

    ContactListModel* model() const { return model_; }

    Q_INVOKABLE void addContact(const QString& name, const QString& sipUri, const QString& phone,
                                const QString& email);
    Q_INVOKABLE void updateContact(qint64 id, const QString& name, const QString& sipUri, const QString& phone,
                                   const QString& email);
    Q_INVOKABLE void deleteContact(qint64 id);
    Q_INVOKABLE void toggleFavorite(qint64 id);
    // The name of the contact whose SIP URI is exactly `uri`, or empty.
    Q_INVOKABLE QString lookupCallerName(const QString& uri) const;

signals:
    // After a change that reached an open store, once the model has reloaded.
    void contactsChanged();

private:
    bool storeOpen() const;
    void reloadAndAnnounce();

    orbivoice::Database* store_;
    ContactListModel* model_; // child object
};
