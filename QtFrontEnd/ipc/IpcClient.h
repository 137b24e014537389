#pragma once

#include "Cfg_Settings.h"
#include "IpcFrames.h"

#include <QMap>
#include <QObject>
#include <QStringList>

class IpcPacer;
class LoopbackTcpConnection;

// One connection of the command-line tool: reads framed requests, runs one
// command per request and answers each with one framed reply. Each
// connection keeps its own receive state and reply chunk length; the
// connections of one server take turns (IpcPacer).
class IpcClient : public QObject
{
    Q_OBJECT

public:
    using Handler = bool (IpcClient::*)(const QStringList &arguments, QString &result);

    struct CmdDef {
        int number = 0;
        QString name;
        QStringList help;
        QStringList arguments;
        // The request's first field is the tool's program name; most
        // handlers do not want it.
        bool dropProgram = false;
        Handler handler = nullptr;
    };

    static constexpr int kDefaultChunkLength = 8192;
    // Replies waiting to be sent on one connection, in bytes, beyond which
    // its requests wait: a tool that sends and does not read holds this much
    // (and one reply more) and no more. Its requests stay in its socket and,
    // once that is full, in the system, until the tool reads.
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
    // Replies waiting to be sent on all connections of a server together,
    // in bytes, beyond which no connection answers (and one reply more):
    // however many tools send and do not read, they hold this much and no
    // more. Connections that already hold replies unsent stop at half of it,
    // so that the tools that read keep the other half.
    static constexpr qint64 kMaxUnsentBytesInAll = 4 * 1024 * 1024;
    // One pass of the event loop answers at most this many requests of all
    // connections together, and stops sooner once their replies reach the
    // byte bound (about one reply of "list"): long backlogs are answered
    // over many passes, and between them the GUI thread's other work (the
    // system manager's PING, keys, the screen) has its turn.
    static constexpr int kMaxRequestsPerPass = 16;
    static constexpr qint64 kMaxReplyBytesPerPass = 64 * 1024;

    // With no pacer the connection takes turns on its own, as the only one.
    explicit IpcClient(LoopbackTcpConnection *socket, IpcPacer *pacer = nullptr);
    ~IpcClient() override;

    // The bytes of replies not yet sent.
    qint64 unsentBytes() const;

    void sendMsg(QString text);
    int chunkLength() const { return m_chunkLength; }

    static bool sortCommandList(const CmdDef &a, const CmdDef &b) { return a.number < b.number; }

    // The answer to one request text, as sent back ("OK: ...", "ERROR: ...").
    QString handleRequest(const QString &request);

    // The help text; with arguments its first line names the first one as
    // the program.
    bool help(const QStringList &arguments, QString &result);
    bool setSetting(const QStringList &arguments, QString &result);
    bool getSetting(const QStringList &arguments, QString &result);
    bool listSettings(const QStringList &arguments, QString &result);
    bool postKeyEvent(const QStringList &arguments, QString &result);
    bool setTxMsgLength(const QStringList &arguments, QString &result);
    bool upgrade(const QStringList &arguments, QString &result);

    bool listSetting(const QString &name, QString &result);
    QString listAllSettings();
    QString getSettingAsJson(const Cfg_Settings::SettingId &id);

public Q_SLOTS:
    void readClientData();
    void handleDisconnected();
    void handleError(const QString &text);

private:
    friend class IpcPacer;
    enum class Turn {
        Answered, // one request answered
        Idle, // no whole request to answer: it waits for its tool's bytes
        Waiting, // requests wait for the tools to read replies
    };
    // One turn: the next request answered; replyBytes the reply's size.
    Turn takeTurn(qint64 &replyBytes);

    void addCommand(
        const QString &name, const QStringList &arguments, const QStringList &help, Handler handler, bool dropProgram);
    void addCommand(
        const QString &name, const QStringList &arguments, const QString &help, Handler handler, bool dropProgram);
    QString helpText(const QStringList &arguments) const;
    // Replies went out: connections that wait for room may answer again.
    void replyBytesWritten();

    int m_nextNumber = 0;
    QMap<QString, CmdDef> m_commands;
    LoopbackTcpConnection *m_socket;
    IpcFrames::RequestReader m_reader;
    int m_chunkLength = kDefaultChunkLength;
    IpcPacer *m_pacer;
};
