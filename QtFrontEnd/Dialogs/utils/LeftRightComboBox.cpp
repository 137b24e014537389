#include "LeftRightComboBox.h"

#include "FittedLabels.h"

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

QRect LeftRightComboBox::textRect() const
{
    // Where Qt's own styles write the text: the field within the frame,
    // less a pixel on either side. Qt sizes a box for its items so.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
        .adjusted(1, 0, -1, 0);
}

bool LeftRightComboBox::fits(const QString &text) const
{
    // The pixels the text covers, as Qt measures the items it sizes a box
    // for.
    return fontMetrics().boundingRect(text).width() <= textRect().width();
}

QString LeftRightComboBox::shownText(int index) const
{
    if (index < 0 || index >= count())
        return QString();
    const QString text = itemText(index);
    if (isEditable() || fits(text))
        return text;
    fitItems();
    return m_fitted.value(index, text);
}

void LeftRightComboBox::fitItems() const
{
    QList<LabelParts> labels;
    QList<LabelParts> resorts;
    QStringList items;
    for (int i = 0; i < count(); ++i) {
        const QStringList parts = itemData(i, LabelPartsRole).toStringList();
        labels << (parts.isEmpty() ? LabelParts{itemText(i), {}} : LabelParts::fromList(parts));
        resorts << LabelParts::fromList(itemData(i, LastResortRole).toStringList());
        items << labels.last().toList().join(QChar(0x1f)) + QChar(0x1e) + resorts.last().toList().join(QChar(0x1f));
    }
    // The font is part of the room: a style change repolishes the box.
    const int room = textRect().width();
    items << font().key() << QString::number(room);
    if (items == m_fittedFor)
        return;
    // Measured as fits() measures, with the room taken once.
    const QFontMetrics metrics = fontMetrics();
    m_fitted = FittedLabels::fit(
        labels, [&](const QString &text) { return metrics.boundingRect(text).width() <= room; }, resorts);
    m_fittedFor = items;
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
    if (currentIndex() >= 0 && !isEditable()) {
        // The text is written here, where fits() measures it: a style that
        // indents it more than it sizes the box for would cut off its end,
        // and with it what tells an item from another.
        const QString text = shownText(currentIndex());
        option.currentText.clear();
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        const QRect room = textRect();
        painter.setClipRect(room);
        painter.setPen(option.palette.color(QPalette::Text));
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        return;
    }
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    option.palette.setColor(QPalette::HighlightedText, option.palette.color(QPalette::Text));
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
