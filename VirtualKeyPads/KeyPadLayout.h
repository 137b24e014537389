#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

class QLabel;
class QPixmap;

// Places a keypad picture and the key zones over it, and scales them
// together: the picture keeps its aspect ratio inside the rectangle, and each
// zone keeps its place on the picture as fractions of the unscaled size.
// Item 0 is the picture label; items 1 and up are the zones.
class KeyPadLayout : public QLayout
{
public:
    // A zone's place as fractions of the unscaled picture, in single
    // precision.
    struct Fractions {
        float x = 0, y = 0, width = 0, height = 0;
    };
    struct ItemWrapper {
        QLayoutItem *item;
        Fractions rect;
    };

    // picture stays the caller's; the picture label becomes a child of owner.
    KeyPadLayout(QPixmap *picture, QWidget *owner);
    ~KeyPadLayout() override;

    // Adds widget at rect, in pixels of the unscaled picture.
    void addWidget(QWidget *widget, const QRect &rect);
    QLabel *pixmapLabel() const { return m_label; }

    void addItem(QLayoutItem *item) override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;

private:
    void add(QLayoutItem *item, const QRect &rect);

    QPixmap *m_picture;
    QLabel *m_label;
    QList<ItemWrapper> m_items;
};
