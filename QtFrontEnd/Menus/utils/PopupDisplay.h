#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QTimer;
class SoftKey;
class SoftKeyBar;

// The small window above a soft key that shows the value the key just set;
// it hides two seconds after the last value. One per menu.
class PopupDisplay : public QDialog
{
    Q_OBJECT

public:
    explicit PopupDisplay(SoftKeyBar &bar);

    void showPopup(const QString &text, SoftKey *key);
    SoftKey *currentKey() const { return m_key; }
    QString text() const;

public Q_SLOTS:
    void hidePopup();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SoftKeyBar &m_bar;
    QTimer *m_timer;
    QLabel *m_label;
    QPointer<SoftKey> m_key;
};
