// The value of every slider row shown whole, on the front end's own screen
// (not offscreen) at the model's screen size: each row's value label is as
// wide as the text it shows, as the dialog opens and while the typing box a
// digit opens in one row takes its room beside that row's slider, and keeps
// its width meanwhile; the dialog stays on the screen. The Doppler scan
// dialogs are opened from the Doppler menus with the keypad's keys, the
// other dialogs with slider rows from a table; keys come the way the keypad
// window delivers the hardware monitor's.

#include "Catchup.h"
#include "DeviceFiles.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "ScreenSettle.h"

#include "AudioOptionsDialog.h"
#include "AudioTestDialog.h"
#include "BScanDialog.h"
#include "ButtonBar.h"
#include "ClickableSlider.h"
#include "EffectsTestDialog.h"
#include "GenericDopplerMenu.h"
#include "KeyContainer.h"
#include "MultiPageSoftKeyBar.h"
#include "MyDialog.h"
#include "ProbeTestDialog.h"
#include "Settings.h"
#include "SliderEdit.h"
#include "SliderField.h"
#include "SmallUiScanDialog.h"
#include "TGCDialog.h"
#include "TestModeDialog.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "VeltrinPlatform.h"
#include "VideoOptionsDialog.h"
#include "mainwindow.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QTest>
#include <QtPlugin>

#include <functional>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

QList<SliderField *> sliderRows(const SmartDialog *dialog)
{
    QList<SliderField *> rows;
    for (int i = 0; i < dialog->fieldCount(); ++i) {
        if (auto *slider = qobject_cast<SliderField *>(dialog->field(i)))
            rows << slider;
    }
    return rows;
}

// The room a label leaves its text: its contents without the margins and
// the indent before the text (with a frame and no indent of its own, half an
// "x").
int roomForText(const QLabel *label)
{
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - label->margin();
    return label->contentsRect().width() - 2 * label->margin() - qMax(0, indent);
}

// The slider rows whose value label cuts its text, each as
// "caption: "text" in W px of N". Rows of a page not shown (a tab behind
// another) are left out.
QStringList cutValues(const SmartDialog *dialog)
{
    QStringList cut;
    for (SliderField *row : sliderRows(dialog)) {
        const QLabel *label = row->valueLabel();
        if (!label->isVisible())
            continue;
        const int advance = label->fontMetrics().horizontalAdvance(label->text());
        if (roomForText(label) < advance)
            cut << QStringLiteral("%1: \"%2\" in %3 px of %4")
                       .arg(row->label(), label->text())
                       .arg(roomForText(label))
                       .arg(advance);
    }
    return cut;
}

// Each shown value label's width, as "caption: W px", top to bottom.
QStringList valueWidths(const SmartDialog *dialog)
{
    QStringList widths;
    for (SliderField *row : sliderRows(dialog)) {
        if (row->valueLabel()->isVisible())
            widths << QStringLiteral("%1: %2 px").arg(row->label()).arg(row->valueLabel()->width());
    }
    return widths;
}

bool onScreen(const QWidget *window)
{
    return QRect(QPoint(0, 0), VeltrinFbScreen::primary()->image().size()).contains(window->frameGeometry());
}

SmartDialog *topDialog()
{
    return dynamic_cast<SmartDialog *>(bar()->ActiveHandler());
}

// Presses the soft key named name of the menu on top, turning its pages with
// the page key in the last slot ("Menu 2", "Menu 3") until the key shows.
bool pressSoftKeyOnAnyPage(const QString &name)
{
    auto *menu = dynamic_cast<SoftKeyBar *>(bar()->ActiveHandler());
    auto *pages = dynamic_cast<MultiPageSoftKeyBar *>(menu);
    const int count = pages ? pages->pages() : 1;
    for (int page = 0; menu && page < count; ++page) {
        for (int slot = 0; slot < Veltrin::SoftKeyCount(); ++slot) {
            if (menu->getKey(slot)->getName() == name) {
                keypadKey(Qt::Key_F1 + slot);
                return true;
            }
        }
        keypadKey(Qt::Key_F1 + Veltrin::SoftKeyCount() - 1);
    }
    return false;
}

