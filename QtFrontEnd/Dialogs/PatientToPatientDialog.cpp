#include "PatientToPatientDialog.h"

#include "AddToPatientDialog.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "LeftRightComboBox.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientChooser.h"
#include "PatientMoveHelper.h"
#include "ProcessingDialog.h"
#include "SaveFileDialog.h"
#include "SignalSoftKey.h"
#include "StoredFiles.h"
#include "TreeViewSystemField.h"
#include "Veltrin.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {
const QString kError = QStringLiteral("ERROR!");
const QString kMoveRight = QStringLiteral("Move \u2192");
const QString kMoveLeft = QStringLiteral("Move \u2190");
const QString kNothingToMove = QStringLiteral("No movable files found for the selected items.");
const QString kOwner = QStringLiteral("Owner");
const QString kPatient = QStringLiteral("Patient");
} // namespace

PatientToPatientDialog::PatientToPatientDialog()
    : SmartDialog(QStringLiteral("Patient to Patient Data Transfer"), DialogField::OPAQUE, true, true),
      m_patientsRoot(SaveFileDialog::rootDir() + QStringLiteral("/Patients")),
      m_leftRoot(m_patientsRoot),
      m_rightRoot(m_patientsRoot)
{
    // Every owner once, after a blank that lists the owners' names holding
    // one.
    QStringList owners{QStringLiteral(" ")};
    PatientQuery all(true, QString(), QString(), QString(), QString(), QString(), QString());
    while (all.next()) {
        const QString owner = all.result().owner;
        if (!owners.contains(owner))
            owners << owner;
    }
    // Up and Down walk the fields in the order they are made: down the left
    // side, the buttons, then down the right side.
    MakeDir(QDir(m_patientsRoot));
    m_leftOwner = makeChooser(kOwner, owners, 0, 0);
    m_leftPatient = makeChooser(kPatient, {QString()}, 1, 0);
    m_leftTree = makeTree(m_leftRoot, 0);
    auto *buttons = new ButtonField({kMoveRight, kMoveLeft}, true);
    m_moveButtons = static_cast<ButtonField *>(
        PlaceField(buttons, [buttons](QGridLayout *grid) { buttons->AddToLayout(grid, 2, 1, 1, 1); }));
    m_rightOwner = makeChooser(kOwner, owners, 0, 2);
    m_rightPatient = makeChooser(kPatient, {QString()}, 1, 2);
    m_rightTree = makeTree(m_rightRoot, 2);
    for (ComboBoxField *owner : {m_leftOwner, m_rightOwner}) {
        if (owner)
            connect(owner, qOverload<QString>(&ComboBoxField::valueChanged), this,
                &PatientToPatientDialog::handleOwnerChanged);
    }

    for (ComboBoxField *patient : {m_leftPatient, m_rightPatient}) {
        if (patient)
            connect(
                patient, qOverload<int>(&ComboBoxField::valueChanged), this, &PatientToPatientDialog::patientChosen);
    }
    if (m_moveButtons) {
        for (QPushButton *button : m_moveButtons->buttons())
            connect(button, &QPushButton::clicked, this, qOverload<>(&PatientToPatientDialog::moveSelectedFiles));
    }
    m_moveRightKey = new SignalSoftKey(kMoveRight, this, SLOT(moveSelectedFiles()));
    add(m_moveRightKey);
    m_moveLeftKey = new SignalSoftKey(kMoveLeft, this, SLOT(moveSelectedFiles()));
    add(m_moveLeftKey);
}

ComboBoxField *PatientToPatientDialog::makeChooser(const QString &label, const QStringList &items, int row, int column)
{
    auto *chooser = new ComboBoxField(Cfg_Settings::INVALID, Cfg_Settings::INVALID, label, items, true);
    if (!PlaceField(chooser, [=](QGridLayout *grid) { chooser->AddToLayout(grid, row, column, 1, 1); }))
        return nullptr;
    // A long owner or patient would widen the side past its tree, and the
    // dialog past the screen: the box takes what the caption leaves of the
    // side, and shows each entry shortened to what tells it apart. Both
    // captions are as wide as the wider, so that the boxes line up.
    if (QLabel *caption = chooser->labels().value(0)) {
        caption->ensurePolished();
        const QFontMetrics metrics = caption->fontMetrics();
        const int captionWidth = caption->sizeHint().width() - metrics.horizontalAdvance(caption->text())
            + qMax(metrics.horizontalAdvance(kOwner), metrics.horizontalAdvance(kPatient));
        caption->setFixedWidth(captionWidth);
        chooser->comboBox()->setFixedWidth(qMax(0, sideWidth() - captionWidth));
    }
    return chooser;
}

