/*
 * Counts down on the screen and then powers the unit off. draw() opens the single dialog, whose
 * timer calls updateCountDown() every second until the count reaches zero and /sbin/shutdown is
 * run. Cancel, where offered, deletes the dialog and with it the timer, its child.
 */
#include "ShutdownDialog.h"

#include "ButtonField.h"
#include "CommandRunner.h"
#include "CpfLog.h"
#include "StaticTextField.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

ShutdownDialog *ShutdownDialog::s_open = nullptr;

namespace {
constexpr int kCancellableSeconds = 10;
constexpr int kSeconds = 5;
} // namespace

void ShutdownDialog::draw(char const *text, bool cancellable)
{
    // A request during a running countdown is dropped: the first text, count and choice of Cancel
    // stay.
    if (s_open)
        return;
    s_open = new ShutdownDialog(QString::fromUtf8(text), cancellable);
    // Refused in full screen over a frozen image, the countdown still runs:
    // the power goes off all the same.
    s_open->Install(-1, true);
}

ShutdownDialog::ShutdownDialog(QString const &text, bool cancellable)
    : SmartDialog(QStringLiteral("Shutdown"), DialogField::OPAQUE, false, false),
      m_text(AddField(new StaticTextField(text, QStringLiteral(" ")))),
      m_count(cancellable ? kCancellableSeconds : kSeconds),
      m_cancellable(cancellable),
      m_timer(new QTimer(this))
{
    if (cancellable) {
        if (auto *cancel = AddField(new ButtonField({QStringLiteral("Cancel")}, false)))
            connect(cancel->buttons().constFirst(), &QPushButton::clicked, this, &QObject::deleteLater);
        m_text->textLabel()->setText(QStringLiteral("in %1 seconds").arg(m_count));
    }
    connect(m_timer, &QTimer::timeout, this, &ShutdownDialog::updateCountDown);
    m_timer->start(1000);
}

ShutdownDialog::~ShutdownDialog()
{
    // Lets a later draw() open a new countdown after a cancelled one.
    if (s_open == this)
        s_open = nullptr;
}

void ShutdownDialog::updateCountDown()
{
    // A null timer means the shutdown was already requested.
    if (!m_timer)
        return;
    // From 5 the ticks give 4, 3, 2, 1 and 0, so the power-off starts at the fifth second. A
    // cancellable dialog reads "now" at 1, one second before.
    --m_count;
    if (m_count > 0) {
        if (m_cancellable)
            m_text->textLabel()->setText(
                m_count == 1 ? QStringLiteral("now") : QStringLiteral("in %1 seconds").arg(m_count));
        return;
    }
    (new SmartDialog(QStringLiteral("power off"), DialogField::OPAQUE, true, true))->Install(-1, true);
    delete m_timer;
    m_timer = nullptr;
    CPF_LOG(DEBUG, "ShutdownDialog") << "SHUTDOWN\n";
    const CommandResult result = CommandRunner::run(
        QStringLiteral("/sbin/shutdown"), {QStringLiteral("-h"), QStringLiteral("-P"), QStringLiteral("now")});
    if (!result.ok())
        CPF_LOG(ERROR, "ShutdownDialog") << "/sbin/shutdown -h -P now failed (exit status " << result.exitCode << ")";
}
