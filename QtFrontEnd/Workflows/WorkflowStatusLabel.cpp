/*
 * Shows one changing value as text and hides the label while the value counts as meaningless
 * against the reference. The public constructors connect a signal or a setting to one of the
 * update slots, and those without a setting then apply the initial value through the same path.
 * Each update first decides on visibility and then sets the text, and a text too wide for the
 * label makes the surrounding panel reduce its fonts.
 */
#include "WorkflowStatusLabel.h"

#include "Settings.h"
#include "WorkflowWidget.h"

WorkflowStatusLabel::WorkflowStatusLabel(const QVariant &reference, int index) : m_reference(reference), m_index(index)
{
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setStyleSheet(QStringLiteral("QLabel { color : white; }"));
}

WorkflowStatusLabel::WorkflowStatusLabel(
    int initial, QObject *sender, const char *signal, int index, const QVariant &reference)
    : WorkflowStatusLabel(reference, index)
{
    connect(sender, signal, this, SLOT(updateIntWithIndex(int, int)));
    updateIntValue(initial);
}

// The index -1 is only a filler here, as the connected slot does not compare it.
WorkflowStatusLabel::WorkflowStatusLabel(int initial, QObject *sender, const char *signal, const QVariant &reference)
    : WorkflowStatusLabel(reference, -1)
{
    connect(sender, signal, this, SLOT(updateIntValue(int)));
    updateIntValue(initial);
}

WorkflowStatusLabel::WorkflowStatusLabel(
    const QString &initial, QObject *sender, const char *signal, int index, const QVariant &reference)
    : WorkflowStatusLabel(reference, index)
{
    connect(sender, signal, this, SLOT(updateStringWithIndex(int, QString)));
    updateStringValue(initial);
}

WorkflowStatusLabel::WorkflowStatusLabel(
    const QString &initial, QObject *sender, const char *signal, const QVariant &reference)
    : WorkflowStatusLabel(reference, -1)
{
    connect(sender, signal, this, SLOT(updateStringValue(QString)));
    updateStringValue(initial);
}

// A type other than INT or STRING connects nothing, and the label stays empty.
WorkflowStatusLabel::WorkflowStatusLabel(Cfg_Settings::SettingId id, int type, const QVariant &reference)
    : WorkflowStatusLabel(reference, -1)
{
    if (type == INT)
        Settings::monitor(id, this, SLOT(updateIntValue(int)), true);
    else if (type == STRING)
        Settings::monitor(id, this, SLOT(updateStringValue(QString)), true);
}

void WorkflowStatusLabel::updateIntValue(int value)
{
    const int kind = m_reference.typeId();
    // With a reference of 1, the value 0 hides the label and 1 shows it. The comparison is made in
    // signed 64 bits, so a negative value also stays below an unsigned reference.
    if (kind == QMetaType::Int || kind == QMetaType::UInt)
        showValue(value >= m_reference.toLongLong());
    else
        showValue(true);
    // Comes after showValue because updateText measures only a visible label.
    updateText(QString::number(value));
}

void WorkflowStatusLabel::updateIntWithIndex(int index, int value)
{
    if (index == m_index)
        updateIntValue(value);
}

void WorkflowStatusLabel::updateStringValue(QString value)
{
    if (m_reference.typeId() == QMetaType::QString) {
        const QString reference = m_reference.toString();
        bool hide;
        // The null test has to come first, since a null QString is also empty.
        if (reference.isNull())
            hide = value.isNull();
        else if (reference.isEmpty())
            hide = value.isEmpty();
        else
            hide = value == reference;
        showValue(!hide);
    } else {
        showValue(true);
    }
    updateText(value);
}

void WorkflowStatusLabel::updateStringWithIndex(int index, QString value)
{
    if (index == m_index)
        updateStringValue(value);
}

void WorkflowStatusLabel::showValue(bool show)
{
    if (parentWidget()) {
        setVisible(show);
        return;
    }
    // Not in a panel yet: showing a widget without a parent would open a
    // window of its own. Only the choice is kept; the panel shows the label
    // with itself unless it was hidden.
    if (!show)
        hide();
    else
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
}

void WorkflowStatusLabel::updateText(const QString &text)
{
    setText(text);
    if (!isVisible())
        return;
    // A label 60 pixels wide with a text of 75 passes -15, and the negative room makes the panel
    // shrink; zero or more changes nothing.
    if (auto *panel = qobject_cast<WorkflowWidget *>(parentWidget()))
        panel->adjustFont(width() - fontMetrics().tightBoundingRect(text).width());
}
