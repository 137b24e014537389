/*
 * Shows a setting's new value in a frameless window over the key that changed it and hides it by
 * timer. Keys reach showPopup() through their bar, and a key is told through hidePopupDisplay()
 * when the window leaves it for another key or hides.
 */
#include "PopupDisplay.h"

#include "ButtonBar.h"
#include "DialogField.h"
#include "SoftKey.h"
#include "Veltrin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kShowMs = 2000;
constexpr int kAboveKey = 50;
} // namespace

PopupDisplay::PopupDisplay(SoftKeyBar &bar)
    : QDialog(nullptr, Qt::FramelessWindowHint | Qt::WindowTitleHint),
      m_bar(bar),
      m_timer(new QTimer(this)),
      m_label(new QLabel)
{
    // Leaves the corners outside the rounded rectangle of paintEvent() see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    m_label->setStyleSheet(DialogField::TextProperties(false, 0));
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_label);
    m_timer->setInterval(kShowMs);
    connect(m_timer, &QTimer::timeout, this, &PopupDisplay::hidePopup);
    m_timer->start();
}

QString PopupDisplay::text() const
{
    return m_label->text();
}

void PopupDisplay::showPopup(const QString &text, SoftKey *key)
{
    // A further value for the same key only changes the text and leaves the window in place.
    if (key != m_key) {
        if (m_key)
            m_key->hidePopupDisplay();
        m_key = key;
        // Above the top-row button of the key's column.
        if (QPushButton *button = ButtonBar::Instance()->button(key->getIndex() % Veltrin::SoftKeyColumns()))
            move(button->mapToGlobal(QPoint(0, 0)) - QPoint(0, kAboveKey));
    }
    m_label->setText(text);
    // Starting a running timer restarts it, so the time counts from the latest value.
    m_timer->start();
    show();
}

void PopupDisplay::hidePopup()
{
    if (m_key)
        m_key->hidePopupDisplay();
    m_key = nullptr;
    hide();
}

void PopupDisplay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DialogField::BackgroundColor(DialogField::TRANSLUCENT));
    painter.drawRoundedRect(rect(), 5, 5);
}
