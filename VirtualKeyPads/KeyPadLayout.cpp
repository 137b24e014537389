#include "KeyPadLayout.h"

#include <QLabel>
#include <QPixmap>
#include <QWidgetItem>

#include <cmath>

namespace {
constexpr double kMinimumDivisor = 5.0;
} // namespace

KeyPadLayout::KeyPadLayout(QPixmap *picture, QWidget *owner) : m_picture(picture), m_label(new QLabel(owner))
{
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setPixmap(*m_picture);
    m_label->setGeometry(0, 0, m_picture->width(), m_picture->height());
    addWidget(m_label, QRect(0, 0, 0, 0));
}

KeyPadLayout::~KeyPadLayout()
{
    for (const ItemWrapper &wrapper : std::as_const(m_items))
        delete wrapper.item;
}

void KeyPadLayout::addWidget(QWidget *widget, const QRect &rect)
{
    addChildWidget(widget);
    add(new QWidgetItem(widget), rect);
}

void KeyPadLayout::addItem(QLayoutItem *item)
{
    add(item, QRect(0, 0, 10, 10));
}

void KeyPadLayout::add(QLayoutItem *item, const QRect &rect)
{
    const float width = float(m_picture->width());
    const float height = float(m_picture->height());
    Fractions fractions;
    // A null picture has no size to divide by; its zones sit at the corner.
    if (width > 0 && height > 0)
        fractions = {float(rect.x()) / width, float(rect.y()) / height, float(rect.width()) / width,
            float(rect.height()) / height};
    m_items.append({item, fractions});
    invalidate();
}

QSize KeyPadLayout::minimumSize() const
{
    return QSize(int(std::lround(m_picture->width() / kMinimumDivisor)),
        int(std::lround(m_picture->height() / kMinimumDivisor)));
}

QSize KeyPadLayout::sizeHint() const
{
    return m_picture->size();
}

void KeyPadLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QSize size = m_picture->size().scaled(rect.size(), Qt::KeepAspectRatio);
    // The label's pixmap is replaced only when the size changes: outlines
    // drawn on it survive layout passes that keep the size.
    const QPixmap shown = m_label->pixmap();
    if (shown.isNull() || shown.size() != size) {
        m_label->setPixmap(m_picture->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_label->setGeometry(0, 0, size.width(), size.height());
    }
    // Places are measured from the widget's corner, where the label sits,
    // not from the rectangle's origin.
    const float width = float(size.width());
    const float height = float(size.height());
    for (qsizetype i = 1; i < m_items.size(); ++i) {
        const Fractions &f = m_items.at(i).rect;
        const float x = width * f.x;
        const float y = height * f.y;
        const float w = width * f.width;
        const float h = height * f.height;
        const QRect place{int(x), int(y), int(w), int(h)};
        // A widget takes the place exactly: the item would bend it to the
        // widget's size hints.
        QLayoutItem *item = m_items.at(i).item;
        if (QWidget *widget = item->widget())
            widget->setGeometry(place);
        else
            item->setGeometry(place);
    }
}

QLayoutItem *KeyPadLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).item : nullptr;
}

QLayoutItem *KeyPadLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index).item;
}

int KeyPadLayout::count() const
{
    return int(m_items.size());
}
