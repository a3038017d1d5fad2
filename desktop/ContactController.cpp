/*
 * Edits the store's contacts table for QML and looks up caller names. Each change runs one
 * statement inside its own block and then calls reloadAndAnnounce(), which refreshes the owned
 * list model and only then emits contactsChanged, so listeners always see the reloaded rows. With
 * a null or closed store every method returns before touching the table and no signal is sent;
 * addContact() alone logs a warning. The constructor loads the model once, so the list is filled
 * before QML first reads it.
 */
#include "ContactController.h"

#include "Database.h"

#include <QDateTime>
#include <QDebug>

ContactController::ContactController(orbivoice::Database* store, QObject* parent)
    : QObject(parent)
    , store_(store)
    , model_(new ContactListModel(store, this))
{
    // Loads the rows at once; with a closed store the model stays empty.
    model_->refresh();
}

ContactController::~ContactController() = default;

bool ContactController::storeOpen() const
{
    return store_ && store_->isOpen();
}

void ContactController::reloadAndAnnounce()
{
    model_->refresh();
    emit contactsChanged();
}

void ContactController::addContact(const QString& name, const QString& sipUri, const QString& phone,
                                   const QString& email)
{
    qInfo() << "[ContactController] addContact:" << name << sipUri << phone;
    if (!storeOpen()) {
        qWarning() << "[ContactController] Database not open!";
        return;
    }
    // One timestamp is used for both created_at and updated_at, so a new contact starts with the
    // two equal.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    {
        orbivoice::Statement insert = store_->prepare(
            "INSERT INTO contacts (name, sip_uri, phone_number, email, is_favorite, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, 0, ?, ?)");
        insert.bindText(1, name.toStdString());
        insert.bindText(2, sipUri.toStdString());
        insert.bindText(3, phone.toStdString());
        insert.bindText(4, email.toStdString());
        insert.bindInt64(5, now);
        insert.bindInt64(6, now);
        // A new contact always starts as not favourite; empty strings are stored as empty text,
        // not NULL.
        insert.step();
    }
    reloadAndAnnounce();
}

void ContactController::updateContact(qint64 id, const QString& name, const QString& sipUri, const QString& phone,
                                      const QString& email)
{
    if (!storeOpen())
        return;
    {
        orbivoice::Statement update = store_->prepare(
            "UPDATE contacts SET name = ?, sip_uri = ?, phone_number = ?, email = ?, updated_at = ? WHERE id = ?");
        update.bindText(1, name.toStdString());
        update.bindText(2, sipUri.toStdString());
        update.bindText(3, phone.toStdString());
        update.bindText(4, email.toStdString());
        update.bindInt64(5, QDateTime::currentSecsSinceEpoch());
        // An id that matches no row changes nothing, yet the model still reloads and
        // contactsChanged is still emitted.
        update.bindInt64(6, id);
        update.step();
    }
    reloadAndAnnounce();
}

void ContactController::deleteContact(qint64 id)
{
    if (!storeOpen())
        return;
    {
        // The statement is scoped so it is destroyed before reloadAndAnnounce() makes the model
        // query the store.
        orbivoice::Statement remove = store_->prepare("DELETE FROM contacts WHERE id = ?");
        remove.bindInt64(1, id);
        remove.step();
    }
    reloadAndAnnounce();
}

void ContactController::toggleFavorite(qint64 id)
{
    if (!storeOpen())
        return;
    {
        orbivoice::Statement toggle
            = store_->prepare("UPDATE contacts SET is_favorite = NOT is_favorite, updated_at = ? WHERE id = ?");
        toggle.bindInt64(1, QDateTime::currentSecsSinceEpoch());
        toggle.bindInt64(2, id);
        toggle.step();
    }
    reloadAndAnnounce();
}

QString ContactController::lookupCallerName(const QString& uri) const
{
    if (!storeOpen())
        return QString();
    // Matches the stored URI exactly as given; when several contacts share it, LIMIT 1 returns
    // whichever row the store yields first.
    orbivoice::Statement query = store_->prepare("SELECT name FROM contacts WHERE sip_uri = ? LIMIT 1");
    query.bindText(1, uri.toStdString());
    // No matching row gives an empty name, the same answer as a closed store.
    if (!query.step())
        return QString();
    return QString::fromStdString(query.columnText(0));
}
