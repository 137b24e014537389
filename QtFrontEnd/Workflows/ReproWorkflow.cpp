/*
 * Turns one key press into a finished record of the current animal. The class keys share addValue,
 * which counts the animal, chooses a free file name, stores an image or a clip, adds a row to the
 * results file and lets the image go live again. The session, animal and second tag come from
 * ReproWorkflowDialog by way of the settings, so the dialog has to be accepted before a class key
 * is of use. Two monitored settings together decide whether the workflow is on. ReproWorkflowCsv
 * gathers a row while it lives and writes it in its destructor, so its scope fixes the moment of
 * writing.
 */
#include "ReproWorkflow.h"

#include "ButtonBar.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "FrozenImage.h"
#include "GiveWay.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "ProcessingDialog.h"
#include "ReproResultsFile.h"
#include "ReproWorkflowDialog.h"
#include "Settings.h"
#include "StoredFiles.h"
#include "VideoPane.h"
#include "WorkflowStatusLabel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTime>

namespace {
constexpr int kRecordArgument = 2207;
constexpr unsigned long kClipMs = 2000;
constexpr unsigned int kProcessingMs = 250;
} // namespace

ReproWorkflow::ReproWorkflow(QObject *parent) : BaseWorkflow(QStringLiteral("Repro"), parent)
{
    registerKeyCallback(Qt::Key_1, &ReproWorkflow::addGroup1);
    registerKeyCallback(Qt::Key_2, &ReproWorkflow::addGroup2);
    registerKeyCallback(Qt::Key_3, &ReproWorkflow::addGroup3);
    registerKeyCallback(Qt::Key_4, &ReproWorkflow::addGroup4);
    registerKeyCallback(Qt::Key_B, &ReproWorkflow::addBred);
    registerKeyCallback(Qt::Key_O, &ReproWorkflow::addOpen);
    registerKeyCallback(KeyContainer::Key_Patient, &ReproWorkflow::openWorkflowDialog);

    // Each of the two slots keeps its own half of the condition and then applies both, so it makes
    // no difference which setting changes first.
    Settings::monitor(Cfg_Settings::REPRO_WORKFLOW_ENABLED, this, SLOT(handleEnableChanged(QString)), true);
    Settings::monitor(Cfg_Settings::SUPPORTED_WORKFLOWS, this, SLOT(handleSupportedWorkflowChanged(QString)), true);
}

// The last row, "#", shows the same animal count that addValue copies into the results row; the
// others are the class counters the keys raise.
void ReproWorkflow::addSideBarRows()
{
    const QList<QPair<QString, Cfg_Settings::SettingId>> rows{
        {QStringLiteral("G1"), Cfg_Settings::REPRO_WORKFLOW_G1_NUMBER},
        {QStringLiteral("G2"), Cfg_Settings::REPRO_WORKFLOW_G2_NUMBER},
        {QStringLiteral("G3"), Cfg_Settings::REPRO_WORKFLOW_G3_NUMBER},
        {QStringLiteral("G4"), Cfg_Settings::REPRO_WORKFLOW_G4_NUMBER},
        {QStringLiteral("B"), Cfg_Settings::REPRO_WORKFLOW_B_NUMBER},
        {QStringLiteral("O"), Cfg_Settings::REPRO_WORKFLOW_O_NUMBER},
        {QStringLiteral("#"), Cfg_Settings::CARCASS_MERIT_ANIMAL_COUNT}};
    for (const auto &row : rows)
        addLabel(row.first, row.second, WorkflowStatusLabel::INT, QVariant());
}

bool ReproWorkflow::setRfidTag(const QString &)
{
    // The tag is not handed over here: the dialog listens to NEW_RFID_TAG itself and fills the
    // animal's ID from it.
    showDialog<ReproWorkflowDialog>(true);
    return true;
}

bool ReproWorkflow::openWorkflowDialog()
{
    // Typed alike however it is opened: a session typed in other letters is
    // another folder and another results file for the same herd.
    showDialog<ReproWorkflowDialog>(true);
    return true;
}

void ReproWorkflow::closeDialogs()
{
    // Through the one door: a message over the dialog stays, and what the
    // vet typed into it is named.
    GiveWay(QStringLiteral("Closed with the reproduction workflow")).forDialog([](const MenuButtonHandler &h) {
        // Chosen by type, so that dialogs of other workflows are left to their owners.
        return dynamic_cast<const ReproWorkflowDialog *>(&h) != nullptr;
    });
}

// Each of the six class methods pairs a counter with the setting that holds the class's name. The
// two must belong together, or an animal is counted in one class and its file and row are named
// after another.
bool ReproWorkflow::addGroup1()
{
    return addValue(Cfg_Settings::REPRO_WORKFLOW_G1_NUMBER, Cfg_Settings::REPRO_WORKFLOW_1);
}

