#pragma once

#include "DialogField.h"
#include "SoftKeyBar.h"

#include <QList>
#include <QPointer>

#include <functional>

class DialogBackKey;
class QGridLayout;
class MyDialog;

// A dialog: a soft-key set on the handler stack like a menu, with a window
// (MyDialog) of field rows over the image and a Back key in the last slot.
// A dialog opened from a menu key mirrors that menu's named keys, so that
// they keep working while it is open, and the opening key closes it again.
// Closing a dialog deletes it; the handler below gets its keys back.
class SmartDialog : public SoftKeyBar
{
    Q_OBJECT

public:
    // full: the window covers the screen above the soft-key bar; bottom: it
    // sits on the soft-key bar; neither: where the window system puts it.
    explicit SmartDialog(const QString &title, DialogField::Opacity opacity = DialogField::OPAQUE, bool full = false,
        bool bottom = false);
    ~SmartDialog() override;

    // A dialog deleted later ends the typing the on-screen keyboard does for
    // one of its fields first, while the whole dialog still stands.
    bool event(QEvent *event) override;

    // Lays field out in a new row (sameRow false; a separator line above
    // every row after the first) or the next column of the current row, then
    // loads it. A field that must not be shown is deleted: the result is
    // null, else field.
    virtual DialogField *AddField(DialogField *field, bool sameRow = false, Qt::Alignment alignment = Qt::AlignLeft);
    // The same, handing back the field as its own type.
    template <class Field>
    Field *AddField(Field *field, bool sameRow = false, Qt::Alignment alignment = Qt::AlignLeft)
    {
        return static_cast<Field *>(AddField(static_cast<DialogField *>(field), sameRow, alignment));
    }
    // Opens the dialog from key index of bar: without keys of its own it
    // mirrors the bar's named keys and names its Back key like the opening
    // key, in that key's slot.
    virtual bool Install(SoftKeyBar *bar, int index, bool leaveFullscreen);
    // Pushes the dialog, then shows and places its window and focuses the
    // first field.
    bool Install(int index, bool leaveFullscreen) override;
    // Runs when the window closes.
    virtual void OnClose();
    virtual void setFocus();
    // Whether a close that is not forced may go ahead.
    virtual bool tryToClose();
    // Takes what the vet entered before a key acts on it. The typing in the
    // field that has the focus ends as leaving the field ends it, while the
    // vet stays in it: the field takes its text as finished, once (a
    // setting's field stores it, Age sets Birthdate); the on-screen keyboard
    // typing for the field goes, and the keys come back to the field. A
    // change a field stores only some time after it is stored now. Every key
    // of the dialog's own runs this before it acts.
    void finishEditing();

    void insertSoftKey(int slot, SoftKey *key) override;
    using SoftKeyBar::insertSoftKey;

    void ButtonClicked(int index) override;
    QString getButtonName(int index) const override;
    bool isButtonEnabled(int index) const override;
    bool keyPress(int key, int step) override;
    // The type name; plain dialogs (and confirmations) add their title, so
    // that two of them with different titles can be stacked.
    QString className() const override;

    // A dialog keeps the keys it may use from the image, the workflow and
    // the device keys that would open something over it.
    bool takesDrawingKeys() const override { return true; }
    bool takesWorkflowKeys() const override { return true; }
    bool leavesArrowsToFrames(bool) const override { return false; }
    bool takesUpDownKeys() const override { return true; }
    bool refusesPatientDialog() const override { return true; }
    // The page named after the dialog's class, at the label of the field
    // that has the focus.
    bool helpPage(QString &topic, QString &anchor) const override;

    void removeBackKey();
    DialogBackKey *backKey() const;
    int fieldCount() const { return int(m_fields.size()); }
    DialogField *field(const QString &name) const;
    DialogField *field(int index) const { return m_fields.value(index); }
    // The field that holds the window's focus widget: its index, or -1.
    int focusedField() const;
    DialogField *currentField() const;
    MyDialog *dialogWindow() const { return m_window; }
    QString title() const { return m_title; }
    SoftKeyBar *parentBar() const { return m_parentBar; }

public Q_SLOTS:
    // Closes the window (which deletes the dialog); unless forced, only when
    // tryToClose() agrees. False when nothing was closed.
    virtual bool close(bool force);
    void close() override;
    void SelectPreviousField();
    void SelectNextField();
    // Places a bottom window again (connect the window's resized() to it).
    void updatePosition();

public:
    // Whether Return outside an editor closes the dialog (on by default).
    void setCloseOnReturn(bool close) { m_closeOnReturn = close; }

protected:
    // Lays field out where place puts it in the window's grid (a cell of the
    // dialog's own choosing, outside the row scheme of AddField), then loads
    // and keeps it as AddField does. A field that must not be shown is
    // deleted: the result is null, else field.
    DialogField *PlaceField(DialogField *field, const std::function<void(QGridLayout *)> &place);

    void setRepaintOnDelete(bool repaint) { m_repaintOnDelete = repaint; }

private:
    friend class MyDialog;

    bool ownsKey(int index) const;
    int backKeySlot() const;
    void placeAtBottom();
    void offsetMessages();
    // Ends the on-screen keyboard's typing for one of this dialog's fields.
    void endKeyboardTyping();
    // Ends the typing in the field that has the focus (finishEditing).
    void endFieldTyping();

    MyDialog *m_window;
    QString m_title;
    QList<DialogField *> m_fields;
    bool m_ownKeys = false;
    QPointer<DialogBackKey> m_backKey;
    QPointer<SoftKeyBar> m_parentBar;
    bool m_closeOnReturn = true;
    int m_column = 0;
    bool m_repaintOnDelete = true;
};
