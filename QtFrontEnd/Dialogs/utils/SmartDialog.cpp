#include "SmartDialog.h"

#include "ButtonBar.h"
#include "DialogBackKey.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OnscreenKeyboard.h"
#include "ParentMenuSoftKey.h"
#include "ProcessingDialog.h"
#include "ScreenFrame.h"
#include "Veltrin.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>

namespace {
// Offsets of stacked messages while a progress dialog is open, so that each
// stays readable.
constexpr QPoint kFirstMessageOffset(0, 80);
constexpr QPoint kNextMessageOffset(10, 10);
constexpr int kProcessingLift = 50;
constexpr int kProcessingLiftBelow = 400;
// The gap a dialog keeps above the soft-key bar.
constexpr int kAboveBar = 2;
} // namespace

SmartDialog::SmartDialog(const QString &title, DialogField::Opacity opacity, bool full, bool bottom)
    : SoftKeyBar(false, Veltrin::SoftKeyCount()), m_title(title)
{
    m_window = new MyDialog(title, this, Qt::FramelessWindowHint | Qt::WindowTitleHint, opacity, full, bottom);
    m_window->hide();
    m_backKey = new DialogBackKey(*this, QStringLiteral("Back"));
    SoftKeyBar::insertSoftKey(Veltrin::SoftKeyCount() - 1, m_backKey);
}

SmartDialog::~SmartDialog()
{
    if (MyDialog *window = m_window) {
        m_window = nullptr;
        window->m_owner = nullptr;
        window->m_repaintOnDelete = false;
        delete window;
    }
    // The dialog on top of the stack gets the focus back, and its window
    // comes to the front. It is the one that lay below this dialog only
    // while this one is still on the stack: an answered question leaves the
    // stack before its answer runs and is deleted after it, when the answer
    // may have opened a dialog of its own (Create after "End current
    // exam?"), which must stay in front.
    QList<SmartDialog *> dialogs = ButtonBar::Instance()->FindAll<SmartDialog>();
    dialogs.removeAll(this);
    if (!dialogs.isEmpty())
        dialogs.last()->setFocus();
    if (m_repaintOnDelete)
        ScreenFrame::updateImageArea();
}

bool SmartDialog::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete)
        endKeyboardTyping();
    return SoftKeyBar::event(event);
}

void SmartDialog::endKeyboardTyping()
{
    // Whatever ends the dialog (Back, a key of the menu below, Home, a
    // dialog that removes it) ends the typing in its field as leaving the
    // field does: the text the vet typed is kept, once, and not lost with
    // the field.
    if (OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard();
        keyboard && m_window && keyboard->typesInto(m_window))
        keyboard->endTyping();
}

DialogBackKey *SmartDialog::backKey() const
{
    return m_backKey;
}

int SmartDialog::backKeySlot() const
{
    return m_backKey ? m_backKey->getIndex() : -1;
}

bool SmartDialog::ownsKey(int index) const
{
    return m_ownKeys || (index >= 0 && index == backKeySlot());
}

DialogField *SmartDialog::AddField(DialogField *field, bool sameRow, Qt::Alignment alignment)
{
    if (!field)
        return nullptr;
    if (!field->visible() || !m_window) {
        delete field;
        return nullptr;
    }
    QGridLayout *grid = m_window->gridLayout();
    const int rows = grid->rowCount();
    int row = rows;
    if (!sameRow) {
        m_column = 0;
        if (rows > 1) {
            auto *line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setLineWidth(1);
            QPalette palette = line->palette();
            palette.setColor(QPalette::WindowText, QColor(73, 80, 86, 255));
            line->setPalette(palette);
            grid->addWidget(line, rows, 0, 1, -1);
            row = rows + 1;
        }
    } else if (m_column != 0 && rows > 0) {
        row = rows - 1;
    }
    grid->setAlignment(alignment);
    const int column = m_column;
    ++m_column;
    return PlaceField(field, [field, row, column](QGridLayout *layout) { field->AddToLayout(layout, row, column); });
}

