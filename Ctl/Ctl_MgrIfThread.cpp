#include "Ctl_MgrIfThread.h"

Ctl_MgrIfThread::Ctl_MgrIfThread(Cpf_IpcMbox<Ctl_Msg> &mailbox) : Cpf_MgrIfThread<Ctl_Msg>(mailbox)
{
    // Limits cross from this thread to the GUI thread in queued signals.
    qRegisterMetaType<Cfg_Settings::SettingLimits>("Cfg_Settings::SettingLimits");
}

Ctl_MgrIfThread::~Ctl_MgrIfThread() { stop(); }

void Ctl_MgrIfThread::_handleMsg(Ctl_Msg msg)
{
    const int id = msg.i32(Ctl_MsgField::ID);
    switch (msg.type) {
    case Ctl_MsgTypes::CFG_MSG_PUSH_NEW_LIMITS: {
        Cfg_Settings::SettingLimits limits(QVariant(0), msg.i32(Ctl_MsgField::LIMIT_MIN),
                                           msg.i32(Ctl_MsgField::LIMIT_MAX), msg.i32(Ctl_MsgField::LIMIT_STEP),
                                           msg.i32(Ctl_MsgField::LIMIT_ENABLED) != 0);
        QVariant defaultValue;
        if (QVariantFromBuffer(msg, Ctl_MsgField::LIMIT_DEFAULT, defaultValue) == CPF_OK)
            limits.setDefaultValue(defaultValue);
        Q_EMIT newLimits(id, limits);
        break;
    }
    case Ctl_MsgTypes::CFG_MSG_PUSH_NEW_VALUE: {
        QVariant value;
        QVariantFromBuffer(msg, Ctl_MsgField::VALUE, value);
        Q_EMIT newValue(id, value);
        break;
    }
    default:
        break; // the control manager pushes nothing else
    }
}
