/*
 * Draws a key zone's state onto the picture label's pixmap, since the button paints nothing
 * itself. Pressing and releasing draw outlines and report the key; the mouse entering or leaving
 * shades and unshades the zone. The zone's geometry doubles as its place on the pixmap, so the
 * label must sit at the parent's corner and show the pixmap unscaled.
 */
#include "InvisibleButton.h"

#include "KeyContainer.h"

#include <QLabel>
#include <QPainter>

namespace {
const QColor kReleasedOuter(0, 0, 128);
const QColor kReleasedInner(0, 0, 255);
} // namespace

InvisibleButton::InvisibleButton(QWidget *parent, QLabel *pictureLabel, int key)
    : QAbstractButton(parent), m_key(key), m_pictureLabel(pictureLabel)
{
    // The layout sets the zone's place; no size hint may bend it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::pressed, this, &InvisibleButton::drawPress);
    connect(this, &QAbstractButton::released, this, &InvisibleButton::drawRelease);
}

QString InvisibleButton::diagnosticTextFor(int key)
{
    QString name = KeyContainer::Name(key);
    name.remove(QStringLiteral("Key_"));
    return name + QStringLiteral(" (0x%1)").arg(key, 0, 16);
}

void InvisibleButton::drawOutline(const QRect &rect, const QColor &outer, const QColor &inner)
{
    if (!m_pictureLabel)
        return;
    // This is a copy: the label shows the outline only after setPixmap(), and the inner block ends
    // the painter before that.
    QPixmap picture = m_pictureLabel->pixmap();
    if (picture.isNull())
        return;
    {
        QPainter painter(&picture);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(outer, 1));
        // A one-pixel pen covers one column and row more than the size given. For a zone at x 20
        // and 10 wide, the outer frame spans columns 21 to 29 and the inner 22 to 28, so both stay
        // within the patch shade() saves.
        painter.drawRect(rect.x() + 1, rect.y() + 1, rect.width() - 2, rect.height() - 2);
        painter.setPen(QPen(inner, 1));
        painter.drawRect(rect.x() + 2, rect.y() + 2, rect.width() - 4, rect.height() - 4);
    }
    m_pictureLabel->setPixmap(picture);
    m_pictureLabel->update();
}

void InvisibleButton::drawPress()
{
    drawOutline(geometry(), Qt::white, Qt::black);
    // Sent on the press, not the release, after the outline is drawn.
    Q_EMIT buttonClick(m_key);
}

void InvisibleButton::drawRelease()
{
    drawOutline(geometry(), Qt::black, Qt::white);
}

void InvisibleButton::shade(bool pressed)
{
    // Only the first shade keeps the picture: later ones would save the
    // outlines drawn since.
    if (!m_shaded && m_pictureLabel)
        m_saved = m_pictureLabel->pixmap().copy(geometry());
    m_shaded = true;
    const QString text = diagnosticTextFor(m_key);
    if (pressed)
        drawOutline(geometry(), Qt::black, Qt::white);
    else
        drawOutline(geometry(), kReleasedOuter, kReleasedInner);
    Q_EMIT diagnosticText(text);
    if (m_pictureLabel)
        m_pictureLabel->update();
}

void InvisibleButton::unshade()
{
    // Without an earlier shade() there is no patch and the picture stays as it is, but the empty
    // text is still sent.
    if (m_pictureLabel && !m_saved.isNull()) {
        QPixmap picture = m_pictureLabel->pixmap();
        if (!picture.isNull()) {
            {
                QPainter painter(&picture);
                // The patch replaces what is there, transparent pixels too.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawPixmap(geometry().topLeft(), m_saved);
            }
            m_pictureLabel->setPixmap(picture);
        }
        m_pictureLabel->update();
    }
    // Lets the next shade() save a new patch.
    m_shaded = false;
    Q_EMIT diagnosticText(QString());
}

void InvisibleButton::enterEvent(QEnterEvent *)
{
    shade(true);
}

void InvisibleButton::leaveEvent(QEvent *)
{
    unshade();
}

// QAbstractButton leaves this pure virtual, so it must exist; its empty body lets the picture show
// through.
void InvisibleButton::paintEvent(QPaintEvent *)
{
}