DialogField *SmartDialog::PlaceField(DialogField *field, const std::function<void(QGridLayout *)> &place)
{
    if (!field)
        return nullptr;
    if (!field->visible() || !m_window) {
        delete field;
        return nullptr;
    }
    place(m_window->gridLayout());
    field->RetrieveValue();
    field->setParent(m_window);
    m_fields.append(field);
    return field;
}

bool SmartDialog::Install(SoftKeyBar *bar, int index, bool leaveFullscreen)
{
    m_parentBar = bar;
    if (bar && !m_ownKeys) {
        const int mirrored = count() - (m_backKey ? 1 : 0);
        QString openingName;
        for (int i = 0; i < mirrored; ++i) {
            SoftKey *parentKey = bar->getKey(i);
            if (!parentKey || parentKey->getName().isEmpty())
                continue;
            if (i == index)
                openingName = parentKey->getName();
            else
                insertSoftKey(i, new ParentMenuSoftKey(*this, *parentKey));
        }
        // Pressing the opening key again closes the dialog.
        if (!openingName.isEmpty())
            insertSoftKey(index, new DialogBackKey(*this, openingName));
    }
    return Install(index, leaveFullscreen);
}

bool SmartDialog::Install(int index, bool leaveFullscreen)
{
    if (!MenuButtonHandler::Install(index, leaveFullscreen) || !m_window)
        return false;
    const QSize screen = ScreenFrame::size();
    const int barHeight = ButtonBar::Instance()->height();
    // Never taller than the room above the soft-key bar: rows beyond it
    // scroll, so the focused row is never under the bar.
    m_window->fitRows(screen.height() - barHeight - kAboveBar);
    if (m_window->isFull() || m_window->isFramed()) {
        m_window->resize(screen.width(), screen.height() - barHeight);
        m_window->move(ScreenFrame::mapToGlobal(QPoint(0, 0)));
        m_window->show();
    } else if (m_window->isBottom()) {
        m_window->show();
        placeAtBottom();
    } else {
        m_window->show();
        offsetMessages();
    }
    m_window->setPosition(m_window->pos());
    m_window->activateWindow();
    if (!m_fields.isEmpty())
        m_fields.first()->setFocus();
    return true;
}

void SmartDialog::placeAtBottom()
{
    // A window taller than the room above the soft-key bar keeps its title
    // and first rows on the screen and covers part of the bar instead: above
    // the top edge the focused first row could not be seen at all.
    const int y = qMax(0,
        ScreenFrame::size().height() - ButtonBar::Instance()->height() - m_window->frameGeometry().height()
            - kAboveBar);
    m_window->move(ScreenFrame::mapToGlobal(QPoint(0, y)));
}

void SmartDialog::offsetMessages()
{
    ButtonBar *bar = ButtonBar::Instance();
    ProcessingDialog *processing = bar->Find<ProcessingDialog>();
    if (!processing || !bar->Find<MessageDialog>())
        return;
    QPoint offset = kFirstMessageOffset;
    for (SmartDialog *dialog : bar->FindAll<SmartDialog>()) {
        MyDialog *window = dialog->dialogWindow();
        if (!window || !dialog->className().contains(QLatin1String("MessageDialog"), Qt::CaseInsensitive))
            continue;
        window->move(ScreenFrame::mapToGlobal(window->position() + offset));
        offset += kNextMessageOffset;
    }
    if (MyDialog *window = processing->dialogWindow(); window && window->position().y() < kProcessingLiftBelow)
        window->move(ScreenFrame::mapToGlobal(window->position() - QPoint(0, kProcessingLift)));
}

void SmartDialog::updatePosition()
{
    if (!m_window || !m_window->isBottom())
        return;
    placeAtBottom();
    m_window->setPosition(m_window->pos());
}

void SmartDialog::OnClose()
{
}

void SmartDialog::setFocus()
{
    if (!m_window)
        return;
    m_window->activateWindow();
    m_window->raise();
    if (!m_window->focusWidget())
        m_window->setFocus();
    // The keyboard typing for one of this dialog's fields lies over it and
    // keeps the keys: the typing goes on where it stood (a message over the
    // keyboard has just been answered).
    if (OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard(); keyboard && keyboard->typesInto(m_window))
        keyboard->bringToFront();
}

