/*
 * Builds push buttons in one box layout and places that layout, with an optional label, into a
 * dialog's grid. The constructor creates the buttons; the label widget is created only in
 * AddToLayout(), so code that wants it must place the field first. The buttons carry no setting,
 * so the value methods do nothing.
 */
#include "ButtonField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Stands for "no label": a caller passing this very text gets an unlabelled field.
const QString kUnlabelled = QStringLiteral("Button Group");
} // namespace

ButtonField::ButtonField(const QStringList &entries, bool vertical) : ButtonField(entries, kUnlabelled, vertical)
{
}

ButtonField::ButtonField(const QStringList &entries, const QString &label, bool vertical)
    : DialogField(Cfg_Settings::INVALID, label)
{
    m_box = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout) : new QHBoxLayout;
    for (const QString &entry : entries) {
        auto *button = new QPushButton(entry);
        // Select presses the focused button rather than the dialog's default.
        button->setAutoDefault(false);
        button->setStyleSheet(DialogButtonStylesheet());
        m_buttons.append(button);
        m_box->addWidget(button);
    }
    setFieldLayout(m_box);
}

bool ButtonField::hasLabel() const
{
    return label() != kUnlabelled;
}

void ButtonField::AddToLayout(QGridLayout *grid, int row, int column)
{
    // A dialog column spans three grid columns: column 1 covers grid columns 3 to 5.
    if (!hasLabel()) {
        grid->addLayout(m_box, row, 3 * column, 1, 3);
        return;
    }
    grid->addLayout(m_box, row, 3 * column, 1, 1);
    auto *text = new QLabel(label());
    addQLabel(text, 0);
    grid->addWidget(text, row, 3 * column + 1, 1, 2);
}

// Here column is a plain grid column, not multiplied by three, and the label joins the buttons'
// own box.
void ButtonField::AddToLayout(QGridLayout *grid, int row, int column, int rowSpan, int columnSpan)
{
    if (hasLabel()) {
        auto *text = new QLabel(label());
        addQLabel(text, 0);
        m_box->addWidget(text);
    }
    grid->addLayout(m_box, row, column, rowSpan, columnSpan);
}

bool ButtonField::contains(QWidget *widget)
{
    auto *button = qobject_cast<QPushButton *>(widget);
    return button && m_buttons.contains(button);
}

bool ButtonField::setFocus()
{
    // The row's first button that can be pressed: a row whose first button
    // is greyed keeps its others within reach of the arrows.
    for (QPushButton *button : std::as_const(m_buttons)) {
        if (button->isEnabled()) {
            button->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

QString ButtonField::value()
{
    return QString();
}

void ButtonField::setValue(const QString &)
{
}

// Sets every button alike, so a button greyed on its own is enabled again by true.
void ButtonField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    for (QPushButton *button : std::as_const(m_buttons))
        button->setEnabled(enabled);
}

void ButtonField::RetrieveValue()
{
}

void ButtonField::StoreValue()
{
}