int PatientToPatientDialog::sideWidth()
{
    // Half the screen each, less the buttons' share between them.
    return Veltrin::getScreenWidth() / 2 - 62;
}

TreeViewSystemField *PatientToPatientDialog::makeTree(const QString &root, int column)
{
    auto *tree = new TreeViewSystemField(dialogWindow(), Cfg_Settings::INVALID, root, {QString()}, QString());
    tree->setRootPath(root);
    tree->setPreviewEnabled(false);
    tree->setMp4PreviewEnabled(false);
    const int width = sideWidth();
    tree->setScaledWidth(width);
    tree->setViewWidth(width);
    return static_cast<TreeViewSystemField *>(PlaceField(tree, [=](QGridLayout *grid) {
        tree->positionView(grid, 2, column, 1, 1);
        tree->positionPreview(grid, 3, column);
    }));
}

bool PatientToPatientDialog::Install(int index, bool leaveFullscreen)
{
    m_openIndex = index;
    return SmartDialog::Install(index, leaveFullscreen);
}

void PatientToPatientDialog::handleOwnerChanged(const QString &owner)
{
    if (sender() == m_leftOwner)
        refreshPatientsForOwner(owner, Left);
    else if (sender() == m_rightOwner)
        refreshPatientsForOwner(owner, Right);
}

void PatientToPatientDialog::refreshPatientsForOwner(const QString &owner, int side)
{
    ComboBoxField *chooser = patientChooser(side);
    if (!chooser)
        return;
    LeftRightComboBox *combo = chooser->comboBox();
    int first = -1;
    {
        // Refilling is no choice of the user's: the side follows once, below.
        const QSignalBlocker quiet(combo);
        combo->clear();
        PatientQuery search(true, QString(), owner, QString(), QString(), QString(), QString());
        const QList<PatientQuery::Result> patients = PatientChooser::rows(search);
        // Each shown with what tells it from another of its name (an owner
        // holding the text chosen may have one, and an owner two), and kept
        // with its key and name.
        PatientChooser::fill(combo, patients);
        for (int i = 0; i < patients.size(); ++i) {
            const QString &name = patients.at(i).name;
            if (name.trimmed().isEmpty())
                continue;
            if (first < 0)
                first = i;
            MakeDir(QDir(m_patientsRoot + QLatin1Char('/') + StoredFiles::patientFolderName(name)));
        }
        if (first >= 0)
            combo->setCurrentIndex(first);
    }
    if (first >= 0)
        updateRootPath(PatientChooser::name(combo, first), side);
}

void PatientToPatientDialog::patientChosen(int index)
{
    // The folder is the patient's name's, whatever the entry shows beside it.
    const auto *chooser = qobject_cast<const ComboBoxField *>(sender());
    if (!chooser || (chooser != m_leftPatient && chooser != m_rightPatient))
        return;
    updateRootPath(PatientChooser::name(chooser->comboBox(), index), chooser == m_leftPatient ? Left : Right);
}

void PatientToPatientDialog::updateRootPath(const QString &name, int side)
{
    if (name.trimmed().isEmpty())
        return;
    const QString root = m_patientsRoot + QLatin1Char('/') + StoredFiles::patientFolderName(name);
    MakeDir(QDir(root));
    (side == Left ? m_leftRoot : m_rightRoot) = root;
    if (TreeViewSystemField *view = tree(side))
        view->updateRootPath(root);
}

bool PatientToPatientDialog::fetchPatientAttributes(
    const QVariant &key, const QString &name, const QString &owner, QString &error, PatientQuery::Result &patient)
{
    Q_UNUSED(owner)
    // By the key kept beside the name: patients of one name and owner are
    // told apart. The name must still be the one shown.
    bool known = false;
    const int idKey = key.toInt(&known);
    if (known) {
        PatientQuery query(idKey);
        if (!query.hasError() && query.next() && query.result().name == name) {
            patient = query.result();
            return true;
        }
    }
    error = QStringLiteral("Failed to move files. Select a valid destination patient and owner.");
    return false;
}

