/*
 * Lets the user pick one of a setting's options, with a two-position switch for the lists offOn
 * and trueFalse and a row of radio buttons for other lists. An option's index in the list is its
 * switch position or button id, while the setting holds its text. A change of the control arrives
 * in positionChanged or buttonToggled, which store the text and emit valueChanged. Limits from
 * Settings decide which options can be chosen. The constructor makes either m_switch or
 * m_buttonGroup, and the other methods branch on which one exists.
 */
#include "EnumField.h"

#include "ClickableSlider.h"
#include "Settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOption>

namespace {
constexpr int kSwitchSpacing = 8;
constexpr QSize kSwitchSize(55, 18);

constexpr int kIndicatorSize = 22;

// Draws the radio buttons' indicators from two pictures loaded once for
// the whole run. An "image" in each button's style sheet made every button
// load pictures of its own, and Qt's pixmap cache files every picture an
// icon draws under a name made from that picture's identity, a name it never
// gives up (about 170 bytes each), even once the picture is dropped: each
// dialog opened with radio buttons left new names behind for good. The
// buttons' style sheets still give their text and frame; this style is
// under them, and draws the indicators as the sheets drew them.
class RadioIndicatorStyle : public QProxyStyle
{
public:
    explicit RadioIndicatorStyle(const QString &baseKey)
        : QProxyStyle(baseKey),
          m_checked(QStringLiteral(":/icons/RadioChecked.png")),
          m_unchecked(QStringLiteral(":/icons/RadioUnchecked.png"))
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // This is the room a button keeps for its indicator; drawPrimitive centres the picture in
        // it at the picture's own size.
        if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight)
            return kIndicatorSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(
        PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        if (element != PE_IndicatorRadioButton || !option) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Centred in its place, as a style sheet's image is.
        const QPixmap &picture = option->state.testFlag(State_On) ? m_checked : m_unchecked;
        painter->drawPixmap(
            QStyle::alignedRect(option->direction, Qt::AlignCenter, picture.size(), option->rect), picture);
    }

private:
    QPixmap m_checked;
    QPixmap m_unchecked;
};

// The one indicator style, over the style the application draws with (under
// its own proxy, if it has one), so that the rest of a button is drawn as
// before.
QStyle *radioIndicatorStyle()
{
    // The pointer turns null when the application deletes the style, so a later call makes a new
    // one.
    static QPointer<QStyle> style;
    if (!style) {
        const QStyle *application = QApplication::style();
        if (const auto *proxy = qobject_cast<const QProxyStyle *>(application))
            application = proxy->baseStyle();
        // Built from the name, the proxy creates a base style of its own; given the application's
        // style object, it would take ownership of it.
        style = new RadioIndicatorStyle(application->name());
        // QWidget::setStyle takes no ownership, so the application is made the owner.
        style->setParent(qApp);
    }
    return style;
}

bool isSwitchList(const QStringList &options)
{
    // Order and case count: a list of "Off" then "On" gets radio buttons.
    return options == DialogField::offOn() || options == DialogField::trueFalse();
}
} // namespace

// The handle is green for "on" and red for "off" in any case, and grey for other options, "True"
// and "False" among them.
QString OnOffSliderStyle(const QString &option)
{
    QString colour = QStringLiteral("rgb(70,70,70)");
    if (option.toLower() == u"on")
        colour = QStringLiteral("rgb(82,139,62)");
    else if (option.toLower() == u"off")
        colour = QStringLiteral("rgb(172,68,69)");
    QString style = DialogField::TextProperties(false, 0)
        + QStringLiteral("QSlider{background-color: rgb(46,50,53);border-style: outset;border-radius: 8px;}"
                         "QSlider::groove:horizontal {background: rgb(36, 40, 43);height: 2px;margin: 8px}"
                         "QSlider::handle:horizontal{background: COLOR; border: 4px solid #ccc; width: 4px;"
                         "margin-top: -5px; margin-bottom: -5px; margin-left: -4px; margin-right: -4px;"
                         "border-radius: 6px; }");
    // The replacement is case-sensitive, so the "color" in the property names stays as it is.
    return style.replace(QLatin1String("COLOR"), colour);
}

