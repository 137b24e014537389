/*
 * Puts one spy on each signal of the object's own class and turns the recorded calls into text on
 * demand.
 */
#include "SignalRecorder.h"

#include <QMetaMethod>
#include <QObject>

SignalRecorder::SignalRecorder(const QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    // methodOffset() is the first method after the inherited ones.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            m_spies.emplace_back(QString::fromLatin1(method.name()), std::make_unique<QSignalSpy>(object, method));
    }
}

QStringList SignalRecorder::take()
{
    QStringList calls;
    for (auto &[name, spy] : m_spies) {
        for (const QList<QVariant> &call : std::as_const(*spy)) {
            QStringList arguments;
            for (const QVariant &argument : call)
                arguments << argument.toString();
            calls << QStringLiteral("%1(%2)").arg(name, arguments.join(QLatin1Char(',')));
        }
        // Emptied so that the next take() starts from here; calls are not kept in order across
        // signals.
        spy->clear();
    }
    return calls;
}
