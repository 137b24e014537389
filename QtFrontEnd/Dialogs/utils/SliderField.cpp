#include "SliderField.h"

#include "ClickableSlider.h"
#include "Settings.h"
#include "SliderEdit.h"
#include "VeltrinApplication.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>

#include <optional>

namespace {
// Ranges within these bounds take a digit as the value itself.
constexpr int kSingleDigitMin = -9;
constexpr int kSingleDigitMax = 9;

// The grid point nearest to value, halves going up. Without a step there is
// no grid: the value stands as it is.
int snapped(int value, int minimum, int step)
{
    if (step <= 0)
        return value;
    const int k = int(static_cast<float>(value - minimum) / static_cast<float>(step) + 0.5);
    return minimum + step * k;
}

// The width a value label asks for to show text whole, in the font and
// frame its style sheet gives it: the text, the frame and margins, and with
// a frame but no indent of its own an "x" more, which QLabel keeps around
// the text (half before it). Finding that font and frame means polishing
// the label, a whole style-sheet pass that is done again once the dialog
// takes the label in; every value label has the same sheet, so the first
// one's font and frame, and the widths already measured in them, serve the
// rest while nothing they depend on changes. Widgets live in the GUI thread
// only, and so does this.
int valueLabelWidth(QLabel *label, const QString &text)
{
    struct Known {
        QString sheet;
        QString appSheet;
        QFont inherited;
        QFont font;
        int besideText;
        QHash<QString, int> widths;
    };
    static std::optional<Known> known;
    const QString sheet = label->styleSheet();
    const QString appSheet = qApp->styleSheet();
    const QFont inherited = QApplication::font(label);
    if (!known || known->sheet != sheet || known->appSheet != appSheet || known->inherited != inherited) {
        label->ensurePolished();
        const int margin = label->margin();
        int indent = label->indent();
        if (indent < 0 && label->frameWidth() > 0)
            indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) - 2 * margin;
        const int frame = label->rect().width() - label->contentsRect().width();
        known.emplace(Known{sheet, appSheet, inherited, label->font(), frame + 2 * margin + qMax(0, indent), {}});
    }
    // The texts are the ends of the sliders' ranges and the options of the
    // option sliders: a few dozen, but bounded.
    if (known->widths.size() >= 256)
        known->widths.clear();
    auto it = known->widths.constFind(text);
    if (it == known->widths.cend()) {
        // Measured as the label lays out its text: one line aligned left, in a
        // box far wider than any value.
        const int shown = QFontMetrics(known->font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).width();
        it = known->widths.insert(text, shown + known->besideText);
    }
    return *it;
}
} // namespace

QString SliderStyle()
{
    return DialogField::TextProperties(false, 0)
        + QStringLiteral("QSlider::groove:horizontal {border: 1px solid #222;background: white;height: 4px;"
                         "border-radius: 3px;}QSlider::handle:horizontal{background: #666; border: 4px solid #ccc; "
                         "width: 4px; margin-top: -4px; margin-bottom: -4px; border-radius: 6px; }"
                         "QSlider::add-page:horizontal{background: rgb(36, 40, 43);border: 1px solid #222;"
                         "border-radius: 3px;}QSlider::sub-page:horizontal{background: qlineargradient(x1:0, y1:0, "
                         "x2:0, y2:1, stop:0 rgb(82, 156, 227), stop:1 rgb(49, 112, 179));border: 1px solid #222;"
                         "border-radius: 3px;}");
}

