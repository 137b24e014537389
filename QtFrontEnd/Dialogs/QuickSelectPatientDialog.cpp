#include "QuickSelectPatientDialog.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "LeftRightComboBox.h"
#include "MessageDialog.h"
#include "PatientChooser.h"
#include "PatientDialog.h"
#include "PatientMoveHelper.h"
#include "PatientQuery.h"
#include "ReviewMenu.h"
#include "SaveFileDialog.h"
#include "StaticTextField.h"
#include "StoredFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

namespace {
const QString kMoveFile = QStringLiteral("Move File");
const QString kError = QStringLiteral("ERROR!");
const QString kCompleted = QStringLiteral("Completed!");

// Something stands at the device path; a link that leads nowhere counts.
bool occupied(const QString &devicePath)
{
    const QFileInfo info(DeviceRoot::path(devicePath));
    return info.exists() || info.isSymLink();
}

void fail(const QString &text)
{
    MessageDialog::createError(text, kError);
}
} // namespace

QuickSelectPatientDialog::QuickSelectPatientDialog(const QString &action, const QString &filePath)
    : SmartDialog(QStringLiteral("Select Patient"), DialogField::OPAQUE, false, false),
      m_filePath(filePath),
      m_action(action)
{
    m_createButton = AddField(new ButtonField({QStringLiteral("Create Patient")}, false), false, Qt::AlignCenter);
    AddField(new StaticTextField(QStringLiteral("OR"), QString()), false, Qt::AlignCenter);

    // Every patient, each shown with what tells it from another of its name
    // and kept with its key: the chosen one is fetched by its key.
    auto *patients =
        new ComboBoxField(Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Patients"), {}, true);
    PatientQuery all(true, QString(), QString(), QString(), QString(), QString(), QString());
    PatientChooser::fill(patients->comboBox(), PatientChooser::rows(all));
    m_patients = AddField(patients, false, Qt::AlignCenter);
    m_actionButton = AddField(new ButtonField({action}, false), false, Qt::AlignCenter);
    // Names and owners of the most a field takes make entries wider than the
    // screen: the box is as wide as its widest entry where the screen has
    // room for it, else it takes what the screen leaves beside it, and shows
    // each entry shortened to what tells it apart.
    if (m_patients)
        m_patients->fitWithinScreen(dialogWindow());

    if (m_actionButton)
        connect(m_actionButton->buttons().constFirst(), &QPushButton::clicked, this,
            &QuickSelectPatientDialog::moveCopyFile);
    if (m_createButton)
        connect(m_createButton->buttons().constFirst(), &QPushButton::clicked, this,
            &QuickSelectPatientDialog::createPatient);
}

bool QuickSelectPatientDialog::isMove() const
{
    return m_action == kMoveFile;
}

QString QuickSelectPatientDialog::getPatientPath()
{
    // The folder is named by the patient's name, not by the text shown.
    const QString name =
        m_patients ? PatientChooser::name(m_patients->comboBox(), m_patients->comboBox()->currentIndex()) : QString();
    m_patientPath = SaveFileDialog::rootDir() + QStringLiteral("/Patients/") + StoredFiles::patientFolderName(name);
    return m_patientPath;
}

void QuickSelectPatientDialog::moveCopyFile()
{
    const bool move = isMove();
    // Kept here: the dialog may be gone once a tool has run.
    const QString filePath = m_filePath;
    const QString failed = move ? QStringLiteral("Failed to move file.") : QStringLiteral("Failed to copy file.");
    if (!occupied(filePath)) {
        MessageDialog::createNotify(
            QStringLiteral("File doesn't exist for copy/move. Close and reopen it."), kError, 2000);
        return;
    }

    // The chosen patient's record, by the key kept beside the entry; its
    // name must still be the one the folder is named by. With no patient to
    // choose the file goes to the patients' folder as it is: there is no
    // record to give it.
    const QString destination = QDir::cleanPath(getPatientPath());
    const int chosenIndex = m_patients ? m_patients->comboBox()->currentIndex() : -1;
    const bool chosen = chosenIndex >= 0;
    PatientQuery::Result patient;
    if (chosen) {
        PatientQuery query(m_patients->comboBox()->itemData(chosenIndex).toInt());
        if (query.hasError() || !query.next()
            || query.result().name != PatientChooser::name(m_patients->comboBox(), chosenIndex)) {
            fail(failed + QStringLiteral(" The patient was not found."));
            return;
        }
        patient = query.result();
    }

    MakeDir(QDir(destination));
    const QString name = QFileInfo(filePath).fileName();
    const QString target = destination + QLatin1Char('/') + name;
    // The patient's own file of that name (or the file itself, when it is
    // already there) is never replaced.
    if (occupied(target)) {
        fail(failed + QStringLiteral(" A file named ") + name + QStringLiteral(" is already in the patient's folder."));
        return;
    }

    // The tools turn the event loop (without user input) while they run, so
    // this dialog may be gone when they come back.
    const QPointer<QuickSelectPatientDialog> alive(this);
    // A moved file takes the patient's details before it gets its name in
    // the patient's folder, and leaves its old place only then: cut short,
    // it is in either folder with that folder's patient, never with the
    // other's. A copy takes them before it gets its name, and gets it only
    // whole and flushed.
    const PatientQuery::Result *details = chosen ? &patient : nullptr;
    const PatientMoveHelper::Outcome outcome = move ? PatientMoveHelper::moveFile(filePath, destination, details)
                                                    : PatientMoveHelper::copyFile(filePath, destination, details);
    if (outcome == PatientMoveHelper::Outcome::NotRelabelled) {
        fail(failed + QStringLiteral(" Unable to update metadata."));
        return;
    }
    if (outcome != PatientMoveHelper::Outcome::Made) {
        fail(failed);
        return;
    }
    MessageDialog::createNotify(
        move ? QStringLiteral("Move was completed!") : QStringLiteral("Copy was completed!"), kCompleted, 2000);
    if (alive)
        alive->close(true);
}

void QuickSelectPatientDialog::createPatient()
{
    close(true);
    if (ButtonBar *bar = ButtonBar::Instance(); bar && bar->Find<ReviewMenu>())
        bar->DeleteHandlers<ReviewMenu>();
    auto *patients = new PatientDialog;
    if (!patients->Install(-1, true))
        patients->deleteLater();
}
