#include "ButtonBar.h"

#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "DialogField.h"
#include "HeldKey.h"
#include "KeyContainer.h"
#include "KeyModes.h"
#include "LumoMenuBar.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "NavTabBar.h"
#include "OnscreenKeyboard.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "SmartDialog.h"
#include "Veltrin.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalMapper>
#include <QTimer>
#include <QVBoxLayout>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

ButtonBar *ButtonBar::s_instance = nullptr;

namespace {
// The step of the key held now, for the presses the bar takes.
HeldKey g_heldKey;

constexpr int kButtonRadius = 8;
constexpr int kMaxFunctionKeys = 12;

bool isFunctionKey(int key)
{
    return key >= Qt::Key_F1 && key < Qt::Key_F1 + kMaxFunctionKeys;
}

// The buttons of F8 and beyond exist only on two-row bars.
bool functionKeyExists(int key)
{
    if (key < Qt::Key_F8 || Veltrin::SoftKeyRows() == 2)
        return true;
    CPF_LOG(ERROR, "ButtonBar") << QString::asprintf(
        "Function key Qt::Key_F%d received on a single row softkey bar", key - Qt::Key_F1 + 1);
    return false;
}

// Whether widget is a key of the on-screen keyboard while it shows.
bool onKeyboard(QWidget *widget)
{
    OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard();
    return keyboard && keyboard->isVisible() && (widget == keyboard || keyboard->isAncestorOf(widget));
}

// Holds a handler busy for the length of a call into its key handling.
class BusyHandler
{
public:
    explicit BusyHandler(MenuButtonHandler *h, int &counter) : m_guard(h), m_counter(counter) { ++m_counter; }
    ~BusyHandler()
    {
        if (m_guard)
            --m_counter;
    }
    BusyHandler(const BusyHandler &) = delete;
    BusyHandler &operator=(const BusyHandler &) = delete;

private:
    QPointer<MenuButtonHandler> m_guard;
    int &m_counter;
};
} // namespace

QString TabStyleSheet(bool first)
{
    const int size = Settings::value(Cfg_Settings::TEST_SMALLUI_TEXT_SIZE).toInt();
    const bool bold = Settings::value(Cfg_Settings::TEST_SMALLUI_TEXT_BOLD).toString().toLower().contains(u"on");
    const QColor c = DialogField::BackgroundColor(DialogField::OPAQUE);
    const auto bright = [](int component) { return QString::number(component * 1.5, 'g'); };

    QString sheet = QStringLiteral("QTabBar { color: white; font: %1px; %2}")
                        .arg(size)
                        .arg(bold ? QStringLiteral("font-weight: bold; ") : QString());
    sheet += QStringLiteral(" QTabBar::tab {margin: 2px;}");
    sheet += QStringLiteral(" QTabBar::tab:selected { background: rgb(%1, %2, %3); border-color: rgb(200,0,0);"
                            " border-bottom-color: rgb(%1, %2, %3); border-bottom-left-radius: 10px;"
                            " border-bottom-right-radius: 10px; }")
                 .arg(bright(c.red()), bright(c.green()), bright(c.blue()));
    sheet += QStringLiteral(" QTabBar::tab:!selected { background: rgb(%1, %2, %3); }")
                 .arg(c.red())
                 .arg(c.green())
                 .arg(c.blue());
    if (first)
        sheet += QStringLiteral(" QTabBar::tab:first {font: 20px; font-weight: bold; }");
    return sheet;
}

ButtonBar *ButtonBar::Instance()
{
    if (!s_instance)
        s_instance = new ButtonBar;
    return s_instance;
}

