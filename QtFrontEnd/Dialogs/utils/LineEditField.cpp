/*
 * Couples a one-line editor to a setting: RetrieveValue loads the stored text into it, and the end
 * of editing calls StoreValue. Callers can also read, replace, filter or disable the text
 * directly. The unbound constructor delegates to the bound one with the INVALID id, which
 * RetrieveValue checks, so such a field keeps the text it was given.
 */
#include "LineEditField.h"

#include "Settings.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
constexpr int kMaxLength = 64;
// What a line edit keeps free beside its text: two pixels on each side, and
// one for the cursor after the last character.
constexpr int kBesideText = 2 * 2 + 1;
} // namespace

LineEditField::LineEditField(Cfg_Settings::SettingId id, const QString &label, bool enabled)
    : DialogField(id, label), m_edit(new QLineEdit)
{
    m_edit->setObjectName(label);
    m_edit->setEnabled(enabled);
    m_edit->setStyleSheet(TextProperties(true, 0));
    m_edit->setMaxLength(kMaxLength);
    auto *box = new QHBoxLayout;
    box->addWidget(m_edit);
    setFieldLayout(box);
    connect(m_edit, &QLineEdit::editingFinished, this, &DialogField::StoreValue);
}

LineEditField::LineEditField(const QString &label, const QString &text)
    : LineEditField(Cfg_Settings::INVALID, label, true)
{
    m_edit->setText(text);
}

void LineEditField::fitTexts(const QStringList &texts)
{
    // The style sheet gives the field its font and padding: polished first.
    m_edit->ensurePolished();
    const QFontMetrics metrics = m_edit->fontMetrics();
    int widest = 0;
    for (const QString &text : texts)
        widest = qMax(widest, metrics.horizontalAdvance(text));
    const QMargins margins = m_edit->textMargins();
    QStyleOptionFrame option;
    option.initFrom(m_edit);
    option.rect = m_edit->rect();
    option.lineWidth = m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_edit);
    option.state |= QStyle::State_Sunken;
    // With a widest text of 100 pixels and no text margins this asks for 105; the style then adds
    // its frame and padding.
    const QSize inner(widest + kBesideText + margins.left() + margins.right(), metrics.height());
    m_edit->setMinimumWidth(m_edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, inner, m_edit).width());
}

bool LineEditField::contains(QWidget *widget)
{
    return widget == m_edit;
}

bool LineEditField::setFocus()
{
    if (!m_edit->isEnabled())
        return false;
    m_edit->setFocus(Qt::TabFocusReason);
    // Focus by Tab selects the whole text. With the cursor at the end and nothing selected, the
    // first key typed appends instead of replacing it.
    m_edit->end(false);
    m_edit->deselect();
    return true;
}

QString LineEditField::value()
{
    return m_edit->text();
}

void LineEditField::setValue(const QString &value)
{
    // Text set from code does not emit editingFinished, so this alone stores nothing.
    m_edit->setText(value);
}

void LineEditField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    m_edit->setEnabled(enabled);
}

void LineEditField::setInpFilterRex(const QString &pattern)
{
    // QLineEdit does not own its validator, so the field is its parent. Text that matches only
    // partly holds back editingFinished, and StoreValue with it.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
}

void LineEditField::RetrieveValue()
{
    if (settingId() != Cfg_Settings::INVALID)
        m_edit->setText(Settings::value(settingId()).toString());
}
