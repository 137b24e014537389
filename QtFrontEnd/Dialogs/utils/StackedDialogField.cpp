/*
 * Keeps several dialog fields on separate pages of a stacked layout, so that they share one place
 * in the dialog. Each added field gets a page widget with its own grid, and the field list grows
 * in step with the pages, so one index serves both. Focus goes to the field of the current page,
 * while enabling reaches the fields of hidden pages too. The stack has no value of its own, so its
 * value and setting methods do nothing.
 */
#include "StackedDialogField.h"

#include <QGridLayout>
#include <QStackedLayout>
#include <QWidget>

namespace {
constexpr int kPageSpacing = 5;
} // namespace

StackedDialogField::StackedDialogField(int *columnSpec)
    : DialogField(Cfg_Settings::INVALID, QStringLiteral("StackedDialog")),
      m_pages(new QStackedLayout),
      m_columnSpec(columnSpec)
{
    setFieldLayout(m_pages);
}

void StackedDialogField::add(DialogField *field)
{
    // Before the stack reaches a dialog it has no parent to share; it keeps
    // the field itself until then.
    field->setParent(parent() ? parent() : this);
    auto *page = new QWidget;
    page->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QGridLayout(page);
    m_fields.append(field);
    if (m_columnSpec) {
        // The zero is looked for only at even positions, so a stretch may be 0. With {100, 1, 50,
        // 2, 0}, column 0 is at least 100 wide, column 1 has stretch 1, column 2 is at least 50
        // wide and column 3 has stretch 2.
        for (int k = 0; m_columnSpec[2 * k] != 0; ++k) {
            grid->setColumnMinimumWidth(2 * k, m_columnSpec[2 * k]);
            grid->setColumnStretch(2 * k + 1, m_columnSpec[2 * k + 1]);
        }
    }
    grid->setSpacing(kPageSpacing);
    grid->setContentsMargins(0, 0, 0, 0);
    // The field is placed at the origin of its page's grid, not at the stack's cell in the dialog.
    field->AddToLayout(grid, 0, 0);
    m_pages->addWidget(page);
}

void StackedDialogField::display(int index)
{
    m_pages->setCurrentIndex(index);
}

int StackedDialogField::currentPage() const
{
    return m_pages->currentIndex();
}

void StackedDialogField::AddToLayout(QGridLayout *grid, int row, int column)
{
    grid->addLayout(m_pages, row, column, 1, -1);
}

bool StackedDialogField::contains(QWidget *widget)
{
    // Goes through every page, so a widget on a hidden page counts as contained as well.
    for (int i = 0; i < m_pages->count(); ++i) {
        if (QWidget *page = m_pages->widget(i); page && page->isAncestorOf(widget))
            return true;
    }
    return false;
}

bool StackedDialogField::setFocus()
{
    // Without pages the current index is -1; value() then gives a null pointer and the result is
    // false.
    DialogField *field = m_fields.value(m_pages->currentIndex());
    return field && field->setFocus();
}

QString StackedDialogField::value()
{
    return QString();
}

void StackedDialogField::setValue(const QString &)
{
}

void StackedDialogField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    for (DialogField *field : std::as_const(m_fields))
        field->setEnabled(enabled);
}

void StackedDialogField::RetrieveValue()
{
}

void StackedDialogField::StoreValue()
{
}