void PatientToPatientDialog::moveSelectedFiles()
{
    const QObject *from = sender();
    const QList<QPushButton *> buttons = m_moveButtons ? m_moveButtons->buttons() : QList<QPushButton *>();
    if (from && (from == m_moveRightKey || (!buttons.isEmpty() && from == buttons.first())))
        moveSelectedFiles(LeftToRight);
    else if (from && (from == m_moveLeftKey || (buttons.size() > 1 && from == buttons.at(1))))
        moveSelectedFiles(RightToLeft);
}

void PatientToPatientDialog::moveSelectedFiles(Direction direction)
{
    const int source = direction == LeftToRight ? Left : Right;
    const int destination = direction == LeftToRight ? Right : Left;
    TreeViewSystemField *sourceTree = tree(source);
    ComboBoxField *destinationPatient = patientChooser(destination);
    if (!sourceTree || !destinationPatient || !ownerChooser(source) || !ownerChooser(destination)
        || !patientChooser(source))
        return;

    QStringList selection;
    sourceTree->getSelectedItems(selection);
    if (selection.isEmpty()) {
        MessageDialog::createError(QStringLiteral("No files or folders selected."), kError);
        return;
    }
    const QString sourceRoot = rootPath(source);
    const QString destinationRoot = rootPath(destination);
    const PatientMoveHelper helper;
    const QStringList targets = helper.buildMoveTargets(selection, sourceRoot);
    if (targets.isEmpty()) {
        MessageDialog::createError(kNothingToMove, kError);
        return;
    }
    QString error;
    PatientQuery::Result patient;
    const LeftRightComboBox *destinationCombo = destinationPatient->comboBox();
    if (!fetchPatientAttributes(destinationCombo->currentData(),
            PatientChooser::name(destinationCombo, destinationCombo->currentIndex()),
            ownerChooser(destination)->value(), error, patient)) {
        MessageDialog::createError(error, kError);
        return;
    }
    const QStringList files = helper.buildMetadataTargets(selection, targets, sourceRoot, destinationRoot);
    if (files.isEmpty()) {
        MessageDialog::createError(kNothingToMove, kError);
        return;
    }
    // The event loop turns while the patient data is written and while "mv"
    // runs: this dialog or the progress dialog may be gone when it comes
    // back, so nothing of either is used unguarded after this point.
    const QString done = QStringLiteral("Move was completed from %1/%2 to %3/%4.")
                             .arg(ownerChooser(source)->value(), patientChooser(source)->value(),
                                 ownerChooser(destination)->value(), destinationPatient->value());
    const QPointer<PatientToPatientDialog> alive(this);
    QPointer<ProcessingDialog> progress = new ProcessingDialog(0, 100, "Moving files...", false);
    progress->Install(m_openIndex, true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The patient data first, into a copy of every file: a file that cannot
    // name its new patient stops the move before any file has changed. Each
    // copy takes its file's place only once the file has arrived.
    PatientMoveHelper::Relabelled copies;
    QString failed;
    const bool relabelled = helper.relabel(files, patient, copies);
    const bool moved = relabelled
        && helper.moveFiles(selection, targets, sourceRoot, destinationRoot,
            &AddToPatientDialog::addSelectedFilesProgress, &progress, &copies, &failed);
    if (progress) {
        if (moved)
            progress->updateProcessing(100);
        progress->deleteLater();
    }
    if (!relabelled) {
        AddToPatientDialog::showMoveError(
            QStringLiteral("Failed to move files. Unable to update metadata."), sourceRoot, copies.failedFile());
        return;
    }
    if (!moved) {
        AddToPatientDialog::showMoveError(QStringLiteral("Failed to move files."), sourceRoot, failed);
        return;
    }
    if (alive) {
        for (TreeViewSystemField *view : {alive->m_leftTree, alive->m_rightTree}) {
            if (view)
                view->clearSelectedItems();
        }
    }
    MessageDialog::createNotify(done, QStringLiteral("Completed!"), 2000);
}

void PatientToPatientDialog::removeEmptyPatientDirs()
{
    const QString patients = DeviceRoot::path(m_patientsRoot);
    if (!QFileInfo(patients).isDir())
        return;
    // Links are neither walked nor removed: what they lead to is not ours.
    QStringList folders;
    QDirIterator it(patients, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next();
    // The deepest first, so that a folder emptied of empty folders goes too.
    std::stable_sort(
        folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : std::as_const(folders)) {
        // A folder holding only hidden entries counts as empty, but rmdir
        // removes no folder that holds anything.
        if (QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty())
            QDir().rmdir(folder);
    }
}

void PatientToPatientDialog::OnClose()
{
    removeEmptyPatientDirs();
    SmartDialog::OnClose();
}
