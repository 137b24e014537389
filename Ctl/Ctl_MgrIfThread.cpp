#include "Ctl_MgrIfThread.h"

#include "Ctl_MsgLayouts.h"

Ctl_MgrIfThread::Ctl_MgrIfThread(Cpf_IpcMbox<Ctl_Msg> &mailbox) : Cpf_MgrIfThread<Ctl_Msg>(mailbox)
{
    // Limits cross from this thread to the GUI thread in queued signals.
    qRegisterMetaType<Cfg_Settings::SettingLimits>("Cfg_Settings::SettingLimits");
}

Ctl_MgrIfThread::~Ctl_MgrIfThread()
{
    stop();
}

void Ctl_MgrIfThread::_handleMsg(Ctl_Msg msg)
{
    switch (msg.type) {
    case Ctl_MsgTypes::CFG_MSG_PUSH_NEW_LIMITS: {
        const Ctl_Args::Limits limits = Ctl_Args::decode<Ctl_Args::Limits>(msg);
        Q_EMIT newLimits(limits.id, limits.settingLimits());
        break;
    }
    case Ctl_MsgTypes::CFG_MSG_PUSH_NEW_VALUE: {
        const Ctl_Args::Setting setting = Ctl_Args::decode<Ctl_Args::Setting>(msg);
        QVariant value;
        Ctl_Args::variantFromText(setting.value, setting.id, value);
        Q_EMIT newValue(setting.id, value);
        break;
    }
    default: break; // the control manager pushes nothing else
    }
}