EnumField::EnumField(Cfg_Settings::SettingId id, const QString &label, const QStringList &options)
    : DialogField(id, label), m_maximum(int(options.size()) - 1), m_options(options)
{
    auto *box = new QHBoxLayout;
    bool settingEnabled = true;
    bool watchLimits = false;
    if (id != Cfg_Settings::INVALID) {
        const Cfg_Settings::SettingLimits limits = Settings::limits(id);
        m_minimum = limits.minimum();
        // A field of a disabled setting is not shown at all.
        setVisible(limits.enabled());
        settingEnabled = limits.enabled();
        // A maximum of -1 keeps the last option's index, 2 for three options, and the limits are
        // then not watched.
        if (limits.maximum() != -1) {
            m_maximum = limits.maximum();
            watchLimits = true;
        }
    }

    if (isSwitchList(options)) {
        box->setSpacing(kSwitchSpacing);
        box->setContentsMargins(0, 0, 0, 0);
        m_switch = new ClickableSlider(Qt::Horizontal);
        m_switch->setRange(0, 1);
        m_switch->setSingleStep(1);
        m_switch->setPageStep(1);
        m_switch->setStyleSheet(OnOffSliderStyle(QString()));
        m_switch->setFixedSize(kSwitchSize);
        if (id != Cfg_Settings::INVALID) {
            m_switch->setEnabled(settingEnabled);
            // With a single position left there is nothing to switch: limits 1 to 1 show position
            // 1, disabled. The signal is connected further down, so setting the value here stores
            // nothing.
            if (m_maximum <= m_minimum) {
                m_switch->setEnabled(false);
                m_switch->setValue(m_minimum);
            }
        }
        auto *left = new QLabel(options.at(0));
        addQLabel(left, -2);
        auto *right = new QLabel(options.at(1));
        addQLabel(right, -2);
        box->addWidget(left);
        box->addWidget(m_switch);
        box->addWidget(right);
        box->addStretch(1);
        connect(m_switch, &QSlider::valueChanged, this, &EnumField::positionChanged);
        setFieldLayout(box);
        if (id != Cfg_Settings::INVALID)
            Settings::monitor(id, this, SLOT(monitoredNewValue(QString)), true);
    } else {
        m_buttonGroup = new QButtonGroup(this);
        m_buttonGroup->setExclusive(true);
        box->setSpacing(0);
        for (int i = 0; i < options.size(); ++i) {
            auto *button = new QRadioButton(options.at(i));
            // The style first: the style sheet then draws over it.
            button->setStyle(radioIndicatorStyle());
            button->setStyleSheet(TextProperties(false, 0));
            button->setEnabled(settingEnabled && i >= m_minimum && i <= m_maximum);
            connect(button, &QAbstractButton::toggled, this, &EnumField::buttonToggled);
            // The id is the option's index, which monitoredNewLimits compares with the limits.
            m_buttonGroup->addButton(button, i);
            box->addWidget(button);
        }
        setFieldLayout(box);
    }

    // monitoredNewLimits works on the switch or the buttons, so they must exist before it can be
    // called.
    if (watchLimits)
        Settings::monitorLimits(id, this, SLOT(monitoredNewLimits(Cfg_Settings::SettingLimits)));
}

EnumField::~EnumField() = default;

// Gives the texts to the buttons in order and hides the buttons left over. With skipFirst, four
// buttons and the texts A and B, the first keeps its text, the second shows A, the third B and the
// fourth is hidden. The button given the first text is checked, which stores that text unless the
// button was checked already.
void EnumField::setButtonTexts(const QStringList &texts, bool skipFirst)
{
    if (!m_buttonGroup)
        return;
    const QList<QAbstractButton *> buttons = m_buttonGroup->buttons();
    for (qsizetype i = skipFirst ? 1 : 0, j = 0; i < buttons.size(); ++i, ++j) {
        QAbstractButton *button = buttons.at(i);
        if (j < texts.size()) {
            button->setText(texts.at(j));
            button->show();
            if (j == 0)
                button->setChecked(true);
        } else {
            button->setText(QString());
            button->hide();
        }
    }
}

bool EnumField::isSelectable(const QAbstractButton *button)
{
    // isHidden is true only for a button hidden itself; isVisible would also be false for every
    // button of a dialog not shown yet.
    return button->isEnabled() && !button->isHidden();
}

void EnumField::AddToLayout(QGridLayout *grid, int row, int column)
{
    DialogField::AddToLayout(grid, row, column);
    bool enabled = false;
    // The caption is greyed only when no option is enabled.
    if (m_buttonGroup) {
        for (QAbstractButton *button : m_buttonGroup->buttons())
            enabled = enabled || button->isEnabled();
    } else {
        enabled = m_switch->isEnabled();
    }
    // The caption is the label the default placement made last.
    if (QLabel *caption = labels().value(labels().size() - 1))
        caption->setEnabled(enabled);
}

bool EnumField::contains(QWidget *widget)
{
    if (m_buttonGroup) {
        auto *radio = qobject_cast<QRadioButton *>(widget);
        return radio && m_buttonGroup->buttons().contains(radio);
    }
    return widget == m_switch;
}

