#pragma once

#include "Cfg_Settings.h"
#include "Cpf_MgrIfThread.h"
#include "Ctl_Msg.h"

#include <QObject>
#include <QVariant>

// The control manager client's receive thread: turns pushed values and
// limits into signals (emitted on this thread; the client relays them to its
// own thread by queued connection).
class Ctl_MgrIfThread : public QObject, public Cpf_MgrIfThread<Ctl_Msg>
{
    Q_OBJECT

public:
    explicit Ctl_MgrIfThread(Cpf_IpcMbox<Ctl_Msg> &mailbox);
    ~Ctl_MgrIfThread() override;

Q_SIGNALS:
    void newValue(int id, QVariant value);
    void newLimits(int id, Cfg_Settings::SettingLimits limits);

protected:
    void _handleMsg(Ctl_Msg msg) override;
};
