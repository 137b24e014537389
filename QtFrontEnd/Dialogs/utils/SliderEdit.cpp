#include "SliderEdit.h"

SliderEdit::SliderEdit(QWidget *parent) : QLineEdit(parent)
{
}

void SliderEdit::focusOutEvent(QFocusEvent *event)
{
    clear();
    Q_EMIT editingFinished();
    // The line edit's own handling would announce the end of editing again.
    QWidget::focusOutEvent(event);
}
