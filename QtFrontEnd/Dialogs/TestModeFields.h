#pragma once

#include "ComboBoxField.h"
#include "EnumField.h"
#include "SliderField.h"

// The fields of the test-mode panel. Each sends every change of its value to
// the control manager's FPGA test mode; while its quiet flag is set (from
// construction until the panel has given it its initial value) it sends
// nothing.

// A slider from a menu-definition file: numeric (position times scale shown
// with the given decimals) or over option texts. Sends "ID,position" through
// FPGA_TEST_APAR: the raw position, never the scaled value.
class AdvancedTestSliderField : public SliderField
{
    Q_OBJECT

public:
    AdvancedTestSliderField(int id, const QString &label, QString unit, int minimum, int maximum, int step, int initial,
        float scale, int decimals);
    AdvancedTestSliderField(int id, const QString &label, QString unit, QStringList options, int initialIndex);

    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool isQuiet() const { return m_quiet; }
    int testId() const { return m_id; }
    // The value label's text for position, without the unit.
    QString shownValue(int position) const;

public Q_SLOTS:
    virtual void setTestParam(int position);
    void hideEdit() override;

private:
    bool m_quiet = true;
    int m_id;
    QStringList m_options;
    float m_scale = 1.0f;
    int m_decimals = -1;
};

// Radio buttons over option texts, or an On/Off switch; sends "ID,text".
class TestEnumField : public EnumField
{
    Q_OBJECT

public:
    TestEnumField(int id, const QString &label, QStringList options, int initialIndex);
    TestEnumField(int id, const QString &label, int on);

    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool isQuiet() const { return m_quiet; }
    // The buttons of a Check entry are checked and cleared one by one. A
    // switch has no buttons and stays as it is.
    void disableExclusive();

public Q_SLOTS:
    virtual void setTestParam(QString text);

private:
    bool m_quiet = true;
    int m_id;
};

// A list of texts; sends "ID,text" whenever the chosen item changes.
class TestComboBoxField : public ComboBoxField
{
    Q_OBJECT

public:
    TestComboBoxField(int id, const QString &label, const QStringList &items, const QString &initial);

    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool isQuiet() const { return m_quiet; }

public Q_SLOTS:
    virtual void setTestParam(QString text);

private:
    bool m_quiet = true;
    int m_id;
};

// An inline slider: writes position × 256 + index to FPGA_TEST_FPAR or
// FPGA_TEST_PPAR. All sliders of one setting share it, so values and limits
// the control manager pushes are not applied.
class TestSliderField : public SliderField
{
    Q_OBJECT

public:
    TestSliderField(
        int index, const QString &label, QString unit, bool fpar, int minimum, int maximum, int step, int initial);

    int index() const { return m_index; }
    int toTestValue(int position) const;
    static int fromTestValue(int value);

public Q_SLOTS:
    void RetrieveValue() override;
    void StoreValue() override;
    void monitoredNewValue(int value) override;
    void monitoredNewLimits(Cfg_Settings::SettingLimits limits) override;

private:
    int m_index;
};
