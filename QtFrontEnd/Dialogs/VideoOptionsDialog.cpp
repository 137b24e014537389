/*
 * Builds a dialog whose rows are bound to setting ids, and handles the one choice that needs more
 * than a stored setting, the SD output format. That choice runs through a chain of slots: a
 * changed value opens a question, a yes writes a one-word file, and a successful write leads to
 * the shutdown command and then to the end of the process. A failed write or shutdown command
 * stops the chain with a log entry and an error message. A style change takes a separate path that
 * only refreshes what is on screen.
 */
#include "VideoOptionsDialog.h"

#include "ComboBoxField.h"
#include "CommandRunner.h"
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OemConfig.h"
#include "OnscreenKeyboard.h"
#include "ScreenFrame.h"
#include "SliderField.h"
#include "Veltrin.h"
#include "WholeFile.h"

#include <QThread>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {
using S = Cfg_Settings;

// Lets the written file settle before the restart takes the system down.
constexpr unsigned long kPauseBeforeRestartUs = 50000;

const QString kErrorTitle = QStringLiteral("ERROR!");

} // namespace

const char *const VideoOptionsDialog::kFormatFile = "/etc/sd_format.conf";

VideoOptionsDialog::VideoOptionsDialog()
    : SmartDialog(QStringLiteral("Display Options"), DialogField::OPAQUE, false, true)
{
    AddField(new SliderField(S::BRIGHTNESS, QStringLiteral("LCD Brightness"), QString()), false, Qt::AlignLeft);
    // Without this output m_format stays null, which saveFormatAndRestart checks before it reads
    // the row.
    if (Veltrin::hasCV()) {
        m_format = AddField(new EnumField(S::GLASSES_FORMAT, OemConfig::Instance()->getVideoOutName(),
                                {QStringLiteral("PAL 4:3"), QStringLiteral("NTSC")}),
            false, Qt::AlignLeft);
        // Connected once loaded: showing the stored format asks nothing.
        if (m_format)
            connect(m_format, &EnumField::valueChanged, this, &VideoOptionsDialog::formatChanged);
    }
    m_style = AddField(new ComboBoxField(S::GUI_STYLE, S::INVALID, QStringLiteral("Style"),
                           OemConfig::Instance()->getGuiStyleNames(), true),
        false, Qt::AlignLeft);
    if (m_style)
        connect(m_style, qOverload<QString>(&ComboBoxField::valueChanged), this, &VideoOptionsDialog::styleChanged);
    AddField(new SliderField(S::CHROMA_BLUE, QStringLiteral("Chroma Blue"), QString()), false, Qt::AlignLeft);
    AddField(new SliderField(S::CHROMA_RED, QStringLiteral("Chroma Red"), QString()), false, Qt::AlignLeft);
}

QByteArray VideoOptionsDialog::formatFileText(const QString &choice)
{
    // A substring match that ignores case: "PAL 4:3" gives "pal", while "NTSC" and also an empty
    // text give "ntsc".
    return choice.toLower().contains(QLatin1String("pal")) ? QByteArrayLiteral("pal") : QByteArrayLiteral("ntsc");
}

void VideoOptionsDialog::styleChanged(QString)
{
    redrawText();
}

void VideoOptionsDialog::redrawText()
{
    dialogWindow()->update();
    if (OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard())
        keyboard->styleChanged();
}

void VideoOptionsDialog::formatChanged(QString)
{
    MessageDialog *question = MessageDialog::createYesNo(
        QStringLiteral("The unit will have to reboot after this change is made. Are you sure?"),
        QStringLiteral("Change SD output format?"));
    // Only yes is connected, so any other answer writes no file and starts no restart.
    if (question)
        connect(question, &MessageDialog::yes, this, &VideoOptionsDialog::saveFormatAndRestart);
}

void VideoOptionsDialog::saveFormatAndRestart()
{
    if (!m_format)
        return;
    const QString path = DeviceRoot::path(QString::fromLatin1(kFormatFile));
    QString reason;
    // The choice is read from the row now, not carried over from the signal that raised the
    // question. The write comes before the shutdown because a restart without the new file would
    // come up in the old format.
    if (!writeWholeFile(path, formatFileText(m_format->value()), &reason)) {
        CPF_LOG(ERROR, "VideoOptionsDialog") << "cannot write the SD output format into " << path << ": " << reason;
        MessageDialog::createError(
            QStringLiteral("The SD output format could not be saved. The unit will not restart."), kErrorTitle);
        return;
    }
    // 50000 microseconds are 50 ms, during which the calling thread is blocked.
    QThread::usleep(kPauseBeforeRestartUs);
    const CommandResult result =
        CommandRunner::run(QStringLiteral("/sbin/shutdown"), {QStringLiteral("-r"), QStringLiteral("now")});
    if (!result.ok()) {
        // Ending the program now would leave the unit without its screen and
        // still on the old format.
        CPF_LOG(ERROR, "VideoOptionsDialog")
            << "/sbin/shutdown -r now failed (started " << result.started << ", exit status " << result.exitCode << ")";
        MessageDialog::createError(
            QStringLiteral("The unit could not be restarted. The new SD output format applies after the next start."),
            kErrorTitle);
        return;
    }
    endProcess();
}

// raise returns only after the handler has run, so the handler's request to quit is already made
// when control goes back to saveFormatAndRestart.
void VideoOptionsDialog::endProcess()
{
    // As the power-off sequence: the handler installed at start-up turns
    // SIGTERM into the end of the event loop with status 0.
    std::raise(SIGTERM);
}
