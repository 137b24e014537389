#pragma once

#include "DialogField.h"

#include <QPointer>
#include <QStringList>

class ClickableSlider;
class QLabel;
class SliderEdit;

// The style of the bound sliders: a thin groove, blue left of the handle.
QString SliderStyle();

// A slider row for a numeric setting: caption, slider, value and unit
// ("12dB"). Range and step come from the setting's live limits; every move
// is snapped to the step grid and stored at once, and values and limits the
// control manager pushes move the slider. On the keypad a digit either
// selects that value (ranges of single digits) or opens a box beside the
// slider in which the number is typed and confirmed with Return; there N
// stands for the minus sign.
class SliderField : public DialogField
{
    Q_OBJECT

public:
    SliderField(Cfg_Settings::SettingId id, const QString &label, QString unit);
    // Bound to no setting, for values the dialog handles itself; no typed
    // entry until installEdit().
    SliderField(const QString &label, QString unit, int minimum, int maximum, int step);
    ~SliderField() override;

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    // Acts like a move by the user: snapped, shown and stored.
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    void installEdit();
    // Opens the typing box with first (negative: a minus sign).
    void startEdit(int first);
    int sliderPosition() const;
    bool isEnabled() const;
    ClickableSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_valueLabel; }
    // The typing box: none until the first number is typed.
    SliderEdit *edit() const { return m_edit; }
    QString unit() const { return m_unit; }

Q_SIGNALS:
    // The snapped value of every move.
    void valueChanged(int value);

public Q_SLOTS:
    void RetrieveValue() override;
    void StoreValue() override;
    virtual void newValue(int value);
    virtual void monitoredNewValue(int value);
    virtual void monitoredNewLimits(Cfg_Settings::SettingLimits limits);
    virtual void keyEvent(int key);
    virtual void updateValue();
    virtual void hideEdit();

protected:
    void showValue(const QString &text);
    // The texts the value label shows for the positions (an option slider's
    // options, without the unit): it stays wide enough for each of them,
    // as for either end of the range.
    void setOptionTexts(const QStringList &options);

    ClickableSlider *m_slider;
    // Placed beside the field's box, so the window owns it once placed.
    QPointer<QLabel> m_valueLabel;
    SliderEdit *m_edit = nullptr;
    bool m_typedEntry = false;
    QString m_unit;

private:
    void makeEdit();
    void fitValueLabel();

    // Bound sliders keep their value label as wide as its widest text.
    bool m_fitsValues = false;
    QStringList m_optionTexts;
};
