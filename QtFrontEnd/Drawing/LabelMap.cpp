/*
 * Holds one value per letter in a single shared map, where an empty value marks the letter as
 * free. All 26 entries are made at construction and later writes stay within them. A new
 * measurement first calls incrementKey to settle its letter; setTextMapLabel then writes to the
 * assigned key, while the getters read the current key, which indexToKey can move on its own.
 */
#include "LabelMap.h"

namespace {
const QLatin1String kLetters("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Positions beyond the alphabet stay on its last letter, so every answer is
// one of the 26 keys.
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

int LabelMap::keyToIndex(const QString &key)
{
    // Case matters: "C" gives 2, while "c", "AB" and an empty key give -1.
    return key.size() == 1 ? int(kLetters.indexOf(key.at(0))) : -1;
}

void LabelMap::incrementKey()
{
    if (!isFree(m_currentKey)) {
        const int current = keyToIndex(m_currentKey);
        // Steps 1 to 25 try each other letter once. From "Y" (24), step 1 tries "Z" and step 2
        // wraps to "A".
        for (int step = 1; step < KeyCount; ++step) {
            const QString candidate = letterAt((current + step) % KeyCount);
            if (isFree(candidate)) {
                m_currentKey = candidate;
                break;
            }
        }
    }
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
    // The check matters because operator[] would add an entry for an unknown key.
    if (m_values.contains(key))
        m_values[key].clear();
}

void LabelMap::setValueAt(const QString &key, const QString &value)
{
    if (m_values.contains(key))
        m_values[key] = value;
}

bool LabelMap::isFree(const QString &key) const
{
    return m_values.contains(key) && m_values.value(key).isEmpty();
}

bool LabelMap::hasFreeKey() const
{
    for (const QString &value : m_values) {
        if (value.isEmpty())
            return true;
    }
    return false;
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
    // With "C" current, index 2 returns "C" but leaves "B" current; a second call makes "C"
    // current again. The assigned key is untouched.
    if (m_currentKey == key && key != letterAt(0))
        m_currentKey = letterAt(keyToIndex(key) - 1);
    else
        m_currentKey = key;
    return key;
}
