/*
 * Runs one export, to a USB stick or a PACS server, and shows its progress. requestTransfer checks
 * the target, reserves the process-wide run and moves a TransferFiles worker to its own thread;
 * signals bring progress and the end back to this dialog. handleStatusUpdate is where a run ends
 * for the dialog, and cancelDialog either asks a run to stop or closes the window, depending on
 * m_running. The worker and its thread delete themselves, so the run can outlive the dialog.
 * Progress updates handle pending events, so callers must check that the dialog still exists
 * before using it again.
 */
#include "FileExportManager.h"

#include "CpfLog.h"
#include "ExportFilesDialog.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "ProgressField.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "StaticTextField.h"
#include "TransferFiles.h"
#include "UsbStick.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QThread>
#include <QTimer>

using S = Cfg_Settings;

namespace {
const char *const LogName = "FileExportManager";
const QString kAnotherRun = QStringLiteral("Another export is under way. Wait for its end.");
} // namespace

FileExportManager::FileExportManager(FileExportManager::TransferType const &type)
    : SmartDialog(type == PacsUpload ? QStringLiteral("PACS Connection") : QStringLiteral("USB transfer")), m_type(type)
{
    m_status = new StaticTextField(QStringLiteral("Status:"), QStringLiteral("Idle"));
    m_overall =
        new ProgressField(type == PacsUpload ? QStringLiteral("Upload Progress") : QStringLiteral("Transfer Progress"));
    m_file = new ProgressField(QStringLiteral("File Progress"));

    if (type == UsbTransfer) {
        // The start value comes from the setting, whatever its letter case; the caller may
        // override it before the run. PACS uploads use DICOM throughout.
        m_dicom =
            Settings::value(S::EXPORT_FORMAT).toString().compare(QLatin1String("DICOM"), Qt::CaseInsensitive) == 0;
        AddField(m_status);
        AddField(m_overall);
        AddField(m_file);
        add(new SignalSoftKey(QStringLiteral("Transfer"), this, SLOT(requestTransfer())));
    } else {
        m_dicom = true;
        // The connection rows exist only where they are shown.
        m_host = new LineEditField(S::PACS_HOST, QStringLiteral("Host or IP"), true);
        m_port = new LineEditField(S::PACS_PORT, QStringLiteral("Port"), true);
        // The filter limits the length, not the range: "70000" has five digits and passes, and is
        // refused later by requestTransfer.
        m_port->setInpFilterRex(QStringLiteral("[0-9]{1,5}"));
        m_callingAet = new LineEditField(S::PACS_CALLING_AET, QStringLiteral("Local AE Title"), true);
        m_calledAet = new LineEditField(S::PACS_CALLED_AET, QStringLiteral("Remote AE Title"), true);
        AddField(new StaticTextField(QStringLiteral("Enter the PACS server connection details:"), QString()));
        AddField(m_host);
        AddField(m_port);
        AddField(m_callingAet);
        AddField(m_calledAet);
        AddField(m_status);
        AddField(m_overall);
        AddField(m_file);
        add(new SignalSoftKey(QStringLiteral("Upload"), this, SLOT(requestTransfer())));
    }

    QLabel *label = m_status->textLabel();
    label->setWordWrap(true);
    label->setMinimumWidth(400);
    // Measured while the label reads "Idle", one line, and doubled to leave room for longer
    // messages that wrap.
    label->setMinimumHeight(label->sizeHint().height() * 2);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    for (ProgressField *bar : {m_overall, m_file}) {
        bar->setMinimum(0);
        bar->setMaximum(100);
        bar->setValue(0);
    }
    m_status->textLabel()->setText(QStringLiteral("Idle"));
    // Cancel takes the place of the back key, so that leaving goes through cancelDialog, which
    // stops a run before it closes anything.
    removeBackKey();
    add(new SignalSoftKey(QStringLiteral("Cancel"), this, SLOT(cancelDialog())));
    if (dialogWindow() && dialogWindow()->layout())
        dialogWindow()->layout()->setSizeConstraint(QLayout::SetMinimumSize);
    setInputsEnabled(true);
}

