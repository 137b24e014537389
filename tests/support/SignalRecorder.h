#pragma once

#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QObject;

// Every signal an object declares (not its bases'), spied from construction:
// take() gives what was emitted since the last take(), as "name(arguments)",
// grouped by signal in declaration order.
class SignalRecorder
{
public:
    explicit SignalRecorder(const QObject *object);

    int signalCount() const { return int(m_spies.size()); }
    QStringList take();

private:
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> m_spies;
};
