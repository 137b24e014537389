#include "IpcServer.h"

IpcServer::IpcServer(const QHostAddress &, const unsigned short &, QObject *parent) : QObject(parent)
{
}