bool SmartDialog::tryToClose()
{
    return true;
}

bool SmartDialog::close(bool force)
{
    if (!m_window)
        return false;
    if (!force && !tryToClose())
        return false;
    endKeyboardTyping();
    if (!m_window)
        return true;
    m_window->close();
    return true;
}

void SmartDialog::close()
{
    close(true);
}

void SmartDialog::insertSoftKey(int slot, SoftKey *key)
{
    m_ownKeys = true;
    SoftKeyBar::insertSoftKey(slot, key);
}

void SmartDialog::removeBackKey()
{
    delete m_backKey.data();
    m_backKey = nullptr;
}

void SmartDialog::finishEditing()
{
    if (!m_window)
        return;
    endFieldTyping();
    // The field's answer to the end of its typing may have closed the window
    // and its fields with it.
    if (!m_window)
        return;
    for (DialogField *field : std::as_const(m_fields))
        field->storeWaitingChange();
}

void SmartDialog::endFieldTyping()
{
    // Told as when a window comes over the field for a while: the field
    // takes its text as finished (Qt's editors do so once per edit) but
    // keeps its selection and whatever visit of it the dialog counts.
    constexpr Qt::FocusReason kFor = Qt::ActiveWindowFocusReason;
    if (OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard(); keyboard && keyboard->typesInto(m_window)) {
        keyboard->endTyping(kFor);
        if (m_window && m_window->isVisible())
            m_window->activateWindow();
        return;
    }
    // Only a field one types in: a button or a list told that it lost the
    // focus would only lose its look of having it.
    const QPointer<QWidget> field = m_window->focusWidget();
    if (!field || !field->hasFocus() || !field->testAttribute(Qt::WA_InputMethodEnabled))
        return;
    QFocusEvent left(QEvent::FocusOut, kFor);
    QCoreApplication::sendEvent(field, &left);
    // The application never moved its focus: the field gets its look of
    // having it (the cursor) back, unless its answer (a message) took it.
    if (field && field->hasFocus()) {
        QFocusEvent back(QEvent::FocusIn, kFor);
        QCoreApplication::sendEvent(field, &back);
    }
}

void SmartDialog::ButtonClicked(int index)
{
    if (ownsKey(index)) {
        // The key acts on what the form holds: the field being typed in
        // takes its text first, as leaving it would (an age typed and then
        // Create, a PACS port typed and then Upload).
        const QPointer<SmartDialog> alive(this);
        finishEditing();
        if (alive)
            SoftKeyBar::ButtonClicked(index);
        return;
    }
    ButtonBar *bar = ButtonBar::Instance();
    if (bar->mode() != ButtonBar::BUTTON_MODE)
        return;
    MenuButtonHandler *parent = bar->Parent(this);
    if (!parent || parent->getButtonName(index).isEmpty())
        return;
    close(true);
    deleteLater();
    // The key that opened the dialog only closes it.
    if (index != getIndex())
        bar->clickHandler(parent, index);
}

QString SmartDialog::getButtonName(int index) const
{
    ButtonBar *bar = ButtonBar::Instance();
    if (bar->mode() != ButtonBar::BUTTON_MODE)
        return QString();
    if (ownsKey(index))
        return SoftKeyBar::getButtonName(index);
    MenuButtonHandler *parent = bar->Parent(this);
    return parent ? parent->getButtonName(index) : QString();
}

bool SmartDialog::isButtonEnabled(int index) const
{
    ButtonBar *bar = ButtonBar::Instance();
    if (bar->mode() != ButtonBar::BUTTON_MODE)
        return false;
    if (ownsKey(index))
        return SoftKeyBar::isButtonEnabled(index);
    MenuButtonHandler *parent = bar->Parent(this);
    return parent && parent->isButtonEnabled(index);
}