// Down until the row captioned caption has the focus.
bool focusRow(SmartDialog *dialog, const QString &caption)
{
    for (int i = 0; i <= dialog->fieldCount(); ++i) {
        if (DialogField *field = dialog->currentField(); field && field->label() == caption)
            return true;
        keypadKey(Qt::Key_Down);
    }
    return false;
}

// A test-mode panel whose numeric slider shows scaled values with a unit.
const QByteArray kPanelMenu = "TAB=[NAME=\"Transmit\",\n"
                              "Slider={Name=Voltage,ID=1,unit=V,min=0,max=200,step=1,scale=0.5,decPlaces=1,def=4},\n"
                              "Slider={Name=Filter,ID=3,opt={Low,Mid,Highest},def=0}]\n";
} // namespace

class TestSliderRows : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // The text weight the screen started with; "GUI Effects" changes it.
    bool m_textBold = DialogField::s_textBold;

    // Every value shown whole, the dialog on the screen.
    static void checkShown(SmartDialog *dialog)
    {
        QVERIFY(settleScreen());
        QVERIFY2(cutValues(dialog).isEmpty(), qPrintable(cutValues(dialog).join(QStringLiteral("\n"))));
        const QRect frame = dialog->dialogWindow()->frameGeometry();
        QVERIFY2(onScreen(dialog->dialogWindow()),
            qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                           .arg(frame.width())
                           .arg(frame.height())
                           .arg(frame.x())
                           .arg(frame.y())));
    }

    // The dialog as it opened.
    static void checkOpened(SmartDialog *dialog)
    {
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->dialogWindow()->isActiveWindow());
        QVERIFY(!sliderRows(dialog).isEmpty());
        checkShown(dialog);
    }

    // The focused row stepped to the end of its range further away and back:
    // every value label keeps its width whatever the row shows.
    static void checkSteppedValues(SmartDialog *dialog)
    {
        auto *row = qobject_cast<SliderField *>(dialog->currentField());
        QVERIFY(row);
        const QStringList widths = valueWidths(dialog);
        // Towards the end further away, and back.
        const int step = qMax(1, row->slider()->singleStep());
        const int up = (row->slider()->maximum() - row->sliderPosition()) / step;
        const int down = (row->sliderPosition() - row->slider()->minimum()) / step;
        const int steps = qMax(up, down);
        QVERIFY(steps > 0);
        const int there = up >= down ? Qt::Key_Right : Qt::Key_Left;
        const int back = up >= down ? Qt::Key_Left : Qt::Key_Right;
        for (const int key : {there, back}) {
            for (int i = 0; i < steps; ++i) {
                keypadKey(key);
                QVERIFY(settleScreen());
                QCOMPARE(valueWidths(dialog), widths);
            }
        }
    }

    // A typing box opened by the digit 1 in the row captioned typed: every
    // value label keeps its width; the picture of that as name.
    static void checkTyping(SmartDialog *dialog, const QString &typed, const QString &name)
    {
        const QStringList opened = valueWidths(dialog);
        QVERIFY(focusRow(dialog, typed));
        auto *row = qobject_cast<SliderField *>(dialog->currentField());
        QVERIFY(row);
        QVERIFY2(row->slider()->minimum() < -9 || row->slider()->maximum() > 9, "a digit would pick the value");
        keypadKey(Qt::Key_1);
        QVERIFY(row->edit() && row->edit()->isVisible());
        QCOMPARE(QApplication::focusWidget(), row->edit());
        checkShown(dialog);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(valueWidths(dialog), opened);
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        QVERIFY(startMainWindow());
    }

    void cleanup()
    {
        DialogField::s_textBold = m_textBold;
        bar()->DeleteHandlers<SmartDialog>();
        bar()->DeleteHandlers<GenericDopplerMenu>();
        drainDeletes();
    }

    // From the Doppler key through the mode menus' keys, as the vet opens
    // them; a digit typed in a numeric row opens its typing box.
    void dopplerScanDialogs_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("typed");
        QTest::newRow("colour") << QStringList{"D Scan"} << "Baseline";
        QTest::newRow("power") << QStringList{"Power", "D Scan"} << "TX focus";
        QTest::newRow("pulsed wave") << QStringList{"Pulse", "Pulse", "D Scan"} << "Baseline";
        QTest::newRow("B-mode") << QStringList{"B Scan"} << "Sound Velocity";
    }
    void dopplerScanDialogs()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, typed);
        keypadKey(KeyContainer::Key_Doppler);
        QVERIFY(bar()->Find<GenericDopplerMenu>());
        for (const QString &key : std::as_const(keys))
            QVERIFY2(pressSoftKeyOnAnyPage(key), qPrintable(key));
        SmartDialog *dialog = topDialog();
        checkOpened(dialog);
        if (QTest::currentTestFailed())
            return;
        checkSteppedValues(dialog);
        if (QTest::currentTestFailed())
            return;
        checkTyping(dialog, typed,
            QStringLiteral("slider-rows-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    }

    // Every other dialog with slider rows; in "GUI Effects" also after its
    // "Bold" switch restyled the rows' text.
    void otherDialogs_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("bold");
        QTest::newRow("Scan Options") << "scan"
                                      << "Sound Velocity" << false;
        QTest::newRow("Scan Options, advanced") << "advanced scan"
                                                << "Sound Velocity" << false;
        QTest::newRow("Config (lid closed)") << "small ui"
                                             << "Sound Velocity" << false;
        QTest::newRow("TGC Settings") << "tgc"
                                      << "TGC 1" << false;
        QTest::newRow("Display Options") << "display"
                                         << "LCD Brightness" << false;
        QTest::newRow("Audio Options") << "audio"
                                       << "Speaker Volume" << false;
        QTest::newRow("GUI Effects") << "effects"
                                     << "Text Size" << false;
        QTest::newRow("GUI Effects, bold text") << "effects"
                                                << "Text Size" << true;
        QTest::newRow("Audio Testing") << "audio test"
                                       << "" << false;
        QTest::newRow("Probe test") << "probe test"
                                    << "" << false;
        QTest::newRow("test-mode sliders") << "inline test"
                                           << "TX" << false;
        QTest::newRow("test-mode panel") << "panel test"
                                         << "Voltage" << false;
    }
    void otherDialogs()
    {
        QFETCH(QString, which);
        QFETCH(QString, typed);
        QFETCH(bool, bold);
        QVERIFY(m_unit.pushValue(S::ADVANCED_SCAN_OPTIONS, which == u"advanced scan" ? "On" : "Off"));
        QVERIFY(m_unit.pushValue(S::RX_DYN_AP_WIN_INDEX, "3")); // Gaussian: the sigma row shows
        QVERIFY(writeDeviceFile(QStringLiteral("/tmp/panel.cfg"), kPanelMenu));
        static const QHash<QString, std::function<SmartDialog *()>> kDialogs = {
            {"scan", [] { return new BScanDialog; }},
            {"advanced scan", [] { return new BScanDialog; }},
            {"small ui", [] { return new SmallUiScanDialog; }},
            {"tgc", [] { return new TGCDialog; }},
            {"display", [] { return new VideoOptionsDialog; }},
            {"audio", [] { return new AudioOptionsDialog; }},
            {"effects", [] { return new EffectsTestDialog; }},
            {"audio test", [] { return new AudioTestDialog; }},
            {"probe test", [] { return new ProbeTestDialog; }},
            {"inline test",
                [] {
                    return TestModeDialog::create(QStringLiteral("TX,Hz,true,0,5000,100,1500\\RX,dB,false,-5,5,1,3"),
                        QStringLiteral("Gain Sliders"));
                }},
            {"panel test",
                [] {
                    return TestModeDialog::create(QStringLiteral("file=/tmp/panel.cfg"), QStringLiteral("Pulse Panel"));
                }},
        };
        SmartDialog *dialog = kDialogs.value(which)();
        QVERIFY(dialog);
        QVERIFY(dialog->Install(-1, true));
        checkOpened(dialog);
        if (QTest::currentTestFailed())
            return;
        if (bold) {
            QVERIFY(focusRow(dialog, QStringLiteral("Bold")));
            keypadKey(Qt::Key_Left); // On
            QVERIFY(DialogField::s_textBold);
            checkShown(dialog);
            if (QTest::currentTestFailed())
                return;
        }
        if (!typed.isEmpty())
            checkTyping(dialog, typed,
                QStringLiteral("slider-rows-%1%2")
                    .arg(which.replace(' ', '-'), bold ? QStringLiteral("-bold") : QString()));
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestSliderRows, VeltrinApplication)

#include "tst_sliderrows.moc"
