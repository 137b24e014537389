#include "IpcPacer_p.h"

#include "IpcClient.h"

IpcPacer::IpcPacer(QObject *parent) : QObject(parent)
{
}

IpcPacer::~IpcPacer() = default;

void IpcPacer::add(IpcClient *client)
{
    m_clients.append(client);
}

void IpcPacer::remove(IpcClient *client)
{
    m_clients.removeOne(client);
    m_ready.removeOne(client);
    m_waiting.removeOne(client);
    // What it held unsent is gone with it: room for those waiting, once this
    // client is gone (this runs in its destructor).
    if (!m_waiting.isEmpty())
        QMetaObject::invokeMethod(this, &IpcPacer::roomFreed, Qt::QueuedConnection);
}

void IpcPacer::wantTurn(IpcClient *client)
{
    // A connection waiting for room comes back when there is room.
    if (!m_ready.contains(client) && !m_waiting.contains(client))
        m_ready.append(client);
    serve();
}

void IpcPacer::roomFreed()
{
    if (m_waiting.isEmpty())
        return;
    m_ready.append(m_waiting);
    m_waiting.clear();
    serve();
}

bool IpcPacer::mayAnswer(qint64 own) const
{
    if (own >= IpcClient::kMaxUnsentBytes)
        return false;
    const qint64 all = unsentInAll();
    if (all >= IpcClient::kMaxUnsentBytesInAll)
        return false;
    // Connections that already hold replies unsent stop at half the whole:
    // the other half is left to those whose tools read, so that a few tools
    // that do not read hold up no one else.
    return own == 0 || all < IpcClient::kMaxUnsentBytesInAll / 2;
}

qint64 IpcPacer::unsentInAll() const
{
    qint64 all = 0;
    for (const IpcClient *client : m_clients)
        all += client->unsentBytes();
    return all;
}

void IpcPacer::serve()
{
    // A reply sent in a turn may report bytes written, and so free room:
    // the turns go on in the loop below, not in a second one.
    if (m_serving)
        return;
    m_serving = true;
    while (!m_ready.isEmpty() && m_answered < IpcClient::kMaxRequestsPerPass
        && m_replied < IpcClient::kMaxReplyBytesPerPass) {
        IpcClient *client = m_ready.takeFirst();
        qint64 replied = 0;
        switch (client->takeTurn(replied)) {
        case IpcClient::Turn::Answered:
            // The budget spent from here on is given back in the next pass,
            // asked for now; the rest of the queue waits for it.
            if (!m_passPending) {
                m_passPending = true;
                QMetaObject::invokeMethod(this, &IpcPacer::nextPass, Qt::QueuedConnection);
            }
            ++m_answered;
            m_replied += replied;
            // To the end of the queue: each connection answers one request a
            // turn.
            if (!m_ready.contains(client) && !m_waiting.contains(client))
                m_ready.append(client);
            break;
        case IpcClient::Turn::Waiting:
            if (!m_waiting.contains(client))
                m_waiting.append(client);
            break;
        case IpcClient::Turn::Idle: break;
        }
    }
    m_serving = false;
}

void IpcPacer::nextPass()
{
    m_passPending = false;
    m_answered = 0;
    m_replied = 0;
    serve();
}