bool ReproWorkflow::addGroup2()
{
    return addValue(Cfg_Settings::REPRO_WORKFLOW_G2_NUMBER, Cfg_Settings::REPRO_WORKFLOW_2);
}

bool ReproWorkflow::addGroup3()
{
    return addValue(Cfg_Settings::REPRO_WORKFLOW_G3_NUMBER, Cfg_Settings::REPRO_WORKFLOW_3);
}

bool ReproWorkflow::addGroup4()
{
    return addValue(Cfg_Settings::REPRO_WORKFLOW_G4_NUMBER, Cfg_Settings::REPRO_WORKFLOW_4);
}

bool ReproWorkflow::addBred()
{
    return addValue(Cfg_Settings::REPRO_WORKFLOW_B_NUMBER, Cfg_Settings::REPRO_WORKFLOW_B);
}

bool ReproWorkflow::addOpen()
{
    return addValue(Cfg_Settings::REPRO_WORKFLOW_O_NUMBER, Cfg_Settings::REPRO_WORKFLOW_O);
}

void ReproWorkflow::handleEnableChanged(QString value)
{
    m_optionOn = value.compare(u"on", Qt::CaseInsensitive) == 0;
    setEnabled(m_optionOn && m_supportedHere);
}

void ReproWorkflow::handleSupportedWorkflowChanged(QString value)
{
    // The list is split at bare commas and compared exactly: "Sheep,Repro" turns the workflow on,
    // while "Sheep, Repro" or "repro" does not.
    m_supportedHere = value.split(QLatin1Char(',')).contains(QStringLiteral("Repro"));
    setEnabled(m_optionOn && m_supportedHere);
}

// The steps build on each other: the raised counters go into the row, the free name serves both
// the saved file and the row, and the freeze is lifted last, when the view has been stored.
bool ReproWorkflow::addValue(Cfg_Settings::SettingId counter, Cfg_Settings::SettingId className)
{
    // Leaves before any counter has moved, so a press without a valid session needs nothing
    // undone.
    if (!isScanSessionValid(true))
        return true;
    // Raised before the row is written, so the row carries the new number: with 4 stored, this
    // animal's row says 5.
    Settings::adjustValue(Cfg_Settings::REPRO_WORKFLOW_IMAGE_NUMBER, 1);
    Settings::adjustValue(counter, 1);
    const QString label = Settings::value(className).toString();
    // One flag decides both the extension and the way of saving further down, so the name and the
    // content of the file agree.
    const bool clip =
        Settings::value(Cfg_Settings::REPRO_IMG_VIDEO).toString().compare(u"video", Qt::CaseInsensitive) == 0
        || Settings::ultrasoundFrozen();
    // With the class named "Twin" and the number 3, an image becomes "Twin_3.jpg". All three texts
    // go into a single arg call because the class name is typed by the operator: in chained calls
    // a "%2" inside it would be taken for a place to fill.
    const QString name = QStringLiteral("%1_%2.%3")
                             .arg(label, Settings::value(Cfg_Settings::REPRO_WORKFLOW_VIDEO_NUMBER).toString(),
                                 clip ? QStringLiteral("mp4") : QStringLiteral("jpg"));
    // The same animal and class again would reuse the name: the earlier file
    // stays, the new one takes the next free name.
    const QFileInfo wanted(getAbsoluteFilePath(name, QStringLiteral("_")));
    // The search for a free name needs the folder as the host sees it, but only the bare file name
    // is taken back. The path given to the save calls keeps the device folder.
    const QString fileName = ReproResultsFile::freeName(DeviceRoot::path(wanted.path()), wanted.fileName());
    const QString path = wanted.path() + QLatin1Char('/') + fileName;
    m_lastFile = path;

    // Held by a QPointer because the banner can be destroyed while the clip is recorded or a
    // message is up; the pointer then turns null and the closing step below skips it.
    QPointer<SmartDialog> banner = new SmartDialog(label, DialogField::TRANSLUCENT, false, true);
    banner->Install(0, true);
    VideoPane *pane = VideoPane::Instance();
    if (pane)
        pane->HideCursor();

    if (clip) {
        if (!saveClip(path)) {
            MessageDialog::createError(QStringLiteral("Failed to save video!"), QStringLiteral("ERROR!"));
            CPF_LOG(ERROR, "ReproWorkflow") << "Failed to save video to " << path;
        }
    } else if (!saveImage(path)) {
        CPF_LOG(ERROR, "ReproWorkflow") << "Failed to save screen shot to " << path;
    }

    {
        // The inner block ends the writer's life, and with it writes the row, before the
        // processing dialog opens. The columns are time, animal ID, second tag, class, image
        // number, animal count and file name, in that order.
        ReproWorkflowCsv row(getScanSession());
        row << label << Settings::value(Cfg_Settings::REPRO_WORKFLOW_IMAGE_NUMBER).toString()
            << Settings::value(Cfg_Settings::CARCASS_MERIT_ANIMAL_COUNT).toString() << fileName;
    }

    auto *opened = new ProcessingDialog(kProcessingMs, true);
    // A dialog that could not be installed is not shown, so it is given up for deletion here.
    if (!opened->Install(0, true))
        opened->deleteLater();
    if (banner) {
        banner->close(true);
        banner->deleteLater();
    }

    Settings::setScanningFreeze(0);
    // The saved image is let go with its cine controls and measurements, and
    // the freeze key's setting with it.
    GiveWay(QStringLiteral("Closed as the image went live")).closeWhere([](const MenuButtonHandler &h) {
        return h.closesWithFrozenImage(false);
    });
    FrozenImage::released();
    return true;
}

