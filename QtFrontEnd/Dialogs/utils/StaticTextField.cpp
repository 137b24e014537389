/*
 * Shows a caption beside a text the user cannot edit, either given at construction or read from a
 * setting. Both constructors put the text label into the field layout, and the layout methods then
 * place that label with or without a caption. An unbound field without text is laid out as a
 * heading instead. Nothing is ever written back to the settings.
 */
#include "StaticTextField.h"

#include "Settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

StaticTextField::StaticTextField(const QString &label, const QString &text)
    : DialogField(Cfg_Settings::INVALID, label), m_text(new QLabel(text))
{
    addQLabel(m_text, 0);
    auto *box = new QHBoxLayout;
    box->addWidget(m_text);
    setFieldLayout(box);
}

StaticTextField::StaticTextField(const QString &label, Cfg_Settings::SettingId id)
    : DialogField(id, label), m_text(new QLabel)
{
    addQLabel(m_text, 0);
    auto *box = new QHBoxLayout;
    box->addWidget(m_text);
    setFieldLayout(box);
}

bool StaticTextField::isHeading() const
{
    // Judged from the label's text at the time of the call, so a text set after the layout was
    // built does not rearrange the row.
    return settingId() == Cfg_Settings::INVALID && m_text->text().isEmpty();
}

void StaticTextField::AddToLayout(QGridLayout *grid, int row, int column)
{
    auto *caption = new QLabel(label());
    caption->setAlignment(Qt::AlignRight);
    addQLabel(caption, 0);
    if (isHeading()) {
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // One dialog column takes three grid columns. For column 1 a heading covers grid columns 3
        // to 5, while an ordinary row has its caption in 3 and its text in 4 and 5.
        grid->addWidget(caption, row, 3 * column, 1, 3);
        return;
    }
    grid->addWidget(caption, row, 3 * column, 1, 1);
    grid->addLayout(fieldLayout(), row, 3 * column + 1, 1, 2);
}

void StaticTextField::AddToLayout(QGridLayout *grid, int row, int column, int rowSpan, int columnSpan)
{
    if (isHeading())
        m_text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    grid->addLayout(fieldLayout(), row, column, rowSpan, columnSpan);
}

bool StaticTextField::contains(QWidget *widget)
{
    // Matches the text label only; the caption is a local of AddToLayout and is not remembered.
    return widget == m_text;
}

bool StaticTextField::setFocus()
{
    return false;
}

QString StaticTextField::value()
{
    return m_text->text();
}

void StaticTextField::setValue(const QString &)
{
}

void StaticTextField::RetrieveValue()
{
    // An unbound field keeps the text from its constructor, as there is no setting to read.
    if (settingId() != Cfg_Settings::INVALID)
        m_text->setText(Settings::value(settingId()).toString());
}

void StaticTextField::StoreValue()
{
}
