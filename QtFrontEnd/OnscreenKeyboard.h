#pragma once

#include <QChar>
#include <QDialog>
#include <QPointer>
#include <QSignalMapper>

#include <QLineEdit>

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;

// The small keyboard of punctuation keys that types into one line edit at a
// time. The keypad types letters and digits but has no punctuation, so a
// dialog opens this below the focused text field (Delete key). Arrow keys
// move between its keys, Select presses one; "bs", "clr" and "ok" edit the
// text or close the keyboard. It types by sending VirtualKeyEvents to the
// line edit, which the application object turns into a press and a release.
class OnscreenKeyboard : public QDialog
{
    Q_OBJECT

public:
    // Command keys carry the low 16 bits of these Qt key codes as their value.
    static constexpr char16_t BackspaceValue = Qt::Key_Backspace & 0xFFFF; // 3, "bs"
    static constexpr char16_t ClearValue = Qt::Key_Clear & 0xFFFF; // 11, "clr"
    static constexpr char16_t CloseValue = Qt::Key_Close & 0xFFFF; // 206, "ok"
    static constexpr int Columns = 6;

    explicit OnscreenKeyboard(QWidget *parent);

    // Attaches to widget and shows below it; null hides and gives the focus
    // back to the line edit it served. A widget that is no line edit gets the
    // keyboard shown, but its keys type nothing.
    void updatePosition(QWidget *widget);
    // Moves the keyboard focus from widget by rows and columns within the key
    // grid, wrapping around at the edges; a widget outside the grid gives the
    // first key the focus. Always true.
    bool changeFocus(QWidget *widget, int rows, int columns);
    // Arrow keys within the grid; and the focus the keyboard takes from the
    // widget it types for is no end of that widget's editing (see the .cpp).
    bool eventFilter(QObject *object, QEvent *event) override;

    // The line edit served, null when none.
    QLineEdit *editor() const { return m_editor; }
    // Whether the keyboard shows and types into a line edit that is widget
    // or lies inside it (a dialog's window). While it does, the typing in
    // that line edit goes on, though the focus is on the keyboard's keys.
    bool typesInto(const QWidget *widget) const;
    // Ends the typing the keyboard does, as the vet's leaving the field ends
    // it: the keyboard goes, and the field it types for is told now that it
    // lost the focus, which it was not told when the keyboard took it. The
    // field then takes its text as finished once (a setting's field stores
    // it, the WiFi passphrase is handed over). Nothing when the keyboard
    // types for no field. Whatever ends a dialog, or the front end, while the
    // keyboard types for one of its fields calls this first. reason is the
    // field's: a key that acts on the form while the vet stays in the field
    // tells it that a window took the focus for a while
    // (Qt::ActiveWindowFocusReason), which ends the typing but not the
    // field's visit.
    void endTyping(Qt::FocusReason reason = Qt::OtherFocusReason);
    // Puts the keyboard over every other window and gives it the keys again,
    // its key where it stood: a dialog that comes to the front while the
    // keyboard types for it must not cover the keyboard.
    void bringToFront();
    // The key at row and column of the grid (from 0), null for none. The
    // keys are built on first use.
    QPushButton *key(int row, int column) const;
    QLabel *textLabel() const { return m_text; }
    QGroupBox *frame() const { return m_frame; }

public Q_SLOTS:
    void buttonClicked(QWidget *button);
    // Takes the colours of the current GUI style.
    void styleChanged();

private:
    QString windowStyleSheet() const;
    // The label shows the editor's text.
    void showEditorText();
    void buildKeys();

    QSignalMapper m_mapper;
    QLabel *m_text;
    QGroupBox *m_frame;
    QPointer<QLineEdit> m_editor;
    // The widget that had the focus in the attached widget's window when the
    // keyboard took it: the attached widget, or the combo box around it.
    QPointer<QWidget> m_typingIn;
    QGridLayout *m_keys;
};

// One key of the keyboard: a push button labelled label that stands for
// value, placed in the next free cell of grid and mapped to itself.
QPushButton *createButton(
    const QString &label, const QChar &value, QWidget *parent, QSignalMapper &mapper, QGridLayout *grid);
// A key labelled with its own character.
QPushButton *createButton(const QChar &value, QWidget *parent, QSignalMapper &mapper, QGridLayout *grid);
