/*
 * Draws a label's text shortened to the label's width while text() stays whole. Painting,
 * shownText() and shownFor() share one calculation, so what is reported is what is drawn. The
 * owner's shortening, if set, replaces the plain cut at the right.
 */
#include "ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace {
const QString kEllipsis = QStringLiteral("\u2026");
} // namespace

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
}

void ElidedLabel::setKeptTail(const QString &tail)
{
    m_tail = tail;
    // The tail counts in minimumSizeHint(), so the layout has to ask again; a new shortening needs
    // only a repaint.
    updateGeometry();
    update();
}

bool ElidedLabel::isRichText() const
{
    return textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
}

int ElidedLabel::room() const
{
    return contentsRect().width() - 2 * margin();
}

void ElidedLabel::setShortening(Shortening shortening)
{
    m_shortening = std::move(shortening);
    update();
}

QString ElidedLabel::shownText() const
{
    return shownFor(room());
}

QString ElidedLabel::shownFor(int room) const
{
    const QString whole = text();
    if (isRichText())
        return whole;
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(whole) <= room)
        return whole;
    // A tail the text does not end with is ignored. With 80 pixels of room and a tail 20 wide, the
    // head gets 60.
    const QString tail = !m_tail.isEmpty() && whole.endsWith(m_tail) ? m_tail : QString();
    const QString head = whole.chopped(tail.size());
    const int headRoom = room - metrics.horizontalAdvance(tail);
    return (m_shortening ? m_shortening(head, metrics, headRoom) : metrics.elidedText(head, Qt::ElideRight, headRoom))
        + tail;
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    if (isRichText())
        return whole;
    // Room for the ellipsis (and the kept tail) at least, never more than the
    // whole text takes.
    const QMargins margins = contentsMargins();
    const int least =
        margins.left() + margins.right() + 2 * margin() + fontMetrics().horizontalAdvance(kEllipsis + m_tail);
    return QSize(qMin(whole.width(), least), whole.height());
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    // The shortened text is drawn here instead of being set on the label, which would overwrite
    // text() and lose the whole.
    QPainter painter(this);
    drawFrame(&painter);
    const QRect place = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, place, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
        isEnabled(), shown, foregroundRole());
}
