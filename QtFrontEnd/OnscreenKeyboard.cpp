#include "OnscreenKeyboard.h"

#include "DialogField.h"
#include "MyDialog.h"
#include "SoftKeyStyle.h"
#include "VirtualKeyEvent.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kKeyWidth = 20;
constexpr int kKeyFontPixels = 10;
// Room between the attached widget and the keyboard.
constexpr int kGap = 2;

struct KeyDef {
    const char *label; // null: the character itself
    char16_t value;
};

// Row by row, six keys a row. "!" has two keys, as on the printed keypad
// sheets. "&&" shows a single ampersand on a button.
constexpr KeyDef kKeys[] = {
    {nullptr, '!'},
    {nullptr, '@'},
    {nullptr, '#'},
    {nullptr, '$'},
    {nullptr, '%'},
    {nullptr, '^'},
    {"&&", '&'},
    {nullptr, '*'},
    {nullptr, '('},
    {nullptr, ')'},
    {nullptr, '`'},
    {nullptr, '~'},
    {nullptr, '-'},
    {nullptr, '_'},
    {nullptr, '+'},
    {nullptr, '='},
    {nullptr, '{'},
    {nullptr, '}'},
    {nullptr, '['},
    {nullptr, ']'},
    {nullptr, ';'},
    {nullptr, ':'},
    {nullptr, '\''},
    {nullptr, '"'},
    {nullptr, '/'},
    {nullptr, '!'},
    {nullptr, '?'},
    {nullptr, '<'},
    {nullptr, '>'},
    {nullptr, ','},
    {nullptr, '.'},
    {nullptr, '|'},
    {nullptr, '\\'},
    {"bs", OnscreenKeyboard::BackspaceValue},
    {"clr", OnscreenKeyboard::ClearValue},
    {"ok", OnscreenKeyboard::CloseValue},
};

QString keyStyleSheet()
{
    return PushButtonStyleSheet(kKeyFontPixels, SoftKeyStyle(), 0);
}
} // namespace

QPushButton *createButton(
    const QString &label, const QChar &value, QWidget *parent, QSignalMapper &mapper, QGridLayout *grid)
{
    auto *button = new QPushButton(label, parent);
    button->setStyleSheet(keyStyleSheet());
    button->setProperty("buttonValue", QVariant::fromValue(value));
    button->setFixedWidth(kKeyWidth);
    if (!value.isNull()) {
        QObject::connect(button, &QPushButton::clicked, &mapper, qOverload<>(&QSignalMapper::map));
        mapper.setMapping(button, button);
    }
    // The next cell in reading order, so that every keyboard fills its own
    // grid from the top left.
    const int index = grid->count();
    grid->addWidget(button, index / OnscreenKeyboard::Columns, index % OnscreenKeyboard::Columns);
    return button;
}

QPushButton *createButton(const QChar &value, QWidget *parent, QSignalMapper &mapper, QGridLayout *grid)
{
    return createButton(QString(value), value, parent, mapper, grid);
}

OnscreenKeyboard::OnscreenKeyboard(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint),
      m_text(new QLabel),
      m_frame(new QGroupBox(QStringLiteral(" OSK "))),
      m_keys(new QGridLayout)
{
    setStyleSheet(windowStyleSheet());

    m_text->setStyleSheet(DialogField::TextProperties(false, 0));
    m_frame->setStyleSheet(BackgroundStylesheet());
    m_keys->setSpacing(0);
    m_keys->setContentsMargins(0, 0, 0, 0);
    auto *inside = new QVBoxLayout(m_frame);
    inside->addWidget(m_text);
    inside->addLayout(m_keys);
    auto *outside = new QVBoxLayout(this);
    outside->setContentsMargins(0, 0, 0, 0);
    outside->addWidget(m_frame);

    connect(&m_mapper, &QSignalMapper::mappedObject, this,
        [this](QObject *button) { buttonClicked(qobject_cast<QWidget *>(button)); });
    qApp->installEventFilter(this);
    // A shutdown (the power button, the system manager, a signal) ends the
    // front end with the dialog open: what the vet typed is kept as when the
    // field is left.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { endTyping(); });
}

