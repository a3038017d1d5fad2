/*
 * Offers QML the contact controller with a contact list model it owns for its whole life. Methods
 * only record their arguments; resetOwnState resets the model in place rather than replacing it,
 * so the CONSTANT model property keeps pointing at the same object.
 */
#pragma once

#include "FakeContactListModel.h"
#include "FakeObject.h"

// Stands for ContactController; `model` is a FakeContactListModel.
// lookupCallerName returns what a test set with fakeSetResult, else "".
class FakeContactController : public FakeObject {
    Q_OBJECT
    Q_PROPERTY(FakeContactListModel* model READ model CONSTANT)

public:
    using FakeObject::FakeObject;

    FakeContactListModel* model() const { return model_; }

    Q_INVOKABLE void addContact(const QString& name, const QString& sipUri, const QString& phone,
                                const QString& email)
    {
        record(QStringLiteral("addContact"), { name, sipUri, phone, email });
    }
    Q_INVOKABLE void updateContact(qint64 id, const QString& name, const QString& sipUri, const QString& phone,
                                   const QString& email)
    {
        record(QStringLiteral("updateContact"), { id, name, sipUri, phone, email });
    }
    Q_INVOKABLE void deleteContact(qint64 id) { record(QStringLiteral("deleteContact"), { id }); }
    Q_INVOKABLE void toggleFavorite(qint64 id) { record(QStringLiteral("toggleFavorite"), { id }); }
    Q_INVOKABLE QString lookupCallerName(const QString& uri)
    {
        record(QStringLiteral("lookupCallerName"), { uri });
        // The call is recorded before the lookup, so a test can check which uri was asked for as
        // well as what came back.
        return result(QStringLiteral("lookupCallerName"), QString());
    }

signals:
    void contactsChanged();

protected:
    void resetOwnState() override { model_->fakeReset(); }

private:
    FakeContactListModel* model_ = new FakeContactListModel(this);
};
