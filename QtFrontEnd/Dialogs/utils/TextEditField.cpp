/*
 * Wraps a multi-line editor as a dialog field without a setting; value() does not return what was
 * typed, which is reached through textEdit().
 */
#include "TextEditField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTextEdit>

TextEditField::TextEditField() : DialogField(Cfg_Settings::INVALID, QString()), m_edit(new QTextEdit)
{
    auto *box = new QHBoxLayout;
    box->addWidget(m_edit);
    setFieldLayout(box);
}

void TextEditField::AddToLayout(QGridLayout *grid, int row, int column)
{
    // The span of -1 runs to the last grid column: dialog column 1 starts at grid column 3 and
    // also covers any dialog columns to its right.
    grid->addLayout(fieldLayout(), row, 3 * column, 1, -1);
}

bool TextEditField::contains(QWidget *widget)
{
    return widget == m_edit;
}

bool TextEditField::setFocus()
{
    return false;
}

QString TextEditField::value()
{
    return QString();
}

void TextEditField::setValue(const QString &)
{
}

void TextEditField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    m_edit->setEnabled(enabled);
}

void TextEditField::RetrieveValue()
{
}

void TextEditField::StoreValue()
{
}