QString OnscreenKeyboard::windowStyleSheet() const
{
    const QColor c = DialogField::BackgroundColor(DialogField::OPAQUE);
    return QStringLiteral("background: rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

void OnscreenKeyboard::buildKeys()
{
    // Built when the keyboard is first needed rather than with the window:
    // most sessions never type a text, and the styled keys are the largest
    // thing the screen would otherwise hold hidden from the start.
    if (m_keys->count() > 0)
        return;
    for (const KeyDef &key : kKeys) {
        const QChar value(key.value);
        if (key.label)
            createButton(QString::fromLatin1(key.label), value, this, m_mapper, m_keys);
        else
            createButton(value, this, m_mapper, m_keys);
    }
}

QPushButton *OnscreenKeyboard::key(int row, int column) const
{
    const_cast<OnscreenKeyboard *>(this)->buildKeys();
    QLayoutItem *item = m_keys->itemAtPosition(row, column);
    return item ? qobject_cast<QPushButton *>(item->widget()) : nullptr;
}

void OnscreenKeyboard::updatePosition(QWidget *widget)
{
    if (!widget) {
        hide();
        m_typingIn = nullptr;
        if (QLineEdit *editor = m_editor) {
            editor->setFocus();
            editor->activateWindow();
            editor->raise();
            QApplication::setActiveWindow(editor->window());
        }
        m_editor = nullptr;
        return;
    }

    // The label mirrors only the editor served now.
    if (QLineEdit *previous = m_editor)
        disconnect(previous, &QLineEdit::textChanged, this, &OnscreenKeyboard::showEditorText);
    m_editor = qobject_cast<QLineEdit *>(widget);
    QWidget *focus = widget->window()->focusWidget();
    m_typingIn = focus && (focus == widget || focus->isAncestorOf(widget)) ? focus : widget;

    buildKeys();
    show();
    activateWindow();
    setFocus();
    raise();
    if (QPushButton *first = key(0, 0))
        first->setFocus();
    m_frame->setTitle(widget->objectName());

    if (QLineEdit *editor = m_editor) {
        showEditorText();
        connect(editor, &QLineEdit::textChanged, this, &OnscreenKeyboard::showEditorText, Qt::UniqueConnection);
        editor->end(false);
    } else {
        m_text->clear();
    }

    // Below the widget's bottom-right corner, pushed back onto the screen.
    adjustSize();
    QPoint at = widget->mapToGlobal(QPoint(widget->width() - 1, widget->height() - 1 + kGap));
    QScreen *screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QSize size = frameGeometry().size();
    if (at.y() + size.height() > area.bottom() + 1)
        at.setY(area.bottom() + 1 - size.height());
    if (at.x() + size.width() > area.right() + 1)
        at.setX(area.right() + 1 - size.width());
    move(at);

    connect(widget, &QObject::destroyed, this, &QWidget::hide, Qt::UniqueConnection);
}

void OnscreenKeyboard::showEditorText()
{
    // As the editor shows it: a secret as dots unless it is being typed.
    if (QLineEdit *editor = m_editor)
        m_text->setText(editor->displayText());
}

void OnscreenKeyboard::endTyping(Qt::FocusReason reason)
{
    const QPointer<QWidget> typing = m_typingIn;
    if (!isVisible() || !typing)
        return;
    // Forgotten first: the focus-out below is no longer the keyboard's to
    // keep, and the field's answer to it (a message, a dialog that closes)
    // finds the keyboard done.
    m_typingIn = nullptr;
    if (QLineEdit *editor = m_editor)
        disconnect(editor, &QLineEdit::textChanged, this, &OnscreenKeyboard::showEditorText);
    m_editor = nullptr;
    hide();
    if (typing) {
        QFocusEvent left(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(typing, &left);
    }
}

bool OnscreenKeyboard::typesInto(const QWidget *widget) const
{
    const QLineEdit *editor = m_editor;
    return widget && editor && isVisible() && (editor == widget || widget->isAncestorOf(editor));
}

void OnscreenKeyboard::bringToFront()
{
    if (!isVisible())
        return;
    // Raised first: the device's screen makes the topmost dialog window
    // active whenever a window is raised, and a tool window such as this one
    // is never that window. The activation asked for after it wins, and
    // gives the focus back to the key that had it.
    raise();
    activateWindow();
}

void OnscreenKeyboard::buttonClicked(QWidget *button)
{
    if (!button)
        return;
    const QChar value = button->property("buttonValue").value<QChar>();
    if (value.unicode() == CloseValue) {
        updatePosition(nullptr);
        return;
    }
    QLineEdit *editor = m_editor;
    if (!editor)
        return;
    // "clr" and "bs" edit the text as the user's keys do, so that whatever
    // follows the user's edits (textEdited: a search, an Apply key) follows
    // these too; a programmatic change would pass unseen.
    switch (value.unicode()) {
    case ClearValue:
        editor->selectAll();
        editor->del();
        break;
    case BackspaceValue:
        // The last character, whole (a pair of surrogates is one).
        editor->end(false);
        editor->backspace();
        break;
    default: {
        VirtualKeyEvent event(value.unicode(), QString(value));
        QCoreApplication::sendEvent(editor, &event);
        break;
    }
    }
}

bool OnscreenKeyboard::eventFilter(QObject *object, QEvent *event)
{
    // The keys need the focus, but the vet is still typing in the field: it
    // does not lose the focus as far as it can tell. A field told so would
    // take its text as finished (editingFinished: a passphrase handed to the
    // WiFi manager half typed, a setting stored), and would not tell again
    // when the vet really leaves it unless the text changed in between.
    if (event->type() == QEvent::FocusOut && object == m_typingIn.data() && isVisible())
        return true;
    if (event->type() != QEvent::KeyPress || !object->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(object);
    if (widget != this && !isAncestorOf(widget))
        return false;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Left: return changeFocus(widget, 0, -1);
    case Qt::Key_Up: return changeFocus(widget, -1, 0);
    case Qt::Key_Right: return changeFocus(widget, 0, 1);
    case Qt::Key_Down: return changeFocus(widget, 1, 0);
    default: return false;
    }
}

bool OnscreenKeyboard::changeFocus(QWidget *widget, int rows, int columns)
{
    const int index = m_keys->indexOf(widget);
    if (index < 0) {
        if (QLayoutItem *item = m_keys->itemAtPosition(0, 0); item && item->widget())
            item->widget()->setFocus();
        return true;
    }
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    m_keys->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    const int rowCount = m_keys->rowCount();
    const int columnCount = m_keys->columnCount();
    // Every cell is visited at most once; the keys are always enabled, so
    // the search ends at a key long before.
    for (int tries = 0; tries < rowCount * columnCount; ++tries) {
        row = ((row + rows) % rowCount + rowCount) % rowCount;
        column = ((column + columns) % columnCount + columnCount) % columnCount;
        QLayoutItem *item = m_keys->itemAtPosition(row, column);
        if (item && item->widget() && item->widget()->isEnabled()) {
            item->widget()->setFocus();
            break;
        }
    }
    return true;
}

void OnscreenKeyboard::styleChanged()
{
    setStyleSheet(windowStyleSheet());
    m_frame->setStyleSheet(BackgroundStylesheet());
    for (int row = 0; row < m_keys->rowCount(); ++row) {
        for (int column = 0; column < m_keys->columnCount(); ++column) {
            QLayoutItem *item = m_keys->itemAtPosition(row, column);
            if (!item) {
                qDebug("no layout item for OSK %d,%d", row, column);
                continue;
            }
            if (auto *button = qobject_cast<QPushButton *>(item->widget()))
                button->setStyleSheet(keyStyleSheet());
        }
    }
}
