#pragma once

#include "FakeObject.h"

// Stands for ProvisionController; provision() only records: the test sets
// `error` (fakeSet({ error: "..." }) emits errorChanged) or emits
// provisioningSucceeded().
class FakeProvisionController : public FakeObject {
    Q_OBJECT
    Q_PROPERTY(bool busy MEMBER busy_ NOTIFY busyChanged)
    Q_PROPERTY(QString error MEMBER error_ NOTIFY errorChanged)
    Q_PROPERTY(QString provisioningUrl MEMBER provisioningUrl_ NOTIFY provisioningUrlChanged)

public:
    using FakeObject::FakeObject;

    Q_INVOKABLE void provision(const QString& username, const QString& password)
    {
        record(QStringLiteral("provision"), { username, password });
    }

signals:
    void busyChanged();
    void errorChanged();
    void provisioningUrlChanged();
    void provisioningSucceeded();

private:
    bool busy_ = false;
    QString error_;
    QString provisioningUrl_;
};
