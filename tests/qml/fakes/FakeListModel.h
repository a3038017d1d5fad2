#pragma once

#include "FakeState.h"

#include <QAbstractListModel>
#include <QStringList>

// Base of the fake list models: the rows are what a test gives, one map per
// row keyed by role name (roles numbered from Qt::UserRole + 1 in the order
// given, as the real models number theirs). Offers the fake* members of
// FakeObject that make sense for a model, and
//
//   ContactController.model.fakeRows = [{ name: "Ann", sipUri: "sip:ann@x" }]
//       replaces the rows (a model reset).
class FakeListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QVariantList fakeRows READ fakeRows WRITE setFakeRows NOTIFY fakeRowsChanged)

public:
    FakeListModel(const QStringList& roles, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList fakeRows() const { return rows_; }
    void setFakeRows(const QVariantList& rows);

    Q_INVOKABLE void fakeReset();
    Q_INVOKABLE QVariantList fakeCalls() const { return state_.calls(); }
    Q_INVOKABLE QVariantList fakeCallsTo(const QString& method) const { return state_.callsTo(method); }
    Q_INVOKABLE int fakeCallCount(const QString& method) const { return state_.callCount(method); }
    Q_INVOKABLE void fakeClearCalls() { state_.clearCalls(); }

signals:
    void fakeRowsChanged();
    void fakeCalled(const QString& method, const QVariantList& args);

protected:
    void record(const QString& method, const QVariantList& args = {})
    {
        state_.record(method, args);
        emit fakeCalled(method, args);
    }

private:
    QHash<int, QByteArray> roles_;
    QVariantList rows_;
    FakeState state_;
};
