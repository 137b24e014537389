/*
 * Lays out a workflow's side panel: two centred header lines above a form of captions and live
 * values. An event filter on each value label shows and hides its caption along with it, using the
 * map from label to caption. Labels report a lack of room to adjustFont, which shrinks all rows
 * together by one step and first records the font that resetFontSize later restores.
 */
#include "WorkflowWidget.h"

#include "Cpf_Trace.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kWhite = QStringLiteral("QLabel { color : white; }");

// One step smaller, or false when the font has no size to take from. Qt
// refuses a size of 0, so a font stops at 1 point (or pixel).
bool shrink(QFont &font)
{
    if (font.pointSize() > 0) {
        if (font.pointSize() <= 1)
            return false;
        font.setPointSize(font.pointSize() - 1);
    } else if (font.pointSizeF() > 0) {
        if (font.pointSizeF() <= 1.0)
            return false;
        font.setPointSizeF(std::max(1.0, font.pointSizeF() - 1.0));
    } else if (font.pixelSize() > 0) {
        if (font.pixelSize() <= 1)
            return false;
        font.setPixelSize(font.pixelSize() - 1);
    } else {
        return false;
    }
    return true;
}
} // namespace

WorkflowWidget::WorkflowWidget(const QString &name, QWidget *parent)
    : QWidget(parent),
      m_form(new QFormLayout),
      m_name(new QLabel(name)),
      m_workflow(new QLabel(QStringLiteral("Workflow")))
{
    for (QLabel *header : {m_name, m_workflow}) {
        header->setAlignment(Qt::AlignCenter);
        header->setStyleSheet(kWhite);
    }
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setVerticalSpacing(0);
    m_form->setHorizontalSpacing(2);
    auto *box = new QVBoxLayout(this);
    box->addWidget(m_name);
    box->addWidget(m_workflow);
    box->addLayout(m_form);
}

// The form hands both labels to this panel as their parent. A widget that was never shown also
// reports isHidden(), so the explicit attribute is needed to tell a label hidden by its value from
// a new one.
void WorkflowWidget::addLabel(const QString &caption, WorkflowStatusLabel *label)
{
    // Hidden by its value before it came here: the form must not show it.
    const bool hidden = label->isHidden() && label->testAttribute(Qt::WA_WState_ExplicitShowHide);
    auto *captionLabel = new QLabel(caption);
    captionLabel->setStyleSheet(kWhite);
    m_form->addRow(captionLabel, label);
    m_captions.insert(label, captionLabel);
    label->installEventFilter(this);
    // The caption is hidden directly, because a label that is already hidden may send no event for
    // the filter to act on.
    if (hidden) {
        label->hide();
        captionLabel->hide();
    }
}

void WorkflowWidget::addLabel(const QString &caption, Cfg_Settings::SettingId id, int type, const QVariant &reference)
{
    addLabel(caption, new WorkflowStatusLabel(id, type, reference));
}

void WorkflowWidget::addLabel(
    const QString &caption, QObject *sender, const char *signal, const QString &initial, const QVariant &reference)
{
    addLabel(caption, new WorkflowStatusLabel(initial, sender, signal, reference));
}

// The ToParent events also arrive while the panel itself is off the screen, so a caption follows
// its label then too. Events are only watched here and go on to the base class.
bool WorkflowWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *label = qobject_cast<WorkflowStatusLabel *>(watched)) {
        if (QLabel *caption = m_captions.value(label)) {
            if (event->type() == QEvent::Show || event->type() == QEvent::ShowToParent)
                caption->show();
            else if (event->type() == QEvent::Hide || event->type() == QEvent::HideToParent)
                caption->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WorkflowWidget::adjustFont(const int &room)
{
    if (room >= 0)
        return;
    for (WorkflowStatusLabel *label : findChildren<WorkflowStatusLabel *>()) {
        QFont font = label->font();
        // Must be kept before the first shrink, or the reduced size would later count as the
        // original.
        if (m_fontUnset) {
            m_initialFont = font;
            m_fontUnset = false;
        }
        // A font already at its smallest is left as it is, and the remaining labels still get
        // their turn.
        if (!shrink(font)) {
            cpf_log("Cannot adjust font sized");
            continue;
        }
        label->setFont(font);
        if (QLabel *caption = m_captions.value(label))
            caption->setFont(font);
    }
}

void WorkflowWidget::resetFontSize()
{
    // With no font set or recorded, there is nothing to go back to.
    if (m_fontUnset)
        return;
    for (WorkflowStatusLabel *label : findChildren<WorkflowStatusLabel *>()) {
        label->setFont(m_initialFont);
        if (QLabel *caption = m_captions.value(label))
            caption->setFont(m_initialFont);
    }
}

// Only records the font; the rows take it with the next resetFontSize. A later adjustFont no
// longer overwrites it, as m_fontUnset is cleared.
void WorkflowWidget::setFont(const QFont &font)
{
    m_initialFont = font;
    m_fontUnset = false;
}

void WorkflowWidget::setFontHeader(const QFont &font)
{
    m_name->setFont(font);
    m_workflow->setFont(font);
}

void WorkflowWidget::setHeaderVisible(const bool &visible)
{
    m_name->setVisible(visible);
    m_workflow->setVisible(visible);
}

bool WorkflowWidget::isHeaderVisible() const
{
    // Also false while the panel itself is not on the screen, even if the header was not hidden.
    return m_name->isVisible();
}
