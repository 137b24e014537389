#pragma once

#include <QMap>
#include <QString>

// The letters "A" to "Z" that tie measurements on the image to the lines of
// the measurement side panel, each with the value text shown there. A letter
// is in use while its value is not empty.
class LabelMap
{
public:
    static LabelMap *Instance();

    // Steps to the next letter when the current one is in use.
    void incrementKey();
    QString getMapKey() const { return m_currentKey; }
    void setTextMapLabel(const QString &value);
    QString getLabelValueOnly() const;
    QString getLabelValue() const;
    void clearValueAt(const QString &key);
    void resetMap();
    // The letter of the user drawing at index (kept within "A" to "Z"); the
    // current letter follows it.
    QString indexToKey(int index);
    QString valueAt(const QString &key) const { return m_values.value(key); }

private:
    LabelMap();

    QMap<QString, QString> m_values;
    QString m_currentKey;
    QString m_assignedKey;
};
