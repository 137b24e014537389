// The "Scan Options" and "TGC Settings" dialogs: which rows they show for
// which live limits, the harmonic-imaging row's two forms, the advanced rows
// and the Gaussian window's sigma row, the line density turned from a
// position into its option's text, and limits that leave sliders disabled.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "DialogRows.h"
#include "BScanDialog.h"
#include "ButtonBar.h"
#include "ClickableSlider.h"
#include "EnumField.h"
#include "HelpPages.h"
#include "IndexLookupSliderField.h"
#include "MyDialog.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "SliderField.h"
#include "StdoutCapture.h"
#include "TGCDialog.h"
#include "mainwindow.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace {
using S = Cfg_Settings;

QStringList labelsOf(const SmartDialog *dialog)
{
    QStringList labels;
    for (int i = 0; i < dialog->fieldCount(); ++i)
        labels << dialog->field(i)->label();
    return labels;
}

const QStringList kScanLabels = {"Image Width", "Persistence", "FPGA Persistence", "Speckle Filter", "Contrast",
    "Enhance", "Gamma", "Sound Velocity", "Image Steer", "Min Frame Rate", "Extended View", "Fit Whole Image", "THI",
    "Compounding", "Synthetic", "Line Density"};
const QStringList kAdvancedLabels = {
    "AComp P-Mode", "AComp angle", "AComp nof angles", "ASymm-TX", "Power saving", "Lat-Filter", "RX-AP Window"};
const QString kSigma = QStringLiteral("&sigma;<sub>Gaussian</sub>");

// A dialog on the protected constructor, as the Doppler and lid-closed scan
// dialogs are built: it places the B-mode rows through its own hook.
class HookedScanDialog : public BScanDialog
{
public:
    HookedScanDialog() : BScanDialog(QStringLiteral("Config"), DialogField::TRANSLUCENT) { AddScanFields(); }
    DialogField *AddField(DialogField *field, bool sameRow) override
    {
        hooked << (field ? field->label() : QString()) + (sameRow ? QStringLiteral("+") : QString());
        return BScanDialog::AddField(field, sameRow);
    }
    QStringList hooked;
};
} // namespace

