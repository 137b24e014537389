/*
 * Drives a modal progress bar from one private constructor, which the three public ones feed with
 * an interval, an end value and a bar range. With a timer, Tick advances or polls m_counter, hands
 * it to updateProcessing while it is below m_maximum, and otherwise shows the error text, if there
 * is one, and schedules the deletion. Without a timer the creator calls updateProcessing itself.
 * From construction to destruction the object also filters the key presses of the whole
 * application.
 */
#include "ProcessingDialog.h"

#include "Ctl_MgrIf.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "ProgressField.h"
#include "VeltrinApplication.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {
// The step of the time-out mode, in ms.
constexpr int kTimeOutStep = 50;
constexpr int kPollEnd = 100;
constexpr int kNoTimer = -1;
} // namespace

ProcessingDialog::ProcessingDialog(
    char const *title, unsigned int length, PollFunction poll, bool bottom, const QString &errorText)
    : ProcessingDialog(QString::fromUtf8(title), bottom, poll, poll ? int(length) : kTimeOutStep,
        poll ? kPollEnd : int(length), 0, poll ? kPollEnd : int(length), errorText)
{
}

ProcessingDialog::ProcessingDialog(unsigned int ms, bool bottom)
    : ProcessingDialog(QStringLiteral("Processing ..."), bottom, nullptr, kTimeOutStep, int(ms), 0, int(ms), QString())
{
}

ProcessingDialog::ProcessingDialog(unsigned int minimum, unsigned int maximum, char const *title, bool bottom)
    : ProcessingDialog(QString::fromUtf8(title), bottom, nullptr, kNoTimer, 0, int(minimum), int(maximum), QString())
{
}

ProcessingDialog::ProcessingDialog(const QString &title, bool bottom, PollFunction poll, int interval, int maximum,
    int barMinimum, int barMaximum, const QString &errorText)
    : SmartDialog(title, DialogField::OPAQUE, false, bottom), m_poll(poll), m_maximum(maximum), m_errorText(errorText)
{
    if (MyDialog *window = dialogWindow())
        window->setWindowModality(Qt::WindowModal);
    qApp->installEventFilter(this);

    m_progress = AddField(new ProgressField(QStringLiteral("Progress: ")), false, Qt::AlignLeft);
    if (m_progress) {
        m_progress->setMinimum(barMinimum);
        m_progress->setMaximum(barMaximum);
        m_progress->setValue(barMinimum);
    }

    if (interval != kNoTimer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &ProcessingDialog::Tick);
        m_timer->start(interval);
    }
}

ProcessingDialog::~ProcessingDialog()
{
    qApp->removeEventFilter(this);
    Ctl_MgrIf::Instance()->audioUserNotification(AUDIO_CONFIRM);
    delete m_timer;
    m_timer = nullptr;
    m_errorText.clear();
}

bool ProcessingDialog::eventFilter(QObject *, QEvent *event)
{
    // False passes the event on, so key releases, mouse and paint events still reach their
    // receivers; true ends the key press here.
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() == KeyContainer::Key_Super)
        return false;
    VeltrinApplication::setAudio(AUDIO_ERROR);
    return true;
}

Cpf_Status ProcessingDialog::updateProcessing(int value)
{
    if (m_progress)
        m_progress->setValue(value);
    return CPF_OK;
}

void ProcessingDialog::Tick()
{
    // A range dialog has no timer and never ends by itself.
    if (!m_timer)
        return;
    if (m_poll)
        m_poll(m_counter);
    else
        m_counter += kTimeOutStep;

    // The end is tested before the bar is moved, so the bar does not show it: a length of 120 ms
    // puts 50 and 100 on the bar, and the third tick, at 150, ends the dialog.
    if (m_counter < m_maximum) {
        updateProcessing(m_counter);
        return;
    }
    // deleteLater acts only once control is back in the event loop; a timer still running could
    // tick again before that and show the error a second time.
    m_timer->stop();
    if (!m_errorText.isEmpty())
        MessageDialog::createError(m_errorText, QStringLiteral("ERROR!"));
    deleteLater();
}
