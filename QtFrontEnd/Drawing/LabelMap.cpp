#include "LabelMap.h"

namespace {
const QLatin1String kLetters("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

QString letterAt(int index)
{
    return QString(QChar(kLetters.at(qBound(0, index, int(kLetters.size()) - 1))));
}
} // namespace

LabelMap *LabelMap::Instance()
{
    static LabelMap map;
    return &map;
}

LabelMap::LabelMap() : m_currentKey(letterAt(0)), m_assignedKey(letterAt(0))
{
    for (int i = 0; i < kLetters.size(); ++i)
        m_values.insert(letterAt(i), QString());
}

void LabelMap::incrementKey()
{
    if (m_values.value(m_currentKey).isEmpty())
        return;
    m_currentKey = letterAt(kLetters.indexOf(m_currentKey.at(0)) + 1);
    m_assignedKey = m_currentKey;
}

void LabelMap::setTextMapLabel(const QString &value)
{
    m_values[m_assignedKey] = value;
}

QString LabelMap::getLabelValueOnly() const
{
    return m_values.value(m_currentKey);
}

QString LabelMap::getLabelValue() const
{
    return m_currentKey + QLatin1Char(' ') + getLabelValueOnly();
}

void LabelMap::clearValueAt(const QString &key)
{
    if (m_values.contains(key))
        m_values[key].clear();
}

void LabelMap::resetMap()
{
    for (QString &value : m_values)
        value.clear();
    m_currentKey = m_assignedKey = letterAt(0);
}

QString LabelMap::indexToKey(int index)
{
    const QString key = letterAt(index);
    if (m_currentKey == key && key != letterAt(0))
        m_currentKey = letterAt(kLetters.indexOf(key.at(0)) - 1);
    else
        m_currentKey = key;
    return key;
}