// While a run is under way the dialog does not make room for others, since it shows the progress
// and holds the Cancel key.
MenuButtonHandler::Closing FileExportManager::givesWay() const
{
    return m_running ? Closing::Stays : SmartDialog::givesWay();
}

QString FileExportManager::statusMessage(Status status)
{
    using namespace ExportTransfer;
    switch (status) {
    case Complete: return QStringLiteral("Complete");
    case DicomDirFailed: return QStringLiteral("Failed to create DICOM dir");
    case PacsConnectFailed: return QStringLiteral("Failed to connect to PACS server");
    case PacsUploadFailed: return QStringLiteral("Failed to upload to PACS server");
    case InvalidHost: return QStringLiteral("Invalid Host");
    case InvalidPort: return QStringLiteral("Invalid Port");
    case InvalidScuScp: return QStringLiteral("Invalid SCU/SCP");
    case NoFilesSelected: return QStringLiteral("No Files Selected");
    case DicomConversionFailed: return QStringLiteral("Failed to convert media to DICOM");
    case UsbTransferFailed: return QStringLiteral("Failed to transfer files to USB device");
    case UsbReadOnly:
        return QStringLiteral("The USB stick cannot be written: it is read-only or damaged. Check it on a PC.");
    case SameUsbStick: return QStringLiteral("The files are on this USB stick already: nothing was copied.");
    case NamesRecordBlocked:
        return QStringLiteral("A folder quendal-names.txt on the USB stick is in the way. Move it on a PC.");
    }
    // Reached for a value that none of the cases names.
    return QStringLiteral("Unknown");
}

QString FileExportManager::statusText() const
{
    return m_status->textLabel()->text();
}

void FileExportManager::enableAutoRun()
{
    // Without a window no filter is installed and the run has to be started by key.
    m_autoRun = true;
    if (dialogWindow())
        dialogWindow()->installEventFilter(this);
}

bool FileExportManager::eventFilter(QObject *watched, QEvent *event)
{
    // Disarmed on the first show, so that showing the window again does not start a second run.
    // The zero timer lets the show event finish first; requestTransfer then runs from the event
    // loop.
    if (m_autoRun && watched == dialogWindow() && event->type() == QEvent::Show) {
        m_autoRun = false;
        dialogWindow()->removeEventFilter(this);
        QTimer::singleShot(0, this, &FileExportManager::requestTransfer);
    }
    return SmartDialog::eventFilter(watched, event);
}

void FileExportManager::setInputsEnabled(bool const &enabled)
{
    // In a USB transfer these four pointers are null, as the rows are not created.
    for (LineEditField *field : {m_host, m_port, m_callingAet, m_calledAet}) {
        if (field)
            field->setEnabled(enabled);
    }
}

bool FileExportManager::checkPacsConnection(PacsServer::ConnectionParams const &params)
{
    const QPointer<FileExportManager> alive(this);
    updateProgressInternal(0, QStringLiteral("Checking PACS connection..."));
    // The pending events just handled may have removed this dialog.
    if (!alive)
        return false;
    // The echo is made in this thread before any worker exists, so an unreachable server is
    // reported without starting a run.
    const PacsServer server(params);
    QString error;
    if (!server.testEcho(&error)) {
        CPF_LOG(ERROR, LogName) << "PACS C-ECHO failed: " << error;
        // Pending events are handled here as well, so this object may be gone afterwards; nothing
        // but the local result is used after it.
        updateProgressInternal(0, QStringLiteral("PACS connection failed: %1").arg(error));
        return false;
    }
    return true;
}

