#include "ExamTypeMenu.h"

#include "Cpf_Trace.h"
#include "Settings.h"

#include <algorithm>

namespace {
using S = Cfg_Settings;
} // namespace

ExamTypeMenu::ExamTypeMenu() : SoftKeyBar(true)
{
    const QStringList names = entries(Settings::value(S::EXAM_TYPE_OPTIONS).toString());
    m_examTypes = shownCount(int(names.size()), Settings::limits(S::EXAM_TYPE_INDEX).maximum(), count());
    if (m_examTypes < names.size())
        cpf_trace(0, "TRACE: Number of exam type options exceeded: %d > %d\n", int(names.size()), m_examTypes);
    for (int i = 0; i < m_examTypes; ++i)
        insertSoftKey(0, i, new Key_ExamType(names.at(i)));
}

int ExamTypeMenu::shownCount(int entries, int maximum, int keys)
{
    // The index reaches maximum + 1 exam types (64 bits: a pushed maximum
    // may be the largest int).
    const qint64 reachable = qint64(maximum) + 1;
    // The last slot keeps its Back key: an exam type there would leave the
    // menu with no way back but the home key.
    const qint64 shown = std::min({reachable, qint64(entries), qint64(keys) - 1});
    return int(std::max<qint64>(shown, 0));
}

QStringList ExamTypeMenu::entries(const QString &options)
{
    if (options.isEmpty())
        return {};
    return options.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

Key_ExamType::Key_ExamType(const QString &name) : SoftKey(name, SoftKey::PLAIN_KEY)
{
}

void Key_ExamType::clicked()
{
    Settings::setValue(S::EXAM_TYPE_INDEX, getIndex(), Ctl_MsgPayload::APPLY_NORMAL);
}

bool ExamTypeMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("ExamTypeMenu");
    anchor.clear();
    return true;
}
