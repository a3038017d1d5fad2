#pragma once

#include "FakeState.h"

#include <QObject>

// Base of the fake controllers. A fake has the members of the controller it
// stands for (names, types, notify signals, invokables, signals); its
// properties are all writable so that a test can drive it, and its methods
// only record that they were called. What a test adds, all named fake*:
//
//   SipController.fakeSet({ registered: true, registrationStatus: 200 })
//       writes the properties, then emits each notify signal once
//       (registrationChanged here), as the controller does after a change;
//   SipController.registered = true
//       a plain write emits the notify signal when the value changes;
//   SipController.registrationChanged()
//       emits a signal;
//   CallController.fakeCallCount("hangupCall"), fakeCallsTo("makeCall")
//       (a list of argument lists), fakeCalls() (every call in order, as
//       { method, args }), fakeClearCalls(), and the signal fakeCalled;
//   SipController.fakeSetResult("savedAccount", { server: "..." })
//       what a method that returns something returns from now on;
//   fakeReset()
//       properties back to their start values, calls and results forgotten.
class FakeObject : public QObject {
    Q_OBJECT

public:
    explicit FakeObject(QObject* parent = nullptr) : QObject(parent) {}

    // Called once the fake is fully constructed (the registration does it).
    void rememberDefaults() { state_.rememberDefaults(this, FakeObject::staticMetaObject.propertyCount()); }

    Q_INVOKABLE void fakeSet(const QVariantMap& values) { FakeState::setProperties(this, values); }
    Q_INVOKABLE void fakeReset();
    Q_INVOKABLE QVariantList fakeCalls() const { return state_.calls(); }
    Q_INVOKABLE QVariantList fakeCallsTo(const QString& method) const { return state_.callsTo(method); }
    Q_INVOKABLE int fakeCallCount(const QString& method) const { return state_.callCount(method); }
    Q_INVOKABLE void fakeClearCalls() { state_.clearCalls(); }
    Q_INVOKABLE void fakeSetResult(const QString& method, const QVariant& value) { state_.setResult(method, value); }

signals:
    void fakeCalled(const QString& method, const QVariantList& args);

protected:
    void record(const QString& method, const QVariantList& args = {})
    {
        state_.record(method, args);
        emit fakeCalled(method, args);
    }
    template <typename T>
    T result(const QString& method, const T& fallback) const
    {
        return state_.result<T>(method, fallback);
    }
    // State of a fake beyond its properties, for fakeReset().
    virtual void resetOwnState() {}

private:
    FakeState state_;
};
