/*
 * Turns the reply of a test mode into a panel of controls or an error message. create() chooses
 * between them; the constructor reads the controls from a menu file the reply names or from the
 * reply itself. Anything it cannot build clears m_valid, and create() then replaces the panel with
 * an error. The controls sit in m_testArea, apart from the Collapse and Stop buttons, so they can
 * be hidden together. Stop and an answered error message both write 0 to FPGA_TEST_MODE.
 */
#include "TestModeDialog.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "MyDialog.h"
#include "Settings.h"
#include "TestModeFields.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTabWidget>

namespace {
// Shared by the panel and the error message, so both leave test mode through the same write.
void leaveTestMode()
{
    Settings::setValue(Cfg_Settings::FPGA_TEST_MODE, QVariant(0), Ctl_MsgPayload::APPLY_NORMAL);
}

// The caption names what the next click does, not the present state.
const QString kCollapse = QStringLiteral("Collapse");
const QString kExpand = QStringLiteral("Expand");
} // namespace

const QString &TestModeDialog::tabStyleSheet()
{
    static const QString sheet = QStringLiteral("QTabWidget{background-color: transparent}            "
                                                "QTabWidget::pane {border: none;}            "
                                                "QTabBar::tab {background-color: transparent; color: \"white\"}"
                                                "            QTabBar::tab:selected {background: rgb(46,50,53);}");
    return sheet;
}

// An empty reply gives null, so callers must check the result. Otherwise they get a dialog that is
// not yet installed: the panel, or an error with the text after "ERROR=" (6 characters) or with
// the whole unusable reply.
SmartDialog *TestModeDialog::create(const QString &reply, const QString &testName)
{
    if (reply.isEmpty())
        return nullptr;
    if (reply.startsWith(QLatin1String("ERROR=")))
        return new TestModeError(reply.mid(6));
    auto *panel = new TestModeDialog(reply, testName);
    if (panel->isValid())
        return panel;
    // The panel has not been installed or handed out yet, so it can be deleted at once rather than
    // later.
    delete panel;
    return new TestModeError(
        QStringLiteral("Invalid menu definition received from test mode%1:\n\n[%2]").arg(testName, reply));
}

TestModeDialog::TestModeDialog(const QString &reply, const QString &testName)
    : SmartDialog(testName, DialogField::TRANSLUCENT, false, true)
{
    // The panel places itself at the top right.
    dialogWindow()->moveToLowerLeft(false);

    m_buttons = new ButtonField(QStringList{kCollapse, QStringLiteral("Stop")}, false);
    connect(m_buttons->buttons().at(0), &QPushButton::clicked, this, &TestModeDialog::collapseExpand);
    connect(m_buttons->buttons().at(1), &QPushButton::clicked, this, &TestModeDialog::stop);
    AddField(m_buttons, false, Qt::AlignLeft);

    // The controls get a widget of their own, so that collapseExpand() can hide them while the two
    // buttons above stay in reach.
    m_testArea = new QWidget;
    m_testGrid = new QGridLayout(m_testArea);
    m_testGrid->setContentsMargins(dialogWindow()->getLayoutMargins());
    m_testGrid->setHorizontalSpacing(dialogWindow()->getLayoutHSpacing());
    m_testGrid->setVerticalSpacing(dialogWindow()->getLayoutVSpacing());

    if (reply.startsWith(QLatin1String("file="))) {
        const QStringList parts = reply.split(QLatin1Char('='));
        // Exactly one "=" is allowed: "file=/tmp/menu.cfg" gives two parts, while a path that
        // itself contains "=" gives three and makes the reply invalid.
        m_valid = parts.size() == 2;
        if (m_valid)
            parseMenuCfg(parts.at(1));
    } else {
        const testmode::TestMenu menu = testmode::readReply(reply);
        // Valid until a slider is refused; the reader's own verdict is added after the loop, so
        // both must agree.
        m_valid = true;
        for (const testmode::InlineSlider &slider : menu.sliders) {
            if (!addSlider(slider)) {
                m_valid = false;
                break;
            }
        }
        m_valid = m_valid && menu.valid;
    }

    dialogWindow()->addToLayout(m_testArea);
    // With a fixed size constraint the window follows its content's size hint. Hiding or showing
    // the controls thus resizes the window, and resized() puts it back in its corner.
    dialogWindow()->SetTopLayoutSizeConstraint(QLayout::SetFixedSize);
    connect(dialogWindow(), &MyDialog::resized, this, &TestModeDialog::resized);
}