void FileExportManager::requestTransfer()
{
    // One run at a time in the whole process, not only in this dialog. A
    // run whose dialog went (a road that clears the whole stack) goes on to
    // its end: this one says why it does not start.
    if (m_running || TransferFiles::isRunActive()) {
        CPF_LOG(WARN, LogName) << "already running";
        // If the run is this dialog's own, its progress text stays; the notice is for a run
        // started elsewhere.
        if (!m_running)
            m_status->textLabel()->setText(kAnotherRun);
        return;
    }

    PacsServer::ConnectionParams params;
    UsbStick stick;
    if (m_type == UsbTransfer) {
        stick = UsbStick::named(m_driveName);
        if (!stick.isPresent()) {
            // m_running is false here, so this closes the window. Deletion is deferred, which
            // keeps the object valid until the method returns.
            cancelDialog();
            MessageDialog::createError(QStringLiteral("Please insert USB drive"), QStringLiteral("ERROR!"));
            return;
        }
    } else {
        if (!Settings::value(S::WIFI_CONNECTED).toString().toLower().contains(QLatin1String("on"))) {
            cancelDialog();
            MessageDialog::createError(QStringLiteral("No Internet Connection"), QStringLiteral("ERROR!"));
            return;
        }
        const QString host = m_host->value().trimmed();
        const QString portText = m_port->value().trimmed();
        const QString callingAet = m_callingAet->value().trimmed();
        const QString calledAet = m_calledAet->value().trimmed();
        bool portOk = false;
        // The accepted range is 1 to 65535, which makes the later cast to quint16 lossless. An
        // empty text fails the conversion, "0" and "70000" fail the range test, and all three end
        // as InvalidPort.
        const int port = portText.toInt(&portOk, 10);
        if (host.isEmpty()) {
            CPF_LOG(DEBUG, LogName) << "Invalid Host";
            handleStatusUpdate(ExportTransfer::InvalidHost);
            return;
        }
        if (!portOk || port < 1 || port > 65535) {
            CPF_LOG(DEBUG, LogName) << "Invalid Port";
            handleStatusUpdate(ExportTransfer::InvalidPort);
            return;
        }
        if (callingAet.isEmpty() || calledAet.isEmpty()) {
            CPF_LOG(DEBUG, LogName) << "Invalid SCU/SCP";
            handleStatusUpdate(ExportTransfer::InvalidScuScp);
            return;
        }
        // Stored before the connection is tried, so the details typed in are kept even when the
        // server does not answer.
        Settings::setValue(S::PACS_HOST, host, Ctl_MsgPayload::APPLY_NORMAL);
        Settings::setValue(S::PACS_PORT, port, Ctl_MsgPayload::APPLY_NORMAL);
        Settings::setValue(S::PACS_CALLING_AET, callingAet, Ctl_MsgPayload::APPLY_NORMAL);
        Settings::setValue(S::PACS_CALLED_AET, calledAet, Ctl_MsgPayload::APPLY_NORMAL);
        params.host = host;
        params.port = static_cast<quint16>(port);
        params.callingAeTitle = callingAet;
        params.calledAeTitle = calledAet;

        // The check handles pending events: a key may remove this dialog
        // meanwhile, and a run must not start from a dialog no longer shown.
        const QPointer<FileExportManager> alive(this);
        const bool connected = checkPacsConnection(params);
        if (!alive || !dialogWindow() || !dialogWindow()->isVisible())
            return;
        if (!connected) {
            CPF_LOG(DEBUG, LogName) << "Failed to establish Pacs connection";
            handleStatusUpdate(ExportTransfer::PacsConnectFailed);
            return;
        }
        updateProgressInternal(0, QStringLiteral("PACS connection OK. Starting upload..."));
        // The update above handled events too, so the earlier check no longer holds and is made
        // again.
        if (!alive)
            return;
    }

    if (m_targets.isEmpty()) {
        CPF_LOG(DEBUG, LogName) << "Missing input files";
        handleStatusUpdate(ExportTransfer::NoFilesSelected);
        return;
    }
    // The test at the top only looked; this call claims the run, after the steps that may have let
    // other events in. There is no early return beyond this point, so a claimed run does get its
    // worker.
    if (!TransferFiles::reserveRun()) {
        CPF_LOG(WARN, LogName) << "already running";
        m_status->textLabel()->setText(kAnotherRun);
        return;
    }

    auto *thread = new QThread;
    auto *worker = new TransferFiles(m_targets, m_type, m_dicom, params);
    // The worker holds the stick's folder now, right after the check above,
    // and fails before any file once it is gone or another medium.
    if (m_type == UsbTransfer)
        worker->setUsbStick(stick);
    // The worker has no parent, which moveToThread requires. Its slot then runs in the new thread,
    // while results sent to this dialog are queued to the GUI thread.
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &TransferFiles::startTransferring);
    connect(worker, &TransferFiles::finished, thread, &QThread::quit);
    connect(worker, &TransferFiles::statusUpdate, this, &FileExportManager::handleStatusUpdate);
    connect(worker, &TransferFiles::updateProgress, this, &FileExportManager::updateProgressInternal);
    connect(worker, &TransferFiles::updateFileProgress, this, &FileExportManager::updateFileProgress);
    connect(worker, &TransferFiles::cancelDialog, this, &FileExportManager::cancelDialog);
    connect(worker, &TransferFiles::successDialog, this, &FileExportManager::successDialog);
    // A direct connection runs stopTransfer in the emitting thread at once. A queued one would
    // wait until the worker's thread got back to its event loop, which it cannot do while it is
    // inside startTransferring.
    connect(this, &FileExportManager::stopTransfer, worker, &TransferFiles::stopTransfer, Qt::DirectConnection);
    connect(worker, &TransferFiles::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The export dialog's running flag follows the run itself, even when
    // the dialogs that started it are gone by its end.
    connect(worker, &TransferFiles::finished, qApp, [] { ExportFilesDialog::exportRunEnded(); });
    // So does what the run tells of its end: gone before it (a road that
    // clears the whole stack), this dialog can show neither its success nor
    // its failure, which a message of their own then tells.
    const QPointer<FileExportManager> shown(this);
    // Copied now, because the lambdas below may run when this dialog no longer exists to be asked.
    const QString heading = resultHeading();
    connect(worker, &TransferFiles::successDialog, qApp, [shown, heading](QString text) {
        if (!shown)
            MessageDialog::createResult(text, heading);
    });
    connect(worker, &TransferFiles::statusUpdate, qApp, [shown, heading](ExportTransfer::Status status) {
        // Complete is left out because a success is told through successDialog, and a second
        // message would repeat it.
        if (!shown && status != ExportTransfer::Complete)
            MessageDialog::createError(statusMessage(status), heading);
    });

    setInputsEnabled(false);
    // Set before the thread starts, so that Cancel asks for a stop from the first moment on and a
    // second request is turned away.
    m_running = true;
    Q_EMIT updateRunningStatus(true);
    thread->start(QThread::InheritPriority);
}

