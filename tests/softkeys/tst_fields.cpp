/*
 * Exercises the entry fields of soft-key dialogs by driving real dialogs and reading back what
 * they show and store. A test pushes values and limits through m_unit, which plays the control
 * manager, builds the fields from those settings, then presses keys or calls setters and compares
 * widget state, signals and recorded writes. Writes are counted from the last clearReceived(), so
 * where that call stands decides what a later comparison covers. Settings and their limits outlive
 * a test, so tests push the state they start from and several put limits back at the end. Dialogs
 * opened through open() are closed by cleanup(), which also runs their deferred deletion before
 * the next test starts.
 */
#include "Catchup.h"
#include "FrontEndTest.h"
#include "PictureChecks.h"

#include "BaseStackedWidget.h"
#include "ButtonBar.h"
#include "CheckboxField.h"
#include "ClickableSlider.h"
#include "ComboBoxField.h"
#include "DateEditField.h"
#include "DynamicRangeSliderField.h"
#include "EnumField.h"
#include "IndexLookupSliderField.h"
#include "InnerWidgetStyler.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MyDialog.h"
#include "NavigableTreeWidget.h"
#include "OemConfig.h"
#include "Settings.h"
#include "SharedPaletteStyle.h"
#include "SliderEdit.h"
#include "SliderField.h"
#include "SmartDialog.h"
#include "StackedDialogField.h"
#include "StdoutCapture.h"
#include "TextBrowserField.h"
#include "TreeField.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>

using Id = Cfg_Settings::SettingId;

namespace {
// The colours are matched as text inside a style sheet, so spelling and spacing have to agree
// exactly with what the field writes there.
const QString kRed = QStringLiteral("rgb(172,68,69)");
const QString kGreen = QStringLiteral("rgb(82,139,62)");
const QString kGrey = QStringLiteral("rgb(70,70,70)");

// Reads the switch's state colour out of its style sheet and returns the first of the three it
// finds. With none of them present the result is a null string, which fails a comparison with any
// of the expected colours.
QString handleColour(const EnumField *field)
{
    const QString style = field->switchSlider()->styleSheet();
    for (const QString &colour : {kRed, kGreen, kGrey}) {
        if (style.contains(colour))
            return colour;
    }
    return QString();
}

// The look radio buttons had from style sheets of their own, indicator
// pictures included.
const char kFormerRadioSheet[] =
    "QRadioButton::indicator::unchecked{ height: 22px; width: 22px; image: url(:/icons/RadioUnchecked.png);} "
    "QRadioButton::indicator::checked{ height: 22px; width: 22px; image: url(:/icons/RadioChecked.png);}";

// A paint device that draws nothing and keeps the identity (cache key) of
// every picture drawn on it: Qt's pixmap cache files a picture an icon draws
// under a name made from that identity.
class PictureRecorder : public QPaintDevice
{
public:
    // The engine only stores the pointer while it is being constructed, so passing this before the
    // recorder is complete does no harm.
    PictureRecorder() : m_engine(this) { }
    ~PictureRecorder() override = default;

    // QPaintDevice declares this const yet wants a modifiable engine, which is why m_engine is
    // mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    // A set, so a picture drawn many times counts once; its size is the number of distinct
    // pictures seen since the recorder was made.
    QSet<qint64> pictures;

protected:
    // Answers the size and resolution questions painting code asks of a device. The millimetres
    // follow from the pixels at 96 dpi: 800 / 96 * 25.4 gives 211 and 600 / 96 * 25.4 gives 158,
    // both rounded down.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 800;
        case PdmHeight: return 600;
        case PdmWidthMM: return 211;
        case PdmHeightMM: return 158;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        // A ratio of 1 keeps icons from choosing or scaling pictures for a high-density screen.
        case PdmDevicePixelRatio: return 1;
        // The same ratio of 1 in Qt's fixed-point form, so the two answers have to change
        // together.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        // A metric not listed above reads as 0.
        return 0;
    }

private:
    // Receives the drawing calls of a QPainter opened on the recorder. Calls that carry a pixmap
    // or image note its key; the remaining drawing calls are discarded.
    class Engine : public QPaintEngine
    {
    public:
        // Claiming all features makes QPainter hand operations over as they are, rather than
        // emulating missing ones with substitute pictures that would end up in the count.
        explicit Engine(PictureRecorder *device) : QPaintEngine(AllFeatures), m_device(device) { }
        // Returning false here would stop QPainter from starting, and nothing would be recorded.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &pixmap, const QRectF &) override
        {
            // The key stays equal for copies sharing the same pixel data and differs for a pixmap
            // loaded or built separately, even with equal pixels. That is what lets the set tell
            // shared pictures from duplicates.
            m_device->pictures.insert(pixmap.cacheKey());
        }
        void drawTiledPixmap(const QRectF &, const QPixmap &pixmap, const QPointF &) override
        {
            m_device->pictures.insert(pixmap.cacheKey());
        }
        void drawImage(const QRectF &, const QImage &image, const QRectF &, Qt::ImageConversionFlags) override
        {
            m_device->pictures.insert(image.cacheKey());
        }
        // An engine claiming path support has to take paths itself, so this and the following
        // overrides exist to swallow shapes and text.
        void drawPath(const QPainterPath &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawRects(const QRectF *, int) override { }
        void drawLines(const QLineF *, int) override { }
        void drawEllipse(const QRectF &) override { }
        void drawTextItem(const QPointF &, const QTextItem &) override { }
        Type type() const override { return User; }

    private:
        // Not owned: the engine is a member of the recorder it points to, so the pointer stays
        // valid for the engine's whole life.
        PictureRecorder *m_device;
    };
    // Declared after pictures, so the engine is destroyed before the set it writes to.
    mutable Engine m_engine;
};

// A widget with a fixed size hint, as a page of a stacked widget.
class Page : public QWidget
{
public:
    // The preferred and minimum sizes are given separately so a test can tell which of the two a
    // stack passed on.
    Page(QSize hint, QSize minimum) : m_hint(hint), m_minimum(minimum) { }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_minimum; }

private:
    QSize m_hint;
    QSize m_minimum;
};