namespace {

// How long the screens stay as they are after one closed before the free
// heap goes back to the system.
constexpr int kHeapTrimQuietMs = 300;

// A closed dialog frees its memory in pieces scattered between what stays,
// and the allocator keeps those pages; given back once the screens are
// quiet, a unit keyed all day holds what its open screens need rather than
// the most it ever held.
void returnFreeHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

ButtonBar::ButtonBar() : QWidget(nullptr)
{
    m_heapTrim = new QTimer(this);
    m_heapTrim->setSingleShot(true);
    m_heapTrim->setInterval(kHeapTrimQuietMs);
    connect(m_heapTrim, &QTimer::timeout, this, &returnFreeHeap);

    auto *mapper = new QSignalMapper(this);
    connect(mapper, &QSignalMapper::mappedInt, this, &ButtonBar::functionKeyPressed);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_layout->addLayout(m_grid);
    qApp->installEventFilter(this);

    const int rows = Veltrin::SoftKeyRows();
    const int columns = Veltrin::SoftKeyColumns();
    m_buttons.resize(rows * columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int index = r * columns + c;
            auto *button = new QPushButton(this);
            button->setFocusPolicy(Qt::NoFocus);
            button->setStyleSheet(PushButtonStyleSheet(Veltrin::SoftKeyFontSize(), SoftKeyStyle(), kButtonRadius));
            button->setMinimumHeight(Veltrin::getBottomMenuBarHeight() / rows);
            m_grid->addWidget(button, r, c);
            m_buttons[index] = button;
            connect(button, &QPushButton::clicked, mapper, qOverload<>(&QSignalMapper::map));
            mapper->setMapping(button, Qt::Key_F1 + index);
        }
    }
    RefreshButtonNames();
    resizeTabs();
}

MenuButtonHandler *ButtonBar::ActiveHandler() const
{
    return m_handlers.isEmpty() ? nullptr : m_handlers.last();
}

QWidget *ButtonBar::blockingWindow()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !s_instance)
        return modal;
    // A dialog of the stack whose window is modal (the progress dialog)
    // takes its keys as a handler, as every dialog does.
    for (MenuButtonHandler *h : std::as_const(s_instance->m_handlers)) {
        if (const auto *dialog = dynamic_cast<SmartDialog *>(h); dialog && dialog->dialogWindow() == modal)
            return nullptr;
    }
    return modal;
}

MenuButtonHandler *ButtonBar::Parent(const MenuButtonHandler *h) const
{
    const qsizetype position = m_handlers.lastIndexOf(const_cast<MenuButtonHandler *>(h));
    return position > 0 ? m_handlers.at(position - 1) : nullptr;
}

QPushButton *ButtonBar::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

bool ButtonBar::AlreadyThere(const QString &name) const
{
    for (MenuButtonHandler *h : m_handlers) {
        if (h->className().contains(name))
            return true;
    }
    return false;
}

bool ButtonBar::refuses(const MenuButtonHandler *h) const
{
    const auto *message = dynamic_cast<const MessageDialog *>(h);
    if (!message)
        return AlreadyThere(h->className());
    // Errors pile up, one window each, and so do the messages no other may
    // swallow: a question the vet's key asks (the search's "Really Delete
    // Patient" over the USB dialog's "Are you sure!" a tag read left under
    // it), the loss of the vet's work, the result of work under way. Any
    // other message is shown once, but only a message of its own title
    // stands in its way.
    if (message->piles())
        return false;
    for (const MenuButtonHandler *other : m_handlers) {
        const auto *shown = dynamic_cast<const MessageDialog *>(other);
        if (shown && shown->title() == message->title())
            return true;
    }
    return false;
}

bool ButtonBar::AddMenuHandler(MenuButtonHandler *h, bool leaveFullscreen)
{
    const QString name = h->className();
    if (refuses(h)) {
        const QByteArray text = name.toUtf8();
        cpf_trace(
            0, "DEBUG: %s:%s:%d %s already exists, not adding\n", Q_FUNC_INFO, __FILE__, __LINE__, text.constData());
        qDebug("%s already exists, not adding", text.constData());
        h->deleteLater();
        return false;
    }

    if (leaveFullscreen && Settings::fullscreen()) {
        if (Settings::scanningVisible() && Settings::ultrasoundFrozen()) {
            MessageDialog::createError(
                QStringLiteral("Cannot perform this action in fullscreen with video frozen without changing the "
                               "video.\nPlease unfreeze video and try again."),
                QStringLiteral("ERROR!"));
            return false;
        }
        Settings::setViewMode(static_cast<Qdm_ViewMode_t>(Settings::viewMode()), false, true);
    }

    MenuButtonHandler *previous = ActiveHandler();
    m_handlers.append(h);
    RefreshButtonNames();

    QStringList names;
    bool named = false;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QString label = h->getButtonName(i);
        if (label.isEmpty())
            continue;
        names << label;
        named = named || label.toLower() != u"back";
    }
    if (!named)
        return true;

    auto *row = new NavTabBar(h, this);
    for (const QString &label : std::as_const(names))
        row->addTab(label);
    if (h->getButtonName(0).contains(QChar(0x24C8)))
        setStyleSheet(TabStyleSheet(true));
    h->m_tabBar = row;
    if (previous && previous->m_tabBar)
        previous->m_tabBar->setCurrentIndex(h->getIndex());

    m_layout->insertWidget(0, row);
    row->setVisible(m_mode == TAB_MODE);
    if (m_mode == TAB_MODE) {
        row->setFocus();
        resizeTabs();
    }
    return true;
}

