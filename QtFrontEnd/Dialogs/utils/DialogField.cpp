#include "DialogField.h"

#include "Settings.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QWidget>

QColor DialogField::s_backgroundColor(100, 100, 100, 100);
QColor DialogField::s_translucentBackgroundColor(100, 100, 100, 255);
bool DialogField::s_textBold = false;

namespace {
// Collects the widgets of a layout that never reached a dialog and frees
// the layout.
void takeUnplaced(QLayout *layout, QList<QPointer<QWidget>> &widgets)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widgets.append(widget);
        else if (QLayout *inner = item->layout())
            takeUnplaced(inner, widgets);
        delete item;
    }
    delete layout;
}

// Deletes a layout that never reached a dialog, with the widgets in it. A
// widget may be the child of another one in the same layout (a slider's
// typing box), so each goes only if its parent has not taken it along.
void deleteUnplaced(QLayout *layout)
{
    QList<QPointer<QWidget>> widgets;
    takeUnplaced(layout, widgets);
    for (const QPointer<QWidget> &widget : std::as_const(widgets))
        delete widget.data();
}
} // namespace

DialogField::DialogField(Cfg_Settings::SettingId id, const QString &label) : m_id(id), m_label(label)
{
}

DialogField::~DialogField()
{
    // A placed layout belongs to the dialog window; one that never reached a
    // dialog (an invisible field) is the field's to free.
    if (m_layout && !m_layout->parent())
        deleteUnplaced(m_layout);
}

void DialogField::AddToLayout(QGridLayout *grid, int row, int column)
{
    auto *caption = new QLabel(m_label);
    caption->setAlignment(Qt::AlignRight);
    addQLabel(caption, 0);
    grid->addWidget(caption, row, 3 * column, 1, 1);
    if (m_layout)
        grid->addLayout(m_layout, row, 3 * column + 1, 1, 2);
}

void DialogField::setEnabled(bool enabled)
{
    for (const QPointer<QLabel> &label : std::as_const(m_labels)) {
        if (label)
            label->setEnabled(enabled);
    }
}

void DialogField::StoreValue()
{
    Settings::setValue(m_id, QVariant(value()), Ctl_MsgPayload::APPLY_NORMAL);
}

QList<QLabel *> DialogField::labels() const
{
    QList<QLabel *> all;
    for (const QPointer<QLabel> &label : m_labels) {
        if (label)
            all.append(label);
    }
    return all;
}

void DialogField::addQLabel(QLabel *label, int sizeDelta)
{
    m_labels.append(label);
    label->setStyleSheet(TextProperties(false, sizeDelta));
    auto *shadow = new QGraphicsDropShadowEffect;
    shadow->setBlurRadius(1);
    shadow->setColor(DropShadowColor());
    shadow->setOffset(0, 0);
    label->setGraphicsEffect(shadow);
}

QString DialogField::TextProperties(bool dark, int sizeDelta)
{
    return QStringLiteral("QWidget:focus {border: 2px solid #1080b0; } QWidget{border: 2px solid rgba(0,0,0,0); "
                          "color: %1; font: %2px; %3} QWidget:disabled { color: \"slategray\" }")
        .arg(dark ? QStringLiteral("black") : QStringLiteral("white"))
        .arg(12 + sizeDelta)
        .arg(s_textBold ? QStringLiteral("font-weight: bold;") : QString());
}

QColor DialogField::BackgroundColor(const DialogField::Opacity &opacity)
{
    return opacity == OPAQUE ? s_backgroundColor : s_translucentBackgroundColor;
}

const QStringList &DialogField::offOn()
{
    static const QStringList list{QStringLiteral("On"), QStringLiteral("Off")};
    return list;
}

const QStringList &DialogField::trueFalse()
{
    static const QStringList list{QStringLiteral("True"), QStringLiteral("False")};
    return list;
}

QColor DropShadowColor()
{
    return QColor(Qt::black);
}

QString PushButtonStyleSheet(int fontPixelSize, SoftKeyStyle style, int borderRadius)
{
    const QColor c = DialogField::BackgroundColor(DialogField::OPAQUE);
    QString words;
    if (style.bold())
        words += QStringLiteral("bold ");
    if (style.italic())
        words += QStringLiteral("italic ");
    const QString font = QStringLiteral("%1 %2px").arg(words).arg(fontPixelSize);
    const QString decoration = style.underline() ? QStringLiteral("underline") : QStringLiteral("none");

    const QString gap(16, QLatin1Char(' '));
    const QString sheet = QStringLiteral("QPushButton {") + gap + QStringLiteral("border-width: 1px;") + gap
        + QStringLiteral("color: \"white\";") + gap + QStringLiteral("padding: 1px;") + gap
        + QStringLiteral("border-color: black;") + gap + QStringLiteral("border-style: solid;") + gap
        + QStringLiteral("border-radius: %1px;") + gap + QStringLiteral("font: %2;") + gap
        + QStringLiteral("text-decoration: %9;") + gap
        + QStringLiteral("background: qlineargradient(x1:1, y1:0, x2:1, y2:1,") + gap
        + QStringLiteral("stop:0 rgb(%3, %4, %5), stop:1 rgb(%6, %7, %8))") + gap + QStringLiteral("}") + gap
        + QStringLiteral("QPushButton:disabled { color: \"slategray\" }") + gap;
    return sheet.arg(QString::number(borderRadius), font, QString::number(c.red()), QString::number(c.green()),
               QString::number(c.blue()), QString::number(c.red() / 2), QString::number(c.green() / 2),
               QString::number(c.blue() / 2), decoration)
        + QStringLiteral("QWidget {color: white;} QWidget:focus {border: 2px solid #1080b0; }")
        // The focus ring's wider border takes the padding's place: a button
        // keeps its size whether it has the focus or not, so that a dialog
        // sized around it does not grow when it is pressed.
        + QStringLiteral(" QPushButton:focus { padding: 0px; }");
}

QString DialogButtonStylesheet()
{
    return PushButtonStyleSheet(12, SoftKeyStyle(), 8);
}
