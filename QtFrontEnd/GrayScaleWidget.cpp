/*
 * Paints a colour bar inside a 10-pixel margin, with size hints that keep it five times as high as
 * wide. The label setters store their text and repaint at once. paintEvent reads that stored state
 * on each pass: it draws nothing while m_disabled is set, and the labels only when m_labelsEnabled
 * is.
 */
#include "GrayScaleWidget.h"

#include <QPainter>
#include <QStaticText>

GrayScaleWidget::GrayScaleWidget() : m_colours({Qt::white, Qt::black})
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize GrayScaleWidget::sizeHint() const
{
    return QSize(40, heightForWidth(40));
}

QSize GrayScaleWidget::minimumSizeHint() const
{
    return QSize(15, 75);
}

int GrayScaleWidget::heightForWidth(int width) const
{
    return 5 * width;
}

void GrayScaleWidget::setTopLabel(QString text)
{
    m_topLabel = text;
    repaint();
}

void GrayScaleWidget::setBottomLabel(QString text)
{
    m_bottomLabel = text;
    repaint();
}

void GrayScaleWidget::paintEvent(QPaintEvent *)
{
    if (m_disabled)
        return;
    QPainter painter(this);
    const QRect bar(10, 10, width() - 20, height() - 20);
    QLinearGradient gradient(bar.topLeft(), bar.bottomRight());
    const qsizetype n = m_colours.size();
    // Spreads the colours evenly from 0 to 1: three land at 0, 0.5 and 1. A single colour goes to
    // 0, which avoids dividing by zero.
    for (qsizetype i = 0; i < n; ++i)
        gradient.setColorAt(n > 1 ? double(i) / double(n - 1) : 0.0, m_colours.at(i));
    painter.fillRect(bar, gradient);
    if (!m_labelsEnabled)
        return;
    QFont labelFont = font();
    labelFont.setPixelSize(8);
    painter.setFont(labelFont);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    const int fontHeight = QFontMetrics(labelFont).height();
    painter.drawStaticText(QPoint(0, bar.top() - fontHeight), QStaticText(m_topLabel));
    painter.drawStaticText(QPoint(0, bar.bottom()), QStaticText(m_bottomLabel));
}
