/*
 * Lets the user try out drawing colour and text weight live. The sliders and switches write
 * straight into static values of Drawing and DialogField, then the window is repainted and the
 * remembered labels get a newly built style sheet. The small-screen rows are bound to settings
 * instead. The constructor gathers the labels last, once all the rows exist, because redrawText
 * can reach just those in that list.
 */
#include "EffectsTestDialog.h"

#include "ButtonField.h"
#include "ClickableSlider.h"
#include "Drawing.h"
#include "EnumField.h"
#include "MyDialog.h"
#include "Settings.h"
#include "SliderField.h"
#include "StaticTextField.h"

#include <QPushButton>

namespace {
using S = Cfg_Settings;
}

EffectsTestDialog::EffectsTestDialog()
    : SmartDialog(QStringLiteral("GUI Effects"), DialogField::TRANSLUCENT, false, true)
{
    if (auto *reset = AddField(new ButtonField({QStringLiteral("Reset to Defaults")}, false)))
        connect(reset->buttons().constFirst(), &QPushButton::clicked, this, &EffectsTestDialog::resetToDefaults);

    // AddField may return null, so this list can hold null entries; the loop at the end of the
    // constructor skips them.
    QList<DialogField *> restyled;
    restyled << AddField(new StaticTextField(QStringLiteral("Selected Drawing Color"), QString()));

    // A copy of the current colour, so that the sliders start from what is in use now.
    const QColor colour = Drawing::s_selectedColor;
    struct Component {
        const char *label;
        int value;
        void (EffectsTestDialog::*slot)(int);
    };
    const Component components[] = {
        {"Red", colour.red(), &EffectsTestDialog::setRed},
        {"Green", colour.green(), &EffectsTestDialog::setGreen},
        {"Blue", colour.blue(), &EffectsTestDialog::setBlue},
    };
    for (const Component &component : components) {
        auto *slider = AddField(new SliderField(QString::fromLatin1(component.label), QString(), 0, 255, 1));
        if (!slider)
            continue;
        // Set before the connection is made, so that filling in the start value does not call the
        // colour slot.
        slider->setValue(QString::number(component.value));
        connect(slider->slider(), &QAbstractSlider::valueChanged, this, component.slot);
        restyled << slider;
    }

    if (auto *bold = AddField(new EnumField(S::INVALID, QStringLiteral("Bold"), DialogField::offOn()))) {
        // With S::INVALID no setting supplies the value, so the switch is set by hand from the
        // static flag, again before connecting.
        bold->setValue(DialogField::s_textBold ? QStringLiteral("On") : QStringLiteral("Off"));
        connect(bold, &EnumField::valueChanged, this, &EffectsTestDialog::setTextBold);
        restyled << bold;
    }

    AddField(new StaticTextField(QString(), QString()));
    restyled << AddField(new StaticTextField(QStringLiteral("Small UI Settings"), QString()));
    restyled << AddField(new SliderField(S::TEST_SMALLUI_TEXT_SIZE, QStringLiteral("Text Size"), QString()));
    if (auto *smallBold =
            AddField(new EnumField(S::TEST_SMALLUI_TEXT_BOLD, QStringLiteral("Text Bold"), DialogField::offOn()))) {
        // This switch has a setting of its own, and a change of it also goes through setTextBold
        // to the weight of the dialogs' text.
        connect(smallBold, &EnumField::valueChanged, this, &EffectsTestDialog::setTextBold);
        restyled << smallBold;
    }

    for (DialogField *field : std::as_const(restyled)) {
        if (!field)
            continue;
        for (QLabel *label : field->labels())
            m_labels << label;
    }
}

void EffectsTestDialog::repaintWindow()
{
    if (dialogWindow())
        dialogWindow()->repaint();
}

void EffectsTestDialog::setRed(int red)
{
    // QColor accepts components from 0 to 255; a value such as 300 is held at 255 instead of being
    // passed on.
    Drawing::s_selectedColor.setRed(qBound(0, red, 255));
    repaintWindow();
    redrawText();
}

void EffectsTestDialog::setGreen(int green)
{
    Drawing::s_selectedColor.setGreen(qBound(0, green, 255));
    repaintWindow();
    redrawText();
}

void EffectsTestDialog::setBlue(int blue)
{
    Drawing::s_selectedColor.setBlue(qBound(0, blue, 255));
    repaintWindow();
    redrawText();
}

void EffectsTestDialog::setTextBold(QString value)
{
    // "On" in lower case contains "on" and gives true; "Off" becomes "off", which does not, and
    // gives false.
    DialogField::s_textBold = value.toLower().contains(QLatin1String("on"));
    repaintWindow();
    redrawText();
}

void EffectsTestDialog::redrawText()
{
    // Style sheets read the text weight when they are built.
    const QString style = DialogField::TextProperties(false, 0);
    // The labels belong to their fields; a guarded pointer turns null when its label is destroyed,
    // and is skipped here.
    for (const QPointer<QLabel> &label : std::as_const(m_labels))
        if (label)
            label->setStyleSheet(style);
}

void EffectsTestDialog::resetToDefaults()
{
    Settings::setValue(S::GUI_STYLE, QStringLiteral("Graphite"), Ctl_MsgPayload::APPLY_NORMAL);
    // Clearing removes the stored values instead of writing fixed ones in their place.
    Settings::clear(S::TEST_SMALLUI_TEXT_SIZE);
    Settings::clear(S::TEST_SMALLUI_TEXT_BOLD);
    repaintWindow();
}
