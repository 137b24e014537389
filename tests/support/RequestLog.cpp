/*
 * Turns received control messages into short text lines a test can compare. The caller maps
 * message types to readers; read() looks up each message's type and runs its reader, and the
 * factories here build readers from names or ids. An empty string is the shared sign for leaving a
 * message out, which is how the setting readers filter.
 */
#include "RequestLog.h"

#include "Ctl_MsgLayouts.h"
#include "Qdm_Types.h"
#include "RequestText.h"

namespace A = Ctl_Args;

namespace RequestLog {

QStringList read(const QList<Ctl_Msg> &received, const QHash<int, Line> &lines)
{
    QStringList log;
    for (const Ctl_Msg &message : received) {
        const auto line = lines.constFind(message.type);
        if (line == lines.constEnd())
            continue;
        const QString text = (*line)(message);
        if (!text.isEmpty())
            log << text;
    }
    return log;
}

Line fixed(const QString &text)
{
    // The text is copied into the reader, which may outlive the caller's string.
    return [text](const Ctl_Msg &) { return text; };
}

QString source(const Ctl_Msg &message)
{
    const A::Source source = A::decode<A::Source>(message);
    // Any source other than the live one reads as "file".
    return QStringLiteral("%1 %2")
        .arg(source.source == QDM_SOURCE_LIVE ? QStringLiteral("live") : QStringLiteral("file"))
        .arg(source.location);
}

QString viewMode(const Ctl_Msg &message)
{
    return QStringLiteral("view %1").arg(A::decode<A::ViewMode>(message).mode);
}

QString viewModeAndFull(const Ctl_Msg &message)
{
    const A::ViewMode view = A::decode<A::ViewMode>(message);
    return QStringLiteral("view %1 full %2").arg(view.mode).arg(int(view.fullscreen));
}

Line namedWrites(const QHash<int, QString> &names)
{
    return [names](const Ctl_Msg &message) {
        const A::SettingWrite write = A::decode<A::SettingWrite>(message);
        const auto name = names.constFind(write.id);
        // Settings are matched by id; an id without a name gives the empty line that read() drops.
        if (name == names.constEnd())
            return QString();
        // A write without a value still gives a line, the name and a blank.
        return *name + QLatin1Char(' ') + QString::fromUtf8(write.value.value_or(QByteArray()));
    };
}

Line writesExcept(const QList<int> &leftOut)
{
    return [leftOut](const Ctl_Msg &message) {
        const A::SettingWrite write = A::decode<A::SettingWrite>(message);
        return leftOut.contains(write.id) ? QString() : writeText(write);
    };
}

} // namespace RequestLog
