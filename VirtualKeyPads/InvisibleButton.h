#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QLabel;

// One key zone of a keypad picture: invisible itself, it outlines its key on
// the picture label's pixmap when pressed, released or shaded, and keeps the
// part of the picture under it to put back when unshaded.
class InvisibleButton : public QAbstractButton
{
    Q_OBJECT

public:
    InvisibleButton(QWidget *parent, QLabel *pictureLabel, int key);

    int key() const { return m_key; }
    bool isShaded() const { return m_shaded; }

    // "Q (0x51)": the key's name without "Key_" and its code in hexadecimal.
    static QString diagnosticTextFor(int key);

Q_SIGNALS:
    void buttonClick(int key);
    void diagnosticText(const QString &text);

public Q_SLOTS:
    void drawPress();
    void drawRelease();
    // pressed: black outside, white inside; released: dark blue and blue.
    void shade(bool pressed = false);
    void unshade();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void drawOutline(const QRect &rect, const QColor &outer, const QColor &inner);

    bool m_shaded = false;
    int m_key;
    QLabel *m_pictureLabel;
    QPixmap m_saved;
};
