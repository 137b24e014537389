/*
 * Turns requests received by the control manager into short lines that a test can compare as
 * strings. requestLog filters by kind, and setting writes also by id, then has requestText format
 * each one left. requestText picks the argument layout by message type, since each decode fits
 * only its own kind, and hands setting writes to writeText.
 */
#include "RequestText.h"

#include "Cfg_Settings.h"

namespace A = Ctl_Args;
using T = Ctl_MsgTypes;

QString writeText(const Ctl_Args::SettingWrite &write)
{
    // A write without a value shows nothing between the signs, as in "NAME=/0".
    return QStringLiteral("%1=%2/%3")
        .arg(QString::fromLatin1(Cfg_Settings::settingName(write.id)),
            QString::fromUtf8(write.value.value_or(QByteArray())))
        .arg(write.format);
}

QString requestText(const Ctl_Msg &request)
{
    switch (request.type) {
    case T::CFG_MSG_SET: return writeText(A::decode<A::SettingWrite>(request));
    case T::CTL_MSG_VIEW_MODE_SET: {
        const A::ViewMode view = A::decode<A::ViewMode>(request);
        return QStringLiteral("view %1 full %2").arg(view.mode).arg(int(view.fullscreen));
    }
    case T::CTL_MSG_SET_SOURCE: {
        const A::Source show = A::decode<A::Source>(request);
        const QString text = QStringLiteral("show %1 %2").arg(show.location).arg(show.source);
        // The path is appended after the formatting, so a percent sign in it stays as it is.
        return show.path.isEmpty() ? text : text + QLatin1Char(' ') + QString::fromUtf8(show.path);
    }
    case T::CTL_MSG_SET_FOCUS: return QStringLiteral("focus %1").arg(A::decode<A::Focus>(request).location);
    case T::CTL_MSG_CINELOOP_PLAY: return QStringLiteral("play %1").arg(int(A::decode<A::Switch>(request).on));
    case T::CTL_MSG_CINELOOP_SAVE: return QStringLiteral("save cine");
    case T::CTL_MSG_VIDEO_SAVE: return QStringLiteral("save clip");
    case T::CTL_MSG_STEP_FRAME: return QStringLiteral("step %1").arg(A::decode<A::StepFrame>(request).frames);
    case T::CTL_MSG_SET_ROI: return QStringLiteral("roi");
    case T::CTL_MSG_EXTRACT_METADATA: {
        // The argument is a character code: 65 is logged as "A".
        const A::Path extract = A::decode<A::Path>(request);
        return QStringLiteral("extract %1 %2").arg(QChar(char16_t(extract.argument)), QString::fromUtf8(extract.path));
    }
    // If kinds lists such a type, requestLog still adds this empty string as an entry.
    default: return QString();
    }
}

QStringList requestLog(
    const QList<Ctl_Msg> &received, const QList<int> &kinds, const std::function<bool(int settingId)> &logsSetting)
{
    QStringList log;
    for (const Ctl_Msg &request : received) {
        if (!kinds.contains(request.type))
            continue;
        // The type is tested first, so only setting writes are decoded as one and other kinds
        // never reach logsSetting.
        if (request.type == T::CFG_MSG_SET && logsSetting && !logsSetting(A::decode<A::SettingWrite>(request).id))
            continue;
        log << requestText(request);
    }
    return log;
}
