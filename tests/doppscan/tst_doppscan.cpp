// The Doppler scan dialogs: their rows (label, setting and kind, in order)
// and keys on one and on two soft-key rows, keys of their own instead of the
// menu's, switches of disabled settings dropped and sliders without a usable
// range kept but disabled, the B-mode dialog's line-density row and its keys
// following the Doppler menu on the stack, the pop-up texts, and the FFT
// sizes read when the dialog opens.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "DialogRows.h"
#include "BModeDopplerScanDialog.h"
#include "ButtonBar.h"
#include "ClickableSlider.h"
#include "ColorDopplerScanDialog.h"
#include "DynamicRangeSliderField.h"
#include "EnumField.h"
#include "GenericDopplerMenu.h"
#include "HelpPages.h"
#include "IndexLookupSliderField.h"
#include "MyDialog.h"
#include "PowerDopplerScanDialog.h"
#include "PulseWaveDopplerScanDialog.h"
#include "Settings.h"
#include "SliderField.h"
#include "Veltrin.h"
#include "mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {
using S = Cfg_Settings;

bool twoRows()
{
    return Veltrin::SoftKeyRows() == 2;
}

SmartDialog *make(const QString &which)
{
    if (which == u"colour")
        return new ColorDopplerScanDialog;
    if (which == u"power")
        return new PowerDopplerScanDialog;
    if (which == u"pulsed wave")
        return new PulseWaveDopplerScanDialog;
    return new BModeDopplerScanDialog;
}

// A row as "label|SETTING|kind": kinds index, range, slider, switch, choice.
QString describe(DialogField *field)
{
    QString kind = QStringLiteral("?");
    if (qobject_cast<IndexLookupSliderField *>(field))
        kind = QStringLiteral("index");
    else if (qobject_cast<DynamicRangeSliderField *>(field))
        kind = QStringLiteral("range");
    else if (qobject_cast<SliderField *>(field))
        kind = QStringLiteral("slider");
    else if (auto *choice = qobject_cast<EnumField *>(field))
        kind = choice->switchSlider() ? QStringLiteral("switch") : QStringLiteral("choice");
    return QStringLiteral("%1|%2|%3")
        .arg(field->label(), QString::fromLatin1(S::settingName(field->settingId())), kind);
}

QStringList rowsOf(const SmartDialog *dialog)
{
    QStringList rows;
    for (int i = 0; i < dialog->fieldCount(); ++i)
        rows << describe(dialog->field(i));
    return rows;
}

QStringList keysOf(const SoftKeyBar *dialog)
{
    QStringList keys;
    for (int i = 0; i < dialog->count(); ++i)
        keys << dialog->getKey(i)->getName();
    return keys;
}

// The keys added one after the other, with Back in the last slot: on two
// rows column by column, the top row first.
QStringList layout(const QStringList &added)
{
    const int count = Veltrin::SoftKeyCount();
    QStringList names(count);
    for (int i = 0; i < added.size(); ++i) {
        const int slot = twoRows() ? i / 2 + (i % 2) * Veltrin::SoftKeyColumns() : i;
        names[slot] = added.at(i);
    }
    names[count - 1] = QStringLiteral("Back");
    return names;
}

// A pair as the framework adds it: up above down on two rows, down left of
// up on one.
QStringList pair(const QString &name)
{
    if (twoRows())
        return {SoftKey::UKeyName(name), SoftKey::DKeyName(name)};
    return {SoftKey::DKeyName(name), SoftKey::UKeyName(name)};
}

QStringList steerAndScanSize()
{
    if (!twoRows())
        return {};
    return {SoftKey::LKeyName(QStringLiteral("Steer")), SoftKey::RKeyName(QStringLiteral("Steer")),
        QStringLiteral("Scan Size +"), QStringLiteral("Scan Size -")};
}

CfgSettingsKey *keyNamed(const SoftKeyBar *dialog, const QString &name)
{
    return qobject_cast<CfgSettingsKey *>(dialog->getKeyByName(name));
}