void FileExportManager::cancelDialog()
{
    // During a run the window stays open: the worker is asked to stop, and a later call, made once
    // m_running is false, closes it.
    if (m_running) {
        updateProgressInternal(100, QStringLiteral("Canceling..."));
        Q_EMIT stopTransfer();
        return;
    }
    close(true);
    deleteLater();
}

void FileExportManager::handleStatusUpdate(ExportTransfer::Status status)
{
    // Serves both the worker's end and the refusals in requestTransfer before a run began.
    // Clearing m_running lets the next attempt start and Cancel close the window, and the
    // connection rows can be edited again.
    m_running = false;
    Q_EMIT updateRunningStatus(false);
    setInputsEnabled(true);
    m_status->textLabel()->setText(statusMessage(status));
    m_status->textLabel()->adjustSize();
}

void FileExportManager::updateProgressInternal(int percent, QString text)
{
    m_status->textLabel()->setText(text);
    m_overall->setValue(percent);
    // Lets the new text and bar appear even when the caller is about to block this thread. A key
    // press handled here can delete the dialog, so no member may be touched after this line.
    QCoreApplication::processEvents();
}

void FileExportManager::updateFileProgress(int percent)
{
    m_file->setValue(percent);
}

// The title for messages about the outcome; for PACS it differs from the window's own title, which
// speaks of the connection.
QString FileExportManager::resultHeading() const
{
    return m_type == UsbTransfer ? QStringLiteral("USB transfer") : QStringLiteral("PACS Upload");
}

void FileExportManager::successDialog(QString text)
{
    // Runs while this dialog exists; after its removal the lambda connected in requestTransfer
    // shows the same text, so the result appears once.
    const QString heading = resultHeading();
    CPF_LOG(DEBUG, LogName) << heading << ": " << text;
    // The end of work under way: no message already up may swallow it.
    MessageDialog::createResult(text, heading);
}