bool EnumField::setFocus()
{
    if (m_switch) {
        if (!m_switch->isEnabled())
            return false;
        m_switch->setFocus(Qt::TabFocusReason);
        return true;
    }
    QAbstractButton *first = nullptr;
    for (QAbstractButton *button : m_buttonGroup->buttons()) {
        if (isSelectable(button)) {
            first = button;
            break;
        }
    }
    if (!first)
        return false;
    QAbstractButton *checked = m_buttonGroup->checkedButton();
    if (!checked || !isSelectable(checked)) {
        // Checking the button runs buttonToggled, so asking for the focus can store a new value.
        first->setChecked(true);
        checked = first;
    }
    checked->setFocus(Qt::TabFocusReason);
    return true;
}

QString EnumField::value()
{
    if (m_switch)
        return m_options.value(m_switch->value());
    QAbstractButton *checked = m_buttonGroup->checkedButton();
    return checked ? checked->text() : QString();
}

// A change made here runs through the control's signal and is handled like the user's own. A text
// that names no option changes nothing.
void EnumField::setValue(const QString &value)
{
    if (m_switch) {
        for (int i = 0; i < m_options.size(); ++i) {
            if (m_options.at(i) == value && i != m_switch->value())
                m_switch->setValue(i);
        }
        return;
    }
    QAbstractButton *match = nullptr;
    for (QAbstractButton *button : m_buttonGroup->buttons()) {
        // The search does not stop at a match, so of two buttons with the same text the last one
        // wins.
        if (button->text() == value)
            match = button;
    }
    QAbstractButton *checked = m_buttonGroup->checkedButton();
    if (match && (!checked || checked->text() != value))
        match->setChecked(true);
}

void EnumField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    if (m_buttonGroup) {
        for (QAbstractButton *button : m_buttonGroup->buttons())
            button->setEnabled(enabled);
    }
    if (m_switch)
        m_switch->setEnabled(enabled);
}

void EnumField::RetrieveValue()
{
    const QString text = Settings::value(settingId()).toString();
    if (m_switch) {
        // The range is cut to the list: limits 0 to 5 on a two-option switch try positions 0 and
        // 1.
        for (int j = qMax(m_minimum, 0); j <= m_maximum && j < m_options.size(); ++j) {
            if (m_options.at(j) == text)
                showSwitchAt(j, m_options.at(j));
        }
        return;
    }
    // Qt does not let the checked button of an exclusive group be unchecked directly; it goes off
    // when another one is checked.
    for (QAbstractButton *button : m_buttonGroup->buttons())
        button->setChecked(button->text() == text);
    // A value that names no selectable option is corrected to the first one
    // (the check stores it).
    QAbstractButton *checked = m_buttonGroup->checkedButton();
    if (checked && isSelectable(checked))
        return;
    for (QAbstractButton *button : m_buttonGroup->buttons()) {
        if (isSelectable(button)) {
            button->setChecked(true);
            return;
        }
    }
}

void EnumField::buttonToggled(bool checked)
{
    auto *button = qobject_cast<QRadioButton *>(sender());
    // A new choice toggles two buttons, the old one off and the new one on. Acting only on the one
    // switched on stores the choice once.
    if (!checked || !button)
        return;
    StoreValue();
    Q_EMIT valueChanged(button->text());
}

void EnumField::showSwitchAt(int position, const QString &option)
{
    // The colour is set even when the position stays: a new switch stands at 0, so loading "On"
    // moves nothing and sends no signal.
    m_switch->setStyleSheet(OnOffSliderStyle(option));
    // A move comes back through positionChanged, which calls this again; that second call finds
    // the slider in place and ends there. A value shown by a load or by monitoredNewValue can
    // therefore be stored and announced as well.
    m_switch->setSliderPosition(position);
}

void EnumField::positionChanged(int position)
{
    // A position outside the limits is neither coloured nor stored.
    if (position < m_minimum || position > m_maximum)
        return;
    const QString option = m_options.value(position);
    showSwitchAt(position, option);
    StoreValue();
    Q_EMIT valueChanged(option);
}

void EnumField::monitoredNewValue(QString value)
{
    // The index is -1 for a text that is no option, and the switch then keeps its position.
    const int index = int(m_options.indexOf(value));
    if (index >= 0)
        showSwitchAt(index, value);
}

void EnumField::monitoredNewLimits(Cfg_Settings::SettingLimits limits)
{
    m_minimum = limits.minimum();
    m_maximum = limits.maximum();
    if (!limits.enabled()) {
        setEnabled(false);
        return;
    }
    // A step of 0 or a range of one value leaves no choice, so the whole field is disabled.
    const bool usable = limits.step() != 0 && m_minimum < m_maximum;
    // This enables every button, so it must come before the loop that disables those beyond the
    // limits. With four buttons and limits 1 to 2, ids 0 and 3 end up disabled.
    setEnabled(usable);
    if (usable && m_buttonGroup) {
        for (QAbstractButton *button : m_buttonGroup->buttons()) {
            const int i = m_buttonGroup->id(button);
            if (i < m_minimum || i > m_maximum)
                button->setEnabled(false);
        }
    }
}