class TestScanOptions : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    // Installs dialog and waits for its window to take the keys.
    template <class Dialog>
    Dialog *open(Dialog *dialog)
    {
        if (!dialog->Install(-1, true) || !QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); }))
            return nullptr;
        return dialog;
    }

    // The normalisation writes of LINE_DENSITY with their apply formats.
    QList<QByteArray> lineDensityWrites()
    {
        m_unit.sync();
        QList<QByteArray> writes;
        for (const Ctl_Msg &message : m_unit.controlManager().received()) {
            if (message.type != Ctl_MsgTypes::CFG_MSG_SET)
                continue;
            const Ctl_Args::SettingWrite write = Ctl_Args::decode<Ctl_Args::SettingWrite>(message);
            if (write.id == S::LINE_DENSITY)
                writes << write.value.value_or(QByteArray()) + '@' + QByteArray::number(write.format);
        }
        return writes;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(startMainWindow());
    }

    // The probe the stand-in plays, as every test starts from.
    void init()
    {
        QVERIFY(m_unit.pushValue(S::ADVANCED_SCAN_OPTIONS, "Off"));
        QVERIFY(m_unit.pushLimits(S::TISSUE_HARMONIC_IMAGING, 0, 2, 1));
        QVERIFY(m_unit.pushValue(S::TISSUE_HARMONIC_IMAGING, "0"));
        QVERIFY(m_unit.pushValue(S::LINE_DENSITY_OPTIONS, "Low,Medium,High"));
        QVERIFY(m_unit.pushValue(S::LINE_DENSITY, "Medium"));
        QVERIFY(m_unit.pushValue(S::RX_DYN_AP_WIN_OPTIONS, "Rect,Hann,Hamming,Gaussian"));
        QVERIFY(m_unit.pushLimits(S::RX_DYN_AP_WIN_INDEX, 0, 3, 1));
        QVERIFY(m_unit.pushValue(S::RX_DYN_AP_WIN_INDEX, "1"));
        QVERIFY(m_unit.pushLimits(S::GAUSSIAN_WIN_SIGMA, 1, 10, 1));
        QVERIFY(m_unit.pushLimits(S::CONTRAST, 0, 10, 1));
        for (int i = 0; i < 8; ++i)
            QVERIFY(m_unit.pushLimits(S::TGC1 + i, -27, 27, 1));
        m_unit.clearReceived();
    }

    void cleanup()
    {
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
    }

    // Sixteen B-mode rows in their order; the advanced block below them
    // whenever the setting's text holds "on" in any case.
    void rowsFollowTheAdvancedSetting_data()
    {
        QTest::addColumn<QByteArray>("advanced");
        QTest::addColumn<bool>("shown");
        QTest::newRow("On") << QByteArray("On") << true;
        QTest::newRow("ON") << QByteArray("ON") << true;
        QTest::newRow("on") << QByteArray("on") << true;
        QTest::newRow("a word holding on") << QByteArray("Monitor") << true;
        QTest::newRow("Off") << QByteArray("Off") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void rowsFollowTheAdvancedSetting()
    {
        QFETCH(QByteArray, advanced);
        QFETCH(bool, shown);
        QVERIFY(m_unit.pushValue(S::ADVANCED_SCAN_OPTIONS, advanced));
        QPointer<BScanDialog> dialog = open(new BScanDialog);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Scan Options"));
        QCOMPARE(dialog->dialogWindow()->opacity(), DialogField::TRANSLUCENT);
        QVERIFY(dialog->dialogWindow()->isBottom() && !dialog->dialogWindow()->isFull());
        QStringList expected = kScanLabels;
        if (shown)
            expected << kAdvancedLabels << kSigma;
        QCOMPARE(labelsOf(dialog), expected);
        QCOMPARE(
            qobject_cast<SliderField *>(dialog->field(QStringLiteral("Image Width")))->unit(), QStringLiteral("%"));
        QVERIFY(qobject_cast<IndexLookupSliderField *>(dialog->field(QStringLiteral("Min Frame Rate"))));
        QCOMPARE(qobject_cast<EnumField *>(dialog->field(QStringLiteral("Line Density")))->options(),
            (QStringList{"Low", "Medium", "High"}));
        if (shown) {
            QCOMPARE(qobject_cast<SliderField *>(dialog->field(QStringLiteral("AComp angle")))->unit(),
                QStringLiteral("\u00B0"));
            QVERIFY(qobject_cast<EnumField *>(dialog->field(QStringLiteral("Power saving")))->switchSlider());
        }
        // However many rows, the title stays on the screen.
        QVERIFY(dialog->dialogWindow()->frameGeometry().top() >= ScreenFrame::mapToGlobal(QPoint(0, 0)).y());
        // Opening with every value on its grid writes nothing.
        m_unit.sync();
        QCOMPARE(m_unit.controlManager().receivedKinds().count(Ctl_MsgTypes::CFG_MSG_SET), 0);
        if (advanced == "On")
            QVERIFY(savePicture(
                screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("scan-options")));
    }

    // Taller than the room above the soft-key bar with its advanced rows:
    // the rows scroll, and the focus never rests on a row the vet cannot see.
    void theFocusedRowAlwaysShows()
    {
        QVERIFY(m_unit.pushValue(S::ADVANCED_SCAN_OPTIONS, "On"));
        QPointer<BScanDialog> dialog = open(new BScanDialog);
        QVERIFY(dialog);
        const QString fault = walkRowsDown(dialog);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Up from the first row: the last one, in view.
        pressKey(Qt::Key_Up);
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
            QStringLiteral("scan-options-last-row")));
    }

    // A probe with harmonic levels gets a slider; one that only switches it
    // gets an On/Off switch.
    void harmonicImagingSliderOrSwitch_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("slider");
        QTest::newRow("0 to 1: switch") << 1 << QByteArray("On") << false;
        QTest::newRow("0 to 1: switch off") << 1 << QByteArray("Off") << false;
        QTest::newRow("0 to 2: slider") << 2 << QByteArray("2") << true;
        QTest::newRow("0 to 4: slider") << 4 << QByteArray("3") << true;
    }
    void harmonicImagingSliderOrSwitch()
    {
        QFETCH(int, maximum);
        QFETCH(QByteArray, value);
        QFETCH(bool, slider);
        QVERIFY(m_unit.pushLimits(S::TISSUE_HARMONIC_IMAGING, 0, maximum, 1));
        QVERIFY(m_unit.pushValue(S::TISSUE_HARMONIC_IMAGING, value));
        QPointer<BScanDialog> dialog = open(new BScanDialog);
        QVERIFY(dialog);
        DialogField *thi = dialog->field(QStringLiteral("THI"));
        QVERIFY(thi);
        QCOMPARE(thi->settingId(), S::TISSUE_HARMONIC_IMAGING);
        if (slider) {
            auto *field = qobject_cast<SliderField *>(thi);
            QVERIFY(field);
            QCOMPARE(field->slider()->maximum(), maximum);
            QCOMPARE(field->value(), QString::fromLatin1(value));
        } else {
            auto *field = qobject_cast<EnumField *>(thi);
            QVERIFY(field && field->switchSlider());
            QCOMPARE(field->value(), QString::fromLatin1(value));
        }
    }

    // The sigma row needs an enabled window slider; with it the dialog is
    // 370 pixels wide and the sigma slider follows the chosen window.
    void sigmaRowFollowsTheWindow_data()
    {
        QTest::addColumn<QByteArray>("windows");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<bool>("sigmaRow");
        QTest::addColumn<bool>("sigmaEnabled");
        QTest::newRow("Gaussian chosen") << QByteArray("Rect,Hann,Hamming,Gaussian") << 3 << 1 << true
                                         << QByteArray("3") << true << true;
        QTest::newRow("GAUSSIAN chosen") << QByteArray("Rect,GAUSSIAN") << 1 << 1 << true << QByteArray("1") << true
                                         << true;
        QTest::newRow("another window") << QByteArray("Rect,Hann,Hamming,Gaussian") << 3 << 1 << true << QByteArray("1")
                                        << true << false;
        QTest::newRow("window setting disabled")
            << QByteArray("Rect,Hann,Hamming,Gaussian") << 3 << 1 << false << QByteArray("3") << false << false;
        QTest::newRow("window without a step")
            << QByteArray("Rect,Hann,Hamming,Gaussian") << 3 << 0 << true << QByteArray("3") << false << false;
    }
    void sigmaRowFollowsTheWindow()
    {
        QFETCH(QByteArray, windows);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(bool, enabled);
        QFETCH(QByteArray, index);
        QFETCH(bool, sigmaRow);
        QFETCH(bool, sigmaEnabled);
        QVERIFY(m_unit.pushValue(S::ADVANCED_SCAN_OPTIONS, "On"));
        QVERIFY(m_unit.pushValue(S::RX_DYN_AP_WIN_OPTIONS, windows));
        QVERIFY(m_unit.pushValue(S::RX_DYN_AP_WIN_INDEX, index));
        QVERIFY(m_unit.pushLimits(S::RX_DYN_AP_WIN_INDEX, 0, maximum, step, enabled));
        QPointer<BScanDialog> dialog = open(new BScanDialog);
        QVERIFY(dialog);
        MyDialog *window = dialog->dialogWindow();
        QCOMPARE(dialog->field(kSigma) != nullptr, sigmaRow);
        QCOMPARE(dialog->sigmaSlider() != nullptr, sigmaRow);
        QCOMPARE(window->minimumWidth() == 370 && window->maximumWidth() == 370, sigmaRow);
        if (!sigmaRow)
            return;
        QCOMPARE(window->width(), 370);
        QCOMPARE(dialog->sigmaSlider()->isEnabled(), sigmaEnabled);
    }

    // Moving the window slider enables the sigma slider for the Gaussian
    // window only; a position the list does not name changes nothing.
    void movingTheWindowSwitchesSigma()
    {
        QVERIFY(m_unit.pushValue(S::ADVANCED_SCAN_OPTIONS, "on"));
        QPointer<BScanDialog> dialog = open(new BScanDialog);
        QVERIFY(dialog);
        auto *window = qobject_cast<SliderField *>(dialog->field(QStringLiteral("RX-AP Window")));
        QVERIFY(window && dialog->sigmaSlider());
        QVERIFY(!dialog->sigmaSlider()->isEnabled()); // "Hann"
        window->setValue(QStringLiteral("3"));
        QVERIFY(dialog->sigmaSlider()->isEnabled());
        window->setValue(QStringLiteral("0"));
        QVERIFY(!dialog->sigmaSlider()->isEnabled());
        // Positions the list does not name leave the sigma slider as it is.
        for (const bool gaussian : {true, false}) {
            window->setValue(gaussian ? QStringLiteral("3") : QStringLiteral("1"));
            for (const int position : {4, -1}) {
                QVERIFY(QMetaObject::invokeMethod(dialog, "handleWinChanged", Q_ARG(int, position)));
                QCOMPARE(dialog->sigmaSlider()->isEnabled(), gaussian);
            }
        }
        // A sigma without a step stays disabled even for the Gaussian window.
        QVERIFY(m_unit.pushLimits(S::GAUSSIAN_WIN_SIGMA, 1, 10, 0));
        window->setValue(QStringLiteral("2"));
        window->setValue(QStringLiteral("3"));
        QVERIFY(!dialog->sigmaSlider()->isEnabled());
    }

    // "Scan Options" turns a position in the option list into that option's
    // text before its choice is made; a text is left as it is, with a trace;
    // a position the list does not have is left as it is, with a warning.
    // Writes are listed as value@format; a value that names no option is
    // then corrected by the choice to its first option, as for any choice.
    void lineDensityNormalisation_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QByteArray>("logged");
        QTest::addColumn<QString>("shown");
        const QByteArray trace("TRACE: LINE DENSITY IS NOT AN INTEGER!");
        QTest::newRow("first position") << QByteArray("0") << QByteArray("Low,Medium,High")
                                        << QList<QByteArray>{"Low@2"} << QByteArray() << "Low";
        QTest::newRow("last position") << QByteArray("2") << QByteArray("Low,Medium,High")
                                       << QList<QByteArray>{"High@2"} << QByteArray() << "High";
        QTest::newRow("empty entries keep their place")
            << QByteArray("2") << QByteArray("Low,,High") << QList<QByteArray>{"High@2"} << QByteArray() << "High";
        QTest::newRow("an option's text")
            << QByteArray("Medium") << QByteArray("Low,Medium,High") << QList<QByteArray>{} << trace << "Medium";
        QTest::newRow("a text naming no option")
            << QByteArray("Ultra") << QByteArray("Low,Medium,High") << QList<QByteArray>{"Low@2"} << trace << "Low";
        QTest::newRow("empty") << QByteArray() << QByteArray("Low,Medium,High") << QList<QByteArray>{"Low@2"} << trace
                               << "Low";
        QTest::newRow("past the end") << QByteArray("3") << QByteArray("Low,Medium,High") << QList<QByteArray>{"Low@2"}
                                      << QByteArray("LINE_DENSITY 3 is no position in the option list (size 3)")
                                      << "Low";
        QTest::newRow("negative") << QByteArray("-1") << QByteArray("Low,Medium,High") << QList<QByteArray>{"Low@2"}
                                  << QByteArray("LINE_DENSITY -1 is no position in the option list (size 3)") << "Low";
        QTest::newRow("empty list") << QByteArray("1") << QByteArray() << QList<QByteArray>{"@2"}
                                    << QByteArray("LINE_DENSITY 1 is no position in the option list (size 1)") << "";
    }
    void lineDensityNormalisation()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, options);
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QByteArray, logged);
        QFETCH(QString, shown);
        QVERIFY(m_unit.pushValue(S::LINE_DENSITY_OPTIONS, options));
        QVERIFY(m_unit.pushValue(S::LINE_DENSITY, value));
        m_unit.clearReceived();
        StdoutCapture capture;
        QPointer<BScanDialog> dialog = open(new BScanDialog);
        const QByteArray text = capture.text();
        QVERIFY(dialog);
        QCOMPARE(lineDensityWrites(), writes);
        QCOMPARE(text.contains("LINE DENSITY IS NOT AN INTEGER"), logged.startsWith("TRACE"));
        QCOMPARE(text.contains("is no position"), logged.startsWith("LINE_DENSITY"));
        if (!logged.isEmpty())
            QVERIFY2(text.contains(logged), text.constData());
        if (DialogField *choice = dialog->field(QStringLiteral("Line Density")))
            QCOMPARE(choice->value(), shown);
    }

    // The dialogs on the protected constructor neither normalise nor add
    // the advanced rows; their own hook places the sixteen rows.
    void protectedConstructorUsesTheHookOnly()
    {
        QVERIFY(m_unit.pushValue(S::ADVANCED_SCAN_OPTIONS, "On"));
        QVERIFY(m_unit.pushValue(S::LINE_DENSITY, "Medium"));
        m_unit.clearReceived();
        StdoutCapture capture;
        auto *dialog = new HookedScanDialog;
        const QByteArray text = capture.text();
        QVERIFY(!text.contains("LINE DENSITY"));
        QCOMPARE(dialog->hooked, kScanLabels);
        QCOMPARE(labelsOf(dialog), kScanLabels);
        QCOMPARE(dialog->title(), QStringLiteral("Config"));
        QVERIFY(dialog->dialogWindow()->isBottom());
        QVERIFY(!dialog->sigmaSlider());
        QVERIFY(open(dialog));
        QCOMPARE(lineDensityWrites(), QList<QByteArray>{});
    }

    // Limits without a step, or with the maximum below the minimum, leave a
    // slider disabled; pushed option lists that are empty or words give
    // rows that still open.
    void badLimitsLeaveSlidersDisabled_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("good") << 0 << 10 << 1 << true;
        QTest::newRow("step 0") << 0 << 10 << 0 << false;
        QTest::newRow("maximum below minimum") << 10 << 0 << 1 << false;
        QTest::newRow("empty range") << 5 << 5 << 1 << false;
    }
    void badLimitsLeaveSlidersDisabled()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(bool, enabled);
        QVERIFY(m_unit.pushValue(S::ADVANCED_SCAN_OPTIONS, "On"));
        QVERIFY(m_unit.pushValue(S::RX_DYN_AP_WIN_INDEX, "3"));
        QVERIFY(m_unit.pushLimits(S::CONTRAST, minimum, maximum, step));
        QVERIFY(m_unit.pushLimits(S::GAUSSIAN_WIN_SIGMA, minimum, maximum, step));
        QVERIFY(m_unit.pushLimits(S::TGC4, minimum, maximum, step));
        QPointer<BScanDialog> scan = open(new BScanDialog);
        QVERIFY(scan);
        auto *contrast = qobject_cast<SliderField *>(scan->field(QStringLiteral("Contrast")));
        QVERIFY(contrast);
        QCOMPARE(contrast->isEnabled(), enabled);
        QVERIFY(scan->sigmaSlider());
        QCOMPARE(scan->sigmaSlider()->isEnabled(), enabled); // the Gaussian window is chosen
        scan->close(true);
        drainDeletes();
        QPointer<TGCDialog> tgc = open(new TGCDialog);
        QVERIFY(tgc);
        auto *tgc4 = qobject_cast<SliderField *>(tgc->field(QStringLiteral("TGC 4")));
        QVERIFY(tgc4);
        QCOMPARE(tgc4->isEnabled(), enabled);
    }

    void pushedOptionListsNeverBreakTheDialog_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("commas only") << QByteArray(",,,");
        QTest::newRow("words") << QByteArray("fast and, very, \"fine\"");
        QTest::newRow("On,Off") << QByteArray("On,Off");
    }
    void pushedOptionListsNeverBreakTheDialog()
    {
        QFETCH(QByteArray, options);
        QVERIFY(m_unit.pushValue(S::ADVANCED_SCAN_OPTIONS, "On"));
        QVERIFY(m_unit.pushValue(S::LINE_DENSITY_OPTIONS, options));
        QVERIFY(m_unit.pushValue(S::RX_DYN_AP_WIN_OPTIONS, options));
        QVERIFY(m_unit.pushValue(S::MIN_FRATE_OPTIONS, options));
        QVERIFY(m_unit.pushValue(S::LINE_DENSITY, "1"));
        QPointer<BScanDialog> dialog = open(new BScanDialog);
        QVERIFY(dialog);
        QVERIFY(dialog->field(QStringLiteral("Line Density")));
        QVERIFY(m_unit.pushValue(S::RX_DYN_AP_WIN_OPTIONS, "x"));
        if (auto *window = qobject_cast<SliderField *>(dialog->field(QStringLiteral("RX-AP Window"))))
            window->setValue(QStringLiteral("2"));
    }

    // Eight sliders TGC1 (top) to TGC8 in dB over their live limits; a key
    // moves the focused one by its step and writes it at once.
    void tgcSlidersInOrder()
    {
        QVERIFY(m_unit.pushLimits(S::TGC1, -20, 20, 2));
        QVERIFY(m_unit.pushValue(S::TGC1, "0"));
        QVERIFY(m_unit.pushLimits(S::TGC8, 0, 10, 1, false));
        m_unit.clearReceived();
        QPointer<TGCDialog> dialog = open(new TGCDialog);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("TGC Settings"));
        QCOMPARE(dialog->dialogWindow()->opacity(), DialogField::TRANSLUCENT);
        QVERIFY(dialog->dialogWindow()->isBottom() && !dialog->dialogWindow()->isFull());
        // A disabled setting keeps its row, greyed (as every slider of the
        // framework).
        QCOMPARE(dialog->fieldCount(), 8);
        for (int i = 0; i < dialog->fieldCount(); ++i) {
            auto *slider = qobject_cast<SliderField *>(dialog->field(i));
            QVERIFY(slider);
            QCOMPARE(slider->label(), QStringLiteral("TGC %1").arg(i + 1));
            QCOMPARE(int(slider->settingId()), S::TGC1 + i);
            QCOMPARE(slider->unit(), QStringLiteral("dB"));
            QCOMPARE(slider->isEnabled(), i < 7);
        }
        auto *tgc1 = qobject_cast<SliderField *>(dialog->field(0));
        QCOMPARE(tgc1->slider()->minimum(), -20);
        QCOMPARE(tgc1->slider()->maximum(), 20);
        QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == tgc1->slider(); }));
        pressKey(Qt::Key_Right);
        QCOMPARE(tgc1->sliderPosition(), 2);
        QCOMPARE(m_unit.writtenValues(S::TGC1), QList<QByteArray>{"2"});
        QCOMPARE(tgc1->valueLabel()->text(), QStringLiteral("2dB"));
        QVERIFY(m_unit.pushLimits(S::TGC8, -27, 27, 1));
    }

    void tgcPicture()
    {
        QPointer<TGCDialog> dialog = open(new TGCDialog);
        QVERIFY(dialog);
        QCOMPARE(dialog->fieldCount(), 8);
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("tgc-settings")));
    }

    // The help key finds a page for each dialog.
    void helpPagesExist()
    {
        QString topic;
        QString anchor;
        QPointer<BScanDialog> scan = new BScanDialog;
        QVERIFY(scan->helpPage(topic, anchor));
        QVERIFY2(sim::HelpPages::files().contains(topic + QStringLiteral(".html")), qPrintable(topic));
        delete scan;
        QPointer<TGCDialog> tgc = new TGCDialog;
        QVERIFY(tgc->helpPage(topic, anchor));
        QVERIFY2(sim::HelpPages::files().contains(topic + QStringLiteral(".html")), qPrintable(topic));
        delete tgc;
    }
};

QTEST_MAIN(TestScanOptions)
#include "tst_scanoptions.moc"
