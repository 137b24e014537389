#pragma once

#include <QMap>
#include <QString>

// The letters "A" to "Z" that tie measurements on the image to the lines of
// the measurement side panel, each with the value text shown there. A letter
// is in use while its value is not empty. The current key is the letter the
// next (or current) measurement shows; the assigned key is the one
// setTextMapLabel writes.
class LabelMap
{
public:
    static constexpr int KeyCount = 26;

    static LabelMap *Instance();

    // Keeps the current letter while it is free; otherwise moves to the next
    // free letter, searching forward and then from "A", and stays put when
    // all 26 are in use (the caliper menus refuse a 27th measurement before
    // it comes to that). Either way the assigned key becomes the current key,
    // so a new measurement never writes its value into an older one's letter.
    void incrementKey();
    QString getMapKey() const { return m_currentKey; }
    // The value of the assigned key.
    void setTextMapLabel(const QString &value);
    QString getLabelValueOnly() const;
    // The current key, a blank and its value.
    QString getLabelValue() const;
    void clearValueAt(const QString &key);
    // Empties every value; current and assigned key become "A".
    void resetMap();
    // The letter at position index, "A" for 0 and "Z" for 25 and beyond. The
    // current letter follows it: it steps back one letter when it already is
    // that letter (other than "A"), else it becomes that letter.
    QString indexToKey(int index);
    // Position of a letter ("A" is 0); -1 for anything else.
    static int keyToIndex(const QString &key);

    QString valueAt(const QString &key) const { return m_values.value(key); }
    // The value of one letter, whatever the assigned key: a measurement
    // repainted after a newer one was begun writes its own line.
    void setValueAt(const QString &key, const QString &value);
    bool isFree(const QString &key) const;
    bool hasFreeKey() const;

private:
    LabelMap();

    QMap<QString, QString> m_values;
    QString m_currentKey;
    QString m_assignedKey;
};
