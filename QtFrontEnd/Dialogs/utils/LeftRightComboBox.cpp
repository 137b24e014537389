#include "LeftRightComboBox.h"

#include <QKeyEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

LeftRightComboBox::LeftRightComboBox(QWidget *parent) : QComboBox(parent)
{
}

bool LeftRightComboBox::itemEnabled(int index) const
{
    return model()->flags(model()->index(index, modelColumn(), rootModelIndex())).testFlag(Qt::ItemIsEnabled);
}

int LeftRightComboBox::enabledFrom(int from, int step) const
{
    for (int index = from; index >= 0 && index < count(); index += step) {
        if (itemEnabled(index))
            return index;
    }
    return -1;
}

void LeftRightComboBox::keyPressEvent(QKeyEvent *event)
{
    int index;
    switch (event->key()) {
    case Qt::Key_Right: index = enabledFrom(currentIndex() + 1, 1); break;
    case Qt::Key_Left:
        index = currentIndex() > 0 ? enabledFrom(currentIndex() - 1, -1) : -1;
        // Without a choice yet, Left starts at the first item as Right does.
        if (currentIndex() < 0)
            index = enabledFrom(0, 1);
        break;
    default: QComboBox::keyPressEvent(event); return;
    }
    // At either end (or with nothing further that may be chosen) the choice
    // stays, and still counts as the user's.
    if (index < 0)
        index = currentIndex();
    event->accept();
    if (index < 0)
        return;
    setCurrentIndex(index);
    Q_EMIT activated(index);
    Q_EMIT textActivated(itemText(index));
}

void LeftRightComboBox::paintEvent(QPaintEvent *)
{
    // As QComboBox paints, but the chosen text keeps the text colour while
    // the box has the focus. Qt's "Windows" style, the device's, writes the
    // text of a focused box that cannot be edited in the selection colour,
    // meant for a highlight it paints behind it; under the style sheet's
    // frame no highlight is painted, and the text was white on the white
    // field.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    option.palette.setColor(QPalette::HighlightedText, option.palette.color(QPalette::Text));
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