bool SmartDialog::keyPress(int key, int)
{
    if (!m_window)
        return false;
    QWidget *focus = m_window->focusWidget();
    OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard();

    if (key == Qt::Key_Delete) {
        auto *editor = qobject_cast<QLineEdit *>(focus);
        if (auto *combo = qobject_cast<QComboBox *>(focus); !editor && combo && combo->isEditable())
            editor = combo->lineEdit();
        if (editor && m_window->isAncestorOf(editor) && keyboard) {
            if (keyboard->isVisible() && keyboard->editor() == editor)
                keyboard->updatePosition(nullptr);
            else
                keyboard->updatePosition(editor);
            return true;
        }
    }
    // The keyboard takes the keys of the dialog it types for. A dialog that
    // came up over it (a message about the text typed) answers its own keys,
    // Select among them: the keyboard beneath would otherwise leave it only
    // its soft keys.
    if (keyboard && keyboard->isVisible() && (!keyboard->editor() || m_window->isAncestorOf(keyboard->editor())))
        return false;

    switch (key) {
    case Qt::Key_Up:
        if (!m_window->isActiveWindow())
            m_window->activateWindow();
        SelectPreviousField();
        return true;
    case Qt::Key_Down:
        if (!m_window->isActiveWindow())
            m_window->activateWindow();
        SelectNextField();
        return true;
    case Qt::Key_Return:
        if (auto *button = qobject_cast<QPushButton *>(focus)) {
            if (button->autoDefault())
                return false;
            button->click();
            return true;
        }
        if (qobject_cast<QTextEdit *>(focus) || qobject_cast<QLineEdit *>(focus)
            || qobject_cast<QAbstractSlider *>(focus))
            return false;
        if (!m_closeOnReturn)
            return false;
        close(true);
        return true;
    default: return false;
    }
}

QString SmartDialog::className() const
{
    const QString name = MenuButtonHandler::className();
    if (name.contains(QLatin1String("SmartDialog")) || name.contains(QLatin1String("AreYouSure")))
        return QStringLiteral("%1(%2)").arg(name, m_title);
    return name;
}

bool SmartDialog::helpPage(QString &topic, QString &anchor) const
{
    // The page is named after the class, without the length digits of the
    // type name.
    static const QRegularExpression leadingDigits(QStringLiteral("^[0-9]*"));
    topic = className();
    topic.remove(QStringLiteral("SmartDialog")).remove(QLatin1Char(' ')).remove(leadingDigits);
    anchor.clear();
    if (QApplication::focusWidget()) {
        if (DialogField *field = currentField())
            anchor = field->label();
    }
    return true;
}

DialogField *SmartDialog::field(const QString &name) const
{
    for (DialogField *f : m_fields) {
        if (f->label() == name)
            return f;
    }
    return nullptr;
}

int SmartDialog::focusedField() const
{
    if (!m_window)
        return -1;
    QWidget *focus = m_window->focusWidget();
    if (!focus)
        return -1;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i)->contains(focus))
            return i;
    }
    return -1;
}

DialogField *SmartDialog::currentField() const
{
    return m_fields.value(focusedField());
}

void SmartDialog::SelectPreviousField()
{
    const int focused = focusedField();
    if (focused < 0)
        return;
    const int n = int(m_fields.size());
    for (int tries = 1; tries <= n + 1; ++tries) {
        const int candidate = ((focused - tries) % n + n) % n;
        if (m_fields.at(candidate)->setFocus())
            return;
    }
}

void SmartDialog::SelectNextField()
{
    const int focused = focusedField();
    if (focused < 0)
        return;
    const int n = int(m_fields.size());
    for (int tries = 1; tries <= n + 1; ++tries) {
        int candidate = focused + tries;
        if (candidate >= n) {
            // With the lid closed, moving past the last field leaves the
            // dialog.
            if (ButtonBar::Instance()->mode() != ButtonBar::BUTTON_MODE) {
                deleteLater();
                return;
            }
            candidate %= n;
        }
        if (m_fields.at(candidate)->setFocus())
            return;
    }
}