// Without a model the new grid keeps Qt's default margins and spacing.
QGridLayout *TestModeDialog::newGrid(QWidget *parent, const QGridLayout *model)
{
    auto *grid = new QGridLayout(parent);
    if (model) {
        grid->setContentsMargins(model->contentsMargins());
        grid->setHorizontalSpacing(model->horizontalSpacing());
        grid->setVerticalSpacing(model->verticalSpacing());
    }
    return grid;
}

// Starts with m_valid already true and can only clear it. Tabs go in row 0 of the test grid and
// entries outside a tab in row 1, below them. A failure leaves a half-built panel, which create()
// deletes.
void TestModeDialog::parseMenuCfg(const QString &path)
{
    testmode::TestMenu menu;
    menu.valid = m_valid;
    testmode::readMenuFile(path, menu);
    if (!menu.valid) {
        m_valid = false;
        return;
    }
    for (const testmode::MenuTab &tab : std::as_const(menu.tabs)) {
        if (!addTab(tab)) {
            m_valid = false;
            return;
        }
    }
    // The tab widget is made by the first addTab(), so a menu without tabs has none to place.
    if (m_tabWidget)
        m_testGrid->addWidget(m_tabWidget, 0, 0);
    if (menu.hasTopLevel) {
        m_topLevelArea = new QWidget(m_testArea);
        QGridLayout *grid = newGrid(m_topLevelArea, m_testGrid);
        m_testGrid->addWidget(m_topLevelArea, 1, 0);
        if (!addEntries(grid, menu.topLevel))
            m_valid = false;
    }
}

// Creates the tab widget on first use and adds one page to it. False means that an entry of the
// page could not be added, which makes the whole menu invalid.
bool TestModeDialog::addTab(const testmode::MenuTab &tab)
{
    if (!m_tabWidget) {
        m_tabWidget = new QTabWidget(m_testArea);
        m_tabWidget->setAttribute(Qt::WA_TranslucentBackground);
        m_tabWidget->setStyleSheet(tabStyleSheet());
    }
    auto *page = new QWidget(m_tabWidget);
    page->setAttribute(Qt::WA_TranslucentBackground);
    page->setStyleSheet(QStringLiteral("QWidget{background-color: transparent}"));
    auto *grid = new QGridLayout(page);
    m_tabWidget->addTab(page, tab.title);
    return addEntries(grid, tab.entries);
}

// Stops at the first entry that cannot be added. The flag starts as false for each entry, so a
// kind without a case here would count as a failure too.
bool TestModeDialog::addEntries(QGridLayout *grid, const QList<testmode::MenuEntry> &entries)
{
    for (const testmode::MenuEntry &entry : entries) {
        bool added = false;
        switch (entry.kind) {
        case testmode::EntryKind::Slider: added = addSlider(grid, entry); break;
        case testmode::EntryKind::Enum: added = addEnum(grid, entry) != nullptr; break;
        // A check entry is an enum field whose options no longer exclude each other.
        case testmode::EntryKind::Check:
            if (TestEnumField *field = addEnum(grid, entry)) {
                field->disableExclusive();
                added = true;
            }
            break;
        case testmode::EntryKind::Combobox: added = addCombobox(grid, entry); break;
        }
        if (!added)
            return false;
    }
    return true;
}

// AddField() places a field in the window's current layout, so the target grid is swapped in for
// the call and the former one put back at once. Without the second swap, later fields would land
// in the wrong grid. Only fields that were accepted are recorded in m_testFields.
DialogField *TestModeDialog::addField(QGridLayout *grid, DialogField *field, bool sameRow)
{
    QGridLayout *own = dialogWindow()->changeLayout(grid);
    DialogField *added = AddField(field, sameRow, Qt::AlignLeft);
    dialogWindow()->changeLayout(own);
    if (added)
        m_testFields << added;
    return added;
}

// An entry without options becomes a slider over minimum, maximum and step; one with options steps
// through that list.
bool TestModeDialog::addSlider(QGridLayout *grid, const testmode::MenuEntry &entry)
{
    auto *field = entry.options.isEmpty()
        ? new AdvancedTestSliderField(entry.id, entry.name, entry.unit, entry.minimum, entry.maximum, entry.step,
            entry.initialIndex, entry.scale, entry.decimals)
        : new AdvancedTestSliderField(entry.id, entry.name, entry.unit, entry.options, entry.initialIndex);
    if (!addField(grid, field, false))
        return false;
    // Both forms are set by index, not by the shown value: index 3 is passed as "3". Quiet mode
    // ends only after the start value is in, and addEnum() and addCombobox() keep the same order.
    field->setValue(QString::number(entry.initialIndex));
    field->setQuiet(false);
    return true;
}

