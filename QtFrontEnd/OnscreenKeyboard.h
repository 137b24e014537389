#pragma once

#include <QDialog>
#include <QPointer>

#include <QLineEdit>

// The small keyboard of punctuation keys that types into one line edit at a
// time.
class OnscreenKeyboard : public QDialog
{
    Q_OBJECT

public:
    explicit OnscreenKeyboard(QWidget *parent);

    // Attaches to widget and shows; null hides and gives the focus back to
    // the line edit it served.
    void updatePosition(QWidget *widget);
    // The line edit served, null when none.
    QLineEdit *editor() const { return m_editor; }

public Q_SLOTS:
    // Re-colours the keyboard from the current dialog style.
    void styleChanged();

private:
    QPointer<QLineEdit> m_editor;
};
