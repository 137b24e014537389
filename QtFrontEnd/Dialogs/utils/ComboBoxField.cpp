#include "ComboBoxField.h"

#include "CpfLog.h"
#include "LeftRightComboBox.h"
#include "MyDialog.h"
#include "ScreenFrame.h"
#include "Settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

namespace {
constexpr Qt::MatchFlags kExact = Qt::MatchExactly | Qt::MatchCaseSensitive;
} // namespace

ComboBoxField::ComboBoxField(Cfg_Settings::SettingId textId, Cfg_Settings::SettingId indexId, const QString &label,
    const QStringList &items, bool enabled)
    : DialogField(textId, label), m_combo(new LeftRightComboBox(nullptr)), m_indexId(indexId)
{
    m_combo->setStyleSheet(TextProperties(true, 0));
    for (const QString &item : items)
        m_combo->addItem(item, QVariant());
    m_combo->setEnabled(enabled);
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(m_combo);
    setFieldLayout(box);
    connect(m_combo, &QComboBox::textActivated, this, &ComboBoxField::setValue);
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        Q_EMIT valueChanged(m_combo->itemText(index));
        Q_EMIT valueChanged(index);
    });
}

void ComboBoxField::AddToLayout(QGridLayout *grid, int row, int column)
{
    DialogField::AddToLayout(grid, row, column);
}

void ComboBoxField::AddToLayout(
    QGridLayout *grid, int row, int column, int rowSpan, int columnSpan, Qt::Alignment alignment)
{
    auto *caption = new QLabel(label());
    caption->setAlignment(Qt::AlignRight);
    addQLabel(caption, 0);
    if (auto *box = qobject_cast<QBoxLayout *>(fieldLayout()))
        box->insertWidget(0, caption);
    grid->addLayout(fieldLayout(), row, column, rowSpan, columnSpan, alignment);
}

bool ComboBoxField::contains(QWidget *widget)
{
    return widget == m_combo;
}

bool ComboBoxField::setFocus()
{
    if (!m_combo->isEnabled())
        return false;
    m_combo->setFocus(Qt::TabFocusReason);
    return true;
}

QString ComboBoxField::value()
{
    return m_combo->currentText();
}

void ComboBoxField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    m_combo->setEnabled(enabled);
}

void ComboBoxField::setValue(const QString &text)
{
    const int found = m_combo->findText(text, kExact);
    if (found < 0) {
        // Storing would write an empty text and the position -1 over a valid
        // choice.
        CPF_LOG(WARN, "ComboBoxField") << label() << " has no item '" << text << "'; keeping '"
                                       << m_combo->currentText() << "'";
        return;
    }
    if (text != m_combo->currentText())
        m_combo->setCurrentIndex(found);
    if (text != m_lastStored) {
        m_lastStored = text;
        StoreValue();
    }
}

void ComboBoxField::StoreValue()
{
    Settings::setValue(settingId(), QVariant(value()), Ctl_MsgPayload::APPLY_NORMAL);
    Settings::setValue(m_indexId, QVariant(m_combo->currentIndex()), Ctl_MsgPayload::APPLY_NORMAL);
}

void ComboBoxField::RetrieveValue()
{
    if (m_indexId != Cfg_Settings::INVALID)
        m_combo->setCurrentIndex(Settings::value(m_indexId).toInt());
    else if (settingId() != Cfg_Settings::INVALID)
        m_combo->setCurrentIndex(m_combo->findText(Settings::value(settingId()).toString(), kExact));
    else
        m_combo->setCurrentIndex(0);
}

void ComboBoxField::setEditable(bool editable)
{
    m_combo->setEditable(editable);
    if (editable && m_combo->lineEdit())
        connect(m_combo->lineEdit(), &QLineEdit::editingFinished, this, &ComboBoxField::editingFinished,
            Qt::UniqueConnection);
}

void ComboBoxField::fitWithinScreen(MyDialog *window)
{
    if (!window)
        return;
    // The style sheets give the fonts the widths are measured in.
    window->ensurePolished();
    // The window's measure of its rows is the last one they gave it, which
    // rows added since have not yet replaced.
    window->rowsArea()->updateGeometry();
    const int widest = m_combo->sizeHint().width() + lineRoomLeftOut();
    const int beside = window->sizeHint().width() - widest;
    m_combo->setFixedWidth(qBound(0, widest, ScreenFrame::size().width() - beside));
    // The window measured its rows before: each layout on the way up
    // measures again.
    fieldLayout()->invalidate();
    window->rowsArea()->updateGeometry();
}

int ComboBoxField::lineRoomLeftOut() const
{
    const QLineEdit *line = m_combo->lineEdit();
    if (!line)
        return 0;
    // Qt gives an editable box's line the inked width of its widest entry.
    // The line writes its text two pixels in from either side and keeps a
    // column after it for the text cursor; a text that leaves it less than
    // that is scrolled, by as much as is missing, and its first letter cut.
    constexpr int kMargins = 2 * 2;
    const QFontMetrics inked(m_combo->font());
    const QFontMetricsF laidOut(line->font());
    int measured = 0;
    int needed = 0;
    for (int i = 0; i < m_combo->count(); ++i) {
        const QString text = m_combo->itemText(i);
        measured = qMax(measured, inked.boundingRect(text).width());
        needed = qMax(needed, qRound(laidOut.horizontalAdvance(text)) + 1 + kMargins);
    }
    return qMax(0, needed - measured);
}

void ComboBoxField::editingFinished()
{
    Q_EMIT valueChanged(m_combo->currentText());
}
