#pragma once

#include <QHostAddress>
#include <QObject>

// The local command server of the command-line tool. It does not listen yet,
// so the main window runs without it.
class IpcServer : public QObject
{
    Q_OBJECT

public:
    IpcServer(const QHostAddress &address, const unsigned short &port, QObject *parent);

    bool isListening() const { return false; }
};