SliderField::SliderField(Cfg_Settings::SettingId id, const QString &label, QString unit)
    : DialogField(id, label),
      m_slider(new ClickableSlider(Qt::Horizontal)),
      m_valueLabel(new QLabel),
      m_unit(std::move(unit))
{
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    setFieldLayout(box);
    m_slider->setStyleSheet(SliderStyle());

    const Cfg_Settings::SettingLimits limits = Settings::limits(id);
    m_slider->setRange(limits.minimum(), limits.maximum());
    m_slider->setSingleStep(limits.step());
    m_slider->setPageStep(limits.step());
    box->addWidget(m_slider);
    installEdit();

    addQLabel(m_valueLabel, 0);
    connect(m_slider, &QSlider::valueChanged, this, &SliderField::newValue);
    m_valueLabel->setText(QString::number(m_slider->sliderPosition()) + m_unit);
    m_valueLabel->setAlignment(Qt::AlignLeft);
    // Wide enough for either end of the range, also of a range pushed later.
    m_fitsValues = true;
    fitValueLabel();
    connect(m_slider, &QSlider::rangeChanged, this, &SliderField::fitValueLabel);

    Settings::monitor(id, this, SLOT(monitoredNewValue(int)), true);
    Settings::monitorLimits(id, this, SLOT(monitoredNewLimits(Cfg_Settings::SettingLimits)));

    // A disabled setting keeps its row, greyed: the vet sees the setting
    // exists and where it stands, and the focus passes it by.
    setEnabled(limits.enabled() && limits.step() != 0 && limits.minimum() < limits.maximum());
}

SliderField::SliderField(const QString &label, QString unit, int minimum, int maximum, int step)
    : DialogField(Cfg_Settings::INVALID, label),
      m_slider(new ClickableSlider(Qt::Horizontal)),
      m_valueLabel(new QLabel),
      m_unit(std::move(unit))
{
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    setFieldLayout(box);
    m_slider->setStyleSheet(TextProperties(false, 0));
    m_slider->setRange(minimum, maximum);
    m_slider->setSingleStep(step);
    m_slider->setPageStep(step);
    m_slider->setEnabled(true);
    box->addWidget(m_slider);

    addQLabel(m_valueLabel, 0);
    connect(m_slider, &QSlider::valueChanged, this, &SliderField::newValue);
    m_valueLabel->setText(QString::number(m_slider->sliderPosition()) + m_unit);
    m_valueLabel->setAlignment(Qt::AlignLeft);
}

SliderField::~SliderField()
{
    if (m_valueLabel && !m_valueLabel->parent())
        delete m_valueLabel.data();
}

void SliderField::AddToLayout(QGridLayout *grid, int row, int column)
{
    auto *caption = new QLabel(label());
    caption->setAlignment(Qt::AlignRight);
    addQLabel(caption, 0);
    grid->addWidget(caption, row, 3 * column, 1, 1);
    grid->addLayout(fieldLayout(), row, 3 * column + 1, 1, 1);
    grid->addWidget(m_valueLabel, row, 3 * column + 2, 1, 1);
    caption->setEnabled(m_slider->isEnabled());
}

bool SliderField::contains(QWidget *widget)
{
    return widget == m_slider;
}

bool SliderField::setFocus()
{
    if (!m_slider->isEnabled())
        return false;
    m_slider->setFocus(Qt::TabFocusReason);
    return true;
}

QString SliderField::value()
{
    return QString::number(m_slider->sliderPosition());
}

void SliderField::setValue(const QString &value)
{
    newValue(value.toInt());
}

void SliderField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    m_slider->setEnabled(enabled);
    if (!enabled && m_edit) {
        m_edit->setEnabled(false);
        m_edit->hide();
    }
}

void SliderField::RetrieveValue()
{
    if (settingId() != Cfg_Settings::INVALID)
        m_slider->setSliderPosition(Settings::value(settingId()).toInt());
}

void SliderField::StoreValue()
{
    Settings::setValue(settingId(), QVariant(m_slider->sliderPosition()), Ctl_MsgPayload::APPLY_NORMAL);
}

void SliderField::setOptionTexts(const QStringList &options)
{
    m_optionTexts = options;
    fitValueLabel();
}

// The label never gets less than it asks for its widest text: a typing box
// opened in any row takes its room from the sliders, not from the values,
// and the column keeps its width whatever value each row shows.
void SliderField::fitValueLabel()
{
    if (!m_fitsValues || !m_valueLabel)
        return;
    int width = qMax(valueLabelWidth(m_valueLabel, QString::number(m_slider->minimum()) + m_unit),
        valueLabelWidth(m_valueLabel, QString::number(m_slider->maximum()) + m_unit));
    for (const QString &option : std::as_const(m_optionTexts))
        width = qMax(width, valueLabelWidth(m_valueLabel, option + m_unit));
    m_valueLabel->setMinimumWidth(width);
}