const QStringList kScanRows = {"Image Width|NOF_BEAMS|slider", "Persistence|PERSISTENCE|slider",
    "FPGA Persistence|FPGA_PERSISTENCE|slider", "Speckle Filter|SPECKLE|slider", "Contrast|CONTRAST|slider",
    "Enhance|ENHANCE|slider", "Gamma|GAMMA|slider", "Sound Velocity|SOUND_VELOCITY|slider",
    "Image Steer|SHIFT_1ST|slider", "Min Frame Rate|MIN_FRATE_INDEX|index", "Extended View|EXTENDED_VIEW_FPGA|switch",
    "Fit Whole Image|HORIZONTAL_FIT|switch", "THI|TISSUE_HARMONIC_IMAGING|slider", "Compounding|MULTIBEAM|slider",
    "Synthetic|BEAM_SYNTH|slider", "Line Density|CFM_LINE_DENSITY|choice"};

// A Doppler menu for the stack, as the Doppler modes put one there.
GenericDopplerMenu *installMenu(GenericDopplerMenu::DopplerType type)
{
    auto *menu = new GenericDopplerMenu(type, twoRows() ? 2 : 3);
    menu->addCfgKey(QStringLiteral("Freq"), S::CFM_FREQ_INDEX, QString(), S::INVALID);
    if (!menu->Install(-1, true)) {
        delete menu;
        return nullptr;
    }
    return menu;
}
} // namespace

