/*
 * Implements the parts of FakeState that walk the call log and the meta-object. These filter calls
 * by method, snapshot writable properties, write maps of properties with signals held back, and
 * emit the collected notify signals afterwards. setProperties and restoreDefaults share one
 * pattern: block signals, write, collect each distinct notify index, unblock at the end of the
 * scope, and then emit each collected signal once in index order.
 */
#include "FakeState.h"

#include <QMetaProperty>
#include <QSignalBlocker>

#include <algorithm>

// Returns argument lists, not whole entries. For example, the calls makeCall(a), hangupCall(),
// makeCall(b) give [[a], [b]] for "makeCall".
QVariantList FakeState::callsTo(const QString& method) const
{
    QVariantList args;
    for (const QVariant& call : calls_) {
        const QVariantMap entry = call.toMap();
        if (entry.value(QStringLiteral("method")).toString() == method)
            args.append(entry.value(QStringLiteral("args")));
    }
    return args;
}

void FakeState::rememberDefaults(const QObject* object, int firstProperty)
{
    const QMetaObject* meta = object->metaObject();
    // Properties below firstProperty are skipped; FakeObject passes its own property count.
    // Read-only properties are never remembered, so they are never restored.
    for (int i = firstProperty; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isWritable())
            defaults_.insert(QString::fromLatin1(property.name()), property.read(object));
    }
}

void FakeState::setProperties(QObject* object, const QVariantMap& values)
{
    const QMetaObject* meta = object->metaObject();
    QList<int> notify;
    {
        // The blocker stops each write from emitting its notify signal on its own, and it is
        // released when this scope ends, before emitNotifySignals runs.
        const QSignalBlocker quiet(object);
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            const int index = meta->indexOfProperty(it.key().toLatin1().constData());
            // An unknown name is warned about and skipped, and the remaining entries are still
            // written.
            if (index < 0) {
                qWarning("[Fake] %s has no property %s", meta->className(), qPrintable(it.key()));
                continue;
            }
            const QMetaProperty property = meta->property(index);
            // A failed write is only warned about; its notify signal is still collected below.
            if (!property.write(object, it.value()))
                qWarning("[Fake] %s.%s: cannot write %s", meta->className(), property.name(),
                         qPrintable(it.value().toString()));
            // Collecting each signal index once means that properties sharing a signal, such as
            // the five bound to registrationChanged, cause a single emission.
            if (property.hasNotifySignal() && !notify.contains(property.notifySignalIndex()))
                notify.append(property.notifySignalIndex());
        }
    }
    emitNotifySignals(object, notify);
}

void FakeState::restoreDefaults(QObject* object) const
{
    const QMetaObject* meta = object->metaObject();
    QList<int> notify;
    {
        const QSignalBlocker quiet(object);
        for (auto it = defaults_.constBegin(); it != defaults_.constEnd(); ++it) {
            // Every remembered property is written back and announced, whether or not its value
            // changed.
            const QMetaProperty property = meta->property(meta->indexOfProperty(it.key().toLatin1().constData()));
            property.write(object, it.value());
            if (property.hasNotifySignal() && !notify.contains(property.notifySignalIndex()))
                notify.append(property.notifySignalIndex());
        }
    }
    emitNotifySignals(object, notify);
}

void FakeState::emitNotifySignals(QObject* object, const QList<int>& signalIndexes)
{
    QList<int> ordered = signalIndexes;
    // Sorting by method index puts base-class signals first, then the class's own signals in
    // declaration order, so emission is predictable whatever order the map is in.
    std::sort(ordered.begin(), ordered.end());
    for (int index : ordered) {
        const QMetaMethod signal = object->metaObject()->method(index);
        // A notify signal with the new value as its argument is not used by
        // the controllers; every one of theirs has none.
        if (signal.parameterCount() == 0)
            signal.invoke(object, Qt::DirectConnection);
    }
}
