#pragma once

#include <QHash>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// What every fake keeps beside its properties: the calls QML made to it, and
// the results a test chose for its methods that return something. FakeObject
// and FakeListModel hold one each and offer it to QML as their fake* members.
class FakeState {
public:
    void record(const QString& method, const QVariantList& args)
    {
        calls_.append(QVariantMap { { QStringLiteral("method"), method }, { QStringLiteral("args"), args } });
    }
    QVariantList calls() const { return calls_; }
    QVariantList callsTo(const QString& method) const;
    int callCount(const QString& method) const { return int(callsTo(method).size()); }
    void clearCalls() { calls_.clear(); }

    void setResult(const QString& method, const QVariant& value) { results_.insert(method, value); }
    // The result a test chose for `method`, else `fallback`, converted to T.
    template <typename T>
    T result(const QString& method, const T& fallback) const
    {
        const auto it = results_.constFind(method);
        return it == results_.constEnd() ? fallback : it->template value<T>();
    }
    void clearResults() { results_.clear(); }

    // Property values as constructed, for reset().
    void rememberDefaults(const QObject* object, int firstProperty);
    // Writes `values` without a signal, then emits the notify signal of each
    // written property once, in the order the class declares its signals.
    static void setProperties(QObject* object, const QVariantMap& values);
    // Writes the remembered values back and emits every notify signal once.
    void restoreDefaults(QObject* object) const;

private:
    static void emitNotifySignals(QObject* object, const QList<int>& signalIndexes);

    QVariantList calls_;
    QHash<QString, QVariant> results_;
    QVariantMap defaults_;
};
