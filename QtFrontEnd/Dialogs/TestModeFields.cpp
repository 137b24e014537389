/*
 * Sends the changes made in the test-mode fields to settings. Menu-defined sliders, buttons and
 * lists go from valueChanged to setTestParam and on to sendTestParam, which joins the entry's id
 * and its value in one string. The owner has to clear the quiet flag once the initial value
 * stands, or those fields stay silent. TestSliderField has no such flag: it packs position and
 * index into one integer and writes it from StoreValue.
 */
#include "TestModeFields.h"

#include "ClickableSlider.h"
#include "LeftRightComboBox.h"
#include "Settings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>

namespace {
// For id 7 and value 12 the string is "7,12". The value goes in last, so a percent sign in an
// option text is not taken for a place marker.
void sendTestParam(int id, const QString &value)
{
    Settings::setValue(
        Cfg_Settings::FPGA_TEST_APAR, QStringLiteral("%1,%2").arg(id).arg(value), Ctl_MsgPayload::APPLY_NORMAL);
}
} // namespace

AdvancedTestSliderField::AdvancedTestSliderField(int id, const QString &label, QString unit, int minimum, int maximum,
    int step, int initial, float scale, int decimals)
    : SliderField(label, std::move(unit), minimum, maximum, step), m_id(id), m_scale(scale), m_decimals(decimals)
{
    // Connected before setValue, so that a change caused by the initial value already gets its
    // scaled text from setTestParam; m_quiet is still true and keeps it from being sent.
    connect(this, &SliderField::valueChanged, this, &AdvancedTestSliderField::setTestParam);
    setValue(QString::number(initial));
    installEdit();
}

AdvancedTestSliderField::AdvancedTestSliderField(
    int id, const QString &label, QString unit, QStringList options, int initialIndex)
    : SliderField(label, std::move(unit), 0, int(options.size()) - 1, 1), m_id(id), m_options(std::move(options))
{
    connect(this, &SliderField::valueChanged, this, &AdvancedTestSliderField::setTestParam);
    setValue(QString::number(initialIndex));
    installEdit();
}

QString AdvancedTestSliderField::shownValue(int position) const
{
    // An index outside the options gives an empty text.
    if (!m_options.isEmpty())
        return m_options.value(position);
    // Multiplied in single precision, as the definition's scale is given.
    const double value = double(float(position) * m_scale);
    // Position 3 with scale 0.1 reads "0.3" when m_decimals is negative and "0.30" when it is 2.
    return m_decimals < 0 ? QString::number(value, 'g', 6) : QString::number(value, 'f', m_decimals);
}

void AdvancedTestSliderField::setTestParam(int)
{
    const int position = slider()->sliderPosition();
    showValue(shownValue(position));
    if (!m_quiet)
        sendTestParam(m_id, QString::number(position));
}

void AdvancedTestSliderField::hideEdit()
{
    SliderField::hideEdit();
    // Written after the base has run, so that the scaled or option text is what the label ends up
    // with.
    showValue(shownValue(slider()->sliderPosition()));
}

TestEnumField::TestEnumField(int id, const QString &label, QStringList options, int initialIndex)
    : EnumField(Cfg_Settings::INVALID, label, options), m_id(id)
{
    connect(this, &EnumField::valueChanged, this, &TestEnumField::setTestParam);
    if (buttonGroup()) {
        // An index without a button yields null and leaves the buttons as they were built.
        if (QAbstractButton *button = buttonGroup()->button(initialIndex))
            button->setChecked(true);
    }
}

TestEnumField::TestEnumField(int id, const QString &label, int)
    : EnumField(Cfg_Settings::INVALID, label, DialogField::offOn()), m_id(id)
{
    // The switch gets its On or Off from the panel once it is added.
    connect(this, &EnumField::valueChanged, this, &TestEnumField::setTestParam);
}

void TestEnumField::disableExclusive()
{
    if (buttonGroup())
        buttonGroup()->setExclusive(false);
}

void TestEnumField::setTestParam(QString text)
{
    if (!m_quiet)
        sendTestParam(m_id, text);
}

TestComboBoxField::TestComboBoxField(int id, const QString &label, const QStringList &items, const QString &initial)
    : ComboBoxField(Cfg_Settings::INVALID, Cfg_Settings::INVALID, label, items, true), m_id(id)
{
    // A default that names no item leaves the list on its first.
    comboBox()->setCurrentIndex(int(qMax<qsizetype>(0, items.indexOf(initial))));
    // Connected after the initial choice is made, so that choice does not reach setTestParam at
    // all.
    connect(this, qOverload<QString>(&ComboBoxField::valueChanged), this, &TestComboBoxField::setTestParam);
}

void TestComboBoxField::setTestParam(QString text)
{
    if (!m_quiet)
        sendTestParam(m_id, text);
}

TestSliderField::TestSliderField(
    int index, const QString &label, QString unit, bool fpar, int minimum, int maximum, int step, int initial)
    : SliderField(fpar ? Cfg_Settings::FPGA_TEST_FPAR : Cfg_Settings::FPGA_TEST_PPAR, label, std::move(unit)),
      m_index(index)
{
    // The shared setting's limits say nothing about this slider.
    setVisible(true);
    // The range comes before the position because a Qt slider bounds its position to the range it
    // has: with 0 to 99 still set, an initial 150 would end at 99.
    slider()->setRange(minimum, maximum);
    slider()->setSingleStep(step);
    slider()->setPageStep(step);
    showValue(QString::number(initial));
    slider()->setSliderPosition(initial);
    setEnabled(true);
}

int TestSliderField::toTestValue(int position) const
{
    // Position 5 of index 3 becomes 5 * 256 + 3 = 1283. The index has the low 8 bits, so it must
    // lie within 0 to 255.
    return int(unsigned(position) << 8 | unsigned(m_index & 0xff));
}

int TestSliderField::fromTestValue(int value)
{
    // 1283 / 256 gives 5 again: the division drops the index.
    return value / 256;
}

void TestSliderField::RetrieveValue()
{
    // Every slider of the setting writes into it: a value another slider
    // wrote (another index in the low 8 bits) is not this slider's position.
    const int value = Settings::value(settingId()).toInt();
    if ((value & 0xff) != m_index)
        return;
    slider()->setSliderPosition(fromTestValue(value));
}

void TestSliderField::StoreValue()
{
    Settings::setValue(settingId(), QVariant(toTestValue(slider()->sliderPosition())), Ctl_MsgPayload::APPLY_NORMAL);
}

void TestSliderField::monitoredNewValue(int)
{
}

void TestSliderField::monitoredNewLimits(Cfg_Settings::SettingLimits)
{
}
