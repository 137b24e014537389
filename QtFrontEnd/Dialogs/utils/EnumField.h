#pragma once

#include "DialogField.h"

#include <QStringList>

class ClickableSlider;
class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

// The style of an On/Off switch: a green handle for "On", red for "Off",
// grey for anything else.
QString OnOffSliderStyle(const QString &option);

// A choice of one text out of several: radio buttons, or an On/Off switch
// when the options are DialogField::offOn() or DialogField::trueFalse().
// Every choice is stored at once. Options outside the setting's live range
// cannot be chosen; the switch follows every value and limit the control
// manager pushes.
class EnumField : public DialogField
{
    Q_OBJECT

public:
    EnumField(Cfg_Settings::SettingId id, const QString &label, const QStringList &options);
    ~EnumField() override;

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setEnabled(bool enabled) override;

    // The radio buttons (null for a switch); option i has the id i. Dialogs
    // may rename the buttons (the drive choice does).
    QButtonGroup *buttonGroup() const { return m_buttonGroup; }
    // Puts texts on the radio buttons from the first one on (from the second
    // with skipFirst), checks the first of them and hides the buttons left
    // over: how a dialog offers a list that changes, such as the mounted
    // drives.
    void setButtonTexts(const QStringList &texts, bool skipFirst);
    // The switch (null for radio buttons).
    ClickableSlider *switchSlider() const { return m_switch; }
    QStringList options() const { return m_options; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

Q_SIGNALS:
    void valueChanged(QString value);

public Q_SLOTS:
    void RetrieveValue() override;
    void buttonToggled(bool checked);
    // Chooses the option named value (stored when the choice changes).
    void setValue(const QString &value) override;
    void positionChanged(int position);
    virtual void monitoredNewValue(QString value);
    virtual void monitoredNewLimits(Cfg_Settings::SettingLimits limits);

private:
    static bool isSelectable(const QAbstractButton *button);
    void showSwitchAt(int position, const QString &option);

    QButtonGroup *m_buttonGroup = nullptr;
    ClickableSlider *m_switch = nullptr;
    int m_minimum = 0;
    int m_maximum;
    QStringList m_options;
};
