#pragma once

#include <QGroupBox>
#include <QPixmap>

class InvisibleButton;
class KeyPadLayout;
class QLabel;

// A picture of one of the device's keypads with an invisible zone over each
// key, built from a keypad description (".keys"). The descriptions and
// pictures are compiled in under ":/KeyPadWidget/"; a file of the same
// relative name in the working folder wins over the compiled-in one.
class KeyPadWidget : public QGroupBox
{
    Q_OBJECT

public:
    // A name containing ".key" (in any case) is read as a description, any
    // other is loaded as a bare picture without zones. diagnostic adds a
    // text line under the picture naming the shaded key.
    KeyPadWidget(const char *name, bool diagnostic);
    // The picture first; the description's own picture line is then ignored.
    KeyPadWidget(const char *picture, const char *description);

    // False when the description opens neither as a file nor as a resource.
    bool AddKeys(const char *name);
    // False when a picture was set already (or tried and failed), or when
    // this one cannot be loaded.
    bool SetPixmap(const char *name);
    void addKey(QRect &rect, int key);
    // Outlines the first zone of key; false when no zone has that key.
    bool shadeKey(int key, bool pressed);
    // The first zone of key in layout order; null when there is none.
    InvisibleButton *mapKeyToInvisibleButton(int key);

    const QPixmap &picture() const { return m_pixmap; }
    QLabel *pictureLabel() const { return m_pictureLabel; }
    KeyPadLayout *keyPadLayout() const { return m_layout; }
    QLabel *diagnosticLabel() const { return m_diagnosticLabel; }
    // The zones in layout order.
    QList<InvisibleButton *> zones() const;

Q_SIGNALS:
    void buttonClick(int key);
    void diagnosticText(const QString &text);

public Q_SLOTS:
    void buttonClickRx(int key);
    void diagnosticTextRx(const QString &text);

private:
    QPixmap m_pixmap;
    QLabel *m_pictureLabel = nullptr;
    KeyPadLayout *m_layout = nullptr;
    QLabel *m_diagnosticLabel = nullptr;
    bool m_diagnostic = false;
    // Set by the first picture named, loaded or not: later ones are ignored.
    bool m_pictureSet = false;
};