bool ReproWorkflow::saveClip(const QString &path)
{
    // Cleared before the recording starts, so that old drawings are gone from the pane by then.
    if (VideoPane *pane = VideoPane::Instance())
        pane->drawing.clearAllDrawings();
    Ctl_MgrIf *control = Ctl_MgrIf::Instance();
    bool answered = false;
    const int started = control->recordStart(kRecordArgument, &answered);
    // The control manager records while the GUI waits.
    QThread::msleep(kClipMs);
    // Sent before the answer to the start is judged: a start whose answer came late may be
    // recording, and it has to end before the save.
    control->recordStop();
    // Only a record start the control manager answered with a refusal
    // recorded nothing. An answer that came late (to the start or the stop)
    // may hide a clip that was recorded: it is saved, and only the save's own
    // answer says whether the clip was kept.
    if (answered && started != 0)
        return false;
    return control->saveVideo(path.toUtf8().constData()) == 0;
}

// Settles path and access once, at the start. On failure the field list stays empty, operator<<
// drops what it is given and the destructor returns at once, so the operator gets one message for
// the row.
ReproWorkflowCsv::ReproWorkflowCsv(const QString &session) : m_session(session)
{
    const QString folder = QDir::cleanPath(StoredFiles::saveDir(QString(), true));
    MakeDir(QDir(folder));
    // The typed session name must stay one file name inside the save folder.
    m_path = folder + QLatin1Char('/') + StoredFiles::patientFolderName(session) + QStringLiteral(".csv");
    const QString host = DeviceRoot::path(m_path);
    m_isNew = !QFileInfo::exists(host);
    if (m_isNew) {
        // A file that does not exist yet is not created as a test; a writable folder is enough,
        // and no empty file is left behind.
        const QFileInfo dir(QFileInfo(host).path());
        m_isOpen = dir.isDir() && dir.isWritable();
    } else {
        // ReadWrite without Truncate keeps the rows already there. The probe closes at the end of
        // this branch, before the destructor appends.
        QFile probe(host);
        m_isOpen = probe.open(QIODevice::ReadWrite);
    }
    if (!m_isOpen) {
        reportFailure();
        return;
    }
    m_fields << QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))
             << Settings::value(Cfg_Settings::PATIENT_ID).toString()
             << Settings::value(Cfg_Settings::SECOND_TAG).toString();
}

ReproWorkflowCsv::~ReproWorkflowCsv()
{
    // A second failure is possible below: access was there at construction, but the append itself
    // did not succeed.
    if (!m_isOpen)
        return;
    const QByteArray header = ReproResultsFile::header(Settings::value(Cfg_Settings::CLINIC_NAME).toString(),
        Settings::value(Cfg_Settings::SYSTEM_START_TIME).toString(),
        Settings::value(Cfg_Settings::CARCASS_SCAN_SESSION).toString());
    QString reason;
    if (!ReproResultsFile::append(DeviceRoot::path(m_path), header, ReproResultsFile::row(m_fields), &reason)) {
        CPF_LOG(DEBUG, "ReproWorkflow") << reason;
        reportFailure();
    }
}

// Callers may chain texts without asking isOpen first, as addValue does.
ReproWorkflowCsv &ReproWorkflowCsv::operator<<(const QString &text)
{
    if (m_isOpen)
        m_fields << text;
    return *this;
}

void ReproWorkflowCsv::reportFailure()
{
    cpf_log("Failed to open %s", qPrintable(m_path));
    MessageDialog::create(MessageDialog::MSG_ERROR, QStringLiteral("ERROR"),
        QStringLiteral("Cannot open file") + m_path, {QStringLiteral("Yes"), QStringLiteral("No")}, -1);
}
