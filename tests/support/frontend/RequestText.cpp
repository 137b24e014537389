#include "RequestText.h"

#include "Cfg_Settings.h"

QString writeText(const Ctl_Args::SettingWrite &write)
{
    return QStringLiteral("%1=%2/%3")
        .arg(QString::fromLatin1(Cfg_Settings::settingName(write.id)),
            QString::fromUtf8(write.value.value_or(QByteArray())))
        .arg(write.format);
}