// An entry without options is an On/Off switch, where any initial index other than 0 means On. The
// field is returned, not just a success flag, because a check entry still has to be adjusted by
// addEntries().
TestEnumField *TestModeDialog::addEnum(QGridLayout *grid, const testmode::MenuEntry &entry)
{
    const bool isSwitch = entry.options.isEmpty();
    auto *field = isSwitch ? new TestEnumField(entry.id, entry.name, entry.initialIndex)
                           : new TestEnumField(entry.id, entry.name, entry.options, entry.initialIndex);
    if (!addField(grid, field, false))
        return nullptr;
    if (isSwitch)
        field->setValue(entry.initialIndex ? QStringLiteral("On") : QStringLiteral("Off"));
    else
        field->setValue(entry.options.value(entry.initialIndex));
    field->setQuiet(false);
    return field;
}

// The start option is looked up by index but passed on as text, again with an empty text when the
// index is out of range.
bool TestModeDialog::addCombobox(QGridLayout *grid, const testmode::MenuEntry &entry)
{
    auto *field = new TestComboBoxField(entry.id, entry.name, entry.options, entry.options.value(entry.initialIndex));
    if (!addField(grid, field, false))
        return false;
    field->setValue(entry.options.value(entry.initialIndex));
    field->setQuiet(false);
    return true;
}

// The sliders of an inline reply go straight into the test grid, without tabs, and take their
// start value from the constructor alone.
bool TestModeDialog::addSlider(const testmode::InlineSlider &slider)
{
    return addField(m_testGrid,
               new TestSliderField(slider.index, slider.label, slider.unit, slider.fpar, slider.minimum, slider.maximum,
                   slider.step, slider.initial),
               false)
        != nullptr;
}

QPushButton *TestModeDialog::collapseButton() const
{
    return m_buttons ? m_buttons->buttons().value(0) : nullptr;
}

// Lines up the right edges. For a reference at x 0 that is 800 wide and a window 300 wide
// including its frame, the local x is 500. The window is raised by the height of the top border.
void TestModeDialog::moveTopRight(QWidget *reference, QDialog *window)
{
    if (!reference || !window)
        return;
    const QPoint local(reference->x() + reference->width() - window->frameGeometry().width(),
        reference->y() - Veltrin::getTopBorderHeight());
    window->move(reference->mapToGlobal(local));
}

bool TestModeDialog::Install(int index, bool leaveFullscreen)
{
    // Shown before it is placed, because the position depends on the window's frame width, which
    // is settled only once the window is on screen.
    dialogWindow()->show();
    moveTopRight(VideoPane::Instance(), dialogWindow());
    return SmartDialog::Install(index, leaveFullscreen);
}

// Keeps the right edge in place when the width changes, as it can when the panel is collapsed or
// expanded.
void TestModeDialog::resized()
{
    moveTopRight(VideoPane::Instance(), dialogWindow());
}

void TestModeDialog::stop()
{
    close(true);
    // Runs inside the click of a button that the panel owns, so the deletion has to wait until the
    // click has been handled.
    deleteLater();
    leaveTestMode();
}

void TestModeDialog::collapseExpand()
{
    QPushButton *button = collapseButton();
    // The visible state of the area decides, not the caption, so the two cannot drift apart
    // through repeated clicks.
    if (m_testArea->isVisible()) {
        button->setText(kExpand);
        m_testArea->hide();
    } else {
        button->setText(kCollapse);
        m_testArea->show();
    }
}

// Hands the key to the handler below the panel. Nothing happens outside the button mode, without a
// handler below, for a key without a name, or for the panel's own index.
void TestModeDialog::ButtonClicked(int index)
{
    // The panel stays over whatever its keys do below it.
    ButtonBar *bar = ButtonBar::Instance();
    if (bar->mode() != ButtonBar::BUTTON_MODE)
        return;
    MenuButtonHandler *below = bar->Parent(this);
    if (!below || getButtonName(index).isEmpty() || index == getIndex())
        return;
    bar->clickHandler(below, index);
}

// The error sound is set off on construction, before the message is installed. Both signals lead
// to leaving test mode; if one answer raises both, 0 is merely written twice.
TestModeError::TestModeError(const QString &text)
    : MessageDialog(MessageDialog::MSG_ERROR, QStringLiteral("ERROR"), text, QStringList{QStringLiteral("OK")})
{
    VeltrinApplication::setAudio(AUDIO_ERROR);
    connect(this, &MessageDialog::response, this, &TestModeError::stop);
    connect(this, &MessageDialog::yes, this, &TestModeError::stopOnYes);
}

// The answer's number is ignored: test mode ends whatever was chosen.
void TestModeError::stop(int)
{
    leaveTestMode();
}

void TestModeError::stopOnYes()
{
    leaveTestMode();
}