bool ButtonBar::takeOff(MenuButtonHandler *h)
{
    const qsizetype removed = m_handlers.removeAll(h);
    if (removed == 0)
        return false;
    if (removed > 1)
        qDebug("removed %d handlers of type %s", int(removed), qPrintable(h->className()));
    if (NavTabBar *row = h->m_tabBar) {
        m_layout->removeWidget(row);
        row->hide();
    }
    return true;
}

void ButtonBar::ReleaseButtons(MenuButtonHandler *h)
{
    if (!takeOff(h))
        return;
    RefreshButtonNames();
    MenuButtonHandler *top = ActiveHandler();
    if (m_mode == TAB_MODE && top && h->getIndex() >= 0 && top->m_tabBar)
        top->m_tabBar->setFocus();
    resizeTabs();
}

void ButtonBar::handlerDestroyed(MenuButtonHandler *h)
{
    if (!s_instance)
        return;
    s_instance->ReleaseButtons(h);
    s_instance->m_heapTrim->start();
}

void ButtonBar::settle()
{
    RefreshButtonNames();
    if (m_mode == TAB_MODE) {
        if (NavTabBar *row = topTabRow())
            row->setFocus();
    }
    resizeTabs();
}

void ButtonBar::popTop()
{
    MenuButtonHandler *top = ActiveHandler();
    if (!top)
        return;
    takeOff(top);
    top->deleteLater();
    settle();
}

bool ButtonBar::RemoveLater(MenuButtonHandler *h)
{
    if (!h)
        return false;
    const bool wasOn = takeOff(h);
    h->deleteLater();
    if (wasOn)
        settle();
    return wasOn;
}

QList<MenuButtonHandler *> ButtonBar::HandlersWhere(
    const std::function<MenuButtonHandler::Closing(const MenuButtonHandler &)> &rule,
    const MenuButtonHandler *spared) const
{
    using Closing = MenuButtonHandler::Closing;
    QList<MenuButtonHandler *> doomed;
    bool above = false;
    bool menusAbove = false;
    for (MenuButtonHandler *h : m_handlers) {
        if (h == spared)
            continue;
        const Closing closing = rule(*h);
        above = above || closing == Closing::ClosesWithAbove;
        const bool menu = !qobject_cast<const SmartDialog *>(h);
        const bool withMenus = (menusAbove && menu) || closing == Closing::ClosesWithMenusAbove;
        menusAbove = menusAbove || closing == Closing::ClosesWithMenusAbove;
        if (above || withMenus || closing == Closing::Closes)
            doomed.append(h);
    }
    return doomed;
}

int ButtonBar::DeleteHandlersWhere(
    const std::function<MenuButtonHandler::Closing(const MenuButtonHandler &)> &rule, const MenuButtonHandler *spared)
{
    QList<QPointer<MenuButtonHandler>> doomed;
    for (MenuButtonHandler *h : HandlersWhere(rule, spared))
        doomed.append(h);
    return removeHandlers(doomed, true);
}

