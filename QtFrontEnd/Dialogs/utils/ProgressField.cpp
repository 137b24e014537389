/*
 * Shows progress that code pushes in through the integer setters; there is nothing to edit or
 * store. The text value is therefore empty, focus is refused, and retrieving and storing do
 * nothing.
 */
#include "ProgressField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace {
constexpr int kInset = 20;
} // namespace

ProgressField::ProgressField(const QString &label)
    : DialogField(Cfg_Settings::INVALID, QString()), m_bar(new QProgressBar)
{
    m_bar->setRange(0, 100);
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    if (label.contains(u"Progress:")) {
        box->setContentsMargins(kInset, kInset, kInset, kInset);
    } else {
        auto *caption = new QLabel(label);
        addQLabel(caption, 0);
        box->addWidget(caption);
        box->setContentsMargins(kInset, 0, 0, 0);
    }
    box->addWidget(m_bar);
    setFieldLayout(box);
}

void ProgressField::AddToLayout(QGridLayout *grid, int row, int column)
{
    // Each dialog column spans three grid columns, so column 1 starts at grid column 3; the span
    // of -1 runs to the grid's right edge.
    grid->addLayout(fieldLayout(), row, 3 * column, 1, -1);
}

bool ProgressField::contains(QWidget *widget)
{
    return widget == m_bar;
}

bool ProgressField::setFocus()
{
    return false;
}

QString ProgressField::value()
{
    return QString();
}

void ProgressField::setValue(const QString &)
{
}

int ProgressField::value() const
{
    return m_bar->value();
}

void ProgressField::setMinimum(int minimum)
{
    m_bar->setMinimum(minimum);
}

void ProgressField::setMaximum(int maximum)
{
    m_bar->setMaximum(maximum);
}

void ProgressField::setValue(int value)
{
    // QProgressBar ignores a value outside its range: at 0 to 100, 150 changes nothing until the
    // maximum is raised.
    m_bar->setValue(value);
}

void ProgressField::RetrieveValue()
{
}

void ProgressField::StoreValue()
{
}
