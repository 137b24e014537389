#pragma once

#include <QList>
#include <QObject>

class IpcClient;

// The turns of the command server's connections, shared by all of them: who
// answers next, how much one pass of the event loop answers in all, and how
// many bytes of replies the connections may hold unsent together.
//
// Every request is answered from here, one request a turn, the connections
// with requests waiting taking turns in order. A pass of the event loop
// answers at most IpcClient::kMaxRequestsPerPass requests of all
// connections together, and stops sooner once their replies reach
// IpcClient::kMaxReplyBytesPerPass; the rest waits for the next pass. So
// however many tools send at once, the GUI thread's other work (the system
// manager's PING, keys, the screen) waits for about one pass, not for one
// batch of every connection.
class IpcPacer : public QObject
{
    Q_OBJECT

public:
    explicit IpcPacer(QObject *parent = nullptr);
    ~IpcPacer() override;

    void add(IpcClient *client);
    // The client goes (its destructor): it takes no more turns, and what it
    // held unsent no longer counts.
    void remove(IpcClient *client);

    // The client has bytes of its tool to look at: it takes its turns from
    // now on, at once when this pass has room left.
    void wantTurn(IpcClient *client);
    // Bytes went out to a tool: those waiting for room may answer again.
    void roomFreed();

    // Whether a connection holding own bytes of replies unsent may answer
    // one more request.
    bool mayAnswer(qint64 own) const;
    // The bytes of replies held unsent by all connections together.
    qint64 unsentInAll() const;

private:
    void serve();
    void nextPass();

    QList<IpcClient *> m_clients;
    // Connections with requests to answer, in the order of their turns.
    QList<IpcClient *> m_ready;
    // Connections that wait until their tool, or the others', read replies.
    QList<IpcClient *> m_waiting;
    int m_answered = 0;
    qint64 m_replied = 0;
    // Set while the next pass is asked for; the budget of a pass is spent
    // only while it is.
    bool m_passPending = false;
    bool m_serving = false;
};