int ButtonBar::removeHandlers(const QList<QPointer<MenuButtonHandler>> &handlers, bool closeAndDelete)
{
    // All off the stack before the first closes: a handler's close may
    // change what a rule answers (the cine menu lets go of the freeze key,
    // whose follower closes the frozen image's handlers with all above
    // them), and it must find only the handlers that stay.
    QList<QPointer<MenuButtonHandler>> taken;
    for (const QPointer<MenuButtonHandler> &guard : handlers) {
        if (guard && takeOff(guard.data()))
            taken.append(guard);
    }
    for (const QPointer<MenuButtonHandler> &guard : taken) {
        MenuButtonHandler *h = guard.data();
        if (!h)
            continue;
        if (!closeAndDelete) {
            h->deleteLater();
            continue;
        }
        h->close();
        if (guard)
            Dispose(h);
    }
    if (!taken.isEmpty())
        settle();
    return int(taken.size());
}

void ButtonBar::DeleteAllMenuHandlers()
{
    while (MenuButtonHandler *h = ActiveHandler()) {
        const QPointer<MenuButtonHandler> guard(h);
        takeOff(h);
        h->close();
        if (guard)
            Dispose(h);
    }
}

ButtonBar::Hold::Hold(MenuButtonHandler *h) : m_handler(h)
{
    if (h)
        ++h->m_busy;
}

ButtonBar::Hold::~Hold()
{
    if (m_handler)
        --m_handler->m_busy;
}

void ButtonBar::Dispose(MenuButtonHandler *h)
{
    if (!h)
        return;
    if (h->m_busy > 0)
        h->deleteLater();
    else
        delete h;
}

NavTabBar *ButtonBar::topTabRow() const
{
    for (qsizetype i = m_handlers.size() - 1; i >= 0; --i) {
        if (NavTabBar *row = m_handlers.at(i)->m_tabBar)
            return row;
    }
    return nullptr;
}

void ButtonBar::SetText(int index, MenuButtonHandler *h)
{
    QPushButton *button = this->button(index);
    if (!button)
        return;
    const QString label = h ? h->getButtonName(index) : QString();
    const SoftKeyStyle style = h ? h->getButtonStyle(index) : SoftKeyStyle();
    const int fontSize = Veltrin::SoftKeyFontSize();
    button->setStyleSheet(PushButtonStyleSheet(fontSize, style, kButtonRadius));

    // A label wider than its button is drawn with a proportionally smaller
    // font.
    QFont font = button->font();
    font.setPixelSize(fontSize);
    font.setBold(style.bold());
    font.setItalic(style.italic());
    const int labelWidth = QFontMetrics(font).horizontalAdvance(label);
    const int room = button->width() - 4;
    if (room > 0 && labelWidth > room) {
        const int shrunk = int(double(fontSize) * room / labelWidth);
        button->setStyleSheet(PushButtonStyleSheet(shrunk, style, kButtonRadius));
    }
    button->setText(label);
    button->setEnabled(h && h->isButtonEnabled(index));
}

void ButtonBar::RefreshButtonNames()
{
    MenuButtonHandler *top = ActiveHandler();
    for (int i = 0; i < m_buttons.size(); ++i)
        SetText(i, top);
}

void ButtonBar::styleChanged()
{
    for (QPushButton *button : std::as_const(m_buttons))
        button->setStyleSheet(PushButtonStyleSheet(Veltrin::SoftKeyFontSize(), SoftKeyStyle(), kButtonRadius));
    RefreshButtonNames();
}

void ButtonBar::setMode(ButtonBar::DisplayMode mode)
{
    m_mode = mode;
    for (QPushButton *button : std::as_const(m_buttons))
        button->setVisible(mode == BUTTON_MODE);
    for (MenuButtonHandler *h : std::as_const(m_handlers)) {
        if (NavTabBar *row = h->m_tabBar)
            row->setVisible(mode == TAB_MODE);
    }
    resizeTabs();
    // The arrow keys move along the top row as soon as the lid closes.
    if (mode == TAB_MODE) {
        if (NavTabBar *row = topTabRow())
            row->setFocus();
    }
}

void ButtonBar::resizeTabs()
{
    const int height = Veltrin::getBottomMenuBarHeight();
    if (m_mode == BUTTON_MODE) {
        setFixedHeight(height);
        return;
    }
    int rows = 0;
    for (MenuButtonHandler *h : std::as_const(m_handlers))
        rows += h->m_tabBar ? 1 : 0;
    setFixedHeight(height * rows);
}