void SliderField::showValue(const QString &text)
{
    m_valueLabel->setText(text + m_unit);
}

void SliderField::newValue(int value)
{
    const int step = m_slider->singleStep();
    const int grid = snapped(value, m_slider->minimum(), step);
    showValue(QString::number(grid));
    // Moving the slider runs this again, nested, with the grid value.
    m_slider->setSliderPosition(grid);
    // A slider without a step is disabled: nobody chose where a push left it,
    // so that is not written back.
    if (step > 0)
        StoreValue();
    Q_EMIT valueChanged(grid);
}

void SliderField::monitoredNewValue(int value)
{
    showValue(QString::number(value));
    m_slider->setSliderPosition(value);
}

void SliderField::monitoredNewLimits(Cfg_Settings::SettingLimits limits)
{
    if (m_slider->sliderPosition() < limits.minimum())
        m_slider->setSliderPosition(limits.minimum());
    if (m_slider->sliderPosition() > limits.maximum())
        m_slider->setSliderPosition(limits.maximum());
    m_slider->setRange(limits.minimum(), limits.maximum());
    // A slider now stays on the form when its setting is disabled: a push
    // that disables the setting must grey it too, or the vet could move a
    // setting the control manager has switched off.
    setEnabled(limits.enabled() && limits.step() != 0);
}

void SliderField::keyEvent(int key)
{
    if (key == Qt::Key_N) {
        if (m_slider->minimum() < 0)
            startEdit(-1);
        return;
    }
    if (key < Qt::Key_0 || key > Qt::Key_9)
        return;
    const int digit = key - Qt::Key_0;
    if (m_slider->minimum() < kSingleDigitMin || m_slider->maximum() > kSingleDigitMax) {
        startEdit(digit);
    } else if (digit >= m_slider->minimum() && digit <= m_slider->maximum()) {
        newValue(digit);
    } else {
        VeltrinApplication::setAudio(AUDIO_ERROR);
    }
}

void SliderField::updateValue()
{
    // The keypad has no minus key: a lower-case n stands for it.
    QString text = m_edit->text();
    text.replace(QLatin1Char('n'), QLatin1Char('-'));
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok)
        newValue(number);
    else
        VeltrinApplication::setAudio(AUDIO_ERROR);
}

void SliderField::hideEdit()
{
    m_edit->setEnabled(false);
    m_edit->hide();
    setFocus();
    showValue(QString::number(m_slider->sliderPosition()));
}

void SliderField::installEdit()
{
    if (m_typedEntry)
        return;
    m_typedEntry = true;
    connect(m_slider, &ClickableSlider::keyPressed, this, &SliderField::keyEvent);
}

// The box is made when the vet first types a number: most sliders of a form
// never take one, and a form like Scan Options has two dozen of them.
void SliderField::makeEdit()
{
    m_edit = new SliderEdit(m_slider);
    if (auto *box = qobject_cast<QBoxLayout *>(fieldLayout()))
        box->addWidget(m_edit);
    connect(m_edit, &QLineEdit::editingFinished, this, &SliderField::hideEdit);
    connect(m_edit, &QLineEdit::returnPressed, this, &SliderField::updateValue);
}

void SliderField::startEdit(int first)
{
    if (!m_typedEntry)
        return;
    if (!m_edit)
        makeEdit();
    m_edit->setEnabled(true);
    m_edit->show();
    m_edit->setFocus(Qt::TabFocusReason);
    m_edit->setText(first < 0 ? QStringLiteral("-") : QString::number(first));
    m_edit->setCursorPosition(1);
}

int SliderField::sliderPosition() const
{
    return m_slider->sliderPosition();
}

bool SliderField::isEnabled() const
{
    return m_slider->isEnabled();
}