class TestDopplerScanDialogs : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Limits a test changed, put back after it.
    QList<QPair<S::SettingId, S::SettingLimits>> m_changedLimits;

    template <class Dialog>
    Dialog *open(Dialog *dialog)
    {
        if (!dialog->Install(-1, true) || !QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); }))
            return nullptr;
        return dialog;
    }

    bool changeLimits(S::SettingId id, int minimum, int maximum, int step, bool enabled)
    {
        m_changedLimits.append({id, Settings::limits(id)});
        return m_unit.pushLimits(id, minimum, maximum, step, enabled);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(startMainWindow());
    }

    void cleanup()
    {
        bar()->DeleteHandlers<SmartDialog>();
        bar()->DeleteHandlers<GenericDopplerMenu>();
        drainDeletes();
        for (const auto &[id, limits] : std::as_const(m_changedLimits))
            QVERIFY(m_unit.pushLimits(id, limits.minimum(), limits.maximum(), limits.step(), limits.enabled()));
        m_changedLimits.clear();
    }

    // Title, rows in order with their settings and kinds, and every slider
    // movable over the stand-in probe's ranges. "Steer" and "% Scan Size"
    // are rows only on one soft-key row.
    void rowsInOrder_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("rows");
        const QStringList steer = {"Steer|STEER|range", "% Scan Size|SCAN_SIZE|slider"};
        const QStringList oneRow = twoRows() ? QStringList() : steer;
        QTest::newRow("colour")
            << "colour"
            << "Color Doppler Scan Settings"
            << (QStringList{"PRF|CFM_PRF_INDEX|index", "Baseline|CFM_SYMM|range", "Wall Filter|CFM_WALL|range"} + oneRow
                   + QStringList{"Dual|CFM_DUAL|switch", "Doppler Frequency|CFM_FREQ_INDEX|index",
                       "No of TX pulse|CFM_NOFTX|slider", "TX focus|CFM_TXFOCUS|slider", "TX aperture|CFM_TXAP|slider",
                       "Doppler Speckle|CFM_SPECKLE|switch", "Lateral Filter|CFM_LATFILT|slider",
                       "Radial Filter|CFM_RADFILT|slider", "Persistence|CFM_TEMPFILT|slider",
                       "Color MAP|CFM_MAP|slider", "Strength High Threshold|CFM_TH_SHIGH|slider",
                       "Strength Low Threshold|CFM_TH_SLOW|slider", "Turbulence Threshold|CFM_TH_L|slider",
                       "Quality Threshold|CFM_TH_Q|slider", "Quality LUT|CFM_QL_LUT|slider",
                       "Packet Size|CFM_TIMEVECSIZE|slider", "Synthetic Beam|CFM_SYNTH|slider",
                       "Invert|DOPPLER_INVERT|switch"});
        QTest::newRow("power")
            << "power"
            << "Power Doppler Scan Settings"
            << (QStringList{"PRF|CFM_PRF_INDEX|index", "Wall Filter|CPD_WALL|range", "Dual|CFM_DUAL|switch"} + oneRow
                   + QStringList{"Doppler Frequency|CFM_FREQ_INDEX|index", "No of TX pulse|CFM_NOFTX|slider",
                       "TX focus|CPD_TXFOCUS|slider", "TX aperture|CFM_TXAP|slider",
                       "Doppler Speckle|CPD_SPECKLE|switch", "Lateral Filter|CPD_LATFILT|slider",
                       "Radial Filter|CPD_RADFILT|slider", "Persistence|CPD_TEMPFILT|slider",
                       "Strength High Threshold|CPD_TH_SHIGH|slider", "Strength Low Threshold|CPD_TH_SLOW|slider",
                       "Turbulance Threshold|CPD_TH_L|slider", "Quality Threshold|CPD_TH_Q|slider",
                       "Quality LUT|CPD_QL_LUT|slider", "Packet Size|CPD_TIMEVECSIZE|slider",
                       "Synthetic Beam|CFM_SYNTH|slider"});
        QTest::newRow("pulsed wave") << "pulsed wave"
                                     << "Pulse Wave Scan Settings"
                                     << QStringList{"PRF|PWD_PRF_INDEX|index", "Baseline|PWD_SYMM|range",
                                            "Steer|STEER|range", "Speed|PWD_SPEED|range", "Gate Angle|GATE_ANGLE|range",
                                            "Invert|DOPPLER_INVERT|switch", "Speaker Volume|SPEAKER_VOLUME|slider",
                                            "PWD Frequency|PWD_FREQ_INDEX|index", "No of TX pulse|PWD_NOFTX|slider",
                                            "TX focus|PWD_TXFOCUS|slider", "TX aperture|PWD_TXAP|slider",
                                            "PWD Speckle|PWD_SPECKLE|switch", "Synthetic Beam|PWD_SYNTH|slider",
                                            "Wall Filter|PWD_WALL|range", "Duplex|PWD_DUPLEX|switch",
                                            "FFT Size|PWD_FFTSIZE_INDEX|choice"};
        QTest::newRow("B-mode") << "B-mode"
                                << "B-Mode Scan Options" << kScanRows;
    }
    void rowsInOrder()
    {
        QFETCH(QString, which);
        QFETCH(QString, title);
        QFETCH(QStringList, rows);
        QPointer<SmartDialog> dialog = open(make(which));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), title);
        QCOMPARE(dialog->dialogWindow()->opacity(), DialogField::TRANSLUCENT);
        QVERIFY(dialog->dialogWindow()->isBottom() && !dialog->dialogWindow()->isFull());
        QCOMPARE(rowsOf(dialog), rows);
        for (int i = 0; i < dialog->fieldCount(); ++i) {
            if (auto *slider = qobject_cast<SliderField *>(dialog->field(i)))
                QVERIFY2(slider->isEnabled(), qPrintable(slider->label()));
        }
        if (auto *prf = qobject_cast<SliderField *>(dialog->field(QStringLiteral("PRF"))))
            QCOMPARE(prf->unit(), QStringLiteral("Hz"));
        for (const QString &frequency : {QStringLiteral("Doppler Frequency"), QStringLiteral("PWD Frequency")}) {
            if (auto *slider = qobject_cast<SliderField *>(dialog->field(frequency)))
                QCOMPARE(slider->unit(), QStringLiteral("kHz"));
        }
        QString name = which;
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
            QStringLiteral("doppler-scan-%1").arg(name.replace(QLatin1Char(' '), QLatin1Char('-')))));
    }

    // The dialogs' own keys, the same whether a Doppler menu lies below or
    // not; steering and scan size only on two rows. The B-mode dialog's
    // "DGain" follows the menu on the stack (see below).
    void keysOfTheirOwn_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("colour") << "colour" << layout(pair("DGain") + pair("PRF") + steerAndScanSize());
        QTest::newRow("power") << "power" << layout(pair("DGain") + pair("PRF") + steerAndScanSize());
        QTest::newRow("pulsed wave") << "pulsed wave" << layout(pair("DGain") + pair("PRF"));
        QTest::newRow("B-mode") << "B-mode" << layout(pair("DGain") + pair("Scale") + steerAndScanSize());
    }
    void keysOfTheirOwn()
    {
        QFETCH(QString, which);
        QFETCH(QStringList, keys);
        GenericDopplerMenu *menu = installMenu(GenericDopplerMenu::COLOR_FLOW);
        QVERIFY(menu);
        // Opened from the menu's key as the "D Scan" and "B Scan" keys do:
        // its keys are its own, not the menu's, and Back is in the last slot.
        SmartDialog *dialog = make(which);
        QVERIFY(dialog->Install(menu, 0, true));
        QCOMPARE(keysOf(dialog), keys);
        QVERIFY(!keysOf(dialog).contains(QStringLiteral("Freq")));
        // Their settings: gain, PRF, steering, scan size.
        const S::SettingId gain = which == u"power" ? S::CPD_FLOW : which == u"pulsed wave" ? S::PWD_FLOW : S::CFM_FLOW;
        const S::SettingId prf = which == u"pulsed wave" ? S::PWD_PRF_INDEX : S::CFM_PRF_INDEX;
        for (const QString &name : pair("DGain"))
            QCOMPARE(keyNamed(dialog, name)->getCfgSettingId(), gain);
        for (const QString &name : pair(which == u"B-mode" ? QStringLiteral("Scale") : QStringLiteral("PRF")))
            QCOMPARE(keyNamed(dialog, name)->getCfgSettingId(), prf);
        if (twoRows() && which != u"pulsed wave") {
            const QStringList steering = steerAndScanSize();
            QCOMPARE(keyNamed(dialog, steering.at(0))->getCfgSettingId(), S::STEER);
            QCOMPARE(keyNamed(dialog, steering.at(0))->adjustment(), CfgSettingsKey::DOWN);
            QCOMPARE(keyNamed(dialog, steering.at(1))->adjustment(), CfgSettingsKey::UP);
            QCOMPARE(keyNamed(dialog, steering.at(1))->converter()->convert(5), QStringLiteral("5 \u00B0"));
            QCOMPARE(keyNamed(dialog, steering.at(2))->getCfgSettingId(), S::SCAN_SIZE);
            QCOMPARE(keyNamed(dialog, steering.at(2))->adjustment(), CfgSettingsKey::UP);
            QCOMPARE(keyNamed(dialog, steering.at(3))->adjustment(), CfgSettingsKey::DOWN);
            QCOMPARE(keyNamed(dialog, steering.at(3))->converter()->convert(90), QStringLiteral("90 %"));
        }
    }

    // A key press steps its setting by the live step and writes it at once.
    void keysStepTheirSettings_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("power gain up") << "power" << int(S::CPD_FLOW) << SoftKey::UKeyName(QStringLiteral("DGain"))
                                       << QByteArray("24") << QByteArray("25");
        QTest::newRow("colour PRF down") << "colour" << int(S::CFM_PRF_INDEX)
                                         << SoftKey::DKeyName(QStringLiteral("PRF")) << QByteArray("2")
                                         << QByteArray("1");
        QTest::newRow("pulsed-wave gain down")
            << "pulsed wave" << int(S::PWD_FLOW) << SoftKey::DKeyName(QStringLiteral("DGain")) << QByteArray("32")
            << QByteArray("31");
    }
    void keysStepTheirSettings()
    {
        QFETCH(QString, which);
        QFETCH(int, setting);
        QFETCH(QString, key);
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, written);
        QVERIFY(m_unit.pushValue(setting, start));
        m_unit.clearReceived();
        QPointer<SmartDialog> dialog = open(make(which));
        QVERIFY(dialog);
        SoftKey *found = dialog->getKeyByName(key);
        QVERIFY(found->getIndex() >= 0);
        dialog->ButtonClicked(found->getIndex());
        QCOMPARE(m_unit.writtenValues(setting), QList<QByteArray>{written});
        QVERIFY(m_unit.pushValue(setting, start));
    }

    // The PRF slider moved with the keypad stores its choice some time after
    // the last move; the PRF key pressed before then steps from the slider's
    // choice, which the vet sees, and no later store takes the step back.
    void aKeyStepsFromTheSliderMovedJustBefore()
    {
        QVERIFY(m_unit.pushValue(S::CFM_PRF_INDEX, "2"));
        QPointer<SmartDialog> dialog = open(make(QStringLiteral("colour")));
        QVERIFY(dialog);
        auto *slider = qobject_cast<IndexLookupSliderField *>(dialog->field(QStringLiteral("PRF")));
        QVERIFY(slider);
        QTRY_VERIFY(dialog->currentField() == slider);
        m_unit.clearReceived();
        pressKey(Qt::Key_Right);
        QVERIFY(slider->storePending());
        const int up = dialog->getKeyByName(SoftKey::UKeyName(QStringLiteral("PRF")))->getIndex();
        bar()->functionKeyPressed(Qt::Key_F1 + up);
        QTRY_VERIFY(!slider->storePending());
        m_unit.sync();
        QCOMPARE(m_unit.writtenValues(S::CFM_PRF_INDEX), (QList<QByteArray>{"3", "4"}));
        QCOMPARE(Settings::value(S::CFM_PRF_INDEX).toInt(), 4);
        QVERIFY(m_unit.pushValue(S::CFM_PRF_INDEX, "2"));
    }

    // "B-Mode Scan Options" steps the gain of the Doppler menu below it:
    // colour flow's, power's, or none for pulsed wave or without a menu.
    void bModeGainFollowsTheMenu_data()
    {
        QTest::addColumn<int>("type"); // -1: no Doppler menu
        QTest::addColumn<int>("gain"); // INVALID: no "DGain" keys
        QTest::newRow("no Doppler menu") << -1 << int(S::INVALID);
        QTest::newRow("colour flow") << int(GenericDopplerMenu::COLOR_FLOW) << int(S::CFM_FLOW);
        QTest::newRow("power") << int(GenericDopplerMenu::POWER) << int(S::CPD_FLOW);
        QTest::newRow("pulsed wave") << int(GenericDopplerMenu::PULSE_WAVE) << int(S::INVALID);
    }
    void bModeGainFollowsTheMenu()
    {
        QFETCH(int, type);
        QFETCH(int, gain);
        if (type >= 0)
            QVERIFY(installMenu(GenericDopplerMenu::DopplerType(type)));
        QPointer<SmartDialog> dialog = open(new BModeDopplerScanDialog);
        QVERIFY(dialog);
        const QStringList gainKeys = gain == S::INVALID ? QStringList() : pair(QStringLiteral("DGain"));
        QCOMPARE(keysOf(dialog), layout(gainKeys + pair(QStringLiteral("Scale")) + steerAndScanSize()));
        if (gain == S::INVALID)
            return;
        m_unit.clearReceived();
        const QByteArray before = Settings::value(S::SettingId(gain)).toByteArray();
        dialog->ButtonClicked(dialog->getKeyByName(SoftKey::UKeyName(QStringLiteral("DGain")))->getIndex());
        QCOMPARE(m_unit.writtenValues(gain), QList<QByteArray>{QByteArray::number(before.toInt() + 1)});
        QVERIFY(m_unit.pushValue(gain, before));
    }

    // The B-mode rows without the B image's line density: the colour flow's
    // in its place, over its own options read at opening, storing into
    // CFM_LINE_DENSITY.
    void bModeLineDensityIsTheColourFlows()
    {
        QVERIFY(m_unit.pushValue(S::CFM_LINE_DENSITY_OPTIONS, "Coarse,Fine"));
        QVERIFY(m_unit.pushValue(S::CFM_LINE_DENSITY, "Fine"));
        QVERIFY(m_unit.pushValue(S::LINE_DENSITY, "Medium"));
        m_unit.clearReceived();
        QPointer<SmartDialog> dialog = open(new BModeDopplerScanDialog);
        QVERIFY(dialog);
        QCOMPARE(rowsOf(dialog), kScanRows);
        auto *choice = qobject_cast<EnumField *>(dialog->field(QStringLiteral("Line Density")));
        QVERIFY(choice);
        QCOMPARE(choice->options(), (QStringList{"Coarse", "Fine"}));
        QCOMPARE(choice->value(), QStringLiteral("Fine"));
        // Opening writes nothing, not even the B image's line density (the
        // keypad light's idle timer, which writes on its own clock, is held
        // off in these tests).
        QCOMPARE(m_unit.settingWrites(), QStringList());
        choice->buttonGroup()->button(0)->setChecked(true);
        QCOMPARE(m_unit.writtenValues(S::CFM_LINE_DENSITY), QList<QByteArray>{"Coarse"});
        QCOMPARE(m_unit.writtenValues(S::LINE_DENSITY), QList<QByteArray>{});
        QVERIFY(m_unit.pushValue(S::CFM_LINE_DENSITY_OPTIONS, "Low,Medium,High"));
        QVERIFY(m_unit.pushValue(S::CFM_LINE_DENSITY, "Medium"));
    }

    // The PRF keys show the entry in kHz, read again at every pop-up; the
    // B-mode "Scale" keys show the entry as it is, in Hz.
    void popupTexts()
    {
        const QByteArray options = Settings::value(S::CFM_PRF_OPTIONS).toByteArray();
        QVERIFY(m_unit.pushValue(S::CFM_PRF_OPTIONS, "500,1000,1500"));
        QPointer<SmartDialog> colour = open(make(QStringLiteral("colour")));
        QVERIFY(colour);
        CfgConverter *prf = keyNamed(colour, SoftKey::UKeyName(QStringLiteral("PRF")))->converter();
        QVERIFY(prf);
        QCOMPARE(prf->convert(2), QStringLiteral("1.5 kHz"));
        QCOMPARE(prf->convert(3), QStringLiteral("index 3 out of range 0..3"));
        QVERIFY(m_unit.pushValue(S::CFM_PRF_OPTIONS, "500,1000,1500,2500"));
        QCOMPARE(prf->convert(3), QStringLiteral("2.5 kHz"));
        colour->close(true);
        drainDeletes();
        QPointer<SmartDialog> bmode = open(make(QStringLiteral("B-mode")));
        QVERIFY(bmode);
        for (const QString &name : pair(QStringLiteral("Scale"))) {
            CfgConverter *scale = keyNamed(bmode, name)->converter();
            QVERIFY(scale);
            QCOMPARE(scale->convert(3), QStringLiteral("2500 Hz"));
        }
        QVERIFY(m_unit.pushValue(S::CFM_PRF_OPTIONS, options));
    }

    // "FFT Size" offers the sizes listed when the dialog opens; a list
    // pushed while it is open shows the next time.
    void fftSizesReadAtOpening()
    {
        const QByteArray options = Settings::value(S::PWD_FFTSIZE_OPTIONS).toByteArray();
        const QByteArray value = Settings::value(S::PWD_FFTSIZE_INDEX).toByteArray();
        QVERIFY(m_unit.pushValue(S::PWD_FFTSIZE_OPTIONS, "64,128"));
        QVERIFY(m_unit.pushValue(S::PWD_FFTSIZE_INDEX, "128"));
        QPointer<SmartDialog> dialog = open(make(QStringLiteral("pulsed wave")));
        QVERIFY(dialog);
        auto *fft = qobject_cast<EnumField *>(dialog->field(QStringLiteral("FFT Size")));
        QVERIFY(fft);
        QCOMPARE(fft->options(), (QStringList{"64", "128"}));
        QCOMPARE(fft->value(), QStringLiteral("128"));
        QVERIFY(m_unit.pushValue(S::PWD_FFTSIZE_OPTIONS, "256,512,1024"));
        QCOMPARE(fft->options(), (QStringList{"64", "128"}));
        dialog->close(true);
        drainDeletes();
        dialog = open(make(QStringLiteral("pulsed wave")));
        QVERIFY(dialog);
        fft = qobject_cast<EnumField *>(dialog->field(QStringLiteral("FFT Size")));
        QCOMPARE(fft->options(), (QStringList{"256", "512", "1024"}));
        QVERIFY(m_unit.pushValue(S::PWD_FFTSIZE_OPTIONS, options));
        QVERIFY(m_unit.pushValue(S::PWD_FFTSIZE_INDEX, value));
    }

    // A switch or choice of a disabled setting is absent; a slider whose
    // setting is disabled, or whose limits give it no range or step, stays,
    // disabled.
    void disabledSwitchesAbsentDisabledSlidersPresent_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("slider");
        QTest::addColumn<bool>("settingEnabled");
        QTest::newRow("colour Dual") << "colour" << int(S::CFM_DUAL) << "Dual" << false << false;
        QTest::newRow("colour Invert") << "colour" << int(S::DOPPLER_INVERT) << "Invert" << false << false;
        QTest::newRow("power Speckle") << "power" << int(S::CPD_SPECKLE) << "Doppler Speckle" << false << false;
        QTest::newRow("pulsed-wave FFT Size")
            << "pulsed wave" << int(S::PWD_FFTSIZE_INDEX) << "FFT Size" << false << false;
        QTest::newRow("B-mode Line Density") << "B-mode" << int(S::CFM_LINE_DENSITY) << "Line Density" << false << false;
        QTest::newRow("colour packet size, no step")
            << "colour" << int(S::CFM_TIMEVECSIZE) << "Packet Size" << true << true;
        QTest::newRow("power threshold, no step")
            << "power" << int(S::CPD_TH_L) << "Turbulance Threshold" << true << true;
        QTest::newRow("pulsed-wave wall filter, no step")
            << "pulsed wave" << int(S::PWD_WALL) << "Wall Filter" << true << true;
        QTest::newRow("pulsed-wave PRF, no step") << "pulsed wave" << int(S::PWD_PRF_INDEX) << "PRF" << true << true;
        QTest::newRow("colour packet size, disabled")
            << "colour" << int(S::CFM_TIMEVECSIZE) << "Packet Size" << true << false;
        QTest::newRow("colour baseline, disabled") << "colour" << int(S::CFM_SYMM) << "Baseline" << true << false;
        QTest::newRow("pulsed-wave PRF, disabled") << "pulsed wave" << int(S::PWD_PRF_INDEX) << "PRF" << true << false;
    }
    void disabledSwitchesAbsentDisabledSlidersPresent()
    {
        QFETCH(QString, which);
        QFETCH(int, setting);
        QFETCH(QString, label);
        QFETCH(bool, slider);
        QFETCH(bool, settingEnabled);
        const auto id = S::SettingId(setting);
        // A switch's setting disabled; a slider's disabled or with no step.
        if (!slider)
            QVERIFY(changeLimits(id, 0, 1, 1, false));
        else if (settingEnabled)
            QVERIFY(changeLimits(id, 0, 10, 0, true));
        else
            QVERIFY(changeLimits(id, 0, 10, 1, false));
        QPointer<SmartDialog> dialog = open(make(which));
        QVERIFY(dialog);
        DialogField *field = dialog->field(label);
        QCOMPARE(field != nullptr, slider);
        if (slider) {
            QVERIFY(!qobject_cast<SliderField *>(field)->isEnabled());
            QVERIFY(!qobject_cast<SliderField *>(field)->slider()->isEnabled());
            // The focus never rests on it.
            for (int i = 0; i < dialog->fieldCount(); ++i) {
                pressKey(Qt::Key_Down);
                QVERIFY(dialog->currentField() != field);
            }
        }
    }

    // However many rows, the focus never rests on a row the vet cannot see:
    // they scroll above the soft-key bar.
    void theFocusedRowAlwaysShows_data()
    {
        QTest::addColumn<QString>("which");
        for (const char *which : {"colour", "power", "pulsed wave", "B-mode"})
            QTest::newRow(which) << QString::fromLatin1(which);
    }
    void theFocusedRowAlwaysShows()
    {
        QFETCH(QString, which);
        QPointer<SmartDialog> dialog = open(make(which));
        QVERIFY(dialog);
        const QString fault = walkRowsDown(dialog);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        pressKey(Qt::Key_Up);
        if (which == u"colour" || which == u"power")
            QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
                which + QStringLiteral("-scan-last-row")));
    }

    // The help key finds a page for each dialog.
    void helpPagesExist_data()
    {
        QTest::addColumn<QString>("which");
        for (const char *which : {"colour", "power", "pulsed wave", "B-mode"})
            QTest::newRow(which) << QString::fromLatin1(which);
    }
    void helpPagesExist()
    {
        QFETCH(QString, which);
        QString topic;
        QString anchor;
        SmartDialog *dialog = make(which);
        QVERIFY(dialog->helpPage(topic, anchor));
        delete dialog;
        QVERIFY2(sim::HelpPages::files().contains(topic + QStringLiteral(".html")), qPrintable(topic));
    }
};

QTEST_MAIN(TestDopplerScanDialogs)
#include "tst_doppscan.moc"
