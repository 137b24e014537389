/*
 * Takes both size hints from the current page while auto resize is on; with it off, or with no
 * page in the stack, Qt's own hints apply.
 */
#include "BaseStackedWidget.h"

BaseStackedWidget::BaseStackedWidget(QWidget *parent) : BaseStackedWidget(true, parent)
{
}

BaseStackedWidget::BaseStackedWidget(bool autoResize, QWidget *parent)
    : QStackedWidget(parent), m_autoResize(autoResize)
{
}

QSize BaseStackedWidget::sizeHint() const
{
    if (m_autoResize && currentWidget())
        return currentWidget()->sizeHint();
    return QStackedWidget::sizeHint();
}

QSize BaseStackedWidget::minimumSizeHint() const
{
    if (m_autoResize && currentWidget())
        return currentWidget()->minimumSizeHint();
    return QWidget::minimumSizeHint();
}
