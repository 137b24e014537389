#pragma once

#include "Cfg_Settings.h"

#include <QLabel>
#include <QVariant>

// A live number or text in a workflow's side panel: a setting's value or a
// value a workflow emits. It hides itself (and the panel hides its caption)
// while the value has no meaning: an int below the int threshold held as its
// reference, or a text equal to the text reference (a null reference hides a
// null text, an empty one an empty text). Any other reference never hides.
class WorkflowStatusLabel : public QLabel
{
    Q_OBJECT

public:
    // How a setting-bound label follows its setting.
    enum SettingType { INT = 0, STRING = 1 };

    // Bound to an indexed signal (int index, int value): takes the values
    // carrying index only.
    WorkflowStatusLabel(int initial, QObject *sender, const char *signal, int index, const QVariant &reference);
    // Bound to a signal (int value).
    WorkflowStatusLabel(int initial, QObject *sender, const char *signal, const QVariant &reference);
    // Bound to an indexed signal (int index, QString value).
    WorkflowStatusLabel(
        const QString &initial, QObject *sender, const char *signal, int index, const QVariant &reference);
    // Bound to a signal (QString value).
    WorkflowStatusLabel(const QString &initial, QObject *sender, const char *signal, const QVariant &reference);
    // Follows a setting as an int or a text, from its current value on.
    WorkflowStatusLabel(Cfg_Settings::SettingId id, int type, const QVariant &reference);

    int index() const { return m_index; }
    QVariant reference() const { return m_reference; }

private Q_SLOTS:
    void updateIntValue(int value);
    void updateIntWithIndex(int index, int value);
    void updateStringValue(QString value);
    void updateStringWithIndex(int index, QString value);

private:
    explicit WorkflowStatusLabel(const QVariant &reference, int index);
    void showValue(bool show);
    void updateText(const QString &text);

    QVariant m_reference;
    int m_index = -1;
};