// The width a slider's value label asks for to show text: a label with the
// text style the dialogs give it, left-aligned.
int valueLabelHint(const QString &text)
{
    // The label is never shown; its size hint alone gives the width for this text.
    QLabel label(text);
    // The sheet has to be set before the hint is read, since font and padding from a style sheet
    // change the width.
    label.setStyleSheet(DialogField::TextProperties(false, 0));
    label.setAlignment(Qt::AlignLeft);
    return label.sizeHint().width();
}
} // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase once, then init and
// cleanup around every test function and every data row. A slot ending in _data fills the table
// for the slot of the same name, whose QFETCH calls read one row at a time. A failed QVERIFY or
// QCOMPARE returns from the function at once, so steps written after it are skipped.
class TestFields : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Set in initTestCase. Tests use it to close dialogs, either all at once or by handler type.
    ButtonBar *m_bar = nullptr;
    // The screen window behind the dialogs. init() makes it active before a test, and the render
    // test paints it beneath the dialog.
    QWidget *m_screen = nullptr;

    // Opens dialog and gives field the focus; false when it did not get it.
    bool open(SmartDialog *dialog, DialogField *field = nullptr)
    {
        // Keyboard focus only takes effect in an active window, so activation is awaited before
        // any field is focused. The wait gives up after Qt's default timeout and the caller's
        // QVERIFY then fails.
        if (!dialog->Install(-1, false) || !QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); }))
            return false;
        // Without a field the focus stays wherever the dialog itself put it, which
        // disabledSettingsDropChoicesAndGreySliders relies on.
        if (!field)
            return true;
        // The result is not looked at here, because the wait below decides whether the focus
        // really arrived.
        field->setFocus();
        // Two records have to agree before keys are pressed: the dialog's current field and the
        // widget Qt sends key events to. Either one alone could still be that of the previous
        // field.
        return QTest::qWaitFor([&] {
            return dialog->currentField() == field
                && QApplication::focusWidget() == dialog->dialogWindow()->focusWidget();
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The fixture has to run before the button bar and the screen are created; when it fails,
        // the test functions are not run at all.
        QVERIFY(m_unit.start());
        m_bar = ButtonBar::Instance();
        m_screen = showScreen();
    }
    // A previous test may have left another window active, or none. If this fails, Qt Test skips
    // the test function itself.
    void init() { QVERIFY(showActive(m_screen)); }
    void cleanup()
    {
        // Removing the handlers starts the closing of dialogs and drainDeletes() carries out the
        // pending deletions. Without the second step a field of the finished test could still
        // react to pushes made by the next one.
        m_bar->DeleteAllMenuHandlers();
        drainDeletes();
    }

    void checkBoxLoadsOnlyTheWordTrue_data()
    {
        // The stored text exactly as the control manager sends it, paired with the state the box
        // should load. Case does not matter for the word itself, but other affirmative words such
        // as on load as unchecked.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("checked");
        QTest::newRow("TRUE") << QByteArray("TRUE") << true;
        QTest::newRow("True") << QByteArray("True") << true;
        QTest::newRow("on") << QByteArray("on") << false;
        QTest::newRow("false") << QByteArray("false") << false;
    }
    void checkBoxLoadsOnlyTheWordTrue()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, checked);
        QVERIFY(m_unit.pushValue(Cfg_Settings::DOPPLER_AUDIO, stored));
        auto *dialog = new SmartDialog(QStringLiteral("Audio"));
        auto *box = dialog->AddField(new CheckboxField(Cfg_Settings::DOPPLER_AUDIO, QStringLiteral("Doppler audio:")));
        // Checked before the dialog opens: the box has its state as soon as AddField returns.
        QCOMPARE(box->ivalue(), checked);
        // The value comes back in lower case whatever was stored, so both TRUE and True read as
        // true.
        QCOMPARE(box->value(), QString::fromLatin1(checked ? "true" : "false"));
        QVERIFY(open(dialog, box));
        // Created after loading, so only the key press below is counted and not the setting of the
        // initial state.
        QSignalSpy toggled(box, &CheckboxField::toggled);
        m_unit.clearReceived();

        pressKey(Qt::Key_Space, QStringLiteral(" "));
        QCOMPARE(toggled.size(), 1);
        // Exactly one write, holding the opposite of the loaded state: the TRUE row writes false,
        // the on row writes true.
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::DOPPLER_AUDIO), QList<QByteArray>{checked ? "false" : "true"});
        // Containing the word is enough here.
        box->setValue(QStringLiteral("It is TRUE"));
        // setValue is more lenient than loading. In the rows that began checked, Space has just
        // cleared the box, so this text really checks it again; in the other two it is already
        // checked and stays so.
        QVERIFY(box->ivalue());
        QCOMPARE(Settings::value(Cfg_Settings::DOPPLER_AUDIO).toString(), QStringLiteral("true"));
    }

    // An On/Off switch stands where the setting is, red for Off and green
    // for On, follows the control manager's pushes and stores every move.
    void onOffSwitch()
    {
        QVERIFY(m_unit.pushValue(Cfg_Settings::NEEDLE_GUIDE, "Off"));
        auto *dialog = new SmartDialog(QStringLiteral("Guide"));
        auto *guide =
            dialog->AddField(new EnumField(Cfg_Settings::NEEDLE_GUIDE, QStringLiteral("Guide:"), DialogField::offOn()));
        // Having two options is not what makes a switch. The offOn() list gives one, while {"Cow",
        // "Heifer"} in radioButtonsLookAsBefore gets radio buttons.
        QVERIFY(guide->switchSlider() && !guide->buttonGroup());
        // Position 1 is Off and position 0 is On, the reverse of the usual 0 for off, because On
        // stands on the left.
        QCOMPARE(guide->switchSlider()->value(), 1);
        QCOMPARE(handleColour(guide), kRed);
        QCOMPARE(guide->switchSlider()->size(), QSize(55, 18));
        const QList<QLabel *> labels = guide->labels();
        QCOMPARE(labels.at(0)->text(), QStringLiteral("On"));
        QCOMPARE(labels.at(1)->text(), QStringLiteral("Off"));
        QVERIFY(labels.at(0)->styleSheet().contains(u"font: 10px;"));
        QVERIFY(open(dialog, guide));
        // Positions are mapped to the dialog window, as the labels and the slider need not share a
        // parent and their own x() values could not be compared then.
        const auto x = [&](QWidget *w) { return w->mapTo(dialog->dialogWindow(), QPoint(0, 0)).x(); };
        // Asked only after open(), since the layout has placed the widgets by then.
        QVERIFY(x(labels.at(0)) < x(guide->switchSlider()));
        QVERIFY(x(guide->switchSlider()) < x(labels.at(1)));
        QSignalSpy chosen(guide, &EnumField::valueChanged);
        // Drops whatever building and opening the dialog sent, so the counts below belong to the
        // key press and the pushes after it.
        m_unit.clearReceived();

        // Left moves the switch from position 1 to 0, that is from Off to On.
        pressKey(Qt::Key_Left);
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::NEEDLE_GUIDE), QList<QByteArray>{"On"});
        QCOMPARE(handleColour(guide), kGreen);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("On"));

        // The push undoes the key press from the other side: position, colour and value all have
        // to go back without the user doing anything.
        QVERIFY(m_unit.pushValue(Cfg_Settings::NEEDLE_GUIDE, "Off"));
        QCOMPARE(guide->switchSlider()->value(), 1);
        QCOMPARE(handleColour(guide), kRed);
        QCOMPARE(guide->value(), QStringLiteral("Off"));
        // A pushed value that names no option leaves the switch alone.
        QVERIFY(m_unit.pushValue(Cfg_Settings::NEEDLE_GUIDE, "Auto"));
        QCOMPARE(guide->switchSlider()->value(), 1);
        // Still the single write from the Left key. The pushes of Off and Auto were not echoed
        // back to the control manager.
        QCOMPARE(m_unit.writesOf(Cfg_Settings::NEEDLE_GUIDE), 1);
        // Leaves a valid option stored in place of Auto.
        QVERIFY(m_unit.pushValue(Cfg_Settings::NEEDLE_GUIDE, "Off"));
    }

    void trueFalseSwitchIsGrey()
    {
        // Written through Settings directly rather than pushed, so this test does not wait for the
        // control manager.
        Settings::setValue(Cfg_Settings::SAVED_IN_DUALMODE, QStringLiteral("False"));
        auto *dialog = new SmartDialog(QStringLiteral("Dual"));
        auto *dual = dialog->AddField(
            new EnumField(Cfg_Settings::SAVED_IN_DUALMODE, QStringLiteral("Dual:"), DialogField::trueFalse()));
        // As with On and Off, the affirmative option has position 0, so False stands at 1.
        QCOMPARE(dual->switchSlider()->value(), 1);
        QCOMPARE(handleColour(dual), kGrey);
        // A value set from code moves the switch and is stored as well, with the capital letter of
        // the option's name.
        dual->setValue(QStringLiteral("True"));
        QCOMPARE(dual->switchSlider()->value(), 0);
        QCOMPARE(handleColour(dual), kGrey);
        QCOMPARE(Settings::value(Cfg_Settings::SAVED_IN_DUALMODE).toString(), QStringLiteral("True"));
        // This dialog was never opened, so it is deleted here instead of being left to the closing
        // of handlers in cleanup().
        delete dialog;
    }

    // Radio buttons outside the live range cannot be chosen: a value that
    // names one is corrected to the first selectable option. Limits with a
    // step of 0 disable the whole field.
    void radioButtonsFollowTheLiveRange()
    {
        // Checked first because Qt draws nothing for a picture it cannot find, which would
        // otherwise show up only as an odd difference later.
        QVERIFY(QFile::exists(QStringLiteral(":/icons/RadioChecked.png")));
        QVERIFY(QFile::exists(QStringLiteral(":/icons/RadioUnchecked.png")));
        QVERIFY(m_unit.pushValue(Cfg_Settings::GRID, "Lines"));
        // Lines is option 0, outside the range 1 to 2, so the field starts with a stored value it
        // may not keep.
        QVERIFY(m_unit.pushLimits(Cfg_Settings::GRID, 1, 2, 1));
        const QStringList grids{"Lines", "Ticks", "Dots", "None"};
        // Cleared before the field is built, because the correction is written while it is being
        // built and added.
        m_unit.clearReceived();
        auto *dialog = new SmartDialog(QStringLiteral("Grid"));
        auto *grid = dialog->AddField(new EnumField(Cfg_Settings::GRID, QStringLiteral("Grid:"), grids));
        QVERIFY(grid->buttonGroup() && !grid->switchSlider());
        const QList<QAbstractButton *> buttons = grid->buttonGroup()->buttons();
        QCOMPARE(buttons.size(), 4);
        // A button's id is its position in the option list, which is also the number the limits
        // refer to.
        QCOMPARE(grid->buttonGroup()->id(buttons.at(2)), 2);
        QList<bool> enabled;
        for (QAbstractButton *button : buttons)
            enabled << button->isEnabled();
        // Limits of 1 to 2 leave Ticks and Dots selectable and switch off Lines at 0 and None at
        // 3.
        QCOMPARE(enabled, (QList<bool>{false, true, true, false}));
        QCOMPARE(grid->value(), QStringLiteral("Ticks"));
        // The correction is stored, once, so the control manager and the dialog agree again.
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::GRID), QList<QByteArray>{"Ticks"});

        QVERIFY(open(dialog, grid));
        // The focus goes to the checked button. The first one in the list is disabled and could
        // not take it.
        QCOMPARE(QApplication::focusWidget(), buttons.at(1));
        QSignalSpy chosen(grid, &EnumField::valueChanged);
        grid->setValue(QStringLiteral("Dots"));
        // Ticks is the earlier correction; nothing was cleared in between, so the list holds both
        // writes in order.
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::GRID), (QList<QByteArray>{"Ticks", "Dots"}));
        QCOMPARE(chosen.size(), 1); // not the button switched off
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("Dots"));

        // The range covers all four options, yet the step of 0 alone switches them off.
        QVERIFY(m_unit.pushLimits(Cfg_Settings::GRID, 0, 3, 0));
        for (QAbstractButton *button : buttons)
            QVERIFY(!button->isEnabled());
        QVERIFY(!grid->setFocus());
        // A step of 1 brings the field back to life without rebuilding it, and leaves usable
        // limits behind.
        QVERIFY(m_unit.pushLimits(Cfg_Settings::GRID, 0, 3, 1));
        for (QAbstractButton *button : buttons)
            QVERIFY(button->isEnabled());
    }

    // Every dialog opened draws its radio buttons' indicators from the same
    // two pictures, checked and unchecked: Qt's pixmap cache files every
    // picture an icon draws under a name made from the picture's identity
    // and keeps the name for good, so pictures of each button's own left
    // new names behind at every opening.
    void radioIndicatorsOfEveryOpeningShareTwoPictures()
    {
        // Lives outside the loop, so the keys of all three openings gather in one set.
        PictureRecorder recorder;
        for (int opening = 0; opening < 3; ++opening) {
            // The QPointer turns null on deletion, which proves below that a dialog is really gone
            // before the next one is built.
            QPointer<SmartDialog> dialog = new SmartDialog(QStringLiteral("Choice"));
            auto *choice = dialog->AddField(
                new EnumField(Cfg_Settings::INVALID, QStringLiteral("Choice:"), {"Cow", "Heifer", "Ewe"}));
            QVERIFY(open(dialog, choice));
            const QList<QAbstractButton *> buttons = choice->buttonGroup()->buttons();
            QCOMPARE(buttons.size(), 3);
            // One button is checked, one plain and one disabled, so the indicator is drawn in each
            // of these states on every pass.
            buttons.at(1)->setChecked(true);
            buttons.at(2)->setEnabled(false);
            for (QAbstractButton *button : buttons)
                button->render(&recorder);
            // The dialog is destroyed between passes on purpose: pictures that belonged to it
            // would be made anew next time. Qt does not hand out an old key again, so a pair per
            // opening would end at 6 keys instead of 2.
            m_bar->DeleteAllMenuHandlers();
            drainDeletes();
            QVERIFY(!dialog);
        }
        // The disabled button adds no third key, so it is drawn from the same unchecked picture.
        QCOMPARE(recorder.pictures.size(), 2);
    }

    // The radio buttons look as they did with the indicator pictures in
    // their own style sheets: the same size and the same pixels, checked or
    // not, enabled or not, with the focus or without.
    void radioButtonsLookAsBefore_data()
    {
        // Each row is a state given to both the field's button and the comparison button before
        // they are grabbed.
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focused");
        QTest::newRow("unchecked") << false << true << false;
        QTest::newRow("checked") << true << true << false;
        QTest::newRow("disabled") << false << false << false;
        QTest::newRow("checked, focused") << true << true << true;
    }
    void radioButtonsLookAsBefore()
    {
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(bool, focused);
        auto *dialog = new SmartDialog(QStringLiteral("Choice"));
        // Gives the dialog another place for the focus, so the radio buttons can be pictured
        // without it.
        auto *note = dialog->AddField(new LineEditField(QStringLiteral("Note:"), QString()));
        auto *choice =
            dialog->AddField(new EnumField(Cfg_Settings::INVALID, QStringLiteral("Choice:"), {"Cow", "Heifer"}));
        // Opened with the focus on the note; the rows that need a focused button move it there
        // themselves.
        QVERIFY(open(dialog, note));
        const QList<QAbstractButton *> buttons = choice->buttonGroup()->buttons();
        QAbstractButton *button = buttons.at(0);
        // Beside it, in the same parent, a button styled the former way.
        auto *former = new QRadioButton(button->text(), button->parentWidget());
        // Keeps this button out of the exclusive handling of sibling radio buttons, so its state
        // can be set without touching the others.
        former->setAutoExclusive(false);
        // The indicator rules come from the sheet and the text rules from the dialogs' own style,
        // so any difference in the pictures comes from the indicator.
        former->setStyleSheet(QLatin1String(kFormerRadioSheet) + DialogField::TextProperties(false, 0));
        // A child added to a parent that is already visible stays hidden until it is shown.
        former->show();
        QCOMPARE(former->sizeHint(), button->sizeHint());
        // No layout places this button, so it gets the same size by hand; images of different
        // sizes would never compare equal.
        former->resize(button->size());
        // Puts a button into the row's state and returns its picture, or a null image when it does
        // not get the focus in time. An exclusive group refuses to uncheck its checked button, so
        // the field's button is cleared by checking its neighbour instead.
        const auto picture = [&](QAbstractButton *shown) {
            // One of the field's buttons is always checked.
            if (shown == button && !checked)
                buttons.at(1)->setChecked(true);
            else
                shown->setChecked(checked);
            shown->setEnabled(enabled);
            if (focused) {
                shown->setFocus();
                if (!QTest::qWaitFor([&] { return shown->hasFocus(); }))
                    return QImage();
            }
            return shown->grab().toImage();
        };
        // The two are pictured one after the other because only one widget can hold the focus at a
        // time.
        const QImage now = picture(button);
        const QImage before = picture(former);
        // Two null images would compare equal, so a failed wait has to be caught before the
        // comparison.
        QVERIFY(!now.isNull() && !before.isNull());
        // Compares the images pixel by pixel; there is no tolerance.
        QVERIFY(now == before);
    }

    // A choice of a disabled setting is not shown at all; a slider of one
    // stays, greyed, and the focus passes it by, also when it comes first.
    void disabledSettingsDropChoicesAndGreySliders()
    {
        // The last argument marks the setting itself as disabled. The range and step are ordinary,
        // so the outcome cannot be due to them.
        QVERIFY(m_unit.pushLimits(Cfg_Settings::CONTRAST, 0, 10, 1, false));
        auto *dialog = new SmartDialog(QStringLiteral("Hidden"));
        // AddField may delete what it is given, so the field is held in a QPointer.
        QPointer<EnumField> choice =
            new EnumField(Cfg_Settings::CONTRAST, QStringLiteral("Choice:"), {QStringLiteral("A")});
        QPointer<SliderField> slider = new SliderField(Cfg_Settings::CONTRAST, QStringLiteral("Contrast:"), QString());
        // A null result means the field was refused. The check after it shows that the field has
        // been destroyed too, so a caller must go on with the returned pointer and not with its
        // own.
        QCOMPARE(dialog->AddField(choice.data()), nullptr);
        QVERIFY(!choice);
        QCOMPARE(dialog->AddField(slider.data()), slider.data());
        QVERIFY(!slider->isEnabled());
        QVERIFY(!slider->slider()->isEnabled());
        // A greyed slider reports that it did not take the focus, rather than taking it silently.
        QVERIFY(!slider->setFocus());
        QVERIFY(m_unit.pushLimits(Cfg_Settings::BRIGHTNESS, 0, 10, 1, true));
        auto *brightness =
            dialog->AddField(new SliderField(Cfg_Settings::BRIGHTNESS, QStringLiteral("Brightness:"), QString()));
        QVERIFY(brightness);
        // No field is named, so the dialog has to find the first one that can take the focus. The
        // greyed slider stands before it in the dialog.
        QVERIFY(open(dialog, nullptr));
        QTRY_VERIFY(dialog->currentField() == brightness);
        // With one usable field there is nowhere to go: Down and then Up both have to leave the
        // focus on it instead of landing on the greyed slider.
        pressKey(Qt::Key_Down);
        QVERIFY(dialog->currentField() == brightness);
        pressKey(Qt::Key_Up);
        QVERIFY(dialog->currentField() == brightness);

        // Enabled by a push, greyed again by the next one.
        QVERIFY(m_unit.pushLimits(Cfg_Settings::CONTRAST, 0, 10, 1, true));
        // The field follows the enabled flag of later pushes without being added again.
        QVERIFY(slider->isEnabled());
        QVERIFY(m_unit.pushLimits(Cfg_Settings::CONTRAST, 0, 10, 1, false));
        QVERIFY(!slider->isEnabled());
        dialog->deleteLater();
        // Leaves the setting enabled, since its limits outlive this test.
        QVERIFY(m_unit.pushLimits(Cfg_Settings::CONTRAST, 0, 10, 1, true));
    }

    // Left and Right step the combo box; a changed choice stores its text
    // and then its position, the same choice again stores nothing.
    void comboBoxStepsAndStores()
    {
        // Position 1 is 4 sec while the stored text says 2 sec. The two disagree on purpose, to
        // show which of them decides the loaded choice.
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_INDEX, "1"));
        QVERIFY(m_unit.pushValue(Cfg_Settings::RECORDING_LENGTH, "2 sec"));
        auto *dialog = new SmartDialog(QStringLiteral("Clips"));
        auto *length = dialog->AddField(new ComboBoxField(Cfg_Settings::RECORDING_LENGTH,
            Cfg_Settings::M_MODE_SPEED_INDEX, QStringLiteral("Length:"), {"2 sec", "4 sec", "8 sec"}, true));
        QCOMPARE(length->value(), QStringLiteral("4 sec")); // the position wins
        QVERIFY(open(dialog, length));
        // valueChanged is overloaded, so the text version has to be picked explicitly.
        QSignalSpy texts(length, qOverload<QString>(&ComboBoxField::valueChanged));
        m_unit.clearReceived();

        pressKey(Qt::Key_Right);
        QCOMPARE(length->value(), QStringLiteral("8 sec"));
        QCOMPARE(texts.size(), 1);
        pressKey(Qt::Key_Right); // already the last: no change, nothing stored
        QCOMPARE(length->value(), QStringLiteral("8 sec"));
        // The raw messages are read next instead of the per-setting lists, because only they show
        // the order of writes between two different settings.
        m_unit.sync();
        QList<QByteArray> order;
        for (const Ctl_Msg &message : m_unit.controlManager().received()) {
            // Other kinds of message may be in the list too; only setting writes count here.
            if (message.type != Ctl_MsgTypes::CFG_MSG_SET)
                continue;
            const Ctl_Args::SettingWrite write = Ctl_Args::decode<Ctl_Args::SettingWrite>(message);
            // The value is optional in the message; a write without one would appear as the id
            // followed by an equals sign and nothing else.
            order << QByteArray::number(write.id) + "=" + write.value.value_or(QByteArray());
        }
        // One pair of writes for two Right presses, the text before the position. The second press
        // found the last item already chosen and stored nothing.
        QCOMPARE(order,
            (QList<QByteArray>{QByteArray::number(Cfg_Settings::RECORDING_LENGTH) + "=8 sec",
                QByteArray::number(Cfg_Settings::M_MODE_SPEED_INDEX) + "=2"}));
        pressKey(Qt::Key_Left);
        pressKey(Qt::Key_Left);
        pressKey(Qt::Key_Left);
        QCOMPARE(length->value(), QStringLiteral("2 sec"));
        // The 2 comes from the earlier Right. The three Left presses go from 2 to 1 to 0 and then
        // stay at 0, so the third one adds no write.
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::M_MODE_SPEED_INDEX), (QList<QByteArray>{"2", "1", "0"}));

        // A text that is no item keeps the choice and the stored value.
        m_unit.clearReceived();
        // Starts just before the call under test, so the captured text is that call's message.
        StdoutCapture capture;
        length->setValue(QStringLiteral("16 sec"));
        QCOMPARE(length->value(), QStringLiteral("2 sec"));
        QCOMPARE(m_unit.writesOf(Cfg_Settings::RECORDING_LENGTH), 0);
        QCOMPARE(m_unit.writesOf(Cfg_Settings::M_MODE_SPEED_INDEX), 0);
        QVERIFY2(capture.text().contains("Length: has no item '16 sec'; keeping '2 sec'"), qPrintable(capture.text()));
        QCOMPARE(Settings::value(Cfg_Settings::M_MODE_SPEED_INDEX).toInt(), 0);
    }

    // A choice that cannot be typed into shows its text in the text colour
    // while it has the focus too, in the device's style as in the tests'.
    void comboBoxTextShowsWithTheFocus_data()
    {
        // The rows name the style to draw in. The focused look of a combo box depends on it, so
        // one style passing says little about the other.
        QTest::addColumn<QString>("style");
        QTest::newRow("device") << QString::fromLatin1(ScopedStyle::kDeviceStyle);
        QTest::newRow("tests") << QStringLiteral("Fusion");
    }
    void comboBoxTextShowsWithTheFocus()
    {
        QFETCH(QString, style);
        // In place before any widget is built and kept until the test returns, so all the pictures
        // compared below are drawn in the same style.
        const ScopedStyle drawing(style);
        auto *dialog = new SmartDialog(QStringLiteral("Choices"));
        // Takes the focus first, so the choice can be measured without it.
        auto *first = dialog->AddField(new LineEditField(QStringLiteral("Name:"), QString()));
        auto *choice = dialog->AddField(new ComboBoxField(Cfg_Settings::INVALID, Cfg_Settings::INVALID,
            QStringLiteral("Month:"), {"January", "February", "March"}, true));
        QVERIFY(open(dialog, first));
        LeftRightComboBox *combo = choice->comboBox();
        // The text's part of the box, left of the arrow.
        const auto textPixels = [&] {
            // The arrow is taken to be as wide as the box is high, so a square at the right end is
            // cut off and its dark pixels do not count as text.
            const QRect text = combo->rect().adjusted(0, 0, -combo->height(), 0);
            return Picture::darkPixels(combo->grab().toImage(), text);
        };
        const int unfocused = textPixels();
        // Without this a box drawing no text at all would pass, as 0 is not less than half of 0.
        QVERIFY(unfocused > 0);

        QVERIFY(choice->setFocus());
        QTRY_VERIFY(combo->hasFocus());
        const int focused = textPixels();
        pressKey(Qt::Key_Right);
        QCOMPARE(choice->value(), QStringLiteral("February"));
        const int stepped = textPixels();
        // Half is allowed for because January and February have different letters and so different
        // pixel counts. With 120 dark pixels unfocused, 60 are enough; text drawn in a light
        // colour would fall well below that.
        QVERIFY2(focused >= unfocused / 2 && stepped >= unfocused / 2,
            qPrintable(QStringLiteral("%1 dark pixels unfocused, %2 focused, %3 after a step")
                           .arg(unfocused)
                           .arg(focused)
                           .arg(stepped)));
    }

    void comboBoxLoading()
    {
        QVERIFY(m_unit.pushValue(Cfg_Settings::QUICK_MEASURE, "Area"));
        // With no position setting given, the stored text alone decides the choice.
        ComboBoxField byText(
            Cfg_Settings::QUICK_MEASURE, Cfg_Settings::INVALID, QStringLiteral("Quick:"), {"Dist", "Area"}, true);
        // This field is in no dialog, so the test loads it itself, here and after the next push.
        byText.RetrieveValue();
        QCOMPARE(byText.value(), QStringLiteral("Area"));
        QVERIFY(m_unit.pushValue(Cfg_Settings::QUICK_MEASURE, "area"));
        byText.RetrieveValue();
        QCOMPARE(byText.comboBox()->currentIndex(), -1); // exact match only
        ComboBoxField unbound(Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Any:"), {"a", "b"}, true);
        // Moves off the first item, so the return to it below shows that loading a field without
        // settings really selects item 0.
        unbound.comboBox()->setCurrentIndex(1);
        unbound.RetrieveValue();
        QCOMPARE(unbound.value(), QStringLiteral("a"));
    }

    // The widgets Qt builds inside others (a combo box's popup and line edit,
    // a date box's line edit, the viewport of every list, text box and of the
    // rows themselves) get a style sheet of their own, so that Qt's
    // style-sheet style styles them and forgets their cached rules when they
    // go (it kept them for good before). Every widget of an open dialog is
    // then one it styles. They must look just as they did without the sheet:
    // focused, unfocused and disabled.
    void innerWidgetsStyledAndUnchanged()
    {
        auto *dialog = new SmartDialog(QStringLiteral("Patient"));
        auto *species = dialog->AddField(new ComboBoxField(
            Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Species:"), {"Bovine", "Equine"}, true));
        // Only this combo box becomes editable and so gets an inner line edit; the next one has a
        // popup alone. Both kinds are needed for the count below.
        species->setEditable(true);
        auto *sex = dialog->AddField(new ComboBoxField(
            Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Sex:"), {"Male", "Female"}, true));
        auto *born = dialog->AddField(new DateEditField(Cfg_Settings::INVALID, QStringLiteral("Born:"), true));
        dialog->AddField(new DateEditField(Cfg_Settings::INVALID, QStringLiteral("Exam:"), false));
        auto *tree = dialog->AddField(new TreeField);
        // The header is shown because it has a viewport of its own, one of those counted.
        tree->tree()->setHeaderHidden(false);
        tree->tree()->setHeaderLabels({QStringLiteral("Name")});
        for (const char *text : {"Bella", "Daisy"})
            new QTreeWidgetItem(tree->tree(), QStringList{QString::fromLatin1(text)});
        auto *notes = dialog->AddField(new TextBrowserField);
        notes->setValue(QStringLiteral("Heifer, second scan."));
        QVERIFY(open(dialog));
        MyDialog *window = dialog->dialogWindow();

        // Searches at any depth, so widgets Qt created inside the fields are found along with the
        // fields' own.
        const QList<QWidget *> widgets = window->findChildren<QWidget *>();
        QList<QWidget *> inner;
        for (QWidget *widget : widgets) {
            // Popups have not been shown yet, and a widget gets its style on polishing. Without
            // this they would lack the attribute merely because nobody opened them.
            widget->ensurePolished();
            QVERIFY2(widget->testAttribute(Qt::WA_StyleSheet),
                qPrintable(QStringLiteral("%1 in %2").arg(
                    widget->metaObject()->className(), widget->parentWidget()->metaObject()->className())));
            // Recognises the inner widgets by the exact sheet the styler gives that widget; the
            // check for an empty sheet keeps out those that have none. Expected are 5 parts (popup
            // and line edit of the species, popup of the sex, a line edit in both date boxes) and
            // 6 viewports (the rows, two popup lists, the tree, its header, the text box).
            if (!widget->styleSheet().isEmpty() && widget->styleSheet() == InnerWidgetStyler::sheetFor(widget))
                inner << widget;
        }
        // Popup and line edit, popup, a line edit in each date box; the
        // viewports of the rows, the combo boxes' popup lists, the tree, its
        // header and the text box.
        QCOMPARE(inner.size(), 5 + 6);

        // A steady text cursor, so that a slow turn cannot catch it blinking.
        const int flash = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
        // The flash time belongs to the whole application, so it is put back on every way out, a
        // failed check included.
        const auto restore = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
        // The same steps each time (a line edit focused by a step selects
        // its text): the last field, then each in turn.
        const auto pictures = [&] {
            QList<QImage> shots;
            // The date field comes first only to set the scene: the species is then always reached
            // from it, in the first round as in the second.
            for (DialogField *field : std::initializer_list<DialogField *>{born, species, sex, born}) {
                field->setFocus();
                // An empty list tells the caller that a field did not get the focus; the size
                // checks then fail instead of comparing wrong pictures.
                if (!QTest::qWaitFor([&] {
                        return dialog->currentField() == field
                            && QApplication::focusWidget() == window->focusWidget();
                    }))
                    return QList<QImage>();
                shots << window->grab().toImage();
            }
            // Drops the picture of the preparing step, whose starting point differs between the
            // rounds. Three remain: species, sex and born.
            shots.removeFirst();
            return shots;
        };
        const QList<QImage> styled = pictures();
        QCOMPARE(styled.size(), 3);
        // Only the sheets recognised above are removed; the fields keep theirs, so the inner
        // sheets are the single difference between the two rounds.
        for (QWidget *widget : std::as_const(inner))
            widget->setStyleSheet(QString());
        const QList<QImage> unstyled = pictures();
        QCOMPARE(unstyled.size(), 3);
        // Names the failing picture by its number: 0 is the species focused, 1 the sex and 2 the
        // date.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(styled.at(i) == unstyled.at(i), qPrintable(QStringLiteral("picture %1 differs").arg(i)));
    }

    // Arrows are drawn with one palette object per set of colours: Qt files
    // each arrow under a name made from the palette's identity and never
    // forgets a name, and style sheets give every combo box a palette of its
    // own. The arrow itself is drawn from the same colours.
    void equalColoursShareOnePalette()
    {
        SharedPaletteStyle style(QStringLiteral("Windows"));
        // Builds a new palette on each call, so two results can hold equal colours and still be
        // separate objects.
        const auto colours = [](const QColor &text) {
            QPalette palette;
            for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
                palette.setColor(role, text);
            return palette;
        };
        const QPalette first = colours(Qt::yellow);
        const QPalette same = colours(Qt::yellow);
        const QPalette other = colours(Qt::cyan);
        // The starting condition: equal colours but different identities. If the keys were equal
        // already, the next check would prove nothing.
        QVERIFY(first.cacheKey() != same.cacheKey());
        const qint64 kept = style.shared(first).cacheKey();
        // The second palette is swapped for the one kept from the first, found by its colours and
        // not by its key.
        QCOMPARE(style.shared(same).cacheKey(), kept);
        QVERIFY(style.shared(other).cacheKey() != kept);
        // A palette with other colours gets an object of its own, and its colours come back
        // unchanged.
        QCOMPARE(style.shared(other), other);

        QStyleOption option;
        option.rect = QRect(0, 0, 12, 12);
        option.state = QStyle::State_Enabled;
        // Draws one down arrow on a transparent image. The option is shared between calls and only
        // its palette changes, so differences come from the style or the colours.
        const auto arrow = [&](const QStyle &drawing, const QPalette &palette) {
            QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            option.palette = palette;
            drawing.drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, nullptr);
            return image;
        };
        // The plain style of the same name, made by the factory for comparison; the caller owns
        // it.
        const std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Windows")));
        // Replacing the palette has to leave the drawn pixels alone.
        QCOMPARE(arrow(style, same), arrow(*base, same));
        // Guards the check above: had nothing been drawn, or one palette been used for all
        // colours, these two would be equal.
        QVERIFY(arrow(style, other) != arrow(style, same));
    }

    // Left and Right step through the tree, also from no current item, and
    // are used up at either end.
    void treeStepsWithLeftAndRight()
    {
        auto *dialog = new SmartDialog(QStringLiteral("Patients"));
        // Stands before the tree, so that the Up key at the end has a field to reach.
        auto *name = dialog->AddField(new LineEditField(QStringLiteral("Name:"), QString()));
        auto *tree = dialog->AddField(new TreeField);
        for (const char *text : {"Bella", "Daisy", "Rosie"})
            new QTreeWidgetItem(tree->tree(), QStringList{QString::fromLatin1(text)});
        QVERIFY(tree->tree()->styleSheet().contains(u"QWidget { background-color: rgb(125, 125, 125); }"));
        QVERIFY(open(dialog, name));
        tree->tree()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), tree->tree());
        // An item view may choose a current row when it gets the focus, so the current item is
        // cleared after the focus has arrived and before the spy is made.
        tree->tree()->setCurrentItem(nullptr);
        QSignalSpy current(tree, &TreeField::currentItemChanged);

        const auto currentText = [&] {
            QTreeWidgetItem *item = tree->tree()->currentItem();
            // With no current item the text is empty, which matches no expected step.
            return item ? item->text(0) : QString();
        };
        // Each pair is a key and the item expected after it. The repeated names are presses at an
        // end, where the current item stays.
        const QList<QPair<int, QString>> steps{{Qt::Key_Right, "Bella"}, {Qt::Key_Right, "Daisy"},
            {Qt::Key_Right, "Rosie"}, {Qt::Key_Right, "Rosie"}, {Qt::Key_Left, "Daisy"}, {Qt::Key_Left, "Bella"},
            {Qt::Key_Left, "Bella"}};
        for (const auto &[key, expected] : steps) {
            pressKey(key);
            QCOMPARE(currentText(), expected);
        }
        // Seven presses but five changes: to Bella, Daisy and Rosie, then back to Daisy and Bella.
        // The two presses at the ends emit nothing.
        QCOMPARE(current.size(), 5);
        pressKey(Qt::Key_Up); // Up and Down still move between the fields
        QCOMPARE(dialog->currentField(), name);
        pressKey(Qt::Key_Down);
        QCOMPARE(dialog->currentField(), tree);
        // Leaving the tree and coming back did not move its current item.
        QCOMPARE(currentText(), QStringLiteral("Bella"));
    }

    void slidersSnapToTheStep_data()
    {
        // The limits are minimum, maximum and step. The grid starts at the minimum: from -10 by 2,
        // the value -3 lies 3.5 steps up, and the half goes upwards to step 4, which is -2. On 0
        // by 5, 13 is nearer to 15 and 12 nearer to 10.
        QTest::addColumn<QList<int>>("limits");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("stored");
        QTest::newRow("13 by 5") << QList<int>{0, 100, 5} << 13 << 15;
        QTest::newRow("12 by 5") << QList<int>{0, 100, 5} << 12 << 10;
        QTest::newRow("13 by 1") << QList<int>{0, 100, 1} << 13 << 13;
        QTest::newRow("-3 by 2 from -10") << QList<int>{-10, 10, 2} << -3 << -2;
    }
    void slidersSnapToTheStep()
    {
        QFETCH(QList<int>, limits);
        QFETCH(int, moved);
        QFETCH(int, stored);
        QVERIFY(m_unit.pushValue(Cfg_Settings::BRIGHTNESS, "0"));
        QVERIFY(m_unit.pushLimits(Cfg_Settings::BRIGHTNESS, limits.at(0), limits.at(1), limits.at(2)));
        auto *dialog = new SmartDialog(QStringLiteral("Display"));
        auto *slider = dialog->AddField(
            new SliderField(Cfg_Settings::BRIGHTNESS, QStringLiteral("Brightness:"), QStringLiteral("%")));
        QVERIFY(slider->isEnabled());
        QSignalSpy values(slider, &SliderField::valueChanged);
        m_unit.clearReceived();
        // Moves the inner slider itself, as a drag would, so the snapping has to come from the
        // field listening to it.
        slider->slider()->setValue(moved);
        QCOMPARE(slider->sliderPosition(), stored);
        QCOMPARE(slider->valueLabel()->text(), QString::number(stored) + "%");
        // A single write with the snapped value; the position moved to, such as 13, does not reach
        // the control manager when it is off the grid.
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::BRIGHTNESS), QList<QByteArray>{QByteArray::number(stored)});
        // Looks at the last signal only, so one sent for the position before snapping would not
        // matter.
        QCOMPARE(values.last().at(0).toInt(), stored);
        // Never opened, so the test deletes the dialog itself.
        delete dialog;
    }

    // Limits pushed below the slider move it to the new end, on the grid,
    // and store that.
    void pushedLimitsMoveTheSlider()
    {
        // The limits come before the value, so that 100 is inside the range when it arrives.
        QVERIFY(m_unit.pushLimits(Cfg_Settings::BRIGHTNESS, 0, 100, 5));
        QVERIFY(m_unit.pushValue(Cfg_Settings::BRIGHTNESS, "100"));
        SliderField slider(Cfg_Settings::BRIGHTNESS, QStringLiteral("Brightness:"), QString());
        // The slider has loaded the setting without being added to a dialog.
        QCOMPARE(slider.sliderPosition(), 100);
        m_unit.clearReceived();
        QVERIFY(m_unit.pushLimits(Cfg_Settings::BRIGHTNESS, 0, 52, 5));
        // From 100 the new limits allow 52 at most, and the nearest grid value within them is 50.
        // The slider's maximum stays 52, so the end of the range need not lie on the grid.
        QCOMPARE(slider.sliderPosition(), 50);
        QCOMPARE(slider.slider()->maximum(), 52);
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::BRIGHTNESS).last(), QByteArray("50"));
        // A pushed value off the grid is put on it.
        m_unit.controlManager().setValue(Cfg_Settings::BRIGHTNESS, "23", true);
        // Waits because this value was set without pushValue. On the grid of 5, 23 becomes 25, and
        // the correction is written back.
        QTRY_COMPARE(slider.sliderPosition(), 25);
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::BRIGHTNESS).last(), QByteArray("25"));
    }

    // The value label keeps the room it asks for to show either end of the
    // range in the weight the text has now, also when the weight changed
    // between two forms.
    void valueLabelFitsEitherEnd_data()
    {
        // The order of the rows matters: plain comes again after bold with the same range and
        // unit, which would show a width remembered from the other weight.
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("unit");
        QTest::newRow("plain") << false << 0 << 100 << QString();
        QTest::newRow("bold, wider minimum") << true << -1000 << 5 << QStringLiteral("dB");
        QTest::newRow("plain again") << false << -1000 << 5 << QStringLiteral("dB");
        QTest::newRow("plain, other unit") << false << 0 << 100 << QStringLiteral("%");
    }
    void valueLabelFitsEitherEnd()
    {
        QFETCH(bool, bold);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(QString, unit);
        // The flag is static and shared by all fields, so the guard puts it back even when a check
        // fails.
        const auto restore = qScopeGuard([was = DialogField::s_textBold] { DialogField::s_textBold = was; });
        // Set before the expected width is worked out and before the slider is built, so both use
        // the same weight.
        DialogField::s_textBold = bold;
        QVERIFY(m_unit.pushLimits(Cfg_Settings::BRIGHTNESS, minimum, maximum, 1));
        // Either end can be the wider one: for -1000 to 5 it is the minimum, with its sign and
        // four digits.
        const int expected =
            qMax(valueLabelHint(QString::number(minimum) + unit), valueLabelHint(QString::number(maximum) + unit));
        // The second slider finds whatever the first left behind and has to arrive at the same
        // width.
        for (int i = 0; i < 2; ++i) {
            SliderField slider(Cfg_Settings::BRIGHTNESS, QStringLiteral("Brightness:"), unit);
            QCOMPARE(slider.valueLabel()->minimumWidth(), expected);
        }
    }

    // The room follows the range the control manager pushes later, both
    // ways, and the option list of an option slider, whichever option it
    // shows: the widest option with the unit.
    void valueLabelFollowsRangeAndOptions()
    {
        QVERIFY(m_unit.pushLimits(Cfg_Settings::FAR_GAIN, 0, 54, 1));
        DynamicRangeSliderField gain(Cfg_Settings::FAR_GAIN, QStringLiteral("Far:"), QStringLiteral("dB"));
        // The wider end of 0 to 54 is the maximum.
        QCOMPARE(gain.valueLabel()->minimumWidth(), valueLabelHint(QStringLiteral("54dB")));
        QVERIFY(m_unit.pushLimits(Cfg_Settings::FAR_GAIN, -1000, 54, 1));
        QCOMPARE(gain.valueLabel()->minimumWidth(), valueLabelHint(QStringLiteral("-1000dB")));
        QVERIFY(m_unit.pushLimits(Cfg_Settings::FAR_GAIN, 0, 54, 1));
        // The room shrinks again once the range does; it does not keep the widest text seen so
        // far.
        QCOMPARE(gain.valueLabel()->minimumWidth(), valueLabelHint(QStringLiteral("54dB")));

        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_OPTIONS, "Slow,Medium,Fast"));
        QVERIFY(m_unit.pushLimits(Cfg_Settings::M_MODE_SPEED_INDEX, 0, 2, 1));
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_INDEX, "0"));
        IndexLookupSliderField speed(Cfg_Settings::M_MODE_SPEED_INDEX, Cfg_Settings::M_MODE_SPEED_OPTIONS,
            QStringLiteral("Speed:"), QStringLiteral("Hz"));
        // The unit is appended to the option's text directly, whatever that text is.
        QCOMPARE(speed.valueLabel()->text(), QStringLiteral("SlowHz"));
        // Slow is shown, yet the room is that of Medium, so stepping through the options does not
        // shift the layout.
        QCOMPARE(speed.valueLabel()->minimumWidth(), valueLabelHint(QStringLiteral("MediumHz")));
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_OPTIONS, "Slow,Normal,Fastest possible"));
        // A new option list changes the width although the index and the range stay as they were.
        QCOMPARE(speed.valueLabel()->minimumWidth(), valueLabelHint(QStringLiteral("Fastest possibleHz")));
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_OPTIONS, "Slow,Medium,Fast"));
        QCOMPARE(speed.valueLabel()->minimumWidth(), valueLabelHint(QStringLiteral("MediumHz")));
    }

    // Without a step there is no grid: the slider is disabled, shows what
    // the control manager sends and writes nothing back.
    void sliderWithoutAStep()
    {
        QVERIFY(m_unit.pushValue(Cfg_Settings::FAR_GAIN, "20"));
        // The range is valid and only the step is 0, so the step alone disables the field.
        QVERIFY(m_unit.pushLimits(Cfg_Settings::FAR_GAIN, 0, 54, 0));
        m_unit.clearReceived();
        DynamicRangeSliderField slider(Cfg_Settings::FAR_GAIN, QStringLiteral("Far:"), QStringLiteral("dB"));
        QVERIFY(!slider.isEnabled());
        QVERIFY(!slider.setFocus());
        QVERIFY(m_unit.pushValue(Cfg_Settings::FAR_GAIN, "13"));
        // Being disabled only shuts out the user; pushed values still move the slider, and without
        // a grid they are not rounded.
        QCOMPARE(slider.sliderPosition(), 13);
        QCOMPARE(slider.valueLabel()->text(), QStringLiteral("13dB"));
        QVERIFY(m_unit.pushValue(Cfg_Settings::FAR_GAIN, "80")); // beyond the range
        // The display stops at the end of the range while the setting keeps 80, as checked further
        // down.
        QCOMPARE(slider.sliderPosition(), 54);
        QVERIFY(m_unit.pushLimits(Cfg_Settings::FAR_GAIN, 0, 40, 0));
        QCOMPARE(slider.sliderPosition(), 40);
        // A value set from code is not stored either while there is no step.
        slider.setValue(QStringLiteral("7"));
        QCOMPARE(m_unit.writesOf(Cfg_Settings::FAR_GAIN), 0);
        // Still the pushed 80: neither showing 54, nor the new limit of 40, nor the 7 set from
        // code has changed the setting.
        QCOMPARE(Settings::value(Cfg_Settings::FAR_GAIN).toInt(), 80);
        // Gives the setting a usable step again for later tests.
        QVERIFY(m_unit.pushLimits(Cfg_Settings::FAR_GAIN, 0, 54, 1));
    }

    // On a range of single digits a digit is the value; N does nothing.
    void digitsSelectSmallValues()
    {
        QVERIFY(m_unit.pushValue(Cfg_Settings::CONTRAST, "1"));
        QVERIFY(m_unit.pushLimits(Cfg_Settings::CONTRAST, 0, 5, 1));
        auto *dialog = new SmartDialog(QStringLiteral("Image"));
        auto *contrast =
            dialog->AddField(new SliderField(Cfg_Settings::CONTRAST, QStringLiteral("Contrast:"), QString()));
        QVERIFY(open(dialog, contrast));
        m_unit.clearReceived();
        // One digit is enough here. The value is set at once, without a box or Return.
        pressKey(Qt::Key_3, QStringLiteral("3"));
        QCOMPARE(contrast->sliderPosition(), 3);
        pressKey(Qt::Key_N, QStringLiteral("n"));
        // The box may not exist at all at this point, so a null pointer passes as well as a hidden
        // box.
        QVERIFY(!contrast->edit() || contrast->edit()->isHidden());
        // 7 lies outside 0 to 5, so the key is refused and the slider stays at 3.
        pressKey(Qt::Key_7, QStringLiteral("7"));
        QCOMPARE(contrast->sliderPosition(), 3);
        pressKey(Qt::Key_Right);
        QCOMPARE(contrast->sliderPosition(), 4);
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::CONTRAST), (QList<QByteArray>{"3", "4"}));
        // One sound per key in order: 3 clicks, n clicks although it does nothing, 7 gives the
        // error and Right clicks.
        QCOMPARE(m_unit.sounds(), (QList<int>{AUDIO_KEY_CLICK, AUDIO_KEY_CLICK, AUDIO_ERROR, AUDIO_KEY_CLICK}));
        // Widens the range again, as the limits outlive the test.
        QVERIFY(m_unit.pushLimits(Cfg_Settings::CONTRAST, 0, 10, 1));
    }

    // Larger ranges take typed numbers in a box beside the slider; a
    // lower-case n is the minus sign.
    void typedNumbers_data()
    {
        QTest::addColumn<QList<int>>("keys");
        // The text in the box just before Return is pressed, not the number that comes of it.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        const int n = Qt::Key_N, back = Qt::Key_Backspace;
        // The first N opens the box and puts a real minus sign in it; the digits then follow.
        QTest::newRow("N opens with a minus") << QList<int>{n, Qt::Key_1, Qt::Key_5} << "-15" << -15;
        // Here Backspace removes that minus, and the next n goes in as a letter. The box shows
        // n12, which is read as -12.
        QTest::newRow("n12 typed") << QList<int>{n, back, n, Qt::Key_1, Qt::Key_2} << "n12" << -12;
        // 40 is above the maximum, so 20 is stored, without an error sound.
        QTest::newRow("digit first") << QList<int>{Qt::Key_4, Qt::Key_0} << "40" << 20;
        // Two presses leave -n, which is no number, so the old value 0 stays.
        QTest::newRow("no number") << QList<int>{n, n} << "-n" << 0;
    }
    void typedNumbers()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QVERIFY(m_unit.pushValue(Cfg_Settings::TGC1, "0"));
        QVERIFY(m_unit.pushLimits(Cfg_Settings::TGC1, -20, 20, 1));
        auto *dialog = new SmartDialog(QStringLiteral("TGC"));
        auto *tgc =
            dialog->AddField(new SliderField(Cfg_Settings::TGC1, QStringLiteral("TGC 1:"), QStringLiteral("dB")));
        QVERIFY(open(dialog, tgc));
        m_unit.clearReceived();
        for (int key : keys) {
            // Qt's codes for digit keys equal the characters' own codes, so the key can be turned
            // into its text directly. Backspace carries no text.
            const QString text = key == Qt::Key_N ? QStringLiteral("n")
                : key == Qt::Key_Backspace        ? QString()
                                                  : QString(QChar(key));
            pressKey(key, text);
        }
        QVERIFY(tgc->edit()->isVisible());
        QCOMPARE(QApplication::focusWidget(), tgc->edit());
        QCOMPARE(tgc->edit()->text(), typed);
        pressKey(Qt::Key_Return);
        QVERIFY(tgc->edit()->isHidden());
        // After Return the focus is back on the slider, so the arrow keys work again at once.
        QCOMPARE(QApplication::focusWidget(), tgc->slider());
        QCOMPARE(tgc->sliderPosition(), stored);
        QCOMPARE(tgc->valueLabel()->text(), QString::number(stored) + "dB");
        const QList<int> sounds = m_unit.sounds();
        // A stored 0 marks the row whose text is no number. A new row that properly stores 0 would
        // need a column of its own for this.
        QCOMPARE(sounds.contains(AUDIO_ERROR), stored == 0);
        // A typed number is written once, on Return and not digit by digit; the refused text
        // writes nothing.
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::TGC1),
            stored == 0 ? QList<QByteArray>{} : QList<QByteArray>{QByteArray::number(stored)});
    }

    // Leaving the box without Return discards what was typed.
    void leavingTheBoxDiscards()
    {
        QVERIFY(m_unit.pushValue(Cfg_Settings::TGC2, "0"));
        auto *dialog = new SmartDialog(QStringLiteral("TGC"));
        auto *tgc = dialog->AddField(new SliderField(Cfg_Settings::TGC2, QStringLiteral("TGC 2:"), QString()));
        // Gives the focus somewhere to go within the same dialog.
        auto *other = dialog->AddField(new LineEditField(QStringLiteral("Note:"), QString()));
        QVERIFY(open(dialog, tgc));
        m_unit.clearReceived();
        pressKey(Qt::Key_1, QStringLiteral("1"));
        pressKey(Qt::Key_2, QStringLiteral("2"));
        QCOMPARE(tgc->edit()->text(), QStringLiteral("12"));
        // The focus leaves without Return, which has to close the box as well as drop its text.
        other->setFocus();
        QTRY_VERIFY(tgc->edit()->isHidden());
        QCOMPARE(tgc->sliderPosition(), 0);
        // Neither the digits nor the closing of the box stored anything.
        QCOMPARE(m_unit.writesOf(Cfg_Settings::TGC2), 0);
    }

    // An index slider names the option at once and writes the index once,
    // after the moves stop, or when its dialog closes first.
    void indexSliderStoresOnceAfterTheMoves_data()
    {
        // How the dialog ends: 0 leaves it open until the delayed write, 1 closes it with a key
        // and 2 removes its handler from the button bar.
        QTest::addColumn<int>("closing");
        QTest::newRow("after the delay") << 0;
        QTest::newRow("closed by its Back key first") << 1;
        QTest::newRow("taken off the stack first") << 2;
    }
    void indexSliderStoresOnceAfterTheMoves()
    {
        QFETCH(int, closing);
        QVERIFY(m_unit.pushValue(Cfg_Settings::DEPTH_OPTIONS, "4,6,8,10,12,14,16,18,20,24"));
        // Indexes count from 0, so the pushed index 3 picks 10 from this list.
        QVERIFY(m_unit.pushValue(Cfg_Settings::DEPTH_INDEX, "3"));
        // Watched through a QPointer, because two of the rows destroy the dialog during the test.
        QPointer<SmartDialog> dialog = new SmartDialog(QStringLiteral("Depth"));
        auto *depth = dialog->AddField(new IndexLookupSliderField(
            Cfg_Settings::DEPTH_INDEX, Cfg_Settings::DEPTH_OPTIONS, QStringLiteral("Depth:"), QStringLiteral("cm")));
        QCOMPARE(depth->valueLabel()->text(), QStringLiteral("10cm"));
        QVERIFY(open(dialog, depth));
        m_unit.clearReceived();
        for (int i = 0; i < 3; ++i)
            pressKey(Qt::Key_Right);
        // Three steps from index 3 reach 6, which is 16 in the list. The label names the new
        // option although nothing has been written yet.
        QCOMPARE(depth->valueLabel()->text(), QStringLiteral("16cm"));
        QCOMPARE(m_unit.writesOf(Cfg_Settings::DEPTH_INDEX), 0);
        // Confirms that the missing write is waiting and has not been lost.
        QVERIFY(depth->storePending());
        if (closing > 0) {
            // Back is the last soft key, so its code lies the number of soft keys less one after
            // F1.
            if (closing == 1)
                pressKey(Qt::Key_F1 + Veltrin::SoftKeyCount() - 1); // Back
            else
                QCOMPARE(m_bar->DeleteHandlers<SmartDialog>(), 1);
            // The field dies with its dialog, so depth must not be touched after this wait; only
            // the recorded writes are looked at.
            QTRY_VERIFY(!dialog);
            // Closing early writes the pending index, once, and only the final 6, not the 4 and 5
            // passed on the way.
            QCOMPARE(m_unit.writtenValues(Cfg_Settings::DEPTH_INDEX), QList<QByteArray>{"6"});
        } else {
            // Waits for the delay to run out; the next line shows that it was the final index.
            QTRY_COMPARE(m_unit.writesOf(Cfg_Settings::DEPTH_INDEX), 1);
            QCOMPARE(m_unit.writtenValues(Cfg_Settings::DEPTH_INDEX), QList<QByteArray>{"6"});
            QVERIFY(!depth->storePending());
        }
        QCOMPARE(Settings::value(Cfg_Settings::DEPTH_INDEX).toInt(), 6);
    }

    void indexSliderFollowsItsOptions()
    {
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_OPTIONS, "Slow,Medium,Fast"));
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_INDEX, "1"));
        IndexLookupSliderField speed(
            Cfg_Settings::M_MODE_SPEED_INDEX, Cfg_Settings::M_MODE_SPEED_OPTIONS, QStringLiteral("Speed:"), QString());
        QCOMPARE(speed.valueLabel()->text(), QStringLiteral("Medium"));
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_OPTIONS, "Slow,Normal,Fast"));
        // The index is still 1, but the new list has another name there, so the label changes
        // without any move of the slider.
        QCOMPARE(speed.valueLabel()->text(), QStringLiteral("Normal"));
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_INDEX, "2"));
        QCOMPARE(speed.sliderPosition(), 2);
        QCOMPARE(speed.valueLabel()->text(), QStringLiteral("Fast"));
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_INDEX, "7")); // not in the list
        // Three options end at index 2, so 7 names nothing and the label keeps its last text.
        QCOMPARE(speed.valueLabel()->text(), QStringLiteral("Fast"));
        // Puts the list and a valid index back after the value outside it.
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_OPTIONS, "Slow,Medium,Fast"));
        QVERIFY(m_unit.pushValue(Cfg_Settings::M_MODE_SPEED_INDEX, "1"));
    }

    void clickOnTheGrooveJumps()
    {
        // This constructor takes its range and step directly, without a setting.
        SliderField slider(QStringLiteral("Level:"), QString(), 0, 100, 1);
        ClickableSlider *groove = slider.slider();
        // A fixed width makes the expected value computable: x = 50 of 200 is a quarter of the
        // way, so 25 on 0 to 100.
        groove->setFixedWidth(200);
        QSignalSpy values(groove, &QSlider::valueChanged);
        QTest::mouseClick(groove, Qt::LeftButton, Qt::NoModifier, QPoint(50, groove->height() / 2));
        QVERIFY(!values.isEmpty());
        // The first signal already has the final value, so the slider jumps there instead of
        // moving by page steps.
        QCOMPARE(values.first().at(0).toInt(), 25);
    }

    // The fields of a stack's pages share one place of the dialog; one page
    // shows at a time and takes the focus for the stack.
    void stackedPages()
    {
        // The first number becomes the minimum width of column 0 and the second the stretch of
        // column 1, as the checks on the page's grid show.
        int columns[] = {80, 3, 0};
        auto *stack = new StackedDialogField(columns);
        auto *name = new LineEditField(QStringLiteral("Name:"), QStringLiteral("Bella"));
        auto *mode = new EnumField(Cfg_Settings::INVALID, QStringLiteral("Mode:"), {"Cow", "Heifer"});
        // The pages are added before the stack goes into the dialog, and the first one added is
        // shown.
        stack->add(name);
        stack->add(mode);
        auto *dialog = new SmartDialog(QStringLiteral("Animal"));
        auto *note = dialog->AddField(new LineEditField(QStringLiteral("Note:"), QString()));
        QCOMPARE(dialog->AddField(stack), stack);
        QCOMPARE(stack->pageCount(), 2);
        QCOMPARE(stack->currentPage(), 0);
        // Goes from the field's own layout up to the page widget holding it, whose grid has to
        // follow the column numbers.
        auto *page = qobject_cast<QGridLayout *>(mode->fieldLayout()->parentWidget()->layout());
        QVERIFY(page);
        QCOMPARE(page->columnMinimumWidth(0), 80);
        QCOMPARE(page->columnStretch(1), 3);
        QVERIFY(open(dialog, note));
        pressKey(Qt::Key_Down);
        // The inner widget of the shown page has the focus, while the dialog knows only the stack
        // as its current field.
        QCOMPARE(QApplication::focusWidget(), name->lineEdit());
        QCOMPARE(dialog->currentField(), stack);

        stack->display(1);
        stack->display(5); // no such page
        // The request for page 5 is ignored and page 1 stays.
        QCOMPARE(stack->currentPage(), 1);
        mode->RetrieveValue(); // the dialog does not load the pages
        QCOMPARE(mode->value(), QStringLiteral("Cow"));
        QVERIFY(stack->setFocus());
        QTRY_COMPARE(dialog->currentField(), stack);
        stack->setEnabled(false);
        // The name field is on the page not shown now, so disabling the stack reaches the hidden
        // pages too.
        QVERIFY(!name->lineEdit()->isEnabled());
        QVERIFY(!stack->setFocus());
    }

    void stackFollowsTheShownPage()
    {
        for (bool autoResize : {true, false}) {
            BaseStackedWidget stack(autoResize, nullptr);
            // The stack takes over the pages, so they go with it at the end of each pass.
            auto *small = new Page(QSize(100, 40), QSize(50, 20));
            auto *large = new Page(QSize(100, 300), QSize(50, 200));
            stack.addWidget(small);
            stack.addWidget(large);
            QCOMPARE(stack.isAutoResizing(), autoResize);
            // Without auto resize, the larger page's size whatever shows.
            QCOMPARE(stack.sizeHint(), autoResize ? QSize(100, 40) : QSize(100, 300));
            // The minimum follows the same rule as the size hint and has to be checked separately.
            QCOMPARE(stack.minimumSizeHint(), autoResize ? QSize(50, 20) : QSize(50, 200));
            // With the larger page shown both modes give the same sizes, so the loop needs no case
            // distinction from here.
            stack.setCurrentWidget(large);
            QCOMPARE(stack.sizeHint(), QSize(100, 300));
            QCOMPARE(stack.minimumSizeHint(), QSize(50, 200));
        }
        // The constructor with a parent alone turns auto resizing on.
        BaseStackedWidget empty(nullptr);
        QVERIFY(empty.isAutoResizing());
        // Without a page there is nothing to follow, so the base classes' answers are expected.
        // The qualified calls go round the overrides to get them.
        QCOMPARE(empty.sizeHint(), empty.QStackedWidget::sizeHint());
        QCOMPARE(empty.minimumSizeHint(), empty.QWidget::minimumSizeHint());
    }

    // A picture of a dialog with every field kind, for people to look at.
    void renderEveryFieldKind()
    {
        const OemConfig::GuiStyle style = OemConfig::Instance()->getGuiStyle(QString());
        // These static members apply to dialogs built from now on and are not put back; this is
        // the last test in the class.
        DialogField::s_backgroundColor = style.getBackgroundColor();
        DialogField::s_translucentBackgroundColor = style.getTranslucentBackgroundColor();
        DialogField::s_textBold = style.textBold();
        QVERIFY(m_unit.pushValue(Cfg_Settings::NEEDLE_GUIDE, "On"));
        QVERIFY(m_unit.pushValue(Cfg_Settings::GRID, "Dots"));
        QVERIFY(m_unit.pushLimits(Cfg_Settings::GRID, 0, 3, 1));
        QVERIFY(m_unit.pushValue(Cfg_Settings::GAIN, "27"));
        // Index 4 of the depth list used in indexSliderStoresOnceAfterTheMoves is 12, which gives
        // the 12cm looked for below.
        QVERIFY(m_unit.pushValue(Cfg_Settings::DEPTH_INDEX, "4"));
        QVERIFY(m_unit.pushValue(Cfg_Settings::DOPPLER_AUDIO, "true"));

        auto *dialog = new SmartDialog(QStringLiteral("Every Field"));
        dialog->AddField(new CheckboxField(Cfg_Settings::DOPPLER_AUDIO, QStringLiteral("Doppler audio:")));
        dialog->AddField(
            new EnumField(Cfg_Settings::NEEDLE_GUIDE, QStringLiteral("Guide:"), DialogField::offOn()), true);
        dialog->AddField(
            new EnumField(Cfg_Settings::GRID, QStringLiteral("Grid:"), {"Lines", "Ticks", "Dots", "None"}));
        dialog->AddField(new EnumField(Cfg_Settings::INVALID, QStringLiteral("Sort:"), DialogField::trueFalse()), true);
        dialog->AddField(new ComboBoxField(Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Species:"),
            {"Bovine", "Equine", "Ovine"}, true));
        dialog->AddField(new SliderField(Cfg_Settings::GAIN, QStringLiteral("Gain:"), QStringLiteral("dB")));
        dialog->AddField(
            new DynamicRangeSliderField(Cfg_Settings::TGC3, QStringLiteral("TGC 3:"), QStringLiteral("dB")), true);
        dialog->AddField(new IndexLookupSliderField(
            Cfg_Settings::DEPTH_INDEX, Cfg_Settings::DEPTH_OPTIONS, QStringLiteral("Depth:"), QStringLiteral("cm")));
        static int columns[] = {60, 1, 0};
        auto *stack = new StackedDialogField(columns);
        stack->add(new LineEditField(QStringLiteral("Page 1:"), QStringLiteral("first page of a stack")));
        dialog->AddField(stack);
        auto *tree = dialog->AddField(new TreeField);
        tree->tree()->setHeaderLabels({QStringLiteral("Patient"), QStringLiteral("Species")});
        // Only the first entry has to name std::pair; the list's type follows from it and the
        // others convert.
        for (const auto &[patient, species] : {std::pair{"Bella", "Bovine"}, {"Daisy", "Ovine"}, {"Rosie", "Equine"}})
            new QTreeWidgetItem(tree->tree(), QStringList{QString::fromLatin1(patient), QString::fromLatin1(species)});
        // Limits the tree's height so that the other fields have room in the picture.
        tree->tree()->setFixedHeight(90);
        QVERIFY(open(dialog));
        QTRY_VERIFY(dialog->dialogWindow()->isActiveWindow());

        // A new QImage has undefined pixels. The gradient fills it completely, so no chance white
        // pixels are counted further down.
        QImage image(Veltrin::getScreenWidth(), Veltrin::getScreenHeight(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QLinearGradient scan(0, 0, image.width(), image.height());
        scan.setColorAt(0, QColor(20, 20, 20));
        scan.setColorAt(0.5, QColor(150, 150, 150));
        scan.setColorAt(1, QColor(20, 20, 20));
        painter.fillRect(image.rect(), scan);
        // Without the window background flag the gradient stays visible wherever the screen paints
        // nothing itself.
        m_screen->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
        MyDialog *window = dialog->dialogWindow();
        // The dialog is a window of its own and is not drawn with the screen, so it is painted
        // afterwards at its own position.
        window->render(&painter, window->pos(), QRegion(), QWidget::DrawChildren);
        // Painting has to be finished before the image is examined and saved.
        painter.end();
        // Every field shows its caption, and the sliders their values, as
        // white text on the dialog where the dialog lays them out.
        for (const char *text : {"Doppler audio:", "Guide:", "Grid:", "Sort:", "Species:", "Gain:", "TGC 3:", "Depth:",
                 "Page 1:", "27dB", "12cm"}) {
            // Only visible labels with exactly this text count. Still null after the loop means
            // that the caption is nowhere to be seen.
            QLabel *shown = nullptr;
            for (QLabel *label : window->findChildren<QLabel *>()) {
                if (label->isVisible() && label->text() == QLatin1String(text))
                    shown = label;
            }
            QVERIFY2(shown, text);
            // More than 10 white pixels are wanted in the place the label occupies, so a label
            // that exists but is covered or drawn in another colour fails.
            QVERIFY2(Picture::whitePixels(image, Picture::placeOf(shown)) > 10, text);
        }
        // RENDER_DIR has to be a string literal, since the next line joins it to another one at
        // compile time.
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        // The model's name in the file name keeps the pictures of different models apart.
        const QString file = QStringLiteral(RENDER_DIR "/fields-%1.png").arg(modelName());
        QVERIFY2(image.save(file), qPrintable(file));
    }
};

// Written out because the tests need a VeltrinApplication in place of Qt's standard application
// object. It is created first, as widgets cannot exist without it, and destroyed last. The exit
// code is that of qExec, which is 0 only when no test failed.
int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestFields test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fields.moc"
