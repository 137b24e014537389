/*
 * Moves the checked items out of the "Unassigned" folder in stages: the selection gives targets,
 * these give the files that carry patient data, relabelled copies of those are made, and then the
 * items are moved. A stage that yields nothing or fails ends the add with an error and leaves the
 * check marks alone. The dialog may be destroyed during the long stages, so from there on the add
 * works on local copies and guarded pointers.
 */
#include "AddToPatientDialog.h"

#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientMoveHelper.h"
#include "ProcessingDialog.h"
#include "SaveFileDialog.h"
#include "SignalSoftKey.h"
#include "TreeViewSystemField.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {
const QString kError = QStringLiteral("ERROR!");

QString unassignedFolder()
{
    return SaveFileDialog::rootDir() + QStringLiteral("/Unassigned");
}
} // namespace

AddToPatientDialog::AddToPatientDialog(
    const QString &patientFolder, const QString &patientName, const PatientQuery::Result &patient)
    : SmartDialog(QStringLiteral("Add Data to Patient: ") + patientName, DialogField::OPAQUE, true, true),
      m_patientFolder(patientFolder),
      m_patientName(patientName),
      m_patient(patient)
{
    const QString unassigned = unassignedFolder();
    m_tree = new TreeViewSystemField(dialogWindow(), Cfg_Settings::INVALID, unassigned, {QString()}, QString());
    m_tree->setRootPath(unassigned);
    // Kept through the window, which owns the field once it is laid out.
    TreeViewSystemField *tree = m_tree;
    // Without a placed tree the dialog gets no "Add Files" key, and the null m_tree makes
    // addSelectedFiles return at once.
    if (!AddField(tree, false, Qt::AlignLeft)) {
        m_tree = nullptr;
        return;
    }
    add(new SignalSoftKey(QStringLiteral("Add Files"), this, SLOT(addSelectedFiles())));
    // This signal is the dialog's own; it is emitted after a successful add so that the tree drops
    // what has moved away.
    connect(this, &AddToPatientDialog::update, m_tree, &TreeViewSystemField::update);
    m_tree->setPreviewEnabled(false);
}

bool AddToPatientDialog::install(int index, bool leaveFullscreen)
{
    return Install(index, leaveFullscreen);
}

bool AddToPatientDialog::Install(int index, bool leaveFullscreen)
{
    // Kept because the progress dialog is later installed at the same index. A call to install()
    // also passes through here.
    m_openIndex = index;
    return SmartDialog::Install(index, leaveFullscreen);
}

void AddToPatientDialog::addSelectedFilesProgress(int percent, void *context)
{
    // The context is the address of the guard, not of the dialog: a progress dialog deleted during
    // the move then reads as null instead of leaving a dangling pointer.
    auto *progress = static_cast<QPointer<ProcessingDialog> *>(context);
    if (progress && *progress)
        (*progress)->updateProcessing(percent);
    // Repaints go through but keys and clicks wait, so the user cannot start a second add from
    // inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void AddToPatientDialog::showMoveError(const QString &text, const QString &sourceRoot, const QString &item)
{
    QStringList lines{text};
    // With the root "/data/Unassigned", the item "/data/Unassigned/a/b" is shown as "a/b".
    if (!item.isEmpty())
        lines << QDir(sourceRoot).relativeFilePath(item);
    MessageDialog::createError(lines, kError);
}

void AddToPatientDialog::addSelectedFiles()
{
    if (!m_tree)
        return;
    QStringList selection;
    m_tree->getSelectedItems(selection);
    if (selection.isEmpty()) {
        MessageDialog::createError(QStringLiteral("No files or folders selected."), kError);
        return;
    }

    const QString sourceRoot = unassignedFolder();
    const PatientMoveHelper helper;
    const QStringList targets = helper.buildMoveTargets(selection, sourceRoot);
    // Both an empty target list and targets without files to relabel end in the same error below,
    // before anything is written.
    const QStringList files = targets.isEmpty()
        ? QStringList()
        : helper.buildMetadataTargets(selection, targets, sourceRoot, m_patientFolder);
    if (files.isEmpty()) {
        MessageDialog::createError(QStringLiteral("No movable files found for the selected items."), kError);
        return;
    }
    // The event loop turns while the patient data is written and while "mv"
    // runs: this dialog or the progress dialog may be gone when it comes
    // back, so nothing of either is used unguarded after this point.
    const QPointer<AddToPatientDialog> alive(this);
    // Copied by value, since the members go when the dialog does.
    const QString patientName = m_patientName;
    const QString destinationRoot = m_patientFolder;
    const PatientQuery::Result patient = m_patient;
    QPointer<ProcessingDialog> progress = new ProcessingDialog(0, 100, "Moving files...", false);
    progress->Install(m_openIndex, true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The patient data first, into a copy of every file: a file that cannot
    // name its new patient stops the add before any file has changed. Each
    // copy takes its file's place only once the file has arrived.
    PatientMoveHelper::Relabelled copies;
    QString failed;
    // If relabelling fails, moveFiles is not called at all, and the file to report comes from
    // copies; "failed" is filled for the move only.
    const bool relabelled = helper.relabel(files, patient, copies);
    const bool moved = relabelled
        && helper.moveFiles(
            selection, targets, sourceRoot, destinationRoot, &addSelectedFilesProgress, &progress, &copies, &failed);
    // Done before the outcome is looked at, so that none of the returns below leaves the progress
    // dialog standing. It may already be gone, hence the test.
    if (progress) {
        if (moved)
            progress->updateProcessing(100);
        progress->deleteLater();
    }
    if (!relabelled) {
        showMoveError(
            QStringLiteral("Failed to add files. Unable to update metadata."), sourceRoot, copies.failedFile());
        return;
    }
    if (!moved) {
        showMoveError(QStringLiteral("Failed to add files. Unable to move one or more items."), sourceRoot, failed);
        return;
    }
    // Check marks are cleared on success only; after an error the same selection can be tried
    // again.
    if (alive && alive->m_tree)
        alive->m_tree->clearSelectedItems();
    // The message lists the last path part of each target, so a checked folder appears as one name
    // and not as its files.
    QStringList names;
    for (const QString &target : targets)
        names << QFileInfo(target).fileName();
    MessageDialog::createNotify(
        QStringLiteral("Added files to patient: ") + patientName + QLatin1Char('\n') + names.join(QLatin1Char('\n')),
        QStringLiteral("Completed!"), 2000);
    // The guard is tested afresh here, not carried over from the test above.
    if (alive)
        Q_EMIT alive->update();
}