void ButtonBar::functionKeyPressed(int key)
{
    if (!isFunctionKey(key) || !functionKeyExists(key) || m_handlers.isEmpty())
        return;
    const int index = key - Qt::Key_F1;

    MenuButtonHandler *target = ActiveHandler();
    if (m_mode == TAB_MODE) {
        // Keys belong to the topmost handler that shows a row; a handler
        // without one above it is closed.
        target = m_handlers.first();
        for (qsizetype i = m_handlers.size() - 1; i >= 0; --i) {
            if (m_handlers.at(i)->m_tabBar) {
                target = m_handlers.at(i);
                break;
            }
        }
        if (target != ActiveHandler())
            popTop();
    }
    if (target->isButtonEnabled(index))
        clickHandler(target, index);

    LumoMenuBar *lumo = ScreenFrame::lumoBar();
    if (lumo && key == Qt::Key_F12 && !lumo->getCurrentFile().isEmpty())
        lumo->closed();
}

void ButtonBar::clickHandler(MenuButtonHandler *h, int index)
{
    const BusyHandler busy(h, h->m_busy);
    h->ButtonClicked(index);
}

bool ButtonBar::keyPressForHandler(MenuButtonHandler *h, int key, int step)
{
    const BusyHandler busy(h, h->m_busy);
    return h->keyPress(key, step);
}

bool ButtonBar::eventFilter(QObject *watched, QEvent *event)
{
    // Qt delivers a key first to the window and then to its focus widget;
    // the widget's delivery is the one that counts.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    if (KeyModes::shared().help())
        return false;
    // A blocking box answers its own keys; no handler or soft key beneath it
    // acts while it waits.
    if (blockingWindow())
        return false;

    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    int key = keyEvent->key();
    // A press the focus widget leaves (a line's Return once it has acted on
    // it) goes on to its parents. The handlers had it already: offered again
    // it would reach whatever the press opened meanwhile, and the Return
    // that accepts an animal would answer the message that acceptance
    // showed before the vet saw it.
    auto *widget = static_cast<QWidget *>(watched);
    const bool goesOn = event == m_offeredPress && key == m_offeredKey && m_offeredAt && widget != m_offeredAt
        && widget->isAncestorOf(m_offeredAt);
    if (goesOn && ActiveHandler() != m_offeredTo)
        return false;
    m_offeredPress = event;
    m_offeredKey = key;
    m_offeredAt = widget;
    m_offeredTo = ActiveHandler();
    if (isFunctionKey(key)) {
        if (!functionKeyExists(key))
            return false;
        functionKeyPressed(key);
        return true;
    }
    if (m_handlers.isEmpty())
        return false;
    // Select on a key of the on-screen keyboard presses that key: it is how
    // the characters the keypad lacks are typed, so no dialog beneath may
    // take it for a Select of its own (picking a patient, starting an exam).
    if (key == KeyContainer::Key_Select && onKeyboard(static_cast<QWidget *>(watched)))
        return false;

    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QString text = keyEvent->text();
        QChar letter = text.isEmpty() ? QChar(key) : text.at(0);
        letter = keyEvent->modifiers().testFlag(Qt::ShiftModifier) ? letter.toUpper() : letter.toLower();
        if (KeyModes::shared().caps())
            letter = letter.toUpper();
        key = static_cast<unsigned char>(letter.toLatin1());
    }

    return keyPressForHandler(ActiveHandler(), key, g_heldKey.press(keyEvent->isAutoRepeat()));
}

void ButtonBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillRect(event->rect(), Qt::black);
}

void ButtonBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every key a column's width, set before any paint and laid out at once:
    // sizes set while painting moved the keys after the first paint.
    const int columns = Veltrin::SoftKeyColumns();
    for (QPushButton *button : std::as_const(m_buttons))
        button->setMaximumWidth(width() / columns - 1);
    m_layout->activate();
    // A label is fitted to its key's width: labels set before the keys had
    // their width (those of the first menu) were fitted to the wrong one.
    RefreshButtonNames();
}
